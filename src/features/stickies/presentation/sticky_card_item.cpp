#include "features/stickies/presentation/sticky_card_item.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "app/shell/app_theme.h"

namespace {

// The only colours that carry a meaning: the tick state.
struct CardLook {
  QRgb header, title, body, text;
};
constexpr CardLook kOpenLook{0xFFFFF7D6, 0xFF253241, 0xFFEAF3FF, 0xFF1C2530};
constexpr CardLook kTickedLook{0xFFF1F3F6, 0xFF687686, 0xFFEFF4FA, 0xFF6C7885};
constexpr QRgb kCardBorder = 0xFFD3DBE5;
constexpr QRgb kHeaderLine = 0xFFE1E6ED;
constexpr QRgb kHintColor = 0xFF98A4B2;
constexpr QRgb kGripColor = 0xFF9AA7B5;
constexpr double kShadow = 8;
constexpr double kButtonSize = 26;

// Clips its children to a shape and paints nothing itself.
class ClipItem : public QGraphicsItem {
 public:
  explicit ClipItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlag(ItemClipsChildrenToShape);
    setFlag(ItemHasNoContents);
  }
  void setPath(const QPainterPath& path) {
    prepareGeometryChange();
    path_ = path;
  }
  QRectF boundingRect() const override { return path_.boundingRect(); }
  QPainterPath shape() const override { return path_; }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 private:
  QPainterPath path_;
};

// A strip that reports a pan that starts on it (the header's drag, the grip's resize).
class PanHandle : public QGraphicsItem {
 public:
  PanHandle(QGraphicsItem* parent, std::function<void()> start, std::function<void(QPointF)> update,
            std::function<void()> end, bool paintsGrip)
      : QGraphicsItem(parent),
        start_(std::move(start)),
        update_(std::move(update)),
        end_(std::move(end)),
        paintsGrip_(paintsGrip) {
    if (!paintsGrip_) setFlag(ItemHasNoContents);
  }
  void setRect(const QRectF& rect) {
    prepareGeometryChange();
    rect_ = rect;
  }
  QRectF boundingRect() const override { return rect_; }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    if (!paintsGrip_) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(kGripColor), 1.25);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    const double w = rect_.width();
    const double h = rect_.height();
    for (const double v : {4.0, 9.0, 14.0}) {
      painter->drawLine(rect_.topLeft() + QPointF(v, h - 3), rect_.topLeft() + QPointF(w - 3, v));
    }
  }

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !start_) {
      event->ignore();
      return;
    }
    active_ = true;
    last_ = event->scenePos();
    start_();
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
    if (!active_) return;
    const QPointF delta = event->scenePos() - last_;
    last_ = event->scenePos();
    if (!delta.isNull()) update_(delta);
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { finish(); }
  bool sceneEvent(QEvent* event) override {
    if (event->type() == QEvent::UngrabMouse) finish();
    return QGraphicsItem::sceneEvent(event);
  }

 private:
  void finish() {
    if (std::exchange(active_, false)) end_();
  }

  QRectF rect_;
  std::function<void()> start_;
  std::function<void(QPointF)> update_;
  std::function<void()> end_;
  bool paintsGrip_;
  bool active_ = false;
  QPointF last_;
};

}  // namespace

// --- text field ------------------------------------------------------------------------------

StickyTextItem::StickyTextItem(QTextDocument* document, bool singleLine, QString hint, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), singleLine_(singleLine), hint_(std::move(hint)) {
  setDocument(document);
  setTextInteractionFlags(Qt::TextEditorInteraction);
  setCursor(Qt::IBeamCursor);
  hintShown_ = document->isEmpty();
  connect(document, &QTextDocument::contentsChanged, this, [this] {
    if (hintShown_ != this->document()->isEmpty()) {
      hintShown_ = !hintShown_;
      repaintHint();
    }
    keepCaretVisible();
  });
}

QRectF StickyTextItem::hintRect() const {
  const double margin = document()->documentMargin();
  return {margin, margin, std::max(box_.width(), 200.0), QFontMetricsF(font()).height() + 2};
}

