#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QTimer;

// A copied password leaves the clipboard after a delay, but only while the clipboard still
// holds it: whatever the user copied since stays. A newer copy replaces the older one's clear;
// when the owner goes (quit, another data root) a password still on the clipboard goes too.
class PasswordClipboard : public QObject {
  Q_OBJECT
 public:
  static constexpr int defaultClearDelayMs = 30000;

  explicit PasswordClipboard(QObject* parent = nullptr);
  ~PasswordClipboard() override;

  // Puts the password on the clipboard and arms its clear.
  QCoro::Task<void> copy(QString password);
  void scheduleClear(const QString& password);
  // Clears the clipboard now when it still holds the pending password.
  void clearNow();

  void setClearDelayMs(int delayMs) { clearDelayMs_ = delayMs; }
  bool clearPending() const { return pending_.has_value(); }

 private:
  QCoro::Task<void> clearIfStillHeld(QString password);

  int clearDelayMs_ = defaultClearDelayMs;
  QPointer<QTimer> timer_;
  std::optional<QString> pending_;
};
