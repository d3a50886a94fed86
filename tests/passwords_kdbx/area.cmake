# Hostile-input tests build gzip streams of their own.
target_link_libraries(${TARGET} PRIVATE ZLIB::ZLIB)