void StickyTextItem::repaintHint() {
  if (scene()) scene()->update(mapRectToScene(hintRect()));
}

void StickyTextItem::setBox(const QRectF& box) {
  if (box == box_) return;
  if (hintShown_) repaintHint();
  box_ = box;
  if (!singleLine_ && textWidth() != std::max(1.0, box.width())) {
    setTextWidth(std::max(1.0, box.width()));
  }
  // Measuring the caret lays the text out: only the field being edited needs it now.
  if (hasFocus()) {
    keepCaretVisible();
  } else {
    setPos(box_.topLeft() - scroll_);
  }
  if (hintShown_) repaintHint();
}

void StickyTextItem::setTextLook(const QColor& color, bool struckThrough) {
  if (defaultTextColor() != color) setDefaultTextColor(color);
  // A new font lays the whole text out again.
  if (font().strikeOut() != struckThrough) {
    QFont shown = font();
    shown.setStrikeOut(struckThrough);
    setFont(shown);
  }
}

QFont StickyTextItem::titleFont() {
  QFont font = QApplication::font();
  font.setPixelSize(13);
  font.setWeight(QFont::Bold);
  return font;
}

QFont StickyTextItem::bodyFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  return font;
}

void StickyTextItem::setCaret(int position) {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(position, 0, std::max(0, document()->characterCount() - 1)));
  setTextCursor(cursor);
  keepCaretVisible();
}

QString StickyTextItem::partValue() const { return document()->toPlainText(); }

void StickyTextItem::pressPart() {
  if (onPress) onPress();
  setFocus(Qt::OtherFocusReason);
}

void StickyTextItem::keyPressEvent(QKeyEvent* event) {
  if (singleLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  QGraphicsTextItem::keyPressEvent(event);
  keepCaretVisible();
}

void StickyTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (onPress) onPress();
  QGraphicsTextItem::mousePressEvent(event);
}

void StickyTextItem::cacheWhenIdle() {
  cacheWhenIdle_ = true;
  if (!hasFocus()) setCacheMode(DeviceCoordinateCache);
}

void StickyTextItem::focusOutEvent(QFocusEvent* event) {
  QGraphicsTextItem::focusOutEvent(event);
  if (cacheWhenIdle_) setCacheMode(DeviceCoordinateCache);
}

void StickyTextItem::focusInEvent(QFocusEvent* event) {
  setCacheMode(NoCache);
  QGraphicsTextItem::focusInEvent(event);
  keepCaretVisible();
}

void StickyTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  if (document()->isEmpty()) {
    painter->save();
    painter->setFont(font());
    painter->setPen(QColor::fromRgba(kHintColor));
    painter->drawText(hintRect(), Qt::AlignLeft | Qt::AlignTop, hint_);
    painter->restore();
  }
  // A field shows its caret, not the dashed frame of a focused or selected item.
  QStyleOptionGraphicsItem plain(*option);
  plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  QGraphicsTextItem::paint(painter, &plain, widget);
}

void StickyTextItem::keepCaretVisible() {
  if (box_.isEmpty()) {
    setPos(box_.topLeft());
    return;
  }
  const QTextCursor cursor = textCursor();
  const QTextBlock block = cursor.block();
  QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
  QTextLine line = layout ? layout->lineForTextPosition(cursor.position() - block.position()) : QTextLine();
  if (line.isValid()) {
    const QPointF origin = layout->position();
    const double x = line.cursorToX(cursor.position() - block.position()) + origin.x();
    const double top = line.y() + origin.y();
    const double bottom = top + line.height() + document()->documentMargin();
    if (singleLine_) {
      scroll_.setX(std::clamp(scroll_.x(), x - box_.width() + 2, x));
    }
    scroll_.setY(std::clamp(scroll_.y(), bottom - box_.height(), top));
  }
  const QSizeF content = document()->size();
  scroll_.setX(std::clamp(scroll_.x(), 0.0, std::max(0.0, content.width() - box_.width() + 2)));
  scroll_.setY(std::clamp(scroll_.y(), 0.0, std::max(0.0, content.height() - box_.height())));
  setPos(box_.topLeft() - scroll_);
}

