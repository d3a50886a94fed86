/*
 * Runs port probes over real loopback sockets, with timers, resolver and TCP socket swapped out
 * where a wait has to end at once or not at all. A test picks the limit that ends a wait by naming
 * its phase to portTestEnv, so no test sits through a real timeout. Servers and peers bind to port
 * 0 and the tests read back the port the system chose. The hanging resolvers block a worker thread
 * on a shared flag, which has to be set before the test is over. Failures come out of await as
 * ItToolNetworkError and are told apart by their text.
 */
#include <QMutex>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include "app/storage/io_queues.h"
#include "features/it_tools/tools/port/port_probe.h"
#include "support/test_support.h"

namespace {

// A timer that fires the named phases at once and never arms the others.
ItToolArmTimer portTestTimer(QStringList firesAtOnce) {
  // The list is copied into the lambda because the timer outlives this call. The duration is
  // ignored. A zero single shot runs fire from the event loop, not inside the arming call, and Qt
  // drops it if context is destroyed first.
  return [firesAtOnce](QObject* context, const char* phase, int, std::function<void()> fire) {
    if (firesAtOnce.contains(QString::fromLatin1(phase))) QTimer::singleShot(0, context, std::move(fire));
  };
}

// With no argument no limit ever fires, so a probe can end just through its socket, its resolver
// or its stop token. With {"connect"} the connection limit expires on the next turn of the event
// loop.
PortProbeEnv portTestEnv(QStringList firesAtOnce = {}) {
  PortProbeEnv env;
  env.armTimer = portTestTimer(std::move(firesAtOnce));
  return env;
}

// Never connects: the connection attempt goes nowhere.
class PortTestSilentSocket : public QTcpSocket {
 public:
  // Emits neither a connected nor an error signal, so the probe is left with its timer or its
  // stop. The using line keeps the base overloads that this override would hide.
  void connectToHost(const QString&, quint16, OpenMode, NetworkLayerProtocol) override {}
  using QTcpSocket::connectToHost;
};

// Answers every datagram with reply (none when it is null).
class PortTestUdpPeer : public QObject {
 public:
  // Binding happens here, so port() is valid as soon as the peer exists. Datagrams are handled on
  // the test's own thread, which means an answer leaves while await or QTRY runs the event loop.
  explicit PortTestUdpPeer(std::optional<QByteArray> reply) : reply_(std::move(reply)) {
    EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0));
    connect(&socket_, &QUdpSocket::readyRead, this, [this] {
      // Several datagrams can wait behind one readyRead, so the queue is drained before returning.
      while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        // Recorded before the reply is considered, so a silent peer can still show what reached
        // it.
        received_.append(datagram.data());
        // An empty but present reply is sent as a datagram of zero length; just a missing one
        // keeps the peer silent.
        if (reply_) socket_.writeDatagram(*reply_, datagram.senderAddress(), datagram.senderPort());
      }
    });
  }
  int port() const { return socket_.localPort(); }
  const QList<QByteArray>& received() const { return received_; }

 private:
  QUdpSocket socket_;
  std::optional<QByteArray> reply_;
  QList<QByteArray> received_;
};

// A token with no stop source behind it, shared by the tests that never cancel.
const ItToolStopToken kPortTestRunning;

TEST(PortProbePort, ReadsOnlyPortsInRangeStrictly) {
  struct Case {
    const char* text;
    std::optional<int> port;
  };
  // Both ends of the range are tried from both sides. Outer spaces are dropped but an inner one is
  // refused, a plus sign is accepted, and 0x1BB is 256 + 176 + 11 = 443.
  const Case cases[] = {{"0", std::nullopt},   {"65536", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt},
                        {"", std::nullopt},    {"4 43", std::nullopt},  {"65535", 65535},     {"1", 1},
                        {" 443 ", 443},        {"0x1BB", 443},          {"+80", 80}};
  for (const Case& c : cases) EXPECT_EQ(parsePortProbePort(QString::fromUtf8(c.text)), c.port) << c.text;
}

