#include <QTcpServer>
#include <QTimer>

#include "features/it_tools/tools/http/http_request.h"
#include "support/local_http_server.h"
#include "support/test_support.h"

namespace {

const ItToolStopToken kHttpTestRunning;

// Fires the named phases at once; the others run on real timers (never reached by a local
// server that answers).
HttpRequestEnv httpTestEnv(QStringList firesAtOnce = {}) {
  HttpRequestEnv env;
  env.armTimer = [firesAtOnce](QObject* context, const char* phase, int ms, std::function<void()> fire) {
    QTimer::singleShot(firesAtOnce.contains(QString::fromLatin1(phase)) ? 0 : ms, context, std::move(fire));
  };
  return env;
}

QString httpTestFailure(const HttpRequestInput& input, const HttpRequestEnv& env = httpTestEnv()) {
  try {
    await(sendHttpRequest(input, env, kHttpTestRunning));
  } catch (const ItToolNetworkError& error) {
    return error.text();
  }
  return QStringLiteral("(no failure)");
}

QString httpRequestHead(const QByteArray& request) { return QString::fromLatin1(request.left(request.indexOf("\r\n\r\n"))).toLower(); }

TEST(HttpHeaderLines, ParsesAsTyped) {
  const HttpHeaderLines lines = parseHttpHeaderLines(
      QStringLiteral(":skipped\nno colon\n\n  X-Trace :  a:b  \nAccept: text/plain\nEmpty:\nAccept: application/json"));
  const HttpHeaderLines expected = {{QStringLiteral("X-Trace"), QStringLiteral("a:b")},
                                    {QStringLiteral("Accept"), QStringLiteral("application/json")},
                                    {QStringLiteral("Empty"), QString()}};
  EXPECT_EQ(lines, expected);
}

TEST(HttpHeaderMasking, HidesSensitiveValues) {
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  };
  const Case cases[] = {{"Set-Cookie", "sid=1", "[hidden]"},  {"X-Token-Id", "7", "[hidden]"},
                        {"X-Client-Secret", "s", "[hidden]"}, {" AUTHORIZATION ", "Bearer x", "[hidden]"},
                        {"x-my-api-key", "k", "[hidden]"},    {"Cookie", "  ", "  "},
                        {"Content-Type", "text/html", "text/html"}};
  for (const Case& c : cases) {
    EXPECT_EQ(maskHttpHeaderValue(QString::fromUtf8(c.name), QString::fromUtf8(c.value)), QString::fromUtf8(c.shown)) << c.name;
  }
  const QList<std::pair<QByteArray, QByteArray>> received = {
      {"Content-Type", "application/json"}, {"Set-Cookie", "a=1\nb=2"}, {"X-Request-Id", "r1"}};
  EXPECT_EQ(formatHttpHeadersForDisplay(received),
            QStringLiteral("content-type: application/json\nset-cookie: [hidden], [hidden]\nx-request-id: r1"));
}

TEST(HttpPrettyJson, IndentsJsonAndLeavesTheRest) {
  EXPECT_EQ(tryPrettyJson(QStringLiteral("{\"b\":1,\"a\":[true,\"中\"]}")),
            QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    true,\n    \"中\"\n  ]\n}"));
  EXPECT_EQ(tryPrettyJson(QStringLiteral("{")), QStringLiteral("{"));
  EXPECT_EQ(formatHttpResponse(12, 204, QString(), QString(), QStringLiteral("  \n")),
            QStringLiteral("HTTP 204\nTime: 12 ms\n\nBody\n(empty body)"));
}

TEST(HttpTemplate, SplitsRequestLineHeadersAndBody) {
  const HttpTemplateFill builtIn = parseHttpTemplate(QStringLiteral(
      "POST https://api.sample.test/auth/login\nContent-Type: application/json\n{\n  \"email\": \"dev@sample.test\"\n}"));
  EXPECT_EQ(builtIn.method, QStringLiteral("POST"));
  EXPECT_EQ(builtIn.url, QStringLiteral("https://api.sample.test/auth/login"));
  EXPECT_EQ(builtIn.headers, QStringLiteral("Content-Type: application/json"));
  EXPECT_EQ(builtIn.body, QStringLiteral("{\n  \"email\": \"dev@sample.test\"\n}"));

  const HttpTemplateFill word = parseHttpTemplate(QStringLiteral("ping\r\nX-A: 1"));
  EXPECT_EQ(word.method, QStringLiteral("GET"));
  EXPECT_EQ(word.url, QString());
  EXPECT_EQ(word.body, QStringLiteral("ping\nX-A: 1"));

  const HttpTemplateFill head = parseHttpTemplate(QStringLiteral("head /x  y\rAccept: */*  \n\nplain body"));
  EXPECT_FALSE(head.method.has_value());
  EXPECT_EQ(head.url, QStringLiteral("/x y"));
  EXPECT_EQ(head.headers, QStringLiteral("Accept: */*"));
  EXPECT_EQ(head.body, QStringLiteral("plain body"));
}