// --- buttons ---------------------------------------------------------------------------------

StickyCardButton::StickyCardButton(Kind kind, QString glyph, QString name, int glyphSize, QGraphicsItem* parent)
    : QGraphicsObject(parent), kind_(kind), glyph_(std::move(glyph)), name_(std::move(name)), glyphSize_(glyphSize) {
  setAcceptHoverEvents(true);
  setCursor(Qt::PointingHandCursor);
  if (kind_ == Kind::icon) setToolTip(name_);
}

void StickyCardButton::setChecked(bool checked) {
  if (checked_ != checked) {
    checked_ = checked;
    update();
  }
}

QRectF StickyCardButton::boundingRect() const { return {0, 0, kButtonSize, kButtonSize}; }

QAccessible::Role StickyCardButton::partRole() const {
  return kind_ == Kind::tick ? QAccessible::CheckBox : QAccessible::PushButton;
}

void StickyCardButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF box = boundingRect();
  if (kind_ == Kind::tick) {
    const QRectF square(box.center() - QPointF(8, 8), QSizeF(16, 16));
    if (checked_) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor::fromRgba(AppColors::seed));
      painter->drawRoundedRect(square, 3, 3);
      QPen tick(Qt::white, 2);
      tick.setCapStyle(Qt::RoundCap);
      tick.setJoinStyle(Qt::RoundJoin);
      painter->setPen(tick);
      painter->setBrush(Qt::NoBrush);
      const QPointF o = square.topLeft();
      painter->drawPolyline(QPolygonF({o + QPointF(3.5, 8.5), o + QPointF(6.5, 11.5), o + QPointF(12.5, 4.5)}));
    } else {
      painter->setPen(QPen(QColor::fromRgba(hovered_ ? AppColors::seed : AppColors::checkboxBorder), 1.5));
      painter->setBrush(Qt::white);
      painter->drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
    return;
  }
  if (hovered_) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 18));
    painter->drawEllipse(box.adjusted(1, 1, -1, -1));
  }
  // Shaping an icon ligature costs more than the rest of a card: each icon is drawn once.
  static QHash<QString, QPixmap> drawn;
  const QString key = glyph_ + u'/' + QString::number(glyphSize_);
  auto found = drawn.find(key);
  if (found == drawn.end()) {
    found = drawn.insert(key, glyphIcon(glyph_, QColor::fromRgba(AppColors::iconGrey), glyphSize_)
                                  .pixmap(QSize(glyphSize_, glyphSize_), 2.0));
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawPixmap(QRectF(box.center() - QPointF(glyphSize_, glyphSize_) / 2, QSizeF(glyphSize_, glyphSize_)),
                      *found, QRectF(found->rect()));
}

void StickyCardButton::pressPart() {
  if (onClick) onClick();
}

void StickyCardButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

void StickyCardButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton && boundingRect().contains(event->pos()) && onClick) {
    onClick();
  }
}

void StickyCardButton::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
  hovered_ = true;
  update();
}

void StickyCardButton::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
  hovered_ = false;
  update();
}

// --- card ------------------------------------------------------------------------------------