TEST(PortProbeTcp, AListeningPortIsReachable) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const int port = server.serverPort();
  const PortQueryResult result = await(probePort(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), port, portTestEnv(), kPortTestRunning));
  const QStringList lines = result.report.split(u'\n');
  // Fatal, because the checks below index up to lines[6]. A trailing newline would add an eighth,
  // empty entry to the split.
  ASSERT_EQ(lines.size(), 7) << result.report.toStdString();
  EXPECT_TRUE(result.report.startsWith(QStringLiteral("协议：TCP\n目标：127.0.0.1:%1\n").arg(port)));
  EXPECT_EQ(lines[2], QStringLiteral("解析地址：127.0.0.1"));
  EXPECT_EQ(lines[3], QStringLiteral("连接结果：可达"));
  EXPECT_EQ(lines[4], QStringLiteral("远端：127.0.0.1:%1").arg(port));
  // The system picks the local port and the elapsed time varies, so these two lines are matched by
  // their fixed parts.
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("本地出口：127.0.0.1:")));
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("耗时：")) && lines[6].endsWith(QStringLiteral(" ms")));
  EXPECT_FALSE(result.report.endsWith(u'\n'));
  EXPECT_EQ(result.resultLabel, QStringLiteral("TCP 可达"));
  EXPECT_EQ(result.runResult, QStringLiteral("tcp-open"));
  EXPECT_TRUE(result.runDetail.startsWith(QStringLiteral("tcp 127.0.0.1:%1 / ").arg(port)));
}

TEST(PortProbeTcp, AClosedPortAndASilentPeerFail) {
  // Taken from a server that is destroyed at the end of the block, which leaves a port number
  // without its listener.
  quint16 closedPort = 0;
  {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    closedPort = server.serverPort();
  }
  try {
    await(probePort(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), closedPort, portTestEnv(), kPortTestRunning));
    ADD_FAILURE() << "a closed port connected";
  } catch (const ItToolNetworkError& error) {
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("SocketException: Connection refused"))) << error.what();
  }

  // The silent socket never reports back and the connect limit fires at once, so the timeout text
  // comes without waiting. Port 9 is never contacted.
  PortProbeEnv env = portTestEnv({QStringLiteral("connect")});
  env.tcpSocket = [] { return std::make_unique<PortTestSilentSocket>(); };
  try {
    await(probePort(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), 9, env, kPortTestRunning));
    ADD_FAILURE() << "a socket that never connects succeeded";
  } catch (const ItToolNetworkError& error) {
    EXPECT_EQ(error.text(), QStringLiteral("SocketException: Connection timed out, address = 127.0.0.1, port = 9"));
  }
}

TEST(PortProbeTcp, NoAddressAndAFailedLookupFailTheProbe) {
  PortProbeEnv env = portTestEnv();
  // The lookup succeeds with an empty list, so the error has to come from the probe, not from the
  // resolver.
  env.resolver = [](const QString&) { return QList<QHostAddress>(); };
  try {
    await(probePort(QStringLiteral("tcp"), QStringLiteral("nothing.test"), 80, env, kPortTestRunning));
    ADD_FAILURE();
  } catch (const ItToolNetworkError& error) {
    EXPECT_EQ(error.text(), QStringLiteral("Exception: 未解析到可用地址。"));
  }
  // A lookup that never answers ends with the probe's limit, not with the resolver.
  auto release = std::make_shared<std::atomic<bool>>(false);
  // The resolver blocks its thread while the resolve limit fires on the event loop. The flag is
  // held by shared pointer because that thread may still be reading it after the probe has failed.
  env = portTestEnv({QStringLiteral("resolve")});
  env.resolver = [release](const QString&) {
    while (!release->load()) QThread::msleep(5);
    return QList<QHostAddress>{QHostAddress::LocalHost};
  };
  try {
    await(probePort(QStringLiteral("tcp"), QStringLiteral("hung.test"), 80, env, kPortTestRunning));
    ADD_FAILURE();
  } catch (const ItToolNetworkError& error) {
    EXPECT_TRUE(error.text().contains(QStringLiteral("hung.test"))) << error.what();
  }
  // Lets the blocked resolver return; otherwise its thread would stay occupied during later tests.
  release->store(true);
}

