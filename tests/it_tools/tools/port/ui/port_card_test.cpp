/*
 * Drives the port card inside the whole tools page with real clicks and keys, and compares what
 * the widgets show with what each tab's record stores. The card's probe environment is replaced
 * before a run, so the test decides when a connection starts or a UDP wait ends. Results are
 * written to the record of the tab that started the probe, and the widgets show the record of the
 * checked tab, so both sides are checked after a tab change.
 */
#include <QTcpServer>
#include <QTimer>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/port/port_tool_tab_state.h"
#include "features/it_tools/tools/port/presentation/port_tool_card.h"
#include "features/it_tools/tools/port/presentation/port_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"

namespace {

// Starts connecting only once release is set.
class PortCardHeldSocket : public QTcpSocket {
 public:
  explicit PortCardHeldSocket(std::shared_ptr<std::atomic<bool>> release) : release_(std::move(release)) {}
  // Returns with the socket still unconnected. The polling timer is a child of the socket and dies
  // with it.
  void connectToHost(const QString& host, quint16 port, OpenMode mode, NetworkLayerProtocol protocol) override {
    auto* held = new QTimer(this);
    // Host and the other arguments are copied, since the references are gone once this call
    // returns.
    connect(held, &QTimer::timeout, this, [=, this] {
      if (!release_->load()) return;
      // Stopped first so the connection is started once. The qualified call below goes to the base
      // class; an unqualified one would come back here and start another timer.
      held->stop();
      QTcpSocket::connectToHost(host, port, mode, protocol);
    });
    held->start(2);
  }
  using QTcpSocket::connectToHost;

 private:
  std::shared_ptr<std::atomic<bool>> release_;
};

class PortCardTest : public ItToolsPageTest {
 protected:
  // The base set-up comes first because the page and its tools come from it. The card appears some
  // time after the menu click, and the editors are fetched once it is there.
  void SetUp() override {
    ItToolsPageTest::SetUp();
    openFromMenu("网络", "网络端口查询");
    QTRY_TRUE(portCard() != nullptr);
    editors = tools().editorsAs<PortToolEditors>("tool-port");
    ASSERT_NE(editors, nullptr);
  }
  // Null while a card of another tool is current, which SetUp relies on to wait.
  PortToolCard* portCard() const { return qobject_cast<PortToolCard*>(page->currentCard()); }
  // The index is the tab's position among the port tool's tabs, from zero and in range. The record
  // is read anew on each call.
  std::shared_ptr<PortToolTabState> recordOf(int index) const {
    return std::dynamic_pointer_cast<PortToolTabState>(tools().tabs().record(tools().tabs().tabsOf("tool-port").at(index).id));
  }
  PortToolEditors* editors = nullptr;
};

TEST_F(PortCardTest, AProbeBelongsToTheTabThatStartedIt) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  // The connection waits for the test; no limit ends it.
  auto release = std::make_shared<std::atomic<bool>>(false);
  PortProbeEnv env;
  env.tcpSocket = [release] { return std::make_unique<PortCardHeldSocket>(release); };
  env.armTimer = [](QObject*, const char*, int, std::function<void()>) {};
  portCard()->setProbeEnv(env);

  // Typed in hexadecimal on purpose: 8080 would be entered as 0x1f90. The host is left at its
  // default, which the record later shows as 127.0.0.1.
  QTest::keyClicks(editors->port, QStringLiteral("0x%1").arg(server.serverPort(), 0, 16));
  press(portCard()->runButton());
  QTRY_TRUE(portCard()->busy());
  EXPECT_EQ(portCard()->runButton()->text(), "查询中");
  EXPECT_FALSE(portCard()->runButton()->isEnabled());
  EXPECT_EQ(recordOf(0)->resultLabel, "查询中");

  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  EXPECT_FALSE(portCard()->runButton()->isEnabled());  // one probe of the tool at a time
  // Released after the switch, so the result arrives while the second tab is showing.
  release->store(true);
  QTRY_TRUE(!tools().jobs().anyBusy());
  EXPECT_TRUE(portCard()->runButton()->isEnabled());
  EXPECT_EQ(portCard()->runButton()->text(), "查询");

  const auto first = recordOf(0);
  EXPECT_TRUE(first->output.startsWith(QStringLiteral("协议：TCP\n目标：127.0.0.1:%1\n").arg(server.serverPort())));
  EXPECT_EQ(first->host, "127.0.0.1");
  EXPECT_EQ(first->port, QString::number(server.serverPort()));  // the hexadecimal form stored in decimal
  EXPECT_EQ(first->resultLabel, "TCP 可达");
  ASSERT_EQ(first->runs.size(), 1u);
  EXPECT_EQ(first->runs.front().result, "tcp-open");
  const auto second = recordOf(1);
  // The second tab must stay as new, in its record and in the visible output. No toast appears
  // either, unlike a run that ends on the tab in view.
  EXPECT_EQ(second->output, "");
  EXPECT_EQ(second->resultLabel, "未运行");
  EXPECT_TRUE(second->runs.empty());
  EXPECT_EQ(editors->output->toPlainText(), "");
  EXPECT_EQ(toast(), "");

  click(chip("标签1"));
  QTRY_EQ(checkedChip(), "标签1");
  // Switching back fills the editors from the record, as the result was never shown while it
  // arrived.
  EXPECT_EQ(editors->output->toPlainText(), first->output);
  EXPECT_EQ(editors->output->placeholderText(), "TCP 可达");
}

TEST_F(PortCardTest, RejectedPortsAndTheProtocolChips) {
  for (const char* text : {"0", "65536", "abc"}) {
    editors->port->setText(QString::fromUtf8(text));
    press(portCard()->runButton());
    QTRY_EQ(portCard()->errorBox()->text(), "请输入有效的端口（1-65535）。");
    EXPECT_TRUE(portCard()->errorBox()->isVisible());
    // The refusal happens before any job starts, so the record still says the tool has not run.
    EXPECT_EQ(recordOf(0)->resultLabel, "未运行");
    EXPECT_FALSE(tools().jobs().anyBusy());
  }
  EXPECT_EQ(recordOf(0)->port, "abc");  // inputs are never rewritten by a refusal

  press(portCard()->udpChip());
  EXPECT_TRUE(portCard()->udpChip()->isChecked());
  EXPECT_FALSE(portCard()->tcpChip()->isChecked());
  EXPECT_EQ(recordOf(0)->protocol, "udp");
  editors->port->setText("9");
  PortProbeEnv env;
  // Just the wait for an answer is cut short; the other limits are never armed.
  env.armTimer = [](QObject* context, const char* phase, int, std::function<void()> fire) {
    if (QByteArray(phase) == "udp-wait") QTimer::singleShot(0, context, std::move(fire));
  };
  portCard()->setProbeEnv(env);
  press(portCard()->runButton());
  QTRY_EQ(recordOf(0)->resultLabel, "UDP 已发送");
  EXPECT_EQ(toast(), "UDP 已发送");
  // The message left by the refused ports is gone after an accepted run.
  EXPECT_FALSE(portCard()->errorBox()->isVisible());
  EXPECT_TRUE(editors->output->toPlainText().contains("探测结果：已发送探测报文，未收到响应"));
  EXPECT_EQ(recordOf(0)->runs.front().result, "udp-probe");
}

}  // namespace
