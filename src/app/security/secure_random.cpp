/*
 * Draws bytes from OpenSSL's secure source and turns them into evenly spread integers.
 */
#include "app/security/secure_random.h"

#include <openssl/rand.h>

#include <climits>
#include <cstring>

void secureRandomBytes(unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    // RAND_bytes takes an int length, so larger requests go in pieces.
    const int chunk = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    if (RAND_bytes(bytes, chunk) != 1) throw SecureRandomError("the secure random source failed");
    bytes += chunk;
    size -= static_cast<std::size_t>(chunk);
  }
}

int uniformBelow(int bound, const RandomBytesSource& source) {
  if (bound <= 0) throw std::invalid_argument("uniformBelow needs a positive bound");
  // For bound 10 the limit is 4294967290: the six highest words are redrawn, as keeping them would
  // favour 0 to 5.
  const quint32 limit = 0xFFFFFFFFu - (0xFFFFFFFFu % quint32(bound));
  for (;;) {
    unsigned char word[sizeof(quint32)];
    source(word, sizeof word);
    quint32 value = 0;
    std::memcpy(&value, word, sizeof value);
    if (value < limit) return int(value % quint32(bound));
  }
}

int uniformBelow(int bound) { return uniformBelow(bound, secureRandomBytes); }
