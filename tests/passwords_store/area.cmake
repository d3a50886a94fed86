# The hash checks call crypt(3) themselves.
target_link_libraries(${TARGET} PRIVATE PkgConfig::LIBCRYPT)
