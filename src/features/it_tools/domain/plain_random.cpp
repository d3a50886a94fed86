/*
 * Draws numbers from an engine seeded with four values of the platform's random device.
 */
#include "features/it_tools/domain/plain_random.h"

SeededPlainRandom::SeededPlainRandom() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  engine_.seed(seed);
}

quint64 SeededPlainRandom::below(quint64 bound) {
  // The distribution includes both ends, hence bound - 1; a bound of 0 would wrap round to the
  // largest quint64.
  return std::uniform_int_distribution<quint64>(0, bound - 1)(engine_);
}

double SeededPlainRandom::unit() {
  // 26 bits times 2^27 plus 27 bits, over 2^53.
  const quint64 high = engine_() >> 38;
  const quint64 low = engine_() >> 37;
  return double(high * 134217728.0 + double(low)) / 9007199254740992.0;
}