TEST(HttpUrl, RejectsEmptyAndSchemelessAddresses) {
  EXPECT_EQ(httpUrlRejection(QString()), QStringLiteral("请输入请求 URL。"));
  EXPECT_EQ(httpUrlRejection(QStringLiteral("example.com/path")), QStringLiteral("URL 格式无效。"));
  EXPECT_EQ(httpUrlRejection(QStringLiteral("http://[::1")), QStringLiteral("URL 格式无效。"));
  EXPECT_EQ(httpUrlRejection(QStringLiteral("localhost:8080")), std::nullopt);
  EXPECT_TRUE(httpTestFailure({QStringLiteral("GET"), QStringLiteral("localhost:8080"), {}, {}})
                  .startsWith(QStringLiteral("ArgumentError: Unsupported scheme 'localhost'")));
  EXPECT_EQ(httpRunHost(QStringLiteral("http://u:pw@example.test:81/a?b=c")), QStringLiteral("example.test"));
  EXPECT_EQ(httpRunHost(QStringLiteral("localhost:8080")), QStringLiteral("localhost:8080"));
}

TEST(HttpRequest, ShowsStatusHiddenHeadersAndIndentedJson) {
  LocalHttpServer server(QByteArrayLiteral("{\"x\":1}"));
  server.setExtraHeaders(QByteArrayLiteral("Set-Cookie: sid=abc\r\n"));
  const HttpResponseResult result =
      await(sendHttpRequest({QStringLiteral("GET"), server.url(QStringLiteral("/a")), QStringLiteral("X-Trace: a:b"),
                       QStringLiteral("ignored for GET")},
                      httpTestEnv(), kHttpTestRunning));
  EXPECT_EQ(result.status, 200);
  EXPECT_TRUE(result.response.startsWith(QStringLiteral("HTTP 200 X\nTime: "))) << result.response.toStdString();
  EXPECT_TRUE(result.response.contains(QStringLiteral("\n\nHeaders\n")));
  EXPECT_TRUE(result.response.contains(QStringLiteral("\nset-cookie: [hidden]\n")));
  EXPECT_FALSE(result.response.contains(QStringLiteral("sid=abc")));
  EXPECT_TRUE(result.response.endsWith(QStringLiteral("\n\nBody\n{\n  \"x\": 1\n}")));
  ASSERT_EQ(server.requests().size(), 1);
  const QString head = httpRequestHead(server.requests().front());
  EXPECT_TRUE(head.startsWith(QStringLiteral("get /a http/1.1")));
  EXPECT_TRUE(head.contains(QStringLiteral("\r\nx-trace: a:b")));
  EXPECT_FALSE(head.contains(QStringLiteral("content-length")));  // a GET sends no body
}

TEST(HttpRequest, ErrorStatusesAreResponses) {
  LocalHttpServer server(QByteArrayLiteral("missing"), 404);
  const HttpResponseResult result =
      await(sendHttpRequest({QStringLiteral("DELETE"), server.url(), {}, {}}, httpTestEnv(), kHttpTestRunning));
  EXPECT_EQ(result.status, 404);
  EXPECT_TRUE(result.response.endsWith(QStringLiteral("\n\nBody\nmissing")));
}

