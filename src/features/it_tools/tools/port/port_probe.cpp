#include "features/it_tools/tools/port/port_probe.h"

#include <algorithm>
#include <QNetworkDatagram>
#include <QStringDecoder>
#include <QTimer>

#include "base/strict_integer.h"

std::optional<int> parsePortProbePort(const QString& text) {
  const std::optional<qint64> value = parseStrictInteger(text.trimmed());
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<int>(*value);
}

QString shortenPortProbeLine(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  return text.left(limit) + QStringLiteral("...");
}

QString previewUdpResponse(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = QString(decoder.decode(bytes)).trimmed();
  // Bytes that are no text (malformed UTF-8, control characters) are named, never shown.
  const bool binary = decoder.hasError() || std::any_of(text.begin(), text.end(), [](QChar c) {
                        return c.category() == QChar::Other_Control && !c.isSpace();
                      });
  if (text.isEmpty() || binary) return QStringLiteral("收到二进制响应");
  return shortenPortProbeLine(text, 120);
}

namespace {

QString portProbeTarget(const QString& host, int port) { return host + u':' + QString::number(port); }

QCoro::Task<PortQueryResult> probeTcpPort(QString host, int port, QList<QHostAddress> addresses, PortProbeEnv env,
                                          int limitMs, ItToolStopToken stop) {
  const QHostAddress address = addresses.front();
  const QString failureTail = QStringLiteral(", address = %1, port = %2").arg(address.toString()).arg(port);
  std::unique_ptr<QTcpSocket> socket = env.tcpSocket();
  enum class Connecting { waiting, connected, failed, timedOut };
  Connecting state = Connecting::waiting;
  ItToolWake wake(stop);
  QObject::connect(socket.get(), &QAbstractSocket::connected, &wake, [&] {
    if (state == Connecting::waiting) state = Connecting::connected;
    wake.wake();
  });
  QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &wake, [&] {
    if (state == Connecting::waiting) state = Connecting::failed;
    wake.wake();
  });
  env.armTimer(&wake, "connect", std::max(0, limitMs), [&] {
    if (state == Connecting::waiting) state = Connecting::timedOut;
    wake.wake();
  });
  const qint64 started = env.stopwatchMs();
  socket->connectToHost(address, static_cast<quint16>(port));
  while (state == Connecting::waiting && !wake.stopRequested()) co_await wake.next();
  if (state != Connecting::connected) {
    socket->abort();
    if (state == Connecting::failed) throw ItToolNetworkError(QStringLiteral("SocketException: ") + socket->errorString() + failureTail);
    if (state == Connecting::timedOut) throw ItToolNetworkError(QStringLiteral("SocketException: Connection timed out") + failureTail);
    throw ItToolNetworkError(QString::fromUtf8(kItToolCancelledText));
  }
  const qint64 elapsed = env.stopwatchMs() - started;
  const QString local = socket->localAddress().toString() + u':' + QString::number(socket->localPort());
  const QString remote = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
  socket->disconnectFromHost();
  if (socket->state() != QAbstractSocket::UnconnectedState) {
    // A polite close, given a second at most.
    bool closed = false;
    const auto close = [&closed, &wake] {
      closed = true;
      wake.wake();
    };
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &wake, close);
    QTimer::singleShot(1000, &wake, close);
    while (!closed && !wake.stopRequested()) co_await wake.next();
  }
  socket->close();

  const QString target = portProbeTarget(host, port);
  const QStringList lines = {
      QStringLiteral("协议：TCP"),
      QStringLiteral("目标：") + target,
      QStringLiteral("解析地址：") + itToolAddressListText(addresses),
      QStringLiteral("连接结果：可达"),
      QStringLiteral("远端：") + remote,
      QStringLiteral("本地出口：") + local,
      QStringLiteral("耗时：%1 ms").arg(elapsed),
  };
  co_return PortQueryResult{lines.join(u'\n'), QStringLiteral("TCP 可达"), QStringLiteral("tcp-open"),
                            QStringLiteral("tcp %1 / %2 ms").arg(target).arg(elapsed)};
}

