/*
 * Builds a note card from child items, paints it, and passes what the pointer does to the card's
 * callbacks; the card never changes a note itself. Look, texts and size come in through setNote,
 * setTexts and setCardSize, the last of which places all parts again. Each field paints its text
 * from its own cheap layouts and puts an editor over them only while it is being written in. That
 * editor works on a document supplied by a callback, so it must be taken off that document before
 * it goes, which dropEditor, releaseDocuments and the field's destructor see to.
 */
#include "features/stickies/presentation/sticky_card_item.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QtMath>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "app/shell/app_theme.h"
#include "features/stickies/domain/sticky_board_rules.h"

namespace {

// The only colours that carry a meaning: the tick state.
struct CardLook {
  QRgb header, title, body, text;
};
constexpr CardLook kOpenLook{AppColors::stickyHeader, AppColors::stickyTitle, AppColors::stickyBody, AppColors::stickyText};
constexpr CardLook kTickedLook{AppColors::doneFill, AppColors::tickedTitle, AppColors::tickedBody, AppColors::tickedText};
constexpr QRgb kCardBorder = AppColors::stickyBorder;
constexpr QRgb kHeaderLine = AppColors::stickyHeaderLine;
constexpr QRgb kHintColor = AppColors::stickyHint;
constexpr QRgb kGripColor = AppColors::stickyGrip;
constexpr double kShadow = 8;
constexpr double kButtonSize = 26;
// The body's lines are at least 1.5 times its 14-point text high.
constexpr double kStickyBodyLineHeight = 21;

// A strip that reports a pan that starts on it (the header's drag, the grip's resize).
class PanHandle : public QGraphicsItem {
 public:
  // An empty start makes the strip ignore presses. The other two are called without a check, so
  // they must be set.
  PanHandle(QGraphicsItem* parent, std::function<void()> start, std::function<void(QPointF)> update,
            std::function<void()> end, bool paintsGrip)
      : QGraphicsItem(parent),
        start_(std::move(start)),
        update_(std::move(update)),
        end_(std::move(end)),
        paintsGrip_(paintsGrip) {
    // Nothing to paint, yet the strip still takes pointer events within its rectangle.
    if (!paintsGrip_) setFlag(ItemHasNoContents);
  }
  void setRect(const QRectF& rect) {
    // Must come before the rectangle changes, so that the scene can still clear the old area.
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
    // In a 20-unit square v = 4 draws from (4, 17) to (17, 4); a larger v gives a shorter line
    // nearer the corner.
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
    // Scene positions are used because the strip moves along with its card: a distance in its own
    // coordinates would be distorted by the very move it causes. The deltas are thus in scene
    // units, and converting them for a zoomed board is left to the receiver.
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
  // The grab can be lost without a release, for example when the item is hidden during a drag; the
  // gesture must end then too.
  bool sceneEvent(QEvent* event) override {
    if (event->type() == QEvent::UngrabMouse) finish();
    return QGraphicsItem::sceneEvent(event);
  }

 private:
  // A normal release is followed by the ungrab event, so this runs twice. Clearing active_ before
  // the call makes end_ run once per press.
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
  // Reads the item's present document rather than the captured one, because dropEditor may have
  // swapped it. The hint is repainted only when the text turns empty or stops being empty.
  connect(document, &QTextDocument::contentsChanged, this, [this] {
    if (hintShown_ != this->document()->isEmpty()) {
      hintShown_ = !hintShown_;
      repaintHint();
    }
    keepCaretVisible();
  });
}

// At least 200 wide, so a narrow box does not wrap the hint; the field's clip cuts what is too
// much.
QRectF StickyTextItem::hintRect() const {
  const double margin = document()->documentMargin();
  return {margin, margin, std::max(box_.width(), 200.0), QFontMetricsF(font()).height() + 2};
}

// An empty text item can be narrower than its hint, so updating the item alone would leave parts
// of the hint stale; the scene is asked to repaint the hint's own area.
void StickyTextItem::repaintHint() {
  if (scene()) scene()->update(mapRectToScene(hintRect()));
}

void StickyTextItem::setBox(const QRectF& box) {
  if (box == box_) return;
  if (hintShown_) repaintHint();
  box_ = box;
  // A title gets no text width, so it stays on one line and scrolls sideways. The comparison
  // avoids laying a body out again when just its position or height changed.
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

// The field's own layouts use this mode as well. Lines keep their place when the editor opens only
// as long as its document wraps the same text in the same way.
QTextOption::WrapMode StickyTextItem::bodyWrapMode(const QString& text) {
  return stickyTextHasLongUnbrokenRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QFont StickyTextItem::bodyFont() {
  QFont font = QApplication::font();
  font.setPixelSize(14);
  return font;
}

// characterCount includes the closing paragraph mark: "abc" counts 4 and its last position is 3,
// an empty document counts 1 and allows 0. Callers may therefore pass characterCount itself to
// reach the end.
void StickyTextItem::setCaret(int position) {
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(position, 0, std::max(0, document()->characterCount() - 1)));
  setTextCursor(cursor);
  keepCaretVisible();
}

// Text still being composed by an input method sits in the block's layout and not yet in the
// document, so it would be lost if the editor went now.
bool StickyTextItem::composing() const {
  const QTextBlock block = textCursor().block();
  return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

// Gives the editor an event that the field received. The position is mapped through the scene
// because the editor is shifted by its box and scroll: with the editor at (12, 10), a press at
// (20, 15) in the field becomes (8, 5). Calling the base handlers directly skips this class's
// mousePressEvent, so onPress is not reported twice. The old position is put back for the field.
void StickyTextItem::takeFirstPointer(QGraphicsSceneMouseEvent* event) {
  const QPointF scenePos = event->scenePos();
  const QPointF oldPos = event->pos();
  event->setPos(mapFromScene(scenePos));
  switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
      QGraphicsTextItem::mousePressEvent(event);
      break;
    case QEvent::GraphicsSceneMouseMove:
      QGraphicsTextItem::mouseMoveEvent(event);
      break;
    case QEvent::GraphicsSceneMouseRelease:
      QGraphicsTextItem::mouseReleaseEvent(event);
      break;
    default:
      break;
  }
  event->setPos(oldPos);
}

void StickyTextItem::keyPressEvent(QKeyEvent* event) {
  if (singleLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    return;
  }
  QGraphicsTextItem::keyPressEvent(event);
  // Arrow keys move the caret without changing the contents, so the contentsChanged connection
  // does not cover them.
  keepCaretVisible();
}

void StickyTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (onPress) onPress();
  QGraphicsTextItem::mousePressEvent(event);
}

void StickyTextItem::focusOutEvent(QFocusEvent* event) {
  QGraphicsTextItem::focusOutEvent(event);
  // Another window or a popup took the focus: it comes back to this editor, caret and all.
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  // After the focus change is over: the focus may come straight back (a click into the same
  // field). The field that lets this editor go clears the callback first.
  QTimer::singleShot(0, this, [this] {
    // Copied because the callback may end in dropEditor, which clears onFocusLeft and would
    // destroy the function while it is running.
    const std::function<void()> left = onFocusLeft;
    if (left) left();
  });
}

void StickyTextItem::focusInEvent(QFocusEvent* event) {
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

// Scrolls by moving the whole item inside the field's clip: scroll_ is how far the text is pushed
// up and left. The first pair of clamps brings the caret's line into the box with the least
// movement, the second keeps the scroll within the content.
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
      // With a box 100 wide and the caret at 150 the scroll must lie between 52 and 150; from 0 it
      // becomes 52, which shows the caret at 98 with 2 units left for its own width.
      scroll_.setX(std::clamp(scroll_.x(), x - box_.width() + 2, x));
    }
    // The same for height: a line from 84 to 105 in a box 60 high allows a scroll from 45 to 84,
    // so a scroll of 50 stays as it is.
    scroll_.setY(std::clamp(scroll_.y(), bottom - box_.height(), top));
  }
  const QSizeF content = document()->size();
  // After a deletion the old scroll may point past the end of the text. Content that fits its box
  // always comes back to 0.
  scroll_.setX(std::clamp(scroll_.x(), 0.0, std::max(0.0, content.width() - box_.width() + 2)));
  scroll_.setY(std::clamp(scroll_.y(), 0.0, std::max(0.0, content.height() - box_.height())));
  setPos(box_.topLeft() - scroll_);
}

