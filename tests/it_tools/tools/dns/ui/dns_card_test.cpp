/*
 * Tests the DNS card on the tools page, first as a user sees it and then with a resolver that
 * hangs. The first test goes from refused input through a good lookup to a failed one, with each
 * step checked against the state the last one left. The second proves that a stuck lookup does not
 * use up the workers that the other tools' jobs share.
 */
#include <QThread>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"
#include "features/it_tools/tools/dns/presentation/dns_tool_card.h"
#include "features/it_tools/tools/dns/presentation/dns_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"

namespace {

TEST_F(ItToolsPageTest, DnsCardLooksUpAndReportsInItsTab) {
  openFromMenu("网络", "DNS 检查");
  auto* dnsCard = qobject_cast<DnsToolCard*>(page->currentCard());
  ASSERT_NE(dnsCard, nullptr);
  auto* editors = tools().editorsAs<DnsToolEditors>("tool-dns");
  const auto record = std::dynamic_pointer_cast<DnsToolTabState>(tools().tabs().record(*tools().tabs().currentTabId()));
  ASSERT_NE(record, nullptr);

  editors->host->setText("   ");
  press(dnsCard->runButton());
  QTRY_EQ(dnsCard->errorBox()->text(), "请输入 Host。");
  EXPECT_EQ(record->resultLabel, "未运行");
  QTest::keyClicks(editors->host, " 127.0.0.1 ");
  EXPECT_FALSE(dnsCard->errorBox()->isVisible());  // typing in the host clears the error
  EXPECT_FALSE(record->error.has_value());

  press(dnsCard->runButton());
  QTRY_EQ(record->resultLabel, "1 条结果");
  EXPECT_EQ(editors->output->toPlainText(), "Host: 127.0.0.1\n\nIPV4  127.0.0.1");
  EXPECT_EQ(editors->output->placeholderText(), "1 条结果");
  EXPECT_EQ(toast(), "1 条结果");
  ASSERT_EQ(record->runs.size(), 1u);
  EXPECT_EQ(record->runs.front().result, "resolved");
  EXPECT_EQ(record->runs.front().detail, "127.0.0.1 / 1 results");

  // A failure keeps the last report in view. (An address literal never reaches the resolver.)
  dnsCard->setResolver([](const QString&) -> QList<QHostAddress> {
    // A replacement resolver makes the failure certain without a network; the host must be a name
    // for it to be called.
    throw ItToolNetworkError(QStringLiteral("SocketException: Failed host lookup: 'x'"));
  });
  editors->host->setText(QStringLiteral("x.test"));
  press(dnsCard->runButton());
  QTRY_EQ(record->resultLabel, "查询失败");
  EXPECT_EQ(dnsCard->errorBox()->text(), "SocketException: Failed host lookup: 'x'");
  EXPECT_EQ(editors->output->toPlainText(), "Host: 127.0.0.1\n\nIPV4  127.0.0.1");
  // The failed lookup adds no record; the one from the first lookup remains.
  EXPECT_EQ(record->runs.size(), 1u);
}

}  // namespace

namespace {

// A lookup that hangs holds none of the tools' workers: two other jobs that each wait for the
// other still run side by side, and the page stays live.
TEST_F(ItToolsPageTest, AHungLookupLeavesTheToolsWorkersFree) {
  openFromMenu("网络", "DNS 检查");
  auto* dnsCard = qobject_cast<DnsToolCard*>(page->currentCard());
  ASSERT_NE(dnsCard, nullptr);
  // Held by shared pointer so that the flag outlives the test body if an assertion leaves early
  // while the resolver still loops.
  auto release = std::make_shared<std::atomic<bool>>(false);
  dnsCard->setResolver([release](const QString&) {
    while (!release->load()) QThread::msleep(2);
    return QList<QHostAddress>{QHostAddress::LocalHost};
  });
  tools().editorsAs<DnsToolEditors>("tool-dns")->host->setText("hung.test");
  press(dnsCard->runButton());
  // The lookup must be under way before the two jobs start, or they would prove nothing about it.
  QTRY_TRUE(dnsCard->busy());

  const QString tabId = *tools().tabs().currentTabId();
  auto started = std::make_shared<std::atomic<int>>(0);
  int delivered = 0;
  for (const char* key : {"side-a", "side-b"}) {
    // Each job waits until both have started. With a single free worker side-a would hold it and
    // side-b would never begin, so delivered would stay at 0 and the poll below would time out.
    // The stop flag lets a waiting job end when it is cancelled.
    ASSERT_TRUE(tools().jobs().start<int>(
        key, tabId,
        [started](const std::atomic<bool>& stop) {
          started->fetch_add(1);
          while (started->load() < 2 && !stop.load()) QThread::msleep(1);
          return 1;
        },
        [&delivered](ItToolJobOutcome<int> outcome) { delivered += outcome.value.value_or(0); }));
  }
  QTRY_EQ(delivered, 2);
  // The card is still busy here, so both jobs ran while the lookup hung.
  EXPECT_TRUE(dnsCard->busy());
  // Lets the resolver return; the card must then leave its busy state before the test ends.
  release->store(true);
  QTRY_TRUE(!dnsCard->busy());
}

}  // namespace