QCoro::Task<PortQueryResult> probeUdpPort(QString host, int port, QList<QHostAddress> addresses, PortProbeEnv env,
                                          ItToolStopToken stop) {
  QHostAddress address = addresses.front();
  for (const QHostAddress& candidate : addresses) {
    if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
      address = candidate;
      break;
    }
  }
  std::unique_ptr<QUdpSocket> socket = env.udpSocket();
  const QHostAddress any(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4);
  if (!socket->bind(any, 0)) {
    throw ItToolNetworkError(QStringLiteral("SocketException: Failed to create datagram socket (") + socket->errorString() + u')');
  }
  ItToolWake wake(stop);
  bool done = false;
  bool answered = false;
  QString preview;
  const qint64 started = env.stopwatchMs();
  qint64 elapsed = 0;
  QObject::connect(socket.get(), &QUdpSocket::readyRead, &wake, [&] {
    while (!done && socket->hasPendingDatagrams()) {
      const QNetworkDatagram datagram = socket->receiveDatagram();
      if (!datagram.isValid()) break;
      // The first datagram on the socket is the answer, whoever sent it.
      done = true;
      answered = true;
      elapsed = env.stopwatchMs() - started;
      preview = previewUdpResponse(datagram.data());
      wake.wake();
    }
  });
  env.armTimer(&wake, "udp-wait", env.udpWaitMs, [&] {
    if (done) return;
    done = true;
    elapsed = env.stopwatchMs() - started;
    wake.wake();
  });
  const qint64 sent = std::max<qint64>(0, socket->writeDatagram(QByteArrayLiteral("orvik-udp-probe"), address, static_cast<quint16>(port)));
  while (!done && !wake.stopRequested()) co_await wake.next();
  const QString local = socket->localAddress().toString() + u':' + QString::number(socket->localPort());
  socket->close();
  if (!done) throw ItToolNetworkError(QString::fromUtf8(kItToolCancelledText));

  const QString target = portProbeTarget(host, port);
  QStringList lines = {
      QStringLiteral("协议：UDP"),
      QStringLiteral("目标：") + target,
      QStringLiteral("解析地址：") + itToolAddressListText(addresses),
      QStringLiteral("探测报文：已发送 %1 字节").arg(sent),
      QStringLiteral("本地出口：") + local,
      QStringLiteral("探测结果：") + (answered ? QStringLiteral("收到响应") : QStringLiteral("已发送探测报文，未收到响应")),
      QStringLiteral("耗时：%1 ms").arg(elapsed),
      QStringLiteral("说明：UDP 无法像 TCP 一样直接确认对端是否监听，未收到响应不等于端口关闭。"),
  };
  if (!preview.isEmpty()) lines.append(QStringLiteral("响应预览：") + preview);
  co_return PortQueryResult{lines.join(u'\n'), answered ? QStringLiteral("UDP 有响应") : QStringLiteral("UDP 已发送"),
                            answered ? QStringLiteral("udp-response") : QStringLiteral("udp-probe"),
                            QStringLiteral("udp %1 / %2 ms / sent=%3").arg(target).arg(elapsed).arg(sent)};
}

}  // namespace

QCoro::Task<PortQueryResult> probePort(QString protocol, QString host, int port, PortProbeEnv env, ItToolStopToken stop) {
  const bool udp = protocol == QStringLiteral("udp");
  const qint64 started = env.stopwatchMs();
  auto resolving = resolveItToolHost(env.resolver, host, env.armTimer, env.tcpLimitMs, stop,
                                     QStringLiteral("SocketException: Failed host lookup: '%1' (timed out)").arg(host));
  const QList<QHostAddress> addresses = co_await std::move(resolving);
  if (addresses.isEmpty()) throw ItToolNetworkError(QStringLiteral("Exception: 未解析到可用地址。"));
  if (udp) {
    auto probing = probeUdpPort(host, port, addresses, env, stop);
    co_return co_await std::move(probing);
  }
  const int remaining = env.tcpLimitMs - static_cast<int>(env.stopwatchMs() - started);
  auto probing = probeTcpPort(host, port, addresses, env, remaining, stop);
  co_return co_await std::move(probing);
}