// A resolver that answers ok.test at once and holds every other name until released, counting
// the names it was asked for.
struct PortTestResolver {
  PortTestResolver() = default;
  // A copy would share the flag, and its destructor would release lookups the original still
  // holds. Deleting it also removes the implicit default constructor, hence the explicit one
  // above.
  PortTestResolver(const PortTestResolver&) = delete;
  // Runs on an early exit from a failed ASSERT as well, so no resolver thread is left looping.
  ~PortTestResolver() { release->store(true); }
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
  std::shared_ptr<QMutex> lock = std::make_shared<QMutex>();
  ItToolResolver resolver() const {
    // Captures the shared pointers rather than this, so a lookup still running on a worker can
    // outlive the struct.
    return [release = release, asked = asked, lock = lock](const QString& host) {
      {
        // The lock covers just the append. Held through the wait below, it would block names() for
        // as long as a lookup hangs.
        QMutexLocker locked(lock.get());
        asked->append(host);
      }
      if (host != QStringLiteral("ok.test")) {
        while (!release->load()) QThread::msleep(2);
      }
      return QList<QHostAddress>{QHostAddress::LocalHost};
    };
  }
  // Returns a copy made under the lock, since workers may append while the test reads.
  QStringList names() const {
    QMutexLocker locked(lock.get());
    return *asked;
  }
};

TEST(PortProbeLookup, LookupsLeftHangingNeverHoldBackLaterProbes) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const PortTestResolver hung;
  // Two lookups that never answer, each given up by its probe, as many as the pool has threads.
  // Each probe gives up only once its lookup has reached the resolver, so both hold a thread.
  int lookupsStarted = 0;
  PortProbeEnv givingUp;
  givingUp.armTimer = [&hung, &lookupsStarted](QObject* context, const char* phase, int, std::function<void()> fire) {
    // Other phases stay unarmed. Wrapping phase in a QByteArray compares the characters, not the
    // pointers.
    if (QByteArray(phase) != "resolve") return;
    // A child of context, so the polling ends with it if the probe finishes first.
    auto* poll = new QTimer(context);
    poll->setInterval(2);
    QObject::connect(poll, &QTimer::timeout, context, [poll, fire = std::move(fire), &hung, &lookupsStarted] {
      // In the first round one recorded name is enough, in the second it takes two, because
      // hung.test is recorded once per call.
      if (hung.names().size() < lookupsStarted) return;
      // The timer is stopped before fire so the limit is reported once, and fire comes last so
      // nothing here is used after the probe gives up.
      poll->stop();
      poll->deleteLater();
      fire();
    });
    poll->start();
  };
  givingUp.resolver = hung.resolver();
  for (int i = 0; i < 2; ++i) {
    lookupsStarted = i + 1;
    try {
      await(probePort(QStringLiteral("tcp"), QStringLiteral("hung.test"), server.serverPort(), givingUp, kPortTestRunning));
      ADD_FAILURE() << "a lookup that never answers resolved";
    } catch (const ItToolNetworkError& error) {
      EXPECT_EQ(error.text(), QStringLiteral("SocketException: Failed host lookup: 'hung.test' (timed out)"));
    }
  }
  ASSERT_EQ(hung.names().size(), 2);

  // Later probes answer: a literal without the resolver, a name on a place the hung ones gave back.
  // Their own limit is far away and only ends a probe that is held back.
  PortProbeEnv later;
  later.resolver = hung.resolver();
  later.armTimer = [](QObject* context, const char* phase, int, std::function<void()> fire) {
    if (QByteArray(phase) == "resolve") QTimer::singleShot(60000, context, std::move(fire));
  };
  struct Case {
    const char* host;
    const char* resolved;
  };
  const Case cases[] = {{"127.0.0.1", "127.0.0.1"}, {"ok.test", "127.0.0.1"}};
  for (const Case& c : cases) {
    const QString host = QString::fromLatin1(c.host);
    try {
      const PortQueryResult result = await(probePort(QStringLiteral("tcp"), host, server.serverPort(), later, kPortTestRunning));
      EXPECT_EQ(result.resultLabel, QStringLiteral("TCP 可达")) << c.host;
      EXPECT_TRUE(result.report.contains(QStringLiteral("\n解析地址：") + QString::fromLatin1(c.resolved) + u'\n')) << c.host;
    } catch (const ItToolNetworkError& error) {
      ADD_FAILURE() << c.host << ": " << error.what();
    }
  }
  // The expected order is hung.test, hung.test, ok.test; the literal address must leave no entry.
  const QStringList asked = hung.names();
  EXPECT_EQ(asked.back(), QStringLiteral("ok.test"));
  EXPECT_FALSE(asked.contains(QStringLiteral("127.0.0.1"))) << "a literal went to the resolver";
}

