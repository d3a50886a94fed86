/*
 * Checks UUID generation on two levels: the two generator functions with injected time and random
 * bytes, where the whole text is predictable, and with the real clock and random source, where
 * only the fixed digits and the time range can be checked. The last test goes through runUuidTool,
 * which takes the version and count as raw text and validates them before generating.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/clock.h"
#include "features/it_tools/tools/uuid/uuid_generator.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

// Hands out the given bytes in order.
RandomBytesSource bytesFrom(QByteArray bytes) {
  // The queue sits behind a shared pointer, so copies of the returned callable draw from the same
  // remaining bytes.
  auto stream = std::make_shared<QByteArray>(std::move(bytes));
  return [stream](unsigned char* out, std::size_t size) {
    // ASSERT returns from this void lambda, so a request for more bytes than are left fails the
    // test before the copy.
    ASSERT_GE(std::size_t(stream->size()), size);
    std::memcpy(out, stream->constData(), size);
    stream->remove(0, qsizetype(size));
  };
}

TEST(UuidTool, Rfc9562ExamplesFromInjectedTimeAndBytes) {
  // v4: the example's bytes with any version nibble and variant bits: they are set.
  EXPECT_EQ(generateUuidV4(false, bytesFrom(QByteArray::fromHex("919108f752d1f32003acf847db4148a8"))),
            "919108f7-52d1-4320-83ac-f847db4148a8");
  EXPECT_EQ(generateUuidV4(false, bytesFrom(QByteArray::fromHex("919108f752d143209bacf847db4148a8"))),
            "919108f7-52d1-4320-9bac-f847db4148a8");
  // v7: 2022-02-22 19:22:22 UTC = 0x017F22E279B0 ms; the random bits 0xCC3 and 0x18C4DC0C0C07398F.
  const qint64 micros = 0x017F22E279B0LL * 1000 + 999;
  // The extra 999 microseconds must be dropped, not rounded up. In the bytes, 0c becomes 7c and 18
  // becomes 98.
  EXPECT_EQ(generateUuidV7(micros, false, bytesFrom(QByteArray::fromHex("0cc318c4dc0c0c07398f"))),
            "017f22e2-79b0-7cc3-98c4-dc0c0c07398f");
  EXPECT_EQ(generateUuidV7(micros, true, bytesFrom(QByteArray::fromHex("fcc3d8c4dc0c0c07398f"))),
            "017F22E2-79B0-7CC3-98C4-DC0C0C07398F");
}

TEST(UuidTool, RealUuidsCarryVersionVariantAndTime) {
  for (int i = 0; i < 200; ++i) {
    const QString v4 = generateUuidV4(false);
    ASSERT_EQ(v4.size(), 36);
    EXPECT_EQ(v4[14], u'4');
    EXPECT_TRUE(QString("89ab").contains(v4[19])) << v4.toStdString();
    const qint64 before = currentEpochMillis();
    const QString v7 = generateUuidV7(currentEpochMicros(), true);
    const qint64 after = currentEpochMillis();
    EXPECT_EQ(v7[14], u'7');
    EXPECT_TRUE(QString("89AB").contains(v7[19])) << v7.toStdString();
    // The first twelve hex digits are the 48-bit millisecond time, which must lie between the two
    // clock readings.
    const qint64 millis = QString(v7).remove(u'-').left(12).toLongLong(nullptr, 16);
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);
  }
}

TEST(UuidTool, RunsCountValidationLabelsAndDetail) {
  const auto clock = [] { return qint64(1700000000000000); };
  const UuidToolRun three = runUuidTool("v7", " 3 ", false, clock);
  ASSERT_EQ(three.outcome.kind, Kind::succeeded);
  EXPECT_EQ(three.outcome.output.split(u'\n').size(), 3);
  // 1700000000000000 microseconds is 1700000000000 ms, or 0x018BCFE56800.
  EXPECT_TRUE(three.outcome.output.startsWith("018bcfe5-6800-7"));
  EXPECT_EQ(three.outcome.resultLabel, "已生成 3 个");
  EXPECT_EQ(three.outcome.runResult, "generated");
  EXPECT_EQ(three.outcome.runDetail, "v7 / count=3");
  // An unknown version falls back to v4 instead of failing.
  EXPECT_EQ(runUuidTool("v9", "1", false, clock).outcome.runDetail, "v4 / count=1");
  EXPECT_EQ(runUuidTool("v4", "", false, clock).outcome.message, "生成数量至少为 1。");
  EXPECT_EQ(runUuidTool("v4", "0", false, clock).outcome.message, "生成数量至少为 1。");
  EXPECT_EQ(runUuidTool("v4", "101", false, clock).outcome.message, "生成数量需在 1 到 100 之间。");
  EXPECT_EQ(runUuidTool("v4", "101", false, clock).outcome.kind, Kind::invalid);
}

}  // namespace
