/*
 * Checks the DNS lookup with address literals, with resolvers made up for the test, and with
 * failures. A lookup gets a host, a resolver function and a stop token, and its report or
 * exception comes out of await. The made-up resolvers fix the answers, so no real name has to
 * resolve.
 */
#include <QThread>
#include <QTimer>

#include "features/it_tools/tools/dns/dns_lookup.h"
#include "support/test_support.h"

namespace {

TEST(DnsLookup, AnAddressLiteralResolvesToItself) {
  const DnsLookupReport report = await(lookupDns(QStringLiteral("127.0.0.1"), resolveWithSystem, {}));
  EXPECT_EQ(report.report, QStringLiteral("Host: 127.0.0.1\n\nIPV4  127.0.0.1"));
  EXPECT_EQ(report.count, 1);
}

TEST(DnsLookup, KeepsTheResolversOrderAndDuplicates) {
  const ItToolResolver resolver = [](const QString& host) {
    EXPECT_EQ(host, QStringLiteral("dual.test"));
    return QList<QHostAddress>{QHostAddress(QStringLiteral("10.0.0.2")), QHostAddress(QStringLiteral("2001:db8::1")),
                               QHostAddress(QStringLiteral("10.0.0.1")), QHostAddress(QStringLiteral("10.0.0.2"))};
  };
  const DnsLookupReport report = await(lookupDns(QStringLiteral("dual.test"), resolver, {}));
  EXPECT_EQ(report.report, QStringLiteral("Host: dual.test\n\nIPV4  10.0.0.2\nIPV6  2001:db8::1\nIPV4  10.0.0.1\nIPV4  10.0.0.2"));
  EXPECT_EQ(report.count, 4);
}

TEST(DnsLookup, AddressLiteralsNeverWaitForTheResolver) {
  // This resolver never answers while the test runs.
  auto release = std::make_shared<std::atomic<bool>>(false);
  const ItToolResolver hung = [release](const QString&) {
    while (!release->load()) QThread::msleep(2);
    return QList<QHostAddress>();
  };
  struct Case {
    const char* host;
    const char* report;
  };
  const Case cases[] = {{"127.0.0.1", "Host: 127.0.0.1\n\nIPV4  127.0.0.1"}, {"::1", "Host: ::1\n\nIPV6  ::1"}};
  for (const Case& c : cases) {
    // A new stop source per case. It is also the timer's context object, so its destruction at the
    // end of the pass cancels a timer that has not fired.
    ItToolStopSource stop;
    auto looking = lookupDns(QString::fromLatin1(c.host), hung, stop.token());
    // A wait on the resolver would end only with this stop, as a cancellation.
    QTimer::singleShot(2000, &stop, &ItToolStopSource::requestStop);
    try {
      EXPECT_EQ(await(std::move(looking)).report, QString::fromLatin1(c.report));
    } catch (const ItToolNetworkError& error) {
      ADD_FAILURE() << c.host << ": " << error.what();
    }
  }
  // Lets a resolver that was called after all leave its loop, so that no thread is left spinning.
  release->store(true);
}

TEST(DnsLookup, FailuresKeepTheirText) {
  // An empty answer is turned into an error of its own; there is no report with zero lines.
  try {
    await(lookupDns(QStringLiteral("none.test"), [](const QString&) { return QList<QHostAddress>(); }, {}));
    ADD_FAILURE();
  } catch (const ItToolNetworkError& error) {
    EXPECT_EQ(error.text(), QStringLiteral("Exception: 未解析到可用地址。"));
  }
  try {
    await(lookupDns(
        QStringLiteral("down.test"),
        [](const QString&) -> QList<QHostAddress> {
          // The text of a resolver's own error must come through unchanged. The lambda needs its
          // written return type, since a body that just throws would be deduced as void.
          throw ItToolNetworkError(QStringLiteral("SocketException: Failed host lookup: 'down.test'"));
        },
        {}));
    ADD_FAILURE();
  } catch (const ItToolNetworkError& error) {
    EXPECT_EQ(error.text(), QStringLiteral("SocketException: Failed host lookup: 'down.test'"));
  }
}

}  // namespace
