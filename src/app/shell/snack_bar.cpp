#include "app/shell/snack_bar.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"

namespace {

class SnackBarBubble : public QWidget {
 public:
  SnackBarBubble(const QString& message, QWidget* window)
      : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    label_ = new QLabel(message, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("snackBarText"));
    label_->setWordWrap(true);
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    setTextStyle(label_, 13);
    layout->addWidget(label_);
    setAccessibleName(message);
  }

  QString text() const { return label_->text(); }

  void fitTo(int width) { setFixedSize(width, heightForWidth(width)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x32, 0x32, 0x32));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  QLabel* label_;
};

}  // namespace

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

QString SnackBar::text() const {
  auto* bubble = static_cast<SnackBarBubble*>(entry_.data());
  return bubble && bubble->isVisible() ? bubble->text() : QString();
}

void SnackBar::show(const QString& message, int durationMs) {
  const QString text = message.trimmed();
  if (!host_ || text.isEmpty()) {
    return;
  }
  hide();
  QWidget* window = host_->window();
  if (!window) {
    return;
  }
  auto* bubble = new SnackBarBubble(text, window);
  const QRect area = window->isVisible() ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                                         : window->geometry();
  bubble->fitTo(std::max(200, std::min(maxWidth, area.width() - 48)));
  bubble->move(area.left() + (area.width() - bubble->width()) / 2, area.bottom() - bottomMargin - bubble->height());
  bubble->show();
  bubble->raise();
  entry_ = bubble;

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QPointer<QWidget> shown = bubble;
  connect(timer_, &QTimer::timeout, this, [this, shown] {
    // A replaced notice's timer must never remove its successor.
    if (shown && entry_ == shown) {
      hide();
    }
  });
  timer_->start(durationMs);
}

void SnackBar::hide() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
    timer_ = nullptr;
  }
  if (entry_) {
    QWidget* entry = entry_;
    entry_ = nullptr;
    entry->hide();
    entry->deleteLater();
  }
}
