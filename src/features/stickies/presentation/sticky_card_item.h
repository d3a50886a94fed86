#pragma once

#include <QGraphicsObject>
#include <QGraphicsTextItem>
#include <QTextCursor>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <vector>

#include "features/stickies/presentation/sticky_parts_view.h"
#include "model/stickies/stickies_records.h"

class QTextDocument;

// What a card reports; the page decides. Movements are in screen points.
struct StickyCardCallbacks {
  std::function<void()> tap;
  std::function<void(bool)> tick;
  std::function<void()> remove;
  std::function<void()> open;      // "放大编辑"; none: no button
  std::function<void()> collapse;  // "收起" of the large form
  std::function<void()> dragStart;
  std::function<void(QPointF)> dragUpdate;
  std::function<void()> dragEnd;
  std::function<void()> resizeStart;
  std::function<void(QPointF)> resizeUpdate;
  std::function<void()> resizeEnd;
  // The page's document of the note's title or body, made when a field is first entered.
  std::function<QTextDocument*(bool title)> document;
};

// The editor of a card's field (the title's one line or the body), made only while the field is
// being edited. It edits the page's document of the note, so it keeps its caret and
// input-method state whatever the card around it does, and keeps the caret inside its visible
// box by scrolling.
class StickyTextItem : public QGraphicsTextItem {
  Q_OBJECT
 public:
  StickyTextItem(QTextDocument* document, bool singleLine, QString hint, QGraphicsItem* parent);

  // The box the field shows (its parent's clip), in the parent's coordinates.
  void setBox(const QRectF& box);
  void setTextLook(const QColor& color, bool struckThrough);
  // The fields' fonts; the page's documents start with them, so a new editor lays nothing out.
  static QFont titleFont();
  // How a body of that text wraps, in the editor and on the card alike.
  static QTextOption::WrapMode bodyWrapMode(const QString& text);
  static QFont bodyFont();
  const QString& hint() const { return hint_; }
  // Puts the caret at that position (clamped to the text).
  void setCaret(int position);
  int caret() const { return textCursor().position(); }
  // True while an input method composes text in it (focus leaving then keeps the editor).
  bool composing() const;
  // The press that made this editor, handed on so the caret lands where the pointer went down
  // and a selection can start; the moves and the release of that press follow.
  void takeFirstPointer(QGraphicsSceneMouseEvent* event);

  std::function<void()> onPress;
  // Focus went elsewhere in the board (not to another window), told once that change is over:
  // the field may drop the editor.
  std::function<void()> onFocusLeft;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void keepCaretVisible();
  QRectF hintRect() const;
  // The hint is painted past the text's own box: the view repaints only what changed, so its
  // area is asked for whenever it appears, goes or moves.
  void repaintHint();

  bool singleLine_;
  QString hint_;
  bool hintShown_ = false;
  QRectF box_;
  QPointF scroll_;
};

// A text field of a card. Until it is entered (a click, Tab, an accessible focus action) it
// paints its text from a laid-out copy; entering makes the real editor, and it goes again when
// the focus leaves and no input-method composition is open. So a board of many cards builds
// and paints no editors.
class StickyFieldItem : public QGraphicsItem, public StickyAccessiblePart {
 public:
  StickyFieldItem(bool title, QString hint, QGraphicsItem* parent);
  ~StickyFieldItem() override;

  bool isTitle() const { return title_; }
  // The text shown while there is no editor (the page keeps it equal to the note's document).
  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setTextLook(const QColor& color, bool struckThrough);
  QColor textColor() const { return color_; }
  QFont font() const;
  // How many characters the painted text has laid out: never more than the box can show.
  qsizetype laidOutLength() const;
  // The clip of the field and the box its text is laid out in, in the card's coordinates.
  void setGeometry(const QRectF& clip, const QRectF& box);

  // Makes the editor if there is none and gives it the keyboard focus.
  StickyTextItem* enter(Qt::FocusReason reason);
  StickyTextItem* editor() const { return editor_; }
  // Drops the editor unless it has the focus or an input method is composing in it.
  void leaveWhenIdle();
  // The editor lets go of the page's document and goes (the card is going).
  void releaseEditor();

