#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

// The short message shown over the whole window: centred, on top of open dialogs, letting
// every click through and never taking the focus. At most one is visible; a new one
// replaces it at once and gets its full duration.
class PlanMessageToast : public QObject {
  Q_OBJECT
 public:
  static constexpr int defaultDurationMs = 1100;

  // host: any widget of the window the toast belongs to.
  explicit PlanMessageToast(QWidget* host);
  ~PlanMessageToast() override;

  void show(const QString& message, int durationMs = defaultDurationMs);
  void hide();

  // The visible toast's widget, or null.
  QWidget* toastWidget() const { return entry_; }
  QString text() const;

 private:
  QPointer<QWidget> host_;
  QPointer<QWidget> entry_;
  QTimer* timer_ = nullptr;
};
