#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running program per user. The first start holds a lock and listens on a local socket
// that only this user can open; a later start finds the lock taken, asks the running program
// to show its window and ends.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // The folder of the lock and the socket: the user's runtime folder, else a private folder
  // under the temporary directory.
  static QString runtimeFolder();

  explicit SingleInstance(QString folder = runtimeFolder(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the one instance (and now listens); false when another one
  // runs, which has then been asked to show its window.
  bool claim();

 Q_SIGNALS:
  void showRequested();

 private:
  bool askRunningInstanceToShow() const;

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};