// --- field ---------------------------------------------------------------------------------

StickyFieldItem::StickyFieldItem(bool title, QString hint, QGraphicsItem* parent)
    : QGraphicsItem(parent), title_(title), hint_(std::move(hint)) {
  // The editor, while there is one, shows only inside the field's clip.
  setFlag(ItemClipsChildrenToShape);
  if (title_) {
    setAcceptHoverEvents(true);
  } else {
    setCursor(Qt::IBeamCursor);
  }
}

StickyFieldItem::~StickyFieldItem() {
  // The editor goes with this item; it must not leave the page's document behind with it.
  if (editor_) {
    // The callback captures this field, so it is cut before the editor can lose its focus during
    // the teardown.
    editor_->onFocusLeft = nullptr;
    if (editor_->document()->parent() != editor_) editor_->setDocument(new QTextDocument(editor_));
  }
}

QFont StickyFieldItem::font() const {
  QFont shown = title_ ? StickyTextItem::titleFont() : StickyTextItem::bodyFont();
  shown.setStrikeOut(struck_);
  return shown;
}

// Counts the characters that have a layout, which is 0 before the first layOut and can be less
// than the text's length when the box cannot show all of it.
qsizetype StickyFieldItem::laidOutLength() const {
  qsizetype length = 0;
  for (const auto& layout : layouts_) length += layout->text().size();
  return length;
}

