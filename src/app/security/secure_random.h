#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <stdexcept>

// The secure random source failed; the message names no secret.
class SecureRandomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills the buffer with bytes; throws SecureRandomError when it cannot.
using RandomBytesSource = std::function<void(unsigned char* bytes, std::size_t size)>;

// The cryptographically secure source (OpenSSL's RAND_bytes).
void secureRandomBytes(unsigned char* bytes, std::size_t size);

// A uniform integer in 0 .. bound - 1 (bound >= 1) from 32-bit words of the source: a word at or
// past the last whole multiple of bound is drawn again, so no value is favoured.
int uniformBelow(int bound, const RandomBytesSource& source);
// The same from the secure source.
int uniformBelow(int bound);
