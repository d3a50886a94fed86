#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "base/json_value.h"
#include "features/it_tools/domain/generator_tool_outcome.h"

// A JWT step failed; the message is the description shown in the error box.
class JwtToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A segment as a JSON object, keys in their decoded order: percent-escapes decoded, the
// URL-safe and the standard Base64 alphabet both read, trailing "=" checked when present and
// added when missing, the bytes strict UTF-8, the JSON an object.
Json decodeJwtSegment(const QString& segment);
// The text parsed as a JSON object; label names it in the failure ("Header", "Payload").
Json decodeJwtJsonObject(const QString& text, const QString& label);
// Compact JSON of the value (keys in their order), UTF-8, Base64url without "=".
QString encodeJwtSegment(const Json& value);
QString base64UrlEncodeBytes(const QByteArray& bytes);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
// The JSON indented by two blanks, keys in their order.
QString jwtIndentedJson(const Json& value);

// What a parse or a generate gives the tab besides the outcome.
struct JwtToolRun {
  GeneratorToolOutcome outcome;
  QString input;    // success: the trimmed token (parse) or the new token (generate)
  QString header;   // success: the indented header and payload
  QString payload;
};

// Decodes the token's first two segments; never verifies a signature.
JwtToolRun parseJwtToken(const QString& input);
// Signs header and payload with HS256 over the secret (as typed), or leaves "none" unsigned.
JwtToolRun generateJwtToken(const QString& header, const QString& payload, const QString& secret);