// Marks the layouts stale; they are rebuilt by the next paint or textRect. While an editor covers
// the field there is nothing to repaint, and dropEditor asks for it later.
void StickyFieldItem::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  laidOut_ = false;
  if (!editor_) update();
}

void StickyFieldItem::setTextLook(const QColor& color, bool struckThrough) {
  if (color == color_ && struckThrough == struck_) return;
  color_ = color;
  struck_ = struckThrough;
  laidOut_ = false;
  if (editor_) editor_->setTextLook(color_, struck_);
  update();
}

// The clip is the area that shows and takes the pointer, the box is where the text is laid. A
// lower box keeps its lines, since the surplus is merely cut off when painted.
void StickyFieldItem::setGeometry(const QRectF& clip, const QRectF& box) {
  if (clip != clip_) {
    prepareGeometryChange();
    clip_ = clip;
  }
  if (box != box_) {
    // The height bounds how much is laid out, so a taller box lays out again too.
    if (box.width() != box_.width() || box.height() > box_.height()) laidOut_ = false;
    box_ = box;
    update();
  }
  if (editor_) editor_->setBox(box_);
}

// Serves both as the hit area and, through ItemClipsChildrenToShape, as the clip of the editor.
QPainterPath StickyFieldItem::shape() const {
  QPainterPath path;
  path.addRect(clip_);
  return path;
}

void StickyFieldItem::layOut() {
  if (laidOut_) return;
  laidOut_ = true;
  layouts_.clear();
  laidOutSize_ = {};
  if (text_.isEmpty()) return;
  const QFont shown = font();
  // The same lines the editor's document makes: a title is its first line unwrapped; the body
  // wraps at word boundaries (anywhere in a word longer than the line), each line at least
  // kStickyBodyLineHeight high with the text at its bottom.
  QTextOption option;
  option.setWrapMode(title_ ? QTextOption::NoWrap : StickyTextItem::bodyWrapMode(text_));
  option.setTabStopDistance(80);
  // Empty paragraphs stay in the list, so "a", a blank line and "b" make three, and the blank one
  // still takes a line's height.
  const QStringList paragraphs = title_ ? QStringList{text_.section(u'\n', 0, 0)} : text_.split(u'\n');
  // Only what the box can show is laid out: a long line costs no more than a short one.
  const qsizetype shownChars = stickyShownCharacterBound(box_.size(), kStickyBodyLineHeight, title_);
  double y = 0;
  for (const QString& whole : paragraphs) {
    if (y > box_.height()) {
      break;
    }
    // The bound is what the whole box could hold, so cutting one paragraph to it loses nothing
    // visible. text_ itself stays whole.
    const QString paragraph = whole.size() > shownChars ? whole.left(shownChars) : whole;
    auto layout = std::make_unique<QTextLayout>(paragraph, shown);
    layout->setTextOption(option);
    if (struck_) {
      // As a character format, like the document's, the line goes through tabs too.
      QTextCharFormat struckFormat;
      struckFormat.setFontStrikeOut(true);
      layout->setFormats({QTextLayout::FormatRange{0, int(paragraph.size()), struckFormat}});
    }
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double lineY = 0;
    // A line is made only while it can still show: one made and left unset would take the rest.
    while (y + lineY <= box_.height()) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(std::max(1.0, box_.width()));
      const double height = title_ ? line.height() : std::max(kStickyBodyLineHeight, line.height());
      // Extra height goes above the text: a line naturally 17 high in a row of 21 is set 4 units
      // down.
      line.setPosition(QPointF(0, lineY + height - line.height()));
      lineY += height;
      laidOutSize_.setWidth(std::max(laidOutSize_.width(), line.naturalTextWidth()));
    }
    layout->endLayout();
    layout->setPosition(QPointF(0, y));
    y += lineY;
    layouts_.push_back(std::move(layout));
  }
  laidOutSize_.setHeight(y);
}