TEST(HttpRequest, BodiesTravelInTheirCharsetOrNotAtAll) {
  LocalHttpServer server(QByteArrayLiteral("ok"));
  // "中" has no ISO-8859-1 form: refused before anything is sent.
  EXPECT_TRUE(httpTestFailure({QStringLiteral("POST"), server.url(), QStringLiteral("Content-Type: text/plain; charset=ISO-8859-1"),
                               QStringLiteral("中")})
                  .startsWith(QStringLiteral("ArgumentError: ")));
  EXPECT_TRUE(httpTestFailure({QStringLiteral("PUT"), server.url(), {}, QStringLiteral("中")}).startsWith(QStringLiteral("ArgumentError: ")));
  EXPECT_TRUE(server.requests().isEmpty());

  await(sendHttpRequest({QStringLiteral("PATCH"), server.url(), QStringLiteral("Content-Type: text/plain; charset=utf-8"), QStringLiteral("中")},
                  httpTestEnv(), kHttpTestRunning));
  QTRY_EQ(server.requests().size(), 1);
  EXPECT_TRUE(server.requests().front().contains("\r\nContent-Length: 3\r\n")) << server.requests().front().toStdString();
  await(sendHttpRequest({QStringLiteral("POST"), server.url(), {}, {}}, httpTestEnv(), kHttpTestRunning));
  QTRY_EQ(server.requests().size(), 2);
  EXPECT_FALSE(httpRequestHead(server.requests().back()).contains(QStringLiteral("content-type")));
}

TEST(HttpRequest, ASilentServerTimesOutAndABadBodyFails) {
  LocalHttpServer silent(QByteArray(), 200, true);
  EXPECT_EQ(httpTestFailure({QStringLiteral("GET"), silent.url(), {}, {}}, httpTestEnv({QStringLiteral("response")})),
            QStringLiteral("请求超时（8 秒）。"));

  LocalHttpServer latin(QByteArrayLiteral("caf\xe9"));
  EXPECT_EQ(httpTestFailure({QStringLiteral("GET"), latin.url(), {}, {}}),
            QStringLiteral("FormatException: The response body is not valid UTF-8"));
}

// Answers every request with a body of no announced length: `bytes` of the pattern and then the
// end of the connection, or, when bytes is negative, the pattern for as long as the client reads.
class HttpTestStreamingServer : public QObject {
 public:
  HttpTestStreamingServer(QByteArray pattern, qint64 bytes) : pattern_(std::move(pattern)), bytes_(bytes) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          head_ += socket->readAll();
          if (!head_.contains("\r\n\r\n") || answered_) return;
          answered_ = true;
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
          if (bytes_ >= 0) {
            QByteArray body;
            while (body.size() < bytes_) body += pattern_;
            socket->write(body.left(bytes_));
            socket->disconnectFromHost();
            return;
          }
          connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() < 256 * 1024) writeChunk(socket);
          });
          writeChunk(socket);
        });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/stream").arg(server_.serverPort()); }
  qint64 written() const { return written_; }

 private:
  void writeChunk(QTcpSocket* socket) {
    QByteArray chunk;
    while (chunk.size() < 64 * 1024) chunk += pattern_;
    written_ += socket->write(chunk);
  }

  QTcpServer server_;
  QByteArray pattern_;
  qint64 bytes_;
  QByteArray head_;
  bool answered_ = false;
  qint64 written_ = 0;
};

TEST(HttpRequest, ABodyPastTheLimitIsCutCountedAndSaidSo) {
  struct Case {
    const char* what;
    QByteArray pattern;
    qint64 bytes;
    QString keptText;
  };
  const Case cases[] = {
      {"three times the limit", QByteArrayLiteral("a"), 3 * 1024, QString(1024, u'a')},
      // 1024 is no multiple of 3: the character the cut split is left out, not refused as bad UTF-8.
      {"a character split by the cut", QByteArrayLiteral("中"), 3 * 1024, QString(341, u'中')},
      {"just at the limit", QByteArrayLiteral("b"), 1024, QString(1024, u'b')},
  };
  for (const Case& c : cases) {
    HttpTestStreamingServer server(c.pattern, c.bytes);
    HttpRequestEnv env = httpTestEnv();
    env.bodyLimitBytes = 1024;
    try {
      const HttpResponseResult result = await(sendHttpRequest({QStringLiteral("GET"), server.url(), {}, {}}, env, kHttpTestRunning));
      EXPECT_EQ(result.status, 200) << c.what;
      const QString body = result.response.mid(result.response.indexOf(QStringLiteral("\n\nBody\n")) + 7);
      const QString note = QStringLiteral("\n\n（响应体过大，已截断：共收到 %1 字节，只保留了前 1024 字节。）").arg(c.bytes);
      EXPECT_EQ(body, c.bytes > 1024 ? c.keptText + note : c.keptText) << c.what;
    } catch (const ItToolNetworkError& error) {
      ADD_FAILURE() << c.what << ": " << error.what();
    }
  }
}

