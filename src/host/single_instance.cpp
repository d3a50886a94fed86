#include "host/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host_log.h"

namespace {

constexpr int kConnectAttempts = 20;
constexpr int kConnectTimeoutMs = 500;
const QByteArray kShowMessage = "show\n";

QString socketPath(const QString& folder) { return folder + QStringLiteral("/verdalis.socket"); }

// The folder must be this user's alone: made here with mode 0700, or already there, owned by
// this user and writable by nobody else. Answers why not, or an empty text.
QString privateFolderProblem(const QString& folder, uint user) {
  const QByteArray native = QFile::encodeName(folder);
  const QString parent = QFileInfo(folder).path();
  if (!QDir().mkpath(parent)) {
    return QStringLiteral("cannot create ") + parent;
  }
  // Nobody else may rename the folder away either: its parent is this user's or the
  // system's, and open to others only with the sticky bit (as /tmp is).
  struct stat above {};
  if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || (above.st_uid != user && above.st_uid != 0) ||
      ((above.st_mode & 022) != 0 && (above.st_mode & S_ISVTX) == 0)) {
    return parent + QStringLiteral(" may be changed by other users");
  }
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("cannot create ") + folder;
  }
  struct stat info {};
  if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return folder + QStringLiteral(" is not a folder");
  }
  if (info.st_uid != user) {
    return folder + QStringLiteral(" belongs to another user");
  }
  if ((info.st_mode & 022) != 0) {
    return folder + QStringLiteral(" is writable by other users");
  }
  if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
    return folder + QStringLiteral(" is open to other users and cannot be closed");
  }
  return QString();
}

}  // namespace

QString SingleInstance::runtimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
    return runtime + QStringLiteral("/verdalis");
  }
  // Never a shared folder such as the temporary one, where another user could make it first.
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/verdalis");
}

SingleInstance::SingleInstance(QString folder, QObject* parent, uint user)
    : QObject(parent), folder_(std::move(folder)), user_(user) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
  if (const QString problem = privateFolderProblem(folder_, user_); !problem.isEmpty()) {
    refusal_ = QStringLiteral("Verdalis will not start: the folder that keeps it to one running copy is not safe (") +
               problem + QStringLiteral("). Remove it or make it yours alone (mode 0700), then start again.");
    hostLog(QStringLiteral("[single_instance] unsafe folder: ") + problem);
    return Claim::unsafe;
  }
  lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/verdalis.lock"));
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    if (!askRunningInstanceToShow()) {
      hostLog(QStringLiteral("[single_instance] the running instance did not answer"));
    }
    return Claim::otherInstanceRuns;
  }
  const QString path = socketPath(folder_);
  QLocalServer::removeServer(path);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path)) {
    hostLog(QStringLiteral("[single_instance] cannot listen: ") + server_->errorString());
    return Claim::claimed;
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
  return Claim::claimed;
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