// The area where a press goes to the text. An empty body has no height here, so its press falls
// through to the card, which opens the editor with the caret at the end.
QRectF StickyFieldItem::textRect() {
  layOut();
  // The body's lines span its width; below them a press is the card's (caret at the end).
  const double width = title_ ? std::min(box_.width(), laidOutSize_.width()) : box_.width();
  return {box_.topLeft(), QSizeF(width, std::min(box_.height(), laidOutSize_.height()))};
}

void StickyFieldItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  // The editor paints the text now; drawing the layouts as well would show it twice.
  if (editor_) return;
  painter->save();
  painter->setClipRect(clip_, Qt::IntersectClip);
  if (text_.isEmpty()) {
    const QFont shown = font();
    painter->setFont(shown);
    painter->setPen(QColor::fromRgba(kHintColor));
    painter->drawText(QRectF(box_.topLeft(), QSizeF(std::max(box_.width(), 200.0), QFontMetricsF(shown).height() + 2)),
                      Qt::AlignLeft | Qt::AlignTop, hint_);
  } else {
    layOut();
    painter->setPen(color_);
    for (const auto& layout : layouts_) layout->draw(painter, box_.topLeft());
  }
  painter->restore();
}

// Makes the editor on first entry and returns the existing one afterwards, or null when no
// document source is set. The focus comes last because the editor's focus handler scrolls to the
// caret and needs the font and box in place.
StickyTextItem* StickyFieldItem::enter(Qt::FocusReason reason) {
  if (!editor_ && document) {
    editor_ = new StickyTextItem(document(), title_, hint_, this);
    const QFont shown = title_ ? StickyTextItem::titleFont() : StickyTextItem::bodyFont();
    // Must precede setTextLook: this font carries no strike-out and would wipe out the one set
    // there.
    if (editor_->document()->defaultFont() != shown) editor_->setFont(shown);
    editor_->setTextLook(color_, struck_);
    editor_->setBox(box_);
    editor_->onPress = onPress;
    editor_->onFocusLeft = [this] { leaveWhenIdle(); };
    update();
  }
  if (editor_ && !editor_->hasFocus()) editor_->setFocus(reason);
  return editor_;
}

// Runs after the editor reported a lost focus. It stays while it has the focus again, while an
// input method is composing, and while a drag that began in the field is still being forwarded to
// it.
void StickyFieldItem::leaveWhenIdle() {
  if (!editor_ || editor_->hasFocus() || editor_->composing() || forwarding_) return;
  // Past the window's own focus: a field left while the window is inactive waits for its return.
  if (scene() && scene()->focusItem() == editor_) return;
  dropEditor();
}

void StickyFieldItem::dropEditor() {
  // Cleared first, so that whatever the steps below set off finds the field already without an
  // editor.
  StickyTextItem* editor = std::exchange(editor_, nullptr);
  editor->onFocusLeft = nullptr;
  // The outside document is replaced by one the editor owns, so deleting the editor later cannot
  // touch the shared text.
  if (editor->document()->parent() != editor) editor->setDocument(new QTextDocument(editor));
  if (editor->scene()) editor->scene()->removeItem(editor);
  // Deferred because this can run inside one of the editor's own callbacks. removeItem has taken
  // it out of the scene, so it neither shows nor receives input until then.
  editor->deleteLater();
  update();
}

