#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <unistd.h>

class QLocalServer;

// One running program per user. The first start holds a lock and listens on a local socket
// that only this user can open; a later start finds the lock taken, asks the running program
// to show its window and ends. The lock's folder must be this user's alone: where another
// user could have made it, a start refuses to run rather than risk two programs writing one
// data root.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    claimed,            // this process is the one instance and now listens
    otherInstanceRuns,  // another one runs and was asked to show its window
    unsafe,             // the lock's folder is not this user's alone: do not start
  };

  // The folder of the lock and the socket: "verdalis" in the user's runtime folder, else in
  // the user's own configuration folder.
  static QString runtimeFolder();

  // user: whose folder it must be (tests name another user to see a foreign folder refused).
  explicit SingleInstance(QString folder = runtimeFolder(), QObject* parent = nullptr, uint user = ::getuid());
  ~SingleInstance() override;

  Claim claim();
  // Why the last claim answered unsafe, for the user.
  const QString& refusal() const { return refusal_; }

 Q_SIGNALS:
  void showRequested();

 private:
  bool askRunningInstanceToShow() const;

  QString folder_;
  uint user_;
  QString refusal_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
