#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

// The window's short notice at the bottom centre, apart from the centred toast: it stands over
// the page and over the dim behind an open dialog (see window_notice.h).
class SnackBar : public QObject {
  Q_OBJECT
 public:
  static constexpr int defaultDurationMs = 4000;

  // The window's one snack bar (made on first use), for any widget of that window; null for null.
  static SnackBar* forWindow(QWidget* anyWidget);
  // The window's snack bar if one was made, else null.
  static SnackBar* existing(QWidget* anyWidget);

  ~SnackBar() override;

  // An empty text (after trimming) shows nothing.
  void show(const QString& message, int durationMs = defaultDurationMs);
  void hide();

  // The shown notice's widget, or null.
  QWidget* barWidget() const { return entry_; }
  // The shown text, or empty when none is shown.
  QString text() const;

 private:
  explicit SnackBar(QWidget* window);

  QPointer<QWidget> host_;
  QPointer<QWidget> entry_;
  QTimer* timer_ = nullptr;
};
