/*
 * Checks and builds the strings that go into a QR code. Text and addresses come back trimmed but
 * otherwise as typed, while a Wi-Fi network is assembled from its parts with separators escaped.
 * Refused input leaves as a QrCodeFormatError, so a returned string is never empty.
 */
#include "features/it_tools/tools/qr_code/qr_code_payload.h"

#include <QUrl>

QString QrCodePayload::text(const QString& input) {
  const QString trimmed = input.trimmed();
  if (trimmed.isEmpty()) throw QrCodeFormatError(QStringLiteral("请输入要生成二维码的内容。"));
  return trimmed;
}

QString QrCodePayload::url(const QString& input) {
  const QString trimmed = text(input);
  // Parsing is just a test; the typed text is returned, not a normalised form. "example.com" fails
  // for want of a scheme and "mailto:a" for want of a host.
  const QUrl parsed(trimmed, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
    throw QrCodeFormatError(QStringLiteral("请输入完整的 URL，例如 https://example.com。"));
  }
  return trimmed;
}

QString QrCodePayload::wifi(bool hidden, const QString& password, const QString& security, const QString& name) {
  const QString ssid = name.trimmed();
  if (ssid.isEmpty()) throw QrCodeFormatError(QStringLiteral("请输入 Wi-Fi 名称。"));
  const QString upper = security.toUpper();
  // Security is matched without regard to case, and anything other than WEP or nopass, a blank
  // included, counts as WPA.
  QString type = QStringLiteral("WPA");
  if (upper == QStringLiteral("WEP")) type = QStringLiteral("WEP");
  if (upper == QStringLiteral("NOPASS")) type = QStringLiteral("nopass");
  if (type != QStringLiteral("nopass") && password.isEmpty()) {
    throw QrCodeFormatError(QStringLiteral("加密 Wi-Fi 需要输入密码。"));
  }
  // A hidden network "Cafe;1" with password "a:b" and security "wpa2" becomes
  // WIFI:T:WPA;S:Cafe\;1;P:a\:b;H:true;; where the last semicolon closes the whole record.
  QString payload = QStringLiteral("WIFI:T:") + type + QStringLiteral(";S:") + escapeWifi(ssid) + u';';
  if (type != QStringLiteral("nopass")) payload += QStringLiteral("P:") + escapeWifi(password) + u';';
  if (hidden) payload += QStringLiteral("H:true;");
  return payload + u';';
}

QString QrCodePayload::escapeWifi(const QString& text) {
  QString escaped;
  escaped.reserve(text.size());
  // One pass over the original text, so an added backslash is not escaped again.
  for (const QChar c : text) {
    if (c == u'\\' || c == u';' || c == u',' || c == u':') escaped.append(u'\\');
    escaped.append(c);
  }
  return escaped;
}