TEST(HttpRequest, AnEndlessBodyIsReadOnUntilItsTimeOut) {
  HttpTestStreamingServer server(QByteArrayLiteral("0"), -1);
  HttpRequestEnv env = httpTestEnv();
  env.bodyLimitBytes = 1024;
  // The body's wait ends once the server has sent far more than is kept.
  env.armTimer = [&server](QObject* context, const char* phase, int ms, std::function<void()> fire) {
    if (QByteArray(phase) != "body") {
      QTimer::singleShot(ms, context, std::move(fire));
      return;
    }
    auto* watch = new QTimer(context);
    QObject::connect(watch, &QTimer::timeout, context, [&server, watch, fire] {
      if (server.written() < 8 * 1024 * 1024) return;
      watch->stop();
      fire();
    });
    watch->start(1);
  };
  EXPECT_EQ(httpTestFailure({QStringLiteral("GET"), server.url(), {}, {}}, env), QStringLiteral("请求超时（8 秒）。"));
  EXPECT_GE(server.written(), 8 * 1024 * 1024);
}

TEST(HttpRequest, CredentialsNeverFollowARedirectToAnotherOrigin) {
  LocalHttpServer target(QByteArrayLiteral("landed"));
  LocalHttpServer origin(QByteArray(), 302);
  origin.setExtraHeaders("Location: " + target.url(QStringLiteral("/next")).toUtf8() + "\r\n");
  const HttpResponseResult result = await(sendHttpRequest(
      {QStringLiteral("GET"), origin.url(QStringLiteral("/start")),
       QStringLiteral("Authorization: Bearer tok\nCookie: a=b\nX-Api-Key: k1\nProxy-Authorization: Basic p\nX-Trace: t1"), {}},
      httpTestEnv(), kHttpTestRunning));
  EXPECT_TRUE(result.response.endsWith(QStringLiteral("Body\nlanded")));
  ASSERT_EQ(origin.requests().size(), 1);
  ASSERT_EQ(target.requests().size(), 1);
  EXPECT_TRUE(httpRequestHead(origin.requests().front()).contains(QStringLiteral("authorization: bearer tok")));
  const QString followed = httpRequestHead(target.requests().front());
  EXPECT_TRUE(followed.startsWith(QStringLiteral("get /next ")));
  EXPECT_TRUE(followed.contains(QStringLiteral("x-trace: t1")));
  for (const char* dropped : {"authorization", "cookie", "x-api-key", "proxy-authorization", "tok"}) {
    EXPECT_FALSE(followed.contains(QString::fromLatin1(dropped))) << dropped;
  }
}

TEST(HttpRequest, RedirectsStopAfterFive) {
  LocalHttpServer loop(QByteArray(), 307);
  loop.setExtraHeaders("Location: " + loop.url(QStringLiteral("/again")).toUtf8() + "\r\n");
  EXPECT_TRUE(httpTestFailure({QStringLiteral("GET"), loop.url(), {}, {}}).startsWith(QStringLiteral("RedirectException: ")));
  EXPECT_EQ(loop.requests().size(), 6);
}

TEST(HttpRequest, FailuresNeverNameThePasswordOrAHeader) {
  quint16 closedPort = 0;
  {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    closedPort = server.serverPort();
  }
  const QString failures[] = {
      httpTestFailure({QStringLiteral("GET"), QStringLiteral("http://user:secret@127.0.0.1:%1/x").arg(closedPort),
                       QStringLiteral("Authorization: Bearer tok"), {}}),
      httpTestFailure({QStringLiteral("GET"), QStringLiteral("ftp://user:secret@127.0.0.1/x"), {}, {}}),
      httpTestFailure({QStringLiteral("GET"), QStringLiteral("http://user:secret@127.0.0.1/x"), QStringLiteral("Bad Name: tok"), {}}),
  };
  for (const QString& failure : failures) {
    EXPECT_FALSE(failure.contains(QStringLiteral("secret"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("tok"))) << failure.toStdString();
    EXPECT_NE(failure, QStringLiteral("(no failure)"));
  }
  EXPECT_EQ(scrubHttpPassword(QStringLiteral("at http://u:p%40ss@h/ and p@ss"), QStringLiteral("http://u:p%40ss@h/")),
            QStringLiteral("at http://u:***@h/ and ***"));
}

}  // namespace
