/*
 * Resolves one host through the given resolver and turns its addresses into a text report with
 * their count. An empty address list becomes an ItToolNetworkError, so a finished report has at
 * least one address line.
 */
#include "features/it_tools/tools/dns/dns_lookup.h"

#include <QStringList>

QCoro::Task<DnsLookupReport> lookupDns(QString host, ItToolResolver resolver, ItToolStopToken stop) {
  auto resolving = resolveItToolHost(std::move(resolver), host, {}, -1, std::move(stop), QString());
  const QList<QHostAddress> addresses = co_await std::move(resolving);
  if (addresses.isEmpty()) throw ItToolNetworkError(QStringLiteral("Exception: 未解析到可用地址。"));
  QStringList lines = {QStringLiteral("Host: ") + host, QString()};
  for (const QHostAddress& address : addresses) {
    lines.append(itToolAddressFamilyName(address) + QStringLiteral("  ") + address.toString());
  }
  co_return DnsLookupReport{lines.join(u'\n'), static_cast<int>(addresses.size())};
}
