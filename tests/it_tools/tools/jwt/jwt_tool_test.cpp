/*
 * Checks the signing, generating and parsing of JWTs through plain function calls, with no window
 * involved. The HMAC is first held against published vectors, so that later token comparisons rest
 * on a known signature. Generating and parsing both return a JwtToolRun, whose texts fill the
 * editors and whose outcome carries the kind, message, labels and run record. The demo constants
 * tie the two directions together: what is generated from them must parse back to the same texts.
 * The remaining tests cover algorithm choice, refused input and the expiry line.
 */
#include <QDateTime>
#include <gtest/gtest.h>

#include "features/it_tools/tools/jwt/jwt_token.h"

namespace {

using Kind = GeneratorToolOutcome::Kind;

// Indented by two blanks because that is how the tool prints JSON, and the tests compare whole
// outputs with these texts.
const QString kDemoHeader = QStringLiteral("{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}");
const QString kDemoPayload = QStringLiteral("{\n  \"sub\": \"demo-user\",\n  \"iat\": 1776000000\n}");
const QString kDemoToken = QStringLiteral(
    "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJkZW1vLXVzZXIiLCJpYXQiOjE3NzYwMDAwMDB9."
    "lOBBBmQuJ7GDNlB9AVQDVa2KV75ggvWN41IRRnehzNo");

// Generating puts the new token in the run's input, the same field parsing fills with the trimmed
// token, so a generated token is ready to be parsed.
QString tokenOf(const JwtToolRun& run) { return run.input; }

TEST(JwtTool, HmacSha256MatchesRfc4231) {
  struct Case {
    QByteArray key;
    QByteArray data;
    const char* mac;
  };
  // The keys cover both paths of HMAC: 20 and 4 bytes are padded with zeros to SHA-256's 64-byte
  // block, while 131 bytes exceed it and are hashed first.
  for (const Case& c : std::vector<Case>{
           {QByteArray(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
           {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
           {QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
       }) {
    EXPECT_EQ(hmacSha256(c.key, c.data).toHex(), QByteArray(c.mac));
  }
}

TEST(JwtTool, Rfc7515ExampleSignsAndParses) {
  const QString signingInput = QStringLiteral(
      "eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9."
      "eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ");
  const QByteArray key = QByteArray::fromBase64(
      "AyM1SysPpbyDfgZld3umj1qzKObwVMkoqQ-EstJQLr_T-1qS0gZH75aKtMN3Yj0iPS4hcgUuTwjAzZr1Z9CAow", QByteArray::Base64UrlEncoding);
  // The signature covers the encoded segments exactly as written. Decoding and printing the JSON
  // again would change the bytes and so the signature.
  const QString signature = base64UrlEncodeBytes(hmacSha256(key, signingInput.toUtf8()));
  EXPECT_EQ(signature, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");

  // No key is passed, so success means that the segments could be decoded, not that the signature
  // was checked.
  const JwtToolRun parsed = parseJwtToken(signingInput + u'.' + signature);
  ASSERT_EQ(parsed.outcome.kind, Kind::succeeded) << parsed.outcome.message.toStdString();
  EXPECT_EQ(parsed.header, "{\n  \"typ\": \"JWT\",\n  \"alg\": \"HS256\"\n}");  // decoded order
  EXPECT_TRUE(parsed.payload.contains("\"http://example.com/is_root\": true"));
  // Built in local time as the tool does, so the test holds in every time zone.
  const QString expiry = QDateTime::fromSecsSinceEpoch(1300819380, Qt::LocalTime).toString("yyyy-MM-dd HH:mm:ss.zzz");
  EXPECT_TRUE(parsed.outcome.output.endsWith("\n\nexp(local): " + expiry)) << parsed.outcome.output.toStdString();
  EXPECT_EQ(parsed.outcome.runDetail, "segments=3");
}

TEST(JwtTool, GeneratesThePublishedDemoTokenAndParsesItBack) {
  const JwtToolRun made = generateJwtToken(kDemoHeader, kDemoPayload, "secret");
  ASSERT_EQ(made.outcome.kind, Kind::succeeded);
  EXPECT_EQ(tokenOf(made), kDemoToken);
  EXPECT_EQ(made.outcome.output, "Token\n" + kDemoToken + "\n\nHeader\n" + kDemoHeader + "\n\nPayload\n" + kDemoPayload);
  EXPECT_EQ(made.outcome.resultLabel, "生成完成");
  EXPECT_EQ(made.outcome.runResult, "generated");
  EXPECT_EQ(made.outcome.runDetail, "alg=HS256");

  // The blank start and the line break at the end are trimmed, and the run's input holds the bare
  // token.
  const JwtToolRun parsed = parseJwtToken("  " + kDemoToken + "\n");
  ASSERT_EQ(parsed.outcome.kind, Kind::succeeded);
  EXPECT_EQ(parsed.input, kDemoToken);
  EXPECT_EQ(parsed.header, kDemoHeader);
  EXPECT_EQ(parsed.payload, kDemoPayload);
  EXPECT_EQ(parsed.outcome.output, "Header\n" + kDemoHeader + "\n\nPayload\n" + kDemoPayload + "\n\nexp(local): n/a");
  EXPECT_EQ(parsed.outcome.resultLabel, "解析完成");
  EXPECT_EQ(parsed.outcome.runResult, "parsed");
  EXPECT_EQ(parsed.outcome.runDetail, "segments=3");
}

TEST(JwtTool, AlgorithmsNoneHs256AndTheRest) {
  // Without an "alg" the token is still signed as HS256, which is why an empty secret is refused
  // below. Only "typ" is added to the header.
  const JwtToolRun empty = generateJwtToken("{}", kDemoPayload, "secret");
  ASSERT_EQ(empty.outcome.kind, Kind::succeeded);
  EXPECT_TRUE(tokenOf(empty).startsWith("eyJ0eXAiOiJKV1QifQ."));
  EXPECT_TRUE(tokenOf(empty).endsWith("Jt-4g52Yc57gUOjq0dwfeQEuJUp1vWMzZgBxhINqolA"));
  EXPECT_EQ(empty.header, "{\n  \"typ\": \"JWT\"\n}");  // no "alg" made up
  EXPECT_EQ(generateJwtToken("{}", kDemoPayload, "").outcome.message, "HS256 需要 Secret。");

  // The name is compared without regard to case or outer blanks. An unsigned token needs no secret
  // and keeps its second dot, with an empty third segment behind it.
  for (const QString alg : {"none", "NONE", " None "}) {
    const JwtToolRun unsigned_ = generateJwtToken("{\"alg\":\"" + alg + "\"}", "{\"a\":1}", "");
    ASSERT_EQ(unsigned_.outcome.kind, Kind::succeeded) << alg.toStdString();
    EXPECT_TRUE(tokenOf(unsigned_).endsWith(".")) << alg.toStdString();
    EXPECT_EQ(tokenOf(unsigned_).count(u'.'), 2);
  }
  // A secret of blanks is a secret.
  EXPECT_EQ(generateJwtToken("{}", "{}", "  ").outcome.kind, Kind::succeeded);

  struct Refusal {
    QString header;
    QString payload;
    QString message;
  };
  // Each row breaks one thing while the secret is valid, so the message can come only from that
  // row's header or payload.
  for (const Refusal& r : std::vector<Refusal>{
           {"{\"alg\":\"RS256\"}", "{}", "当前仅支持 alg=HS256 或 alg=none。"},
           {"[1]", "{}", "Header 必须是 JSON 对象。"},
           {"{}", "\"text\"", "Payload 必须是 JSON 对象。"},
           {"  ", "{}", "请输入 Header 和 Payload JSON。"},
       }) {
    const JwtToolRun run = generateJwtToken(r.header, r.payload, "secret");
    EXPECT_EQ(run.outcome.kind, Kind::failed);
    EXPECT_EQ(run.outcome.message, r.message);
    EXPECT_EQ(run.outcome.resultLabel, "生成失败");
  }
  // An "alg" that is no string and a header that is no JSON also fail; their wording is left open
  // here.
  EXPECT_EQ(generateJwtToken("{\"alg\":5}", "{}", "s").outcome.kind, Kind::failed);
  EXPECT_EQ(generateJwtToken("{oops", "{}", "s").outcome.kind, Kind::failed);
}

TEST(JwtTool, ParseReadsBothAlphabetsAndPaddingAndRefusesTheRest) {
  // {"a":"~~~"} has "+" / "/" positions in the standard alphabet: eyJhIjoifn5+In0 vs eyJhIjoifn5-In0.
  for (const QString header : {"eyJhIjoifn5-In0", "eyJhIjoifn5+In0", "eyJhIjoifn5+In0=", "eyJhIjoifn5%2BIn0"}) {
    // All four spellings must give the same header. The text has 15 characters, so one "=" fills
    // it up to 16, and %2B is a percent-encoded "+".
    const JwtToolRun run = parseJwtToken(header + ".e30");
    ASSERT_EQ(run.outcome.kind, Kind::succeeded) << header.toStdString() << run.outcome.message.toStdString();
    EXPECT_EQ(run.header, "{\n  \"a\": \"~~~\"\n}");
    EXPECT_EQ(run.outcome.runDetail, "segments=2");
  }
  // Two segments are the minimum, not a fixed count; further ones are only counted.
  EXPECT_EQ(parseJwtToken("e30.e30.sig.extra").outcome.runDetail, "segments=4");

  const JwtToolRun empty = parseJwtToken("   ");
  // Empty input is invalid, not failed: nothing was attempted, and the label says so.
  EXPECT_EQ(empty.outcome.kind, Kind::invalid);
  EXPECT_EQ(empty.outcome.message, "请输入 JWT。");
  EXPECT_EQ(empty.outcome.resultLabel, "未运行");

  const JwtToolRun oneSegment = parseJwtToken("e30");
  EXPECT_EQ(oneSegment.outcome.kind, Kind::failed);
  EXPECT_EQ(oneSegment.outcome.message, "JWT 至少需要 header.payload 两段。");
  EXPECT_EQ(oneSegment.outcome.resultLabel, "解析失败");

  // The first four break the header and leave the payload good; the last has a good header and a
  // bad expiry.
  for (const QString bad : {"W10.e30",         // a JSON array
                            "e30==.e30",       // wrong padding
                            "e3!0.e30",        // not Base64
                            "_w.e30",          // 0xFF: not UTF-8
                            "e30.eyJleHAiOjFlMjB9"}) {  // exp 1e20: beyond what a date holds
    const JwtToolRun run = parseJwtToken(bad);
    EXPECT_EQ(run.outcome.kind, Kind::failed) << bad.toStdString();
    EXPECT_FALSE(run.outcome.message.isEmpty());
  }
}

TEST(JwtTool, ExpiryIsLocalTimeOfItsWholeSeconds) {
  struct Case {
    QString payload;
    QString expiry;
  };
  const QString at = QDateTime::fromSecsSinceEpoch(1776000000, Qt::LocalTime).toString("yyyy-MM-dd HH:mm:ss.zzz");
  for (const Case& c : std::vector<Case>{{"{\"exp\":1776000000}", at},
                                         {"{\"exp\":1776000000.9}", at},
                                         {"{\"exp\":\"1776000000\"}", "n/a"},
                                         {"{}", "n/a"}}) {
    // No signature segment is needed to read the expiry. A fraction is cut off, not rounded, so
    // 1776000000.9 shows the same time as 1776000000, and an "exp" given as text counts as absent
    // instead of failing the parse.
    const JwtToolRun run = parseJwtToken("e30." + base64UrlEncodeBytes(c.payload.toUtf8()));
    ASSERT_EQ(run.outcome.kind, Kind::succeeded) << c.payload.toStdString();
    EXPECT_TRUE(run.outcome.output.endsWith("exp(local): " + c.expiry)) << run.outcome.output.toStdString();
  }
}

}  // namespace
