#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/it_tools/it_tool_run_record.h"

// A refused input of a text tool. what() is the text form a tab stores and shows: the short
// kind prefix, then the message; message() is the message alone.
class ItToolFormatError : public std::runtime_error {
 public:
  explicit ItToolFormatError(const QString& message, const char* kind = "FormatError")
      : std::runtime_error((QString::fromLatin1(kind) + QStringLiteral(": ") + message).toStdString()),
        message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// Bytes read as UTF-8, refusing any malformed, overlong or surrogate sequence; a leading byte
// order mark stays a character.
std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);
