#include <QCryptographicHash>
#include <gtest/gtest.h>

#include "features/it_tools/tools/hash/hash_digest.h"
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

GeneratorToolOutcome run(const QString& mode, const QString& input, bool uppercase = false, const QString& compare = {},
                         int cost = 10) {
  return runHashTool({mode, uppercase, input, compare, cost});
}

QByteArray digestOf(const QString& mode, const QString& text) { return hashToolDigestHex(mode, text).hex; }

TEST(HashTool, Md5MatchesTheRfc1321Suite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : suite) EXPECT_EQ(digestOf("md5", text), QByteArray(digest)) << text;
}

TEST(HashTool, ShaMatchesFips180) {
  const QString two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const QString million(1000000, u'a');
  struct Case {
    const char* mode;
    QString text;
    const char* digest;
  };
  for (const Case& c : std::vector<Case>{
           {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
           {"sha1", two, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
           {"sha1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
           {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
           {"sha256", two, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
           {"sha256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
           {"sha512", "abc",
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
           {"sha512", two,
            "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
           {"sha512", million,
            "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
       }) {
    EXPECT_EQ(digestOf(c.mode, c.text), QByteArray(c.digest)) << c.mode << " " << c.text.size();
  }
}

TEST(HashTool, ALongTextHashedInSlicesGivesTheWholeTextsDigest) {
  // Past one slice, with a surrogate pair across the first slice boundary.
  QString text(qsizetype(4) << 20, u'x');
  text[text.size() - 1] = QChar(0xD83D);
  text.append(QChar(0xDE00));
  text.append(QString(1000, u'中'));
  const QByteArray utf8 = text.toUtf8();
  const HashToolDigest digest = hashToolDigestHex("sha256", text);
  EXPECT_EQ(digest.bytes, utf8.size());
  EXPECT_EQ(digest.hex, QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex());
  // A stop ends it early, with the helper thread done with the buffers before the answer.
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(hashToolDigestHex("sha256", text, &stop).hex.isEmpty());
  // The next long texts reuse the buffers the earlier ones wrote: shorter ones with other bytes,
  // one ending in a slice of five characters.
  for (const qsizetype size : {(qsizetype(2) << 20) + 5, qsizetype(3) << 20}) {
    const QString other(size, u'y');
    EXPECT_EQ(hashToolDigestHex("sha256", other).hex,
              QCryptographicHash::hash(other.toUtf8(), QCryptographicHash::Sha256).toHex())
        << size;
  }
}

TEST(HashTool, DigestRunsShowLabelsBytesAndTheCaseChip) {
  const GeneratorToolOutcome lower = run("md5", "abc");
  EXPECT_EQ(lower.kind, Kind::succeeded);
  EXPECT_EQ(lower.output, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(lower.resultLabel, "MD5 已生成");
  EXPECT_EQ(lower.runResult, "md5");
  EXPECT_EQ(lower.runDetail, "3 bytes");
  EXPECT_EQ(run("md5", "abc", true).output, "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(run("sha256", "abc").resultLabel, "SHA256 已生成");
  EXPECT_EQ(run("sha1", "中").runDetail, "3 bytes");
  // Untrimmed: blanks are text, and a trailing line break changes the digest.
  EXPECT_EQ(run("md5", "   ").kind, Kind::succeeded);
  EXPECT_NE(run("md5", "abc\n").output, lower.output);
  // A mode only a damaged file holds: MD5 in lower case whatever the chip.
  const GeneratorToolOutcome unknown = run("crc", "abc", true);
  EXPECT_EQ(unknown.output, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(unknown.resultLabel, "MD5 已生成");

  const GeneratorToolOutcome empty = run("md5", "");
  EXPECT_EQ(empty.kind, Kind::invalid);
  EXPECT_EQ(empty.message, "请输入要处理的文本或密码。");
  EXPECT_EQ(empty.resultLabel, "未运行");
}

TEST(HashTool, TheCaseChipChangesOnlyAHexadecimalDigest) {
  const QString bcrypt = "$2b$10$abcdefghijklmnopqrstuuABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  EXPECT_EQ(formatHashToolOutput(bcrypt, "md5", true), bcrypt);
  EXPECT_EQ(formatHashToolOutput("校验结果：匹配", "sha1", true), "校验结果：匹配");
  EXPECT_EQ(formatHashToolOutput("abc123", "sha1", true), "ABC123");
  EXPECT_EQ(formatHashToolOutput("ABC123", "bcrypt-hash", false), "ABC123");
}

TEST(HashTool, ModesLabelsPrefixesAndCosts) {
  EXPECT_EQ(normalizedHashToolMode("sha512"), "sha512");
  EXPECT_EQ(normalizedHashToolMode("SHA512"), "md5");
  EXPECT_EQ(hashToolModeLabel("bcrypt-verify"), "bcrypt 校验");
  EXPECT_EQ(hashToolModeLabel("x"), "MD5");
  EXPECT_EQ(clampHashToolCost(3), 4);
  EXPECT_EQ(clampHashToolCost(16), 15);
  EXPECT_EQ(clampHashToolCost(31), 15);
  EXPECT_EQ(extractBcryptPrefix(" $2y$05$x "), "$2y");
  EXPECT_EQ(extractBcryptPrefix("$2x$05$x"), "未知");
  EXPECT_EQ(extractBcryptCost("$2a$05$x"), 5);
  EXPECT_EQ(extractBcryptCost("$2a$5$x"), std::nullopt);
}

TEST(HashTool, BcryptHashesUnderTwoBAndVerifiesWithItsLines) {
  const GeneratorToolOutcome made = run("bcrypt-hash", "hunter2", true, {}, 10);
  ASSERT_EQ(made.kind, Kind::succeeded) << made.message.toStdString();
  EXPECT_EQ(made.output.size(), 60);
  EXPECT_TRUE(made.output.startsWith("$2b$10$"));
  EXPECT_EQ(made.resultLabel, "bcrypt 已生成");
  EXPECT_EQ(made.runDetail, "cost=10");
  EXPECT_NE(run("bcrypt-hash", "hunter2", false, {}, 4).output.mid(7), made.output.mid(7));

  const GeneratorToolOutcome match = run("bcrypt-verify", "hunter2", false, made.output);
  EXPECT_EQ(match.output, "校验结果：匹配\n哈希前缀：$2b\n成本因子：10");
  EXPECT_EQ(match.resultLabel, "校验匹配");
  EXPECT_EQ(match.runResult, "bcrypt-match");
  EXPECT_EQ(match.runDetail, "cost=10");
  const GeneratorToolOutcome mismatch = run("bcrypt-verify", "hunter3", false, made.output);
  EXPECT_EQ(mismatch.resultLabel, "校验不匹配");
  EXPECT_EQ(mismatch.runResult, "bcrypt-mismatch");

  for (const QString prefix : {"$2a", "$2b", "$2y"}) {
    const GeneratorToolOutcome known =
        run("bcrypt-verify", "U*U", false, prefix + "$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW");
    EXPECT_EQ(known.output, "校验结果：匹配\n哈希前缀：" + prefix + "\n成本因子：5") << prefix.toStdString();
  }
  // A cost outside 4 ... 15 (a hand-edited runtime file) is held to the range.
  EXPECT_TRUE(run("bcrypt-hash", "x", false, {}, 2).output.startsWith("$2b$04$"));
}

TEST(HashTool, BcryptFailuresAreFailuresNotMismatches) {
  struct Case {
    QString input;
    QString compare;
    QString mode;
  };
  const QString known = "$2a$05$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW";
  for (const Case& c : std::vector<Case>{
           {"U*U", "not a hash", "bcrypt-verify"},
           {"U*U", "$2a$05$short", "bcrypt-verify"},
           // Bytes past 72 would be ignored by bcrypt and match as their first 72.
           {QString(73, u'x'), known, "bcrypt-verify"},
           {QString(73, u'x'), {}, "bcrypt-hash"},
           {QString(24, u'中') + "x", {}, "bcrypt-hash"},
       }) {
    const GeneratorToolOutcome outcome = run(c.mode, c.input, false, c.compare, 4);
    EXPECT_EQ(outcome.kind, Kind::failed) << c.compare.toStdString();
    EXPECT_EQ(outcome.resultLabel, "处理失败");
    EXPECT_FALSE(outcome.message.contains(c.input)) << "the error shows the input";
  }
  EXPECT_EQ(run("bcrypt-verify", "x").message, "请输入要校验的 bcrypt 哈希。");
}

TEST(HashTool, AnOvercostHashIsRefusedBeforeBcryptRuns) {
  // Cost 31 would take days; the check answers without a worker.
  const std::optional<GeneratorToolOutcome> refused =
      precheckHashTool({"bcrypt-verify", false, "U*U", "$2b$31$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", 10});
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->kind, Kind::failed);
  EXPECT_EQ(refused->resultLabel, "处理失败");
  EXPECT_FALSE(precheckHashTool({"bcrypt-verify", false, "U*U", "$2b$18$CCCCCCCCCCCCCCCCCCCCC.E5YPO9kmyuRGyh0XouQYb4YMJKvyOeW", 10}));
  EXPECT_FALSE(precheckHashTool({"sha256", false, "x", {}, 10}));
}

TEST(HashTool, ARuntimeFileCostIsHeldToTheChipsRange) {
  // A hand-edited cost would make the next hash run for days.
  for (const auto& [stored, read] : std::vector<std::pair<Json, int>>{{31, 15}, {1, 4}, {12, 12}, {1e30, 10}, {-5, 4}}) {
    Json json = Json::object();
    json["bcryptCost"] = stored;
    EXPECT_EQ(HashToolTabState::fromJson(json)->bcryptCost, read) << stored.dump();
  }
}

}  // namespace
