#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <optional>

#include "features/it_tools/domain/it_tool_network.h"

// The outcome of one successful probe: the report, the label for the card and the toast, and
// the run record's result word and detail line.
struct PortQueryResult {
  QString report;
  QString resultLabel;
  QString runResult;
  QString runDetail;
};

// What a probe uses of the world; tests hand in their own.
struct PortProbeEnv {
  ItToolResolver resolver = resolveWithSystem;
  std::function<std::unique_ptr<QTcpSocket>()> tcpSocket = [] { return std::make_unique<QTcpSocket>(); };
  std::function<std::unique_ptr<QUdpSocket>()> udpSocket = [] { return std::make_unique<QUdpSocket>(); };
  ItToolArmTimer armTimer = realItToolTimer();
  std::function<qint64()> stopwatchMs = itToolStopwatchMillis;
  int tcpLimitMs = 2000;  // name resolution and connection together
  int udpWaitMs = 1200;
};

inline constexpr const char* kPortProbeInvalidPort = "请输入有效的端口（1-65535）。";
inline constexpr const char* kPortProbeDefaultHost = "127.0.0.1";

// The typed port read strictly (decimal or 0x hexadecimal, optional sign), when in 1..65535.
std::optional<int> parsePortProbePort(const QString& text);

// Resolves host and probes it, awaiting the sockets on the calling thread; a stop ends it at
// once. protocol "udp" sends one datagram, anything else opens a TCP connection. Throws
// ItToolNetworkError with the error's text form.
QCoro::Task<PortQueryResult> probePort(QString protocol, QString host, int port, PortProbeEnv env, ItToolStopToken stop);

// The answer's preview: its UTF-8 text trimmed, at most 120 units and "..."; "收到二进制响应"
// when that is empty or the bytes are no text.
QString previewUdpResponse(const QByteArray& bytes);
// The text, or its first limit UTF-16 units and "...".
QString shortenPortProbeLine(const QString& text, int limit);