// A quit waits for work that writes; a lookup still waiting on its resolver writes nothing.
TEST(PortProbeLookup, ALookupInFlightDoesNotHoldAQuit) {
  const PortTestResolver hung;
  PortProbeEnv env;
  env.resolver = hung.resolver();
  env.armTimer = [](QObject*, const char*, int, std::function<void()>) {};
  // The task starts running when called and is kept without awaiting, so the test can look at the
  // pool while the lookup is blocked.
  QCoro::Task<PortQueryResult> probing = probePort(QStringLiteral("tcp"), QStringLiteral("hung.test"), 80, env, kPortTestRunning);
  // Without this wait the pool check could pass merely because the lookup had not started yet.
  QTRY_TRUE(hung.names().size() == 1);
  EXPECT_FALSE(busyWorkerPools().contains(QStringLiteral("it-tools-lookup")));
  // Has to come before the await: no timer is armed, so the lookup would otherwise never return.
  // How the probe then ends does not matter here.
  hung.release->store(true);
  try {
    await(std::move(probing));
  } catch (const ItToolNetworkError&) {
  }
}

TEST(PortProbeStop, AStopEndsAWaitingProbeAtOnce) {
  // Every wait here is endless but for the stop: no timer fires, nothing answers.
  const PortTestResolver hung;
  PortTestUdpPeer silentPeer(std::nullopt);
  struct Case {
    const char* what;
    const char* protocol;
    const char* host;
    int port;
  };
  const Case cases[] = {{"a connection never made", "tcp", "127.0.0.1", 9},
                        {"a datagram never answered", "udp", "127.0.0.1", silentPeer.port()},
                        {"a lookup never answered", "tcp", "stuck.test", 9}};
  for (const Case& c : cases) {
    PortProbeEnv env = portTestEnv();
    env.resolver = hung.resolver();
    env.tcpSocket = [] { return std::make_unique<PortTestSilentSocket>(); };
    // Made anew for each case, so one case's stop cannot end the next before it starts.
    ItToolStopSource stop;
    auto probing = probePort(QString::fromLatin1(c.protocol), QString::fromLatin1(c.host), c.port, env, stop.token());
    stop.requestStop();
    try {
      await(std::move(probing));
      ADD_FAILURE() << c.what << " ended without the stop";
    } catch (const ItToolNetworkError& error) {
      // The text is the same whether the probe was looking up, connecting or waiting for a
      // datagram.
      EXPECT_EQ(error.text(), QStringLiteral("Exception: 已取消。")) << c.what;
    }
  }
}

TEST(PortProbeUdp, ASilentPortIsSentToAndReportedWithoutAnswer) {
  PortTestUdpPeer peer(std::nullopt);
  const PortQueryResult result =
      await(probePort(QStringLiteral("udp"), QStringLiteral("127.0.0.1"), peer.port(), portTestEnv({QStringLiteral("udp-wait")}), kPortTestRunning));
  const QStringList lines = result.report.split(u'\n');
  ASSERT_EQ(lines.size(), 8) << result.report.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("协议：UDP"));
  EXPECT_EQ(lines[1], QStringLiteral("目标：127.0.0.1:%1").arg(peer.port()));
  // 15 is the length of orvik-udp-probe, the payload checked at the end.
  EXPECT_EQ(lines[3], QStringLiteral("探测报文：已发送 15 字节"));
  // The wildcard address, where the TCP report shows 127.0.0.1.
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("本地出口：0.0.0.0:")));
  EXPECT_EQ(lines[5], QStringLiteral("探测结果：已发送探测报文，未收到响应"));
  EXPECT_EQ(lines[7], QStringLiteral("说明：UDP 无法像 TCP 一样直接确认对端是否监听，未收到响应不等于端口关闭。"));
  EXPECT_EQ(result.resultLabel, QStringLiteral("UDP 已发送"));
  EXPECT_EQ(result.runResult, QStringLiteral("udp-probe"));
  EXPECT_TRUE(result.runDetail.endsWith(QStringLiteral(" ms / sent=15")));
  // The wait limit fires at once, so the probe may finish before the peer has read its datagram.
  QTRY_EQ(peer.received().size(), 1);
  EXPECT_EQ(peer.received().value(0), QByteArrayLiteral("orvik-udp-probe"));
}