  std::function<void()> onPress;
  std::function<QTextDocument*()> document;

  QRectF boundingRect() const override { return clip_; }
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QGraphicsItem* partItem() override { return this; }
  QString partName() const override { return hint_; }
  QAccessible::Role partRole() const override { return QAccessible::EditableText; }
  QString partValue() const override { return text_; }
  bool partFocused() const override;
  void pressPart() override;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

 private:
  // Where the laid-out text lies (a press there enters the field), in the card's coordinates.
  QRectF textRect();
  void layOut();
  void dropEditor();

  bool title_;
  QString hint_;
  QString text_;
  QColor color_;
  bool struck_ = false;
  QRectF clip_;
  QRectF box_;
  std::vector<std::unique_ptr<QTextLayout>> layouts_;
  QSizeF laidOutSize_;
  bool laidOut_ = false;
  bool forwarding_ = false;
  StickyTextItem* editor_ = nullptr;
};

// A small button painted on a card: a tick box or an icon with a tooltip.
class StickyCardButton : public QGraphicsObject, public StickyAccessiblePart {
  Q_OBJECT
 public:
  enum class Kind { tick, icon };
  StickyCardButton(Kind kind, QString glyph, QString name, int glyphSize, QGraphicsItem* parent);

  void setChecked(bool checked);
  bool isChecked() const { return checked_; }
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  QGraphicsItem* partItem() override { return this; }
  QString partName() const override { return name_; }
  QAccessible::Role partRole() const override;
  bool partChecked() const override { return checked_; }
  void pressPart() override;

  std::function<void()> onClick;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

 private:
  Kind kind_;
  QString glyph_;
  QString name_;
  int glyphSize_;
  bool checked_ = false;
  bool hovered_ = false;
};

// One note on the board (or opened large over it): rounded card, header with the tick box,
// the title field and its buttons, the body field and, on the board, the resize grip.
class StickyCardItem : public QGraphicsObject {
  Q_OBJECT
 public:
  static constexpr double kHeaderHeight = 34;
  static constexpr double kRadius = 10;
  static constexpr double kGripSize = 22;

  StickyCardItem(const QString& id, bool large, StickyCardCallbacks callbacks, QGraphicsItem* parent = nullptr);

  const QString& noteId() const { return id_; }
  bool isLarge() const { return large_; }
  void setNote(const StickyNote& note);
  // The title and body shown while the fields have no editor.
  void setTexts(const QString& title, const QString& body);
  bool isChecked() const { return checked_; }
  void setCardSize(QSizeF size);
  QSizeF cardSize() const { return size_; }
  // Each painted part keeps its pixels and is blitted while the board only moves (any change of
  // a part repaints that part's cache; a zoom repaints them all).
  void cachePainting();
  // The fields stop editing the page's documents (the card is going).
  void releaseDocuments();

  StickyFieldItem* titleField() const { return title_; }
  StickyFieldItem* bodyField() const { return body_; }
  // The fields' editors, none until a field is entered.
  StickyTextItem* titleEditor() const { return title_->editor(); }
  StickyTextItem* bodyEditor() const { return body_->editor(); }
  StickyCardButton* tickBox() const { return tick_; }
  StickyCardButton* openButton() const { return open_; }
  StickyCardButton* deleteButton() const { return delete_; }
  // The header strip (drag handle) and the grip (none on the large card), for pointer input.
  QGraphicsItem* header() const { return header_; }
  QGraphicsItem* grip() const { return grip_; }
  // Colours of the tick state, for tests.
  QColor headerColor() const;
  QColor bodyColor() const;

  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void layoutParts();
  QRectF bodyRect() const;
  void paintBackground(QPainter* painter) const;

  QString id_;
  bool large_;
  StickyCardCallbacks callbacks_;
  QSizeF size_{240, 180};
  bool checked_ = false;
  bool lookSet_ = false;
  QGraphicsItem* header_ = nullptr;
  QGraphicsItem* grip_ = nullptr;
  StickyCardButton* tick_ = nullptr;
  StickyCardButton* open_ = nullptr;
  StickyCardButton* delete_ = nullptr;
  StickyFieldItem* title_ = nullptr;
  StickyFieldItem* body_ = nullptr;
};
