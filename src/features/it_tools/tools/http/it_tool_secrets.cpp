#include "features/it_tools/tools/http/it_tool_secrets.h"

#include <QUrl>

QString withoutUserInfoPassword(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::TolerantMode);
  if (!url.isValid() || url.password().isEmpty()) {
    return address;
  }
  QUrl stripped = url;
  stripped.setPassword(QString());
  return stripped.toString();
}