TEST(PortProbeUdp, AnAnswerIsPreviewed) {
  struct Case {
    QByteArray reply;
    QString preview;
  };
  // Text is trimmed, and whatever is empty after that counts as binary, as do bytes that are no
  // readable text. The third reply gives its length because it starts with a zero byte, where a
  // plain C string would end.
  const Case cases[] = {{QByteArrayLiteral("  pong \n"), QStringLiteral("pong")},
                        {QByteArray(), QStringLiteral("收到二进制响应")},
                        {QByteArray("\x00\x01\xff\xfe", 4), QStringLiteral("收到二进制响应")},
                        {QByteArrayLiteral(" \t\r\n"), QStringLiteral("收到二进制响应")}};
  for (const Case& c : cases) {
    PortTestUdpPeer peer(c.reply);
    // The wait never ends by itself: only the answer completes it.
    const PortQueryResult result =
        await(probePort(QStringLiteral("udp"), QStringLiteral("127.0.0.1"), peer.port(), portTestEnv(), kPortTestRunning));
    EXPECT_EQ(result.resultLabel, QStringLiteral("UDP 有响应"));
    EXPECT_EQ(result.runResult, QStringLiteral("udp-response"));
    EXPECT_TRUE(result.report.contains(QStringLiteral("\n探测结果：收到响应\n")));
    EXPECT_TRUE(result.report.endsWith(QStringLiteral("\n响应预览：") + c.preview)) << result.report.toStdString();
  }
}

TEST(PortProbeUdp, SendsToTheFirstIpv4Address) {
  PortTestUdpPeer peer(QByteArrayLiteral("v4"));
  PortProbeEnv env = portTestEnv();
  // The list has IPv6 first and IPv4 twice. The report keeps the order and drops the duplicate,
  // and since the peer listens on IPv4 alone, its answer shows which address was used.
  env.resolver = [](const QString&) {
    return QList<QHostAddress>{QHostAddress(QStringLiteral("::1")), QHostAddress::LocalHost, QHostAddress::LocalHost};
  };
  const PortQueryResult result = await(probePort(QStringLiteral("udp"), QStringLiteral("dual.test"), peer.port(), env, kPortTestRunning));
  EXPECT_TRUE(result.report.contains(QStringLiteral("\n解析地址：::1, 127.0.0.1\n")));
  EXPECT_EQ(result.resultLabel, QStringLiteral("UDP 有响应"));
}

TEST(PortProbePreview, ShortensLongAnswers) {
  // The cut is at 120 characters with the dots added after it, so 200 become 123 while exactly 120
  // stay whole.
  EXPECT_EQ(previewUdpResponse(QByteArray(200, 'a')), QString(120, u'a') + QStringLiteral("..."));
  EXPECT_EQ(previewUdpResponse(QByteArray(120, 'b')), QString(120, u'b'));
  // One invalid UTF-8 byte makes the whole answer binary, even with readable text behind it.
  EXPECT_EQ(previewUdpResponse(QByteArrayLiteral("\xff ok")), QStringLiteral("收到二进制响应"));
  // Just the ends are trimmed; the line break inside stays.
  EXPECT_EQ(previewUdpResponse(QByteArrayLiteral("\tpong\r\n中")), QStringLiteral("pong\r\n中"));
}

}  // namespace
