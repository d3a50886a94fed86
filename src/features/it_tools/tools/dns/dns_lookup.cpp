#include "features/it_tools/tools/dns/dns_lookup.h"

#include <QStringList>

DnsLookupReport lookupDns(const QString& host, const ItToolResolver& resolver) {
  const QList<QHostAddress> addresses = resolver(host);
  if (addresses.isEmpty()) throw ItToolNetworkError(QStringLiteral("Exception: 未解析到可用地址。"));
  QStringList lines = {QStringLiteral("Host: ") + host, QString()};
  for (const QHostAddress& address : addresses) {
    lines.append(itToolAddressFamilyName(address) + QStringLiteral("  ") + address.toString());
  }
  return {lines.join(u'\n'), static_cast<int>(addresses.size())};
}
