/*
 * Turns a JWT into readable header and payload text, and builds a token from header and payload
 * JSON. Parsing splits at the dots and takes the first two pieces through Base64, strict UTF-8 and
 * JSON, in that order; generating parses the typed JSON, serialises it compactly and signs exactly
 * those characters. The steps report trouble by throwing JwtToolError, which parseJwtToken and
 * generateJwtToken turn into a failed outcome. No state is kept between calls.
 */
#include "features/it_tools/tools/jwt/jwt_token.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>

namespace {

// Being noreturn, it may end a function that must return a value. The message travels as UTF-8, so
// the catch sites read it back with fromUtf8.
[[noreturn]] void jwtFail(const QString& message) { throw JwtToolError(message.toStdString()); }

bool isJwtBase64Character(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' ||
         c == u'-' || c == u'_';
}

// Strips and counts the trailing "=" first, so one in the middle of the text fails the character
// check.
QByteArray jwtBase64Bytes(const QString& segment) {
  // Must come before the padding count, so that an escaped "%3D" counts as "=".
  QString text = QUrl::fromPercentEncoding(segment.toUtf8());
  qsizetype padding = 0;
  while (text.endsWith(u'=')) {
    text.chop(1);
    ++padding;
  }
  for (QChar c : std::as_const(text)) {
    if (!isJwtBase64Character(c)) jwtFail(QStringLiteral("Base64 解码失败：含有无效字符。"));
  }
  // One character left over carries only 6 bits, less than a byte, so no input encodes to such a
  // length.
  if (text.size() % 4 == 1) jwtFail(QStringLiteral("Base64 解码失败：长度无效。"));
  // Length 6 lacks 2, length 7 lacks 1, length 8 lacks 0; the outer % 4 turns the 4 of the last
  // case into 0. Padding may be absent, but if present it must be exactly this many.
  const qsizetype missing = (4 - text.size() % 4) % 4;
  if (padding != 0 && padding != missing) jwtFail(QStringLiteral("Base64 解码失败：填充“=”数量不正确。"));
  // Brings both alphabets to the URL-safe one, so even a segment mixing "+" and "-" decodes.
  text.replace(u'+', u'-').replace(u'/', u'_');
  const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                           QByteArray::OmitTrailingEquals |
                                                                           QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) jwtFail(QStringLiteral("Base64 解码失败。"));
  return decoded.decoded;
}

// Turns the JSON library's exceptions into JwtToolError, the only type the entry points catch.
Json parseJwtJsonText(const QByteArray& utf8) {
  try {
    return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
  } catch (const Json::exception& error) {
    jwtFail(QStringLiteral("JSON 解析失败：") + QString::fromUtf8(error.what()));
  }
}

const char* jwtJsonKindName(const Json& value) { return value.type_name(); }

// The payload's "exp" as local time, "n/a" when it is no number.
QString jwtExpiryText(const Json& payload) {
  const auto found = payload.find("exp");
  if (found == payload.end() || !found->is_number()) return QStringLiteral("n/a");
  // Drops the fraction towards zero, so 1776000000.9 gives 1776000000 and the printed milliseconds
  // are 000.
  const double seconds = std::trunc(found->get<double>());
  constexpr double kLimit = 8640000000000.0;
  // Checked before the cast, because converting a double outside qint64's range is undefined. A
  // value beyond the limit throws, which fails the whole parse and not just the expiry line.
  if (!(seconds >= -kLimit && seconds <= kLimit)) jwtFail(QStringLiteral("exp 超出可表示的时间范围。"));
  const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::LocalTime);
  const QDate date = local.date();
  const QTime time = local.time();
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(), date.day(), time.hour(),
                           time.minute(), time.second(), time.msec());
}

}  // namespace

Json decodeJwtSegment(const QString& segment) {
  const QByteArray bytes = jwtBase64Bytes(segment);
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Must be stored as a QString: the decoder works lazily, and hasError means something only after
  // this conversion has run.
  const QString text = strict(bytes);
  if (strict.hasError()) jwtFail(QStringLiteral("UTF-8 解码失败：内容不是有效的 UTF-8。"));
  Json value = parseJwtJsonText(text.toUtf8());
  if (!value.is_object()) {
    jwtFail(QStringLiteral("类型不匹配：期望 JSON 对象，实际为 %1。").arg(QString::fromLatin1(jwtJsonKindName(value))));
  }
  return value;
}

Json decodeJwtJsonObject(const QString& text, const QString& label) {
  Json value = parseJwtJsonText(text.toUtf8());
  if (!value.is_object()) jwtFail(label + QStringLiteral(" 必须是 JSON 对象。"));
  return value;
}

