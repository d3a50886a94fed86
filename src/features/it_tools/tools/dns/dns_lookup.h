#pragma once

#include <QString>

#include "features/it_tools/domain/it_tool_network.h"

// One lookup's report: "Host: h", an empty line, then "IPV4  a" / "IPV6  a" per address in the
// resolver's order (duplicates as they come), and the address count.
struct DnsLookupReport {
  QString report;
  int count = 0;
};

// Resolves host (already trimmed) with resolver on the lookup pool, as long as it takes or until
// the job stops; throws ItToolNetworkError when it does not resolve or gives no address.
QCoro::Task<DnsLookupReport> lookupDns(QString host, ItToolResolver resolver, ItToolStopToken stop);
