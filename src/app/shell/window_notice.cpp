/*
 * Shows short notices as frameless windows over the host's window, centred or near its bottom
 * edge. showWindowNotice first takes down what the owner's entry and timer record, then sizes,
 * places and shows a new bubble and stores it there with a single-shot timer that hides it later.
 * Those two variables are the shared state: the timer's callback refers to them directly, so they
 * must stay in place as long as the owner lives. PlanMessageToast is such an owner and passes its
 * own pair to the functions.
 */
#include "app/shell/window_notice.h"

#include "app/shell/plan_message_toast.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/notice_colors.h"

namespace {

constexpr int maxToastWidth = 420;
constexpr int toastSideMargin = 20;
constexpr int snackBarBottomMargin = 24;
constexpr int snackBarMaxWidth = 560;

class NoticeBubble : public QWidget {
 public:
  // The tool-tip window type makes the bubble a top-level window although it has a parent: it is
  // placed in global coordinates and not clipped by the window, which still owns it.
  NoticeBubble(const QString& message, NoticePlacement placement, QWidget* window)
      : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                            Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
        placement_(placement) {
    const bool toast = placement == NoticePlacement::toast;
    setObjectName(toast ? QStringLiteral("planMessageToast") : QStringLiteral("snackBar"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(toast ? 18 : 16, 12, toast ? 18 : 16, 12);
    label_ = new QLabel(message, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(toast ? QStringLiteral("planMessageText") : QStringLiteral("snackBarText"));
    label_->setWordWrap(true);
    if (toast) {
      label_->setAlignment(Qt::AlignCenter);
      QFont font = label_->font();
      font.setWeight(QFont::DemiBold);
      label_->setFont(font);
    } else {
      setTextStyle(label_, 13);
    }
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    layout->addWidget(label_);
    setAccessibleName(message);
  }

  QString text() const { return label_->text(); }

  // The toast is as wide as its text needs, never wider than room, and as high as the text
  // wrapped at that width; the snack bar takes the room it is given.
  void fitTo(int room) {
    int width = room;
    if (placement_ == NoticePlacement::toast) {
      const QMargins margins = layout()->contentsMargins();
      // For a room of 420 the margins of 18 leave 384 for wrapping. A text box 100 wide then gives
      // 100 + 36 + 2 = 138.
      const int textRoom = std::max(1, room - margins.left() - margins.right());
      const QRect textBox = label_->fontMetrics().boundingRect(QRect(0, 0, textRoom, 100000),
                                                               Qt::TextWordWrap | Qt::AlignCenter, label_->text());
      width = std::min(room, textBox.width() + margins.left() + margins.right() + 2);
    }
    // The height comes through the layout from the label's word wrap; without a height-for-width
    // item heightForWidth would return -1.
    setFixedSize(width, heightForWidth(width));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (placement_ == NoticePlacement::snackBar) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgb(NoticeColors::snackBarFill));
      painter.drawRoundedRect(QRectF(rect()), 6, 6);
      return;
    }
    // The inset of 2 leaves space for the shadow, which is drawn 2 lower and so ends at the
    // widget's bottom edge.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(NoticeColors::toastShadow));
    painter.drawRoundedRect(box.translated(0, 2), 8, 8);
    painter.setPen(QPen(QColor::fromRgb(NoticeColors::toastBorder), 1));
    painter.setBrush(QColor::fromRgba(NoticeColors::toastFill));
    painter.drawRoundedRect(box, 8, 8);
  }

 private:
  NoticePlacement placement_;
  QLabel* label_;
};

}  // namespace

QString windowNoticeText(const QWidget* entry) {
  // The cast is unchecked: entry must be null or a bubble made by showWindowNotice.
  auto* bubble = static_cast<const NoticeBubble*>(entry);
  return bubble && bubble->isVisible() ? bubble->text() : QString();
}

void showWindowNotice(QObject* owner, QWidget* host, NoticePlacement placement, const QString& message, int durationMs,
                      QPointer<QWidget>& entry, QTimer*& timer) {
  const QString text = message.trimmed();
  // This return comes before the old notice is hidden, so a blank message leaves a shown one in
  // place.
  if (!host || text.isEmpty()) {
    return;
  }
  hideWindowNotice(entry, timer);
  QWidget* window = host->window();
  if (!window) {
    return;
  }
  auto* bubble = new NoticeBubble(text, placement, window);
  const QRect area = window->isVisible() ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size())
                                         : window->geometry();
  if (placement == NoticePlacement::toast) {
    // A window 1000 wide gives the full 420, one 300 wide gives 260, and one 110 wide gives the
    // floor of 80 instead of 70.
    bubble->fitTo(std::max(80, std::min(maxToastWidth, area.width() - 2 * toastSideMargin)));
    bubble->move(area.center() - QPoint(bubble->width() / 2, bubble->height() / 2));
  } else {
    bubble->fitTo(std::max(200, std::min(snackBarMaxWidth, area.width() - 48)));
    bubble->move(area.left() + (area.width() - bubble->width()) / 2,
                 area.bottom() - snackBarBottomMargin - bubble->height());
  }
  bubble->show();
  bubble->raise();
  entry = bubble;

  timer = new QTimer(owner);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);  // a coarse timer may end a notice up to 5 % early
  QPointer<QWidget> shown = bubble;
  // The captured references name the owner's variables, not this call's parameters. With owner as
  // the context, the connection ends when the owner is destroyed.
  QObject::connect(timer, &QTimer::timeout, owner, [&entry, &timer, shown] {
    // A replaced notice's timer must never remove its successor.
    if (shown && entry == shown) {
      hideWindowNotice(entry, timer);
    }
  });
  timer->start(durationMs);
}

void hideWindowNotice(QPointer<QWidget>& entry, QTimer*& timer) {
  if (timer) {
    // deleteLater acts only once control is back in the event loop, which matters because this
    // also runs inside the timer's own timeout. Until then stop() keeps it from firing.
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
  }
  if (entry) {
    QWidget* shown = entry;
    // The record is cleared before hide(), so code that runs during the hide already finds no
    // notice.
    entry = nullptr;
    shown->hide();
    // WA_DeleteOnClose reacts to close(), not to hide(), so the deletion is requested here.
    shown->deleteLater();
  }
}

PlanMessageToast::PlanMessageToast(QWidget* host) : QObject(host), host_(host) {}

// The bubble is a child of the window, not of this object, and would outlast it without this call.
// If the window has already deleted it, entry_ is null and nothing happens.
PlanMessageToast::~PlanMessageToast() { hide(); }

QString PlanMessageToast::text() const { return windowNoticeText(entry_); }

void PlanMessageToast::show(const QString& message, int durationMs) {
  showWindowNotice(this, host_, NoticePlacement::toast, message, durationMs, entry_, timer_);
}

void PlanMessageToast::hide() { hideWindowNotice(entry_, timer_); }