void StickyFieldItem::releaseEditor() {
  if (editor_) dropEditor();
}

bool StickyFieldItem::partFocused() const { return editor_ && editor_->hasFocus(); }

void StickyFieldItem::pressPart() {
  if (onPress) onPress();
  enter(Qt::OtherFocusReason);
}

void StickyFieldItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Outside the text a title's press belongs to the header (the drag) and a body's to the card
  // (which puts the caret at the end).
  if (event->button() != Qt::LeftButton || !textRect().contains(event->pos())) {
    // An ignored press is offered to the item underneath.
    event->ignore();
    return;
  }
  if (onPress) onPress();
  StickyTextItem* editor = enter(Qt::MouseFocusReason);
  if (!editor) return;
  // The field accepted this press and so holds the mouse grab: moves and the release arrive here,
  // not at the editor just made. Passing them on lets one press both open the editor and select
  // text by dragging.
  forwarding_ = true;
  editor->takeFirstPointer(event);
  event->accept();
}

void StickyFieldItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  if (forwarding_ && editor_) editor_->takeFirstPointer(event);
}

void StickyFieldItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  if (forwarding_ && editor_) editor_->takeFirstPointer(event);
  // Cleared even if the editor went away during the drag, or later moves would still count as part
  // of it.
  forwarding_ = false;
}

void StickyFieldItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  // Over its text a title shows the text pointer; around it the header's open hand.
  const bool overText = textRect().contains(event->pos());
  if (overText && !hasCursor()) setCursor(Qt::IBeamCursor);
  if (!overText && hasCursor()) unsetCursor();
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
    // A 16-unit square centred in the 26-unit button, so it runs from (5, 5) to (21, 21).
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
      // Drawn in by half the 1.5 pen, so the outline stays within the same square as the filled
      // state.
      painter->drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
    return;
  }
  if (hovered_) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(tone(AppColors::black, 18));
    painter->drawEllipse(box.adjusted(1, 1, -1, -1));
  }
  // Shaping an icon ligature costs more than the rest of a card: each icon is drawn once.
  static QHash<QString, QPixmap> drawn;
  // Glyph and size identify a picture, as in "delete_outline/18". The colour is the same for all
  // of them; should it ever vary, it has to join the key.
  const QString key = glyph_ + u'/' + QString::number(glyphSize_);
  auto found = drawn.find(key);
  if (found == drawn.end()) {
    found = drawn.insert(key, glyphIcon(glyph_, QColor::fromRgba(AppColors::iconGrey), glyphSize_)
                                  .pixmap(QSize(glyphSize_, glyphSize_), 2.0));
  }
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  // The target is in item units and the source in the picture's own pixels, which are denser. A
  // glyph of 17 starts 4.5 units in from the button's edge.
  painter->drawPixmap(QRectF(box.center() - QPointF(glyphSize_, glyphSize_) / 2, QSizeF(glyphSize_, glyphSize_)),
                      *found, QRectF(found->rect()));
}

void StickyCardButton::pressPart() {
  if (onClick) onClick();
}

// Accepting the left press is what brings the release to this button; other buttons go on to the
// card.
void StickyCardButton::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  event->setAccepted(event->button() == Qt::LeftButton);
}

// The click counts on release and only inside the button, so a press can be called off by moving
// away.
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