StickyCardItem::StickyCardItem(const QString& id, QTextDocument* title, QTextDocument* body, bool large,
                               StickyCardCallbacks callbacks, QGraphicsItem* parent)
    : QGraphicsObject(parent), id_(id), large_(large), callbacks_(std::move(callbacks)) {
  auto tap = [this] {
    if (callbacks_.tap) callbacks_.tap();
  };
  auto* header = new PanHandle(
      this, large_ ? std::function<void()>(tap) : std::function<void()>([this] {
        if (callbacks_.dragStart) callbacks_.dragStart();
      }),
      [this](QPointF delta) {
        if (!large_ && callbacks_.dragUpdate) callbacks_.dragUpdate(delta);
      },
      [this] {
        if (!large_ && callbacks_.dragEnd) callbacks_.dragEnd();
      },
      false);
  header->setCursor(large_ ? Qt::ArrowCursor : Qt::OpenHandCursor);
  header_ = header;

  tick_ = new StickyCardButton(StickyCardButton::Kind::tick, QString(), QStringLiteral("完成"), 16, this);
  tick_->onClick = [this, tap] {
    tap();
    if (callbacks_.tick) callbacks_.tick(!tick_->isChecked());
  };
  if (large_ || callbacks_.open) {
    const QString glyph = large_ ? QStringLiteral("close_fullscreen") : QStringLiteral("open_in_full");
    const QString name = large_ ? QStringLiteral("收起") : QStringLiteral("放大编辑");
    open_ = new StickyCardButton(StickyCardButton::Kind::icon, glyph, name, 17, this);
    open_->onClick = [this] {
      if (large_ && callbacks_.collapse) callbacks_.collapse();
      if (!large_ && callbacks_.open) callbacks_.open();
    };
  }
  delete_ = new StickyCardButton(StickyCardButton::Kind::icon, QStringLiteral("delete_outline"),
                                 QStringLiteral("删除便签"), 18, this);
  delete_->onClick = [this] {
    if (callbacks_.remove) callbacks_.remove();
  };

  titleClip_ = new ClipItem(this);
  title_ = new StickyTextItem(title, true, QStringLiteral("标题"), titleClip_);
  if (title->defaultFont() != StickyTextItem::titleFont()) title_->setFont(StickyTextItem::titleFont());
  title_->onPress = tap;

  bodyClip_ = new ClipItem(this);
  body_ = new StickyTextItem(body, false, QStringLiteral("临时记一笔..."), bodyClip_);
  if (body->defaultFont() != StickyTextItem::bodyFont()) body_->setFont(StickyTextItem::bodyFont());
  body_->onPress = tap;

  if (!large_) {
    auto* grip = new PanHandle(
        this,
        [this] {
          if (callbacks_.resizeStart) callbacks_.resizeStart();
        },
        [this](QPointF delta) {
          if (callbacks_.resizeUpdate) callbacks_.resizeUpdate(delta);
        },
        [this] {
          if (callbacks_.resizeEnd) callbacks_.resizeEnd();
        },
        true);
    grip->setCursor(Qt::SizeFDiagCursor);
    grip_ = grip;
  }
  layoutParts();
  setNote(StickyNote());
}

void StickyCardItem::setNote(const StickyNote& note) {
  // Every save hands each card its note again: a card whose look stays repaints nothing.
  if (lookSet_ && checked_ == note.checked) return;
  lookSet_ = true;
  checked_ = note.checked;
  tick_->setChecked(note.checked);
  const CardLook& look = checked_ ? kTickedLook : kOpenLook;
  title_->setTextLook(QColor::fromRgba(look.title), checked_);
  body_->setTextLook(QColor::fromRgba(look.text), checked_);
  update();
}

void StickyCardItem::cachePainting() {
  for (QGraphicsItem* part : std::initializer_list<QGraphicsItem*>{this, tick_, open_, delete_, grip_}) {
    if (part) part->setCacheMode(DeviceCoordinateCache);
  }
  title_->cacheWhenIdle();
  body_->cacheWhenIdle();
}

void StickyCardItem::setCardSize(QSizeF size) {
  if (size == size_) return;
  prepareGeometryChange();
  size_ = size;
  layoutParts();
}

void StickyCardItem::releaseDocuments() {
  for (StickyTextItem* field : {title_, body_}) {
    if (field->document()->parent() != field) field->setDocument(new QTextDocument(field));
  }
}

QColor StickyCardItem::headerColor() const { return QColor::fromRgba((checked_ ? kTickedLook : kOpenLook).header); }
QColor StickyCardItem::bodyColor() const { return QColor::fromRgba((checked_ ? kTickedLook : kOpenLook).body); }

QRectF StickyCardItem::bodyRect() const {
  return {0, kHeaderHeight, size_.width(), std::max(0.0, size_.height() - kHeaderHeight)};
}

