#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>

#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/tools/http/http_tool_tab_state.h"
#include "features/it_tools/tools/http/presentation/http_tool_card.h"
#include "features/it_tools/tools/http/presentation/http_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/local_http_server.h"

namespace {

class HttpCardTest : public ItToolsPageTest {
 protected:
  void SetUp() override {
    ItToolsPageTest::SetUp();
    openFromMenu("网络", "HTTP 调试");
    QTRY_TRUE(httpCard() != nullptr);
    editors = tools().editorsAs<HttpToolEditors>("tool-http");
    ASSERT_NE(editors, nullptr);
  }
  HttpToolCard* httpCard() const { return qobject_cast<HttpToolCard*>(page->currentCard()); }
  std::shared_ptr<HttpToolTabState> current() const {
    return std::dynamic_pointer_cast<HttpToolTabState>(tools().tabs().record(*tools().tabs().currentTabId()));
  }
  QString runtimeFile() { return readFileText(file("settings/it_tool_runtime.json")); }
  HttpToolEditors* editors = nullptr;
};

TEST_F(HttpCardTest, AResponseShowsHiddenHeadersAndIndentedJson) {
  LocalHttpServer server(QByteArrayLiteral("{\"x\":1}"));
  server.setExtraHeaders(QByteArrayLiteral("Set-Cookie: sid=abc\r\n"));
  QTest::keyClicks(editors->url, server.url(QStringLiteral("/items?q=1")));
  press(httpCard()->sendButton());
  QTRY_TRUE(!current()->runs.empty());
  const QString response = editors->response->toPlainText();
  EXPECT_TRUE(response.contains("\nset-cookie: [hidden]\n")) << response.toStdString();
  EXPECT_TRUE(response.endsWith("\n\nBody\n{\n  \"x\": 1\n}"));
  static const QRegularExpression label(QStringLiteral("^HTTP 200 · \\d+ ms$"));
  EXPECT_TRUE(label.match(current()->resultLabel).hasMatch()) << current()->resultLabel.toStdString();
  EXPECT_EQ(editors->response->placeholderText(), current()->resultLabel);
  EXPECT_EQ(current()->runs.front().result, "http 200");
  static const QRegularExpression detail(QStringLiteral("^GET 127\\.0\\.0\\.1 · \\d+ ms$"));
  EXPECT_TRUE(detail.match(current()->runs.front().detail).hasMatch()) << current()->runs.front().detail.toStdString();
  EXPECT_EQ(httpCard()->sendButton()->text(), "发送");
}

TEST_F(HttpCardTest, SecretsReachNeitherTheFileTheErrorBoxNorTheLog) {
  startLog(false);
  LocalHttpServer server(QByteArrayLiteral("ok"));
  editors->url->setText(server.url().replace("http://", "http://user:secret@"));
  editors->headers->setPlainText("Authorization: Bearer tok");
  press(httpCard()->sendButton());
  QTRY_TRUE(!current()->runs.empty());
  EXPECT_TRUE(server.requests().front().contains("Authorization: Bearer tok"));

  quint16 closedPort = 0;
  {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    closedPort = closed.serverPort();
  }
  editors->url->setText(QStringLiteral("http://user:secret@127.0.0.1:%1/login").arg(closedPort));
  press(httpCard()->sendButton());
  QTRY_EQ(current()->resultLabel, "请求失败");
  const QString error = httpCard()->errorBox()->text();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(httpCard()->errorBox()->isVisible());

  await(tools().tabs().flushPendingSave());
  const QString saved = runtimeFile();
  await(DiagnosticLog::flush());
  const QString log = QString::fromUtf8(readFileBytes(logFile()));
  EXPECT_TRUE(saved.contains("http://user@127.0.0.1:"));
  EXPECT_TRUE(log.contains("it_tools.http_request"));
  EXPECT_TRUE(log.contains(QStringLiteral("GET 127.0.0.1: ")));
  for (const QString& text : {saved, error, log}) {
    EXPECT_FALSE(text.contains("secret")) << text.toStdString();
    EXPECT_FALSE(text.contains("tok")) << text.toStdString();
  }
  await(tools().tabs().flushPendingSave());
  EXPECT_EQ(editors->headers->toPlainText(), "Authorization: Bearer tok");  // in memory, for the next send
}

TEST_F(HttpCardTest, TemplateMethodAndClear) {
  press(httpCard()->templateButton());
  QTRY_EQ(current()->resultLabel, "已填入示例");
  EXPECT_EQ(toast(), "已填入示例请求。");
  EXPECT_EQ(httpCard()->methodBox()->currentText(), "POST");
  EXPECT_EQ(editors->url->text(), "https://api.sample.test/auth/login");
  EXPECT_EQ(editors->headers->toPlainText(), "Content-Type: application/json");
  EXPECT_TRUE(editors->body->toPlainText().startsWith("{\n  \"email\": \"dev@sample.test\""));
  EXPECT_EQ(current()->method, "POST");
  EXPECT_EQ(editors->response->placeholderText(), "已填入示例");

  httpCard()->methodBox()->setCurrentIndex(4);
  Q_EMIT httpCard()->methodBox()->activated(4);
  EXPECT_EQ(current()->method, "DELETE");

  editors->url->setText("example.com/path");
  press(httpCard()->sendButton());
  QTRY_EQ(httpCard()->errorBox()->text(), "URL 格式无效。");
  EXPECT_EQ(current()->resultLabel, "未运行");
  EXPECT_FALSE(tools().jobs().anyBusy());

  press(httpCard()->clearButton());
  QTRY_EQ(current()->resultLabel, "已清空");
  EXPECT_EQ(toast(), "已清空 HTTP 工作台。");
  EXPECT_EQ(httpCard()->methodBox()->currentText(), "GET");
  EXPECT_EQ(editors->url->text(), "");
  EXPECT_EQ(editors->headers->toPlainText(), "");
  EXPECT_EQ(editors->body->toPlainText(), "");
  EXPECT_FALSE(httpCard()->errorBox()->isVisible());
}

// A saved tab comes back with its address and nothing is sent until the user sends.
class HttpRestoreTest : public ItToolsPageTest {
 protected:
  void SetUp() override {
    QDir().mkpath(file("settings"));
    const QString url = server.url(QStringLiteral("/restored"));
    writeFileText(file("settings/it_tool_runtime.json"),
                  QStringLiteral("{\"tabs\": [{\"id\": \"it-tool-tab-4\", \"toolId\": \"tool-http\", \"title\": \"标签1\"}],"
                                 " \"activeTabIds\": {\"tool-http\": \"it-tool-tab-4\"},"
                                 " \"httpTabs\": {\"it-tool-tab-4\": {\"method\": \"POST\", \"url\": \"%1\","
                                 " \"response\": \"HTTP 200 OK\", \"error\": null, \"resultLabel\": \"HTTP 200 · 3 ms\","
                                 " \"runs\": []}}}")
                      .arg(url));
    ItToolsPageTest::SetUp();
  }
  LocalHttpServer server{QByteArrayLiteral("{}")};
};

TEST_F(HttpRestoreTest, RestoringAndShowingASavedTabSendsNothing) {
  openFromMenu("网络", "HTTP 调试");
  auto* editors = tools().editorsAs<HttpToolEditors>("tool-http");
  QTRY_EQ(editors->url->text(), server.url(QStringLiteral("/restored")));
  auto* httpCard = qobject_cast<HttpToolCard*>(page->currentCard());
  ASSERT_NE(httpCard, nullptr);
  EXPECT_EQ(httpCard->methodBox()->currentText(), "POST");
  EXPECT_EQ(editors->response->toPlainText(), "HTTP 200 OK");
  openFromMenu("网络", "DNS 检查");
  openFromMenu("网络", "HTTP 调试");
  QApplication::processEvents();
  EXPECT_FALSE(tools().jobs().anyBusy());
  EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
