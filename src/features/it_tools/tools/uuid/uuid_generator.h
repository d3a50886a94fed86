#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "app/security/secure_random.h"
#include "features/it_tools/domain/generator_tool_outcome.h"

using UuidBytes = std::array<std::uint8_t, 16>;

// 32 hexadecimal digits in groups 8-4-4-4-12, upper or lower case.
QString formatUuidBytes(const UuidBytes& bytes, bool uppercase);
// Version 4: 16 random bytes with the version and variant bits set.
QString generateUuidV4(bool uppercase, const RandomBytesSource& random = secureRandomBytes);
// Version 7: the Unix milliseconds of epochMicros (floored) in the first 48 bits, the rest
// random; no counter within a millisecond.
QString generateUuidV7(qint64 epochMicros, bool uppercase, const RandomBytesSource& random = secureRandomBytes);

struct UuidToolRun {
  GeneratorToolOutcome outcome;
  int count = 0;  // success: the count generated
};
// Validates the trimmed count and makes that many UUIDs of the version ("v7", else "v4");
// version 7 reads the clock once per UUID through epochMicros.
UuidToolRun runUuidTool(const QString& version, const QString& countText, bool uppercase,
                        const std::function<qint64()>& epochMicros, const RandomBytesSource& random = secureRandomBytes);
