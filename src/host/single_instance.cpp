#include "host/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_log.h"

namespace {

constexpr int kConnectAttempts = 20;
constexpr int kConnectTimeoutMs = 500;
const QByteArray kShowMessage = "show\n";

QString socketPath(const QString& folder) { return folder + QStringLiteral("/verdalis.socket"); }

// The folder must belong to this user and be closed to everybody else.
bool ensurePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) {
    return false;
  }
  struct stat info {};
  const QByteArray native = QFile::encodeName(folder);
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    return ::chmod(native.constData(), 0700) == 0;
  }
  return true;
}

}  // namespace

QString SingleInstance::runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
    return runtime + QStringLiteral("/verdalis");
  }
  return QDir::tempPath() + QStringLiteral("/verdalis-") + QString::number(::getuid());
}

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  if (!ensurePrivateFolder(folder_)) {
    hostLog(QStringLiteral("[single_instance] cannot use the folder ") + folder_);
    return true;
  }
  lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/verdalis.lock"));
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    if (askRunningInstanceToShow()) {
      return false;
    }
    hostLog(QStringLiteral("[single_instance] the running instance did not answer"));
    return false;
  }
  const QString path = socketPath(folder_);
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    hostLog(QStringLiteral("[single_instance] cannot listen: ") + server_->errorString());
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().contains(kShowMessage.trimmed())) {
          Q_EMIT showRequested();
        }
        socket->disconnectFromServer();
      });
    }
  });
  return true;
}

bool SingleInstance::askRunningInstanceToShow() const {
  // The running program may still be starting: give it a few moments to listen.
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(folder_));
    if (socket.waitForConnected(kConnectTimeoutMs)) {
      socket.write(kShowMessage);
      const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
      socket.disconnectFromServer();
      return written;
    }
    QThread::msleep(100);
  }
  return false;
}
