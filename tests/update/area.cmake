# The https test server makes its own certificate with OpenSSL.
target_link_libraries(${TARGET} PRIVATE OpenSSL::Crypto OpenSSL::SSL)
