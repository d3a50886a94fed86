# Hostile-input tests build gzip streams of their own.
target_link_libraries(${TARGET} PRIVATE ZLIB::ZLIB)
# The hash checks call crypt(3) themselves.
target_link_libraries(${TARGET} PRIVATE PkgConfig::LIBCRYPT)
