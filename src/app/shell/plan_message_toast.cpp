/*
 * Shows one short message in a frameless bubble centred over the host's window and removes it when
 * a timer runs out. Showing a message first hides the old bubble and drops its timer, then builds,
 * sizes and places a new one. The bubble belongs to the window, not to the toast object, so it is
 * held through a guarded pointer that turns null if the window takes the bubble with it.
 */
#include "app/shell/plan_message_toast.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"

namespace {

constexpr int maxToastWidth = 420;
constexpr int sideMargin = 20;

class ToastBubble : public QWidget {
 public:
  ToastBubble(const QString& message, QWidget* window)
      : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("planMessageToast"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 12);
    label_ = new QLabel(message, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("planMessageText"));
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    QFont font = label_->font();
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    layout->addWidget(label_);
    setAccessibleName(message);
  }

  QString text() const { return label_->text(); }

  // The box as wide as its text needs, never wider than maxWidth, and as high as the text
  // wrapped at that width.
  void fitTo(int maxWidth) {
    // With maxWidth 420 and side margins of 18 the text may use 384 pixels. A text 100 wide gives
    // a box of 100 + 36 + 2 = 138, while a long one wraps and stops at 420.
    const QMargins margins = layout()->contentsMargins();
    const int textRoom = std::max(1, maxWidth - margins.left() - margins.right());
    const QRect textBox = label_->fontMetrics().boundingRect(QRect(0, 0, textRoom, 100000),
                                                             Qt::TextWordWrap | Qt::AlignCenter, label_->text());
    const int width = std::min(maxWidth, textBox.width() + margins.left() + margins.right() + 2);
    setFixedSize(width, heightForWidth(width));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 leaves room for the shadow, which is the same box moved down by 2 and so ends
    // at the widget's bottom edge.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(box.translated(0, 2), 8, 8);
    painter.setPen(QPen(QColor(0x0B, 0x11, 0x18), 1));
    painter.setBrush(QColor::fromRgba(0xEE17202B));
    painter.drawRoundedRect(box, 8, 8);
  }

 private:
  QLabel* label_;
};

}  // namespace

PlanMessageToast::PlanMessageToast(QWidget* host) : QObject(host), host_(host) {}

// The bubble is a child of the window and would outlive this object, with no timer left to remove
// it.
PlanMessageToast::~PlanMessageToast() { hide(); }

QString PlanMessageToast::text() const {
  // The cast holds because show() is the only place that fills entry_, and it stores a
  // ToastBubble.
  auto* bubble = static_cast<ToastBubble*>(entry_.data());
  return bubble ? bubble->text() : QString();
}

void PlanMessageToast::show(const QString& message, int durationMs) {
  if (!host_) {
    return;
  }
  const QString text = message.trimmed();
  if (text.isEmpty()) {
    return;
  }
  // Comes after the check for blank text, so a blank message leaves the current toast standing.
  hide();
  QWidget* window = host_->window();
  if (!window) {
    return;
  }
  auto* bubble = new ToastBubble(text, window);
  const QRect area = window->isVisible() ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                                         : window->geometry();
  // A window 1000 wide allows 420, one 300 wide allows 300 - 40 = 260, and the limit never drops
  // below 80.
  bubble->fitTo(std::max(80, std::min(maxToastWidth, area.width() - 2 * sideMargin)));
  bubble->move(area.center() - QPoint(bubble->width() / 2, bubble->height() / 2));
  bubble->show();
  bubble->raise();
  entry_ = bubble;

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);  // a coarse timer may end a toast up to 5 % early
  QPointer<QWidget> shown = bubble;
  connect(timer_, &QTimer::timeout, this, [this, shown] {
    // A replaced toast's timer must never remove its successor.
    if (shown && entry_ == shown) {
      hide();
    }
  });
  timer_->start(durationMs);
}

void PlanMessageToast::hide() {
  if (timer_) {
    timer_->stop();
    // hide() can run inside this timer's own timeout, so the timer must not be deleted on the
    // spot.
    timer_->deleteLater();
    timer_ = nullptr;
  }
  if (entry_) {
    QWidget* entry = entry_;
    // Cleared before the widget goes, so toastWidget() and text() report no toast at once although
    // deletion waits for the event loop.
    entry_ = nullptr;
    entry->hide();
    entry->deleteLater();
  }
}
