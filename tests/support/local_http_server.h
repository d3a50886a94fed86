#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

// A one-route HTTP server on 127.0.0.1 for fetch tests: answers every request with the given
// status and body, or, when stalling, accepts and never answers. Records each request's head.
class LocalHttpServer : public QObject {
 public:
  explicit LocalHttpServer(QByteArray body, int status = 200, bool stall = false)
      : body_(std::move(body)), status_(status), stall_(stall) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        sockets_.push_back(socket);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
      }
    });
  }

  QString url(const QString& path = QStringLiteral("/image")) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  const QList<QByteArray>& requests() const { return requests_; }
  // Whether a client still holds a connection open (a stalled request it has not dropped).
  bool anyConnectionOpen() const {
    return std::any_of(sockets_.begin(), sockets_.end(), [](const QPointer<QTcpSocket>& socket) {
      return socket && socket->state() == QAbstractSocket::ConnectedState;
    });
  }
  // Header lines ("Name: value\r\n" each) added to every answer.
  void setExtraHeaders(QByteArray headers) { extraHeaders_ = std::move(headers); }

 private:
  void answer(QTcpSocket* socket) {
    buffer_ += socket->readAll();
    if (!buffer_.contains("\r\n\r\n")) {
      return;
    }
    requests_.push_back(buffer_);
    buffer_.clear();
    if (stall_) {
      return;
    }
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: image/jpeg\r\n" +
                       "Content-Length: " + QByteArray::number(body_.size()) + "\r\n" + extraHeaders_ +
                       "Connection: close\r\n\r\n" + body_;
    socket->write(reply);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QList<QPointer<QTcpSocket>> sockets_;
  QByteArray buffer_;
  QByteArray body_;
  QByteArray extraHeaders_;
  int status_;
  bool stall_;
  QList<QByteArray> requests_;
};