StickyCardItem::StickyCardItem(const QString& id, bool large, StickyCardCallbacks callbacks, QGraphicsItem* parent)
    : QGraphicsObject(parent), id_(id), large_(large), callbacks_(std::move(callbacks)) {
  auto tap = [this] {
    if (callbacks_.tap) callbacks_.tap();
  };
  // On the large card the header's press is a plain tap and no drag follows. It still gets working
  // update and end functions, because PanHandle calls them unchecked.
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
    // Reports the opposite of what is shown and leaves the box as it is; the new state appears
    // when setNote brings it back.
    if (callbacks_.tick) callbacks_.tick(!tick_->isChecked());
  };
  // A board card without an open callback gets no such button, so open_ may be null wherever it is
  // used.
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

  // Siblings made later lie on top: the title is created after the header strip and therefore gets
  // a press on its text first.
  title_ = new StickyFieldItem(true, QStringLiteral("标题"), this);
  title_->onPress = tap;
  // Asked anew each time an editor is made, so the field holds no document between edits. True
  // stands for the title, false for the body.
  title_->document = [this] { return callbacks_.document ? callbacks_.document(true) : nullptr; };
  body_ = new StickyFieldItem(false, QStringLiteral("临时记一笔..."), this);
  body_->onPress = tap;
  body_->document = [this] { return callbacks_.document ? callbacks_.document(false) : nullptr; };

  if (!large_) {
    // Made last, so it lies over the body and takes presses in the corner before the field does.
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
  // Gives the parts the look of a default note. lookSet_ is still false here, so the call goes
  // through even if the tick state already matches.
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

void StickyCardItem::setTexts(const QString& title, const QString& body) {
  title_->setText(title);
  body_->setText(body);
}

// Cached in device pixels, so a pan moves ready pictures while a new scale makes them be drawn
// again. open_ and grip_ can be null, and the header strip is left out because it paints nothing.
void StickyCardItem::cachePainting() {
  // An editor is never cached (a cached text item shows no caret); the field under it is.
  for (QGraphicsItem* part : std::initializer_list<QGraphicsItem*>{this, tick_, open_, delete_, grip_, title_, body_}) {
    if (part) part->setCacheMode(DeviceCoordinateCache);
  }
}

void StickyCardItem::setCardSize(QSizeF size) {
  if (size == size_) return;
  // Has to run while size_ still holds the old value, since boundingRect and shape derive from it.
  prepareGeometryChange();
  size_ = size;
  layoutParts();
}

// Ends editing at once, without the wait for idle that a lost focus gets. Afterwards the card
// holds on to neither document, and their owner can replace or delete them.
void StickyCardItem::releaseDocuments() {
  title_->releaseEditor();
  body_->releaseEditor();
}

QColor StickyCardItem::headerColor() const { return QColor::fromRgba((checked_ ? kTickedLook : kOpenLook).header); }
QColor StickyCardItem::bodyColor() const { return QColor::fromRgba((checked_ ? kTickedLook : kOpenLook).body); }

QRectF StickyCardItem::bodyRect() const {
  return {0, kHeaderHeight, size_.width(), std::max(0.0, size_.height() - kHeaderHeight)};
}

// Places everything from size_ alone. The right side is filled from the edge inwards and the title
// takes the rest: at a width of 240, delete sits at 208, open at 182, and the title starts at 36
// and is 140 wide. Without open_ the title gains 26.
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
  // Measured once and shared by all cards, since the measurement would otherwise be repeated at
  // every resize step.
  static const double titleLineHeight = QFontMetricsF(StickyTextItem::titleFont()).height();
  // The clip is the full height of the header, while the text box is one line centred in it.
  title_->setGeometry(titleBox, QRectF(titleBox.left(), (kHeaderHeight - titleLineHeight) / 2, titleBox.width(),
                                       titleLineHeight));

  // The body's text stays inside its margins: a plain rectangle clips it (a curved clip would
  // cost a mask per card at every paint), and the margins keep it off the rounded corners.
  const QRectF body = bodyRect();
  // Margins of 12 at each side, 10 above and 6 below: a body of 240 x 160 leaves 216 x 144 for
  // text. The floors at zero keep a very small card from producing negative sizes.
  const QRectF textBox(body.left() + 12, body.top() + 10, std::max(0.0, body.width() - 24),
                       std::max(0.0, body.height() - 16));
  body_->setGeometry(QRectF(body.left(), textBox.top(), body.width(), textBox.height()), textBox);
  if (grip_) {
    static_cast<PanHandle*>(grip_)->setRect(
        QRectF(size_.width() - kGripSize - 1, size_.height() - kGripSize - 1, kGripSize, kGripSize));
  }
  update();
}