// Bytes FB FF give "-_8", where standard Base64 would give "+/8=".
QString base64UrlEncodeBytes(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString encodeJwtSegment(const Json& value) {
  const std::string compact = value.dump();
  return base64UrlEncodeBytes(QByteArray::fromStdString(compact));
}

QString jwtIndentedJson(const Json& value) { return QString::fromStdString(value.dump(2)); }

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Gives an empty key a real address to go with its length 0. generateJwtToken refuses an empty
  // secret before it gets here.
  static const unsigned char kNoKey = 0;
  const void* keyBytes = key.isEmpty() ? static_cast<const void*>(&kNoKey) : key.constData();
  if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<std::size_t>(data.size()), mac, &size)) {
    jwtFail(QStringLiteral("HMAC-SHA256 计算失败。"));
  }
  // Cuts the buffer, sized for the largest digest, to the length HMAC reported: 32 bytes for
  // SHA-256.
  return QByteArray(reinterpret_cast<const char*>(mac), static_cast<qsizetype>(size));
}

// Later pieces are only counted: "h.p" reports segments=2 and "h.p." reports 3, since split keeps
// the empty last piece. On failure the token, header and payload come back empty.
JwtToolRun parseJwtToken(const QString& input) {
  const QString token = input.trimmed();
  if (token.isEmpty()) return {GeneratorToolOutcome::invalidInput(QStringLiteral("请输入 JWT。")), {}, {}, {}};
  try {
    const QStringList pieces = token.split(u'.');
    if (pieces.size() < 2) jwtFail(QStringLiteral("JWT 至少需要 header.payload 两段。"));
    const Json header = decodeJwtSegment(pieces[0]);
    const Json payload = decodeJwtSegment(pieces[1]);
    const QString headerText = jwtIndentedJson(header);
    const QString payloadText = jwtIndentedJson(payload);
    const QString output = QStringLiteral("Header\n") + headerText + QStringLiteral("\n\nPayload\n") + payloadText +
                           QStringLiteral("\n\nexp(local): ") + jwtExpiryText(payload);
    return {GeneratorToolOutcome::success(output, QStringLiteral("解析完成"), QStringLiteral("parsed"),
                                          QStringLiteral("segments=%1").arg(pieces.size())),
            token, headerText, payloadText};
  } catch (const JwtToolError& error) {
    return {GeneratorToolOutcome::failure(QString::fromUtf8(error.what()), QStringLiteral("解析失败")), {}, {}, {}};
  }
}

JwtToolRun generateJwtToken(const QString& headerInput, const QString& payloadInput, const QString& secret) {
  const auto failed = [](const QString& message) {
    return JwtToolRun{GeneratorToolOutcome::failure(message, QStringLiteral("生成失败")), {}, {}, {}};
  };
  const QString headerText = headerInput.trimmed();
  const QString payloadText = payloadInput.trimmed();
  if (headerText.isEmpty() || payloadText.isEmpty()) return failed(QStringLiteral("请输入 Header 和 Payload JSON。"));
  try {
    Json header = decodeJwtJsonObject(headerText, QStringLiteral("Header"));
    const Json payload = decodeJwtJsonObject(payloadText, QStringLiteral("Payload"));
    // Has to happen before signingInput is built, since the signature covers the encoded header. A
    // typ already present is kept, whatever its value.
    if (!header.contains("typ")) header["typ"] = "JWT";
    QString algorithm = QStringLiteral("HS256");
    if (const auto alg = header.find("alg"); alg != header.end()) {
      if (!alg->is_string()) jwtFail(QStringLiteral("类型不匹配：alg 必须是字符串。"));
      algorithm = QString::fromStdString(alg->get<std::string>());
    }
    // Only picks the branch and the label, so " none " selects NONE; a header without alg takes
    // the HS256 branch.
    algorithm = algorithm.trimmed().toUpper();
    const QString signingInput = encodeJwtSegment(header) + u'.' + encodeJwtSegment(payload);
    QString token;
    if (algorithm == QStringLiteral("NONE")) {
      // The closing dot leaves an empty signature piece, so an unsigned token still has three.
      token = signingInput + u'.';
    } else if (algorithm == QStringLiteral("HS256")) {
      if (secret.isEmpty()) jwtFail(QStringLiteral("HS256 需要 Secret。"));
      // Signs the encoded text including its dot, not the JSON as typed; blanks between tokens in
      // the input do not affect the signature.
      token = signingInput + u'.' + base64UrlEncodeBytes(hmacSha256(secret.toUtf8(), signingInput.toUtf8()));
    } else {
      jwtFail(QStringLiteral("当前仅支持 alg=HS256 或 alg=none。"));
    }
    const QString indentedHeader = jwtIndentedJson(header);
    const QString indentedPayload = jwtIndentedJson(payload);
    const QString output = QStringLiteral("Token\n") + token + QStringLiteral("\n\nHeader\n") + indentedHeader +
                           QStringLiteral("\n\nPayload\n") + indentedPayload;
    return {GeneratorToolOutcome::success(output, QStringLiteral("生成完成"), QStringLiteral("generated"),
                                          QStringLiteral("alg=") + algorithm),
            token, indentedHeader, indentedPayload};
  } catch (const JwtToolError& error) {
    return failed(QString::fromUtf8(error.what()));
  }
}
