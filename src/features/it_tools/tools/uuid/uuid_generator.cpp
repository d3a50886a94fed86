/*
 * Makes version 4 and version 7 UUIDs from a random source passed in, and runs a whole batch for
 * the card. Both generators fill 16 bytes, set the version and variant bits and share
 * formatUuidBytes. Clock and random source are parameters, so fixed ones give repeatable results.
 */
#include "features/it_tools/tools/uuid/uuid_generator.h"

#include <QStringList>

#include "base/strict_integer.h"

QString formatUuidBytes(const UuidBytes& bytes, bool uppercase) {
  const QString hex = QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
  const QString cased = uppercase ? hex.toUpper() : hex.toLower();
  // The 32 digits are cut at 8, 12, 16 and 20, which leaves 12 for the last group.
  return cased.mid(0, 8) + u'-' + cased.mid(8, 4) + u'-' + cased.mid(12, 4) + u'-' + cased.mid(16, 4) + u'-' +
         cased.mid(20);
}

QString generateUuidV4(bool uppercase, const RandomBytesSource& random) {
  UuidBytes bytes{};
  random(bytes.data(), bytes.size());
  // Replaces the high four bits and keeps the low ones: 0xAB becomes 0x4B, so the third group
  // starts with 4.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // Replaces the top two bits: 0xFF becomes 0xBF, so the fourth group starts with 8, 9, a or b.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return formatUuidBytes(bytes, uppercase);
}

QString generateUuidV7(qint64 epochMicros, bool uppercase, const RandomBytesSource& random) {
  // Floored toward negative infinity, as a time before 1970 needs.
  const qint64 millis = epochMicros >= 0 ? epochMicros / 1000 : -((-epochMicros + 999) / 1000);
  // For -1 microsecond the line above gives -1, where plain division would give 0; the mask then
  // keeps its low 48 bits.
  const auto timeBits = static_cast<quint64>(millis) & 0xFFFFFFFFFFFFull;
  UuidBytes bytes{};
  random(bytes.data() + 6, bytes.size() - 6);
  // Highest byte first, with shifts from 40 down to 0, so that UUIDs of the same case sort by
  // their millisecond.
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(timeBits >> (8 * (5 - i)));
  bytes[6] = static_cast<std::uint8_t>(0x70 | (bytes[6] & 0x0F));
  bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3F));
  return formatUuidBytes(bytes, uppercase);
}

UuidToolRun runUuidTool(const QString& version, const QString& countText, bool uppercase,
                        const std::function<qint64()>& epochMicros, const RandomBytesSource& random) {
  const std::optional<qint64> count = parseStrictInteger(countText.trimmed());
  // Text that is no integer gets the same message as a count below 1.
  if (!count || *count < 1) return {GeneratorToolOutcome::invalidInput(QStringLiteral("生成数量至少为 1。")), 0};
  if (*count > 100) return {GeneratorToolOutcome::invalidInput(QStringLiteral("生成数量需在 1 到 100 之间。")), 0};
  const QString shownVersion = version == QLatin1String("v7") ? QStringLiteral("v7") : QStringLiteral("v4");
  QStringList uuids;
  try {
    for (qint64 i = 0; i < *count; ++i) {
      uuids.append(shownVersion == QLatin1String("v7") ? generateUuidV7(epochMicros(), uppercase, random)
                                                       : generateUuidV4(uppercase, random));
    }
  } catch (const SecureRandomError&) {
    // A failure partway drops the UUIDs already made, so the caller gets a full batch or none.
    return {GeneratorToolOutcome::failure(QStringLiteral("安全随机数生成失败，请重试。"), QStringLiteral("生成失败")), 0};
  }
  return {GeneratorToolOutcome::success(uuids.join(u'\n'), QStringLiteral("已生成 %1 个").arg(*count),
                                        QStringLiteral("generated"),
                                        shownVersion + QStringLiteral(" / count=%1").arg(*count)),
          int(*count)};
}