void StickyCardItem::layoutParts() {
  const double w = size_.width();
  static_cast<PanHandle*>(header_)->setRect(QRectF(0, 0, w, kHeaderHeight));
  tick_->setPos(6, (kHeaderHeight - kButtonSize) / 2);
  double right = w - 6;
  delete_->setPos(right - kButtonSize, (kHeaderHeight - kButtonSize) / 2);
  right -= kButtonSize;
  if (open_) {
    open_->setPos(right - kButtonSize, (kHeaderHeight - kButtonSize) / 2);
    right -= kButtonSize;
  }
  const double titleLeft = 6 + kButtonSize + 4;
  const QRectF titleBox(titleLeft, 0, std::max(0.0, right - 6 - titleLeft), kHeaderHeight);
  QPainterPath titlePath;
  titlePath.addRect(titleBox);
  static_cast<ClipItem*>(titleClip_)->setPath(titlePath);
  const double lineHeight = QFontMetricsF(title_->font()).height();
  title_->setBox(QRectF(titleBox.left(), (kHeaderHeight - lineHeight) / 2, titleBox.width(), lineHeight));

  // The body's text stays inside its margins: a plain rectangle clips it (a curved clip would
  // cost a mask per card at every paint), and the margins keep it off the rounded corners.
  const QRectF body = bodyRect();
  const QRectF textBox(body.left() + 12, body.top() + 10, std::max(0.0, body.width() - 24),
                       std::max(0.0, body.height() - 16));
  QPainterPath bodyPath;
  bodyPath.addRect(QRectF(body.left(), textBox.top(), body.width(), textBox.height()));
  static_cast<ClipItem*>(bodyClip_)->setPath(bodyPath);
  body_->setBox(textBox);
  if (grip_) {
    static_cast<PanHandle*>(grip_)->setRect(
        QRectF(size_.width() - kGripSize - 1, size_.height() - kGripSize - 1, kGripSize, kGripSize));
  }
  update();
}

QRectF StickyCardItem::boundingRect() const {
  return QRectF(QPointF(0, 0), size_).adjusted(-kShadow, -kShadow / 2, kShadow, kShadow * 1.5);
}

QPainterPath StickyCardItem::shape() const {
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), size_), kRadius, kRadius);
  return path;
}

void StickyCardItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF card(QPointF(0, 0), size_);
  // A soft shadow below, the card filled and framed in one stroke, then the header over it.
  painter->setPen(Qt::NoPen);
  QColor ink = QColor::fromRgba(AppColors::shadowInk);
  ink.setAlpha(large_ ? 30 : 20);
  painter->setBrush(ink);
  painter->drawRoundedRect(card.adjusted(-1, 1, 1, 3), kRadius + 1, kRadius + 1);
  const CardLook& look = checked_ ? kTickedLook : kOpenLook;
  painter->setPen(QPen(QColor::fromRgba(kCardBorder), 1));
  painter->setBrush(QColor::fromRgba(look.body));
  painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  const double w = size_.width();
  QPainterPath header;
  header.moveTo(1, kHeaderHeight);
  header.lineTo(1, kRadius);
  header.arcTo(QRectF(1, 1, 2 * kRadius - 2, 2 * kRadius - 2), 180, -90);
  header.lineTo(w - kRadius, 1);
  header.arcTo(QRectF(w - 2 * kRadius + 1, 1, 2 * kRadius - 2, 2 * kRadius - 2), 90, -90);
  header.lineTo(w - 1, kHeaderHeight);
  header.closeSubpath();
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor::fromRgba(look.header));
  painter->drawPath(header);
  painter->fillRect(QRectF(1, kHeaderHeight - 0.5, w - 2, 1), QColor::fromRgba(kHeaderLine));
}

void StickyCardItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (callbacks_.tap) callbacks_.tap();
  if (bodyRect().contains(event->pos())) {
    body_->setFocus(Qt::MouseFocusReason);
    body_->setCaret(body_->document()->characterCount());
  }
}
