#pragma once

#include <QString>
#include <stdexcept>

// An input the QR code tool cannot encode; its message is the Chinese text the card shows.
class QrCodeFormatError : public std::runtime_error {
 public:
  explicit QrCodeFormatError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The text a QR code encodes: a plain text, a web address or a Wi-Fi configuration. Each
// throws QrCodeFormatError for an input it cannot encode.
class QrCodePayload {
 public:
  // The text without surrounding white space.
  static QString text(const QString& input);
  // The trimmed text when it is an address with a scheme and a host.
  static QString url(const QString& input);
  // "WIFI:T:<security>;S:<name>;[P:<password>;][H:true;];" with the name and password escaped;
  // the password is kept exactly as typed and left out for "nopass".
  static QString wifi(bool hidden, const QString& password, const QString& security, const QString& name);
  // A backslash before every backslash, ";", "," and ":".
  static QString escapeWifi(const QString& text);
};