// Must cover everything paintBackground draws, shadow included, and is also the area of the shared
// picture. A card of 240 x 160 spans from (-8, -4) to (248, 172).
QRectF StickyCardItem::boundingRect() const {
  return QRectF(QPointF(0, 0), size_).adjusted(-kShadow, -kShadow / 2, kShadow, kShadow * 1.5);
}

// Narrower than the bounding rectangle, so a press on the shadow or outside a rounded corner
// reaches the board.
QPainterPath StickyCardItem::shape() const {
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), size_), kRadius, kRadius);
  return path;
}

void StickyCardItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QTransform& toDevice = painter->worldTransform();
  // A rotated or sheared card cannot use an upright picture, so it is painted directly.
  if (toDevice.type() > QTransform::TxScale) {
    paintBackground(painter);
    return;
  }
  // Cards of one size and look share their picture at each scale: a board of many cards blits
  // it instead of filling three antialiased shapes per card. It is placed on whole pixels.
  const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QRectF area = boundingRect();
  // Holds everything the background depends on, such as "sticky-card/240x160/ob/1x1@2" for an open
  // board card. The position is left out so that a pan finds the same picture. Anything new that
  // affects paintBackground must be added here, or cards will show each other's pictures.
  const QString key = QStringLiteral("sticky-card/%1x%2/%3%4/%5x%6@%7")
                          .arg(size_.width())
                          .arg(size_.height())
                          .arg(checked_ ? 't' : 'o')
                          .arg(large_ ? 'l' : 'b')
                          .arg(toDevice.m11())
                          .arg(toDevice.m22())
                          .arg(ratio);
  QPixmap picture;
  if (!QPixmapCache::find(key, &picture)) {
    // An area of 256 x 176 at scale 1 and ratio 2 needs 513 x 353 pixels; the extra one leaves
    // room at the edge after rounding.
    const QSize pixels(qCeil(area.width() * toDevice.m11() * ratio) + 1, qCeil(area.height() * toDevice.m22() * ratio) + 1);
    // A mirrored transform gives sizes of zero or less, and a deep zoom very large ones; both are
    // painted directly. The product is taken in 64 bits because two int sizes could overflow.
    if (pixels.width() <= 0 || pixels.height() <= 0 || pixels.width() * qint64(pixels.height()) > 4096 * 4096) {
      paintBackground(painter);
      return;
    }
    picture = QPixmap(pixels);
    picture.fill(Qt::transparent);
    QPainter into(&picture);
    into.scale(toDevice.m11() * ratio, toDevice.m22() * ratio);
    // Moves the shadow's margin into the picture, whose pixels start at 0 while the area starts at
    // negative coordinates.
    into.translate(-area.topLeft());
    paintBackground(&into);
    into.end();
    // Set only after the drawing: a painter on a picture that already has the ratio would apply it
    // a second time.
    picture.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, picture);
  }
  // Mapped before resetTransform throws the transform away. Rounding is done in real pixels: at
  // ratio 2 a corner of 10.3 becomes 21 pixels, or 10.5.
  const QPointF corner = toDevice.map(area.topLeft());
  painter->save();
  painter->resetTransform();
  painter->drawPixmap(QPointF(std::round(corner.x() * ratio) / ratio, std::round(corner.y() * ratio) / ratio), picture);
  painter->restore();
}

void StickyCardItem::paintBackground(QPainter* painter) const {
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
  // Drawn in by half the frame's width, so the stroke stays within the card's size.
  painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  const double w = size_.width();
  QPainterPath header;
  // The header starts 1 unit inside the card to leave the frame visible, and so its corners use a
  // radius smaller by 1. Qt counts angles anticlockwise, so the sweep of -90 from 180 runs from
  // the left side up to the top.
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

// Gets the presses that no child part accepted. In the body that means the margins or the space
// below the last line, where the editor opens with its caret at the end; setCaret brings the count
// down to the last valid position.
void StickyCardItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  if (callbacks_.tap) callbacks_.tap();
  if (bodyRect().contains(event->pos())) {
    if (StickyTextItem* editor = body_->enter(Qt::MouseFocusReason)) {
      editor->setCaret(editor->document()->characterCount());
    }
  }
}
