#include "app/shell/snack_bar.h"

#include <QTimer>
#include <QWidget>

#include "app/shell/window_notice.h"

SnackBar::SnackBar(QWidget* window) : QObject(window), host_(window) {
  setObjectName(QStringLiteral("windowSnackBar"));
}

SnackBar* SnackBar::existing(QWidget* anyWidget) {
  QWidget* window = anyWidget ? anyWidget->window() : nullptr;
  return window ? window->findChild<SnackBar*>(QStringLiteral("windowSnackBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

SnackBar* SnackBar::forWindow(QWidget* anyWidget) {
  if (SnackBar* bar = existing(anyWidget)) {
    return bar;
  }
  QWidget* window = anyWidget ? anyWidget->window() : nullptr;
  return window ? new SnackBar(window) : nullptr;
}

SnackBar::~SnackBar() { hide(); }

QString SnackBar::text() const { return windowNoticeText(entry_); }

void SnackBar::show(const QString& message, int durationMs) {
  showWindowNotice(this, host_, NoticePlacement::snackBar, message, durationMs, entry_, timer_);
}

void SnackBar::hide() { hideWindowNotice(entry_, timer_); }
