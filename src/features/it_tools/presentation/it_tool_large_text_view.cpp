/*
 * Shows a text too long for an editor in a read-only overlay that lays out about a screenful at a
 * time. setText indexes the line starts, rebuildPieces cuts long lines into pieces, and the scroll
 * bar counts in pieces; painting and hit testing both walk down from the top piece. The selection
 * is the span between anchor_ and cursor_, shared by mouse, caret calls and the accessibility
 * interface. The free functions at the end lay the view over an editor's viewport and tell which
 * of the two holds the text. Piece data depends on text, font and width.
 */
#include "features/it_tools/presentation/it_tool_large_text_view.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Where the text starts inside the view, as a plain editor's document margin puts it.
constexpr int kLargeTextMargin = 4;
// Rows a piece of a long line fills at most; the unit one scroll step moves.
constexpr qsizetype kRowsPerPiece = 4;

}  // namespace

// A reader reads the view as it reads a read-only text box: its text, its cursor and selection.
class ItToolLargeTextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit ItToolLargeTextViewAccessible(ItToolLargeTextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Value ? view()->text_ : QAccessibleWidget::text(kind);
  }

  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || view()->anchor_ == view()->cursor_) return;
    *start = int(std::min(view()->anchor_, view()->cursor_));
    *end = int(std::max(view()->anchor_, view()->cursor_));
  }
  int selectionCount() const override { return view()->anchor_ == view()->cursor_ ? 0 : 1; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) view()->setCursorOffset(view()->cursor_, false);
  }
  // The first call drops the old selection and sets the anchor at start, the second moves only the
  // cursor, so the caret finishes at end; setCursorOffset clamps both.
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    view()->setCursorOffset(start, false);
    view()->setCursorOffset(end, true);
  }
  int cursorPosition() const override { return int(view()->cursor_); }
  void setCursorPosition(int position) override { view()->setCursorOffset(position, false); }
  QString text(int start, int end) const override {
    const qsizetype from = std::clamp<qsizetype>(start, 0, view()->text_.size());
    const qsizetype to = std::clamp<qsizetype>(end, from, view()->text_.size());
    return view()->text_.mid(from, to - from);
  }
  int characterCount() const override { return int(view()->text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint& point) const override {
    return int(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  ItToolLargeTextView* view() const { return static_cast<ItToolLargeTextView*>(widget()); }
};

namespace {

QAccessibleInterface* largeTextViewAccessible(const QString& key, QObject* object) {
  auto* view = qobject_cast<ItToolLargeTextView*>(object);
  return view && key == QLatin1String("ItToolLargeTextView") ? new ItToolLargeTextViewAccessible(view) : nullptr;
}

}  // namespace

ItToolLargeTextView::ItToolLargeTextView(QWidget* parent) : QAbstractScrollArea(parent) {
  // The static initialiser installs the factory once, however many views are made.
  static const bool readable = (QAccessible::installFactory(largeTextViewAccessible), true);
  Q_UNUSED(readable);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(1);
  // Even an empty text has one line starting at 0; piece and pieceAt index lineStarts_ without
  // testing for an empty vector.
  lineStarts_.push_back(0);
  rebuildPieces();
  if (parent) {
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
}

void ItToolLargeTextView::setText(const QString& text) {
  text_ = text;
  // The index is sized once (an earlier, larger one is let go) and filled by vectorised searches.
  const QStringView view(text_);
  const auto lines = std::count(view.utf16(), view.utf16() + view.size(), u'\n');
  lineStarts_ = std::vector<qsizetype>();
  lineStarts_.reserve(static_cast<std::size_t>(lines) + 1);
  lineStarts_.push_back(0);
  // After each hit, at is the position behind the break, both the next line's start and where the
  // next search begins: "a\nb\n" gives 0, 2 and 4, the last being an empty line.
  for (qsizetype at = 0; (at = view.indexOf(u'\n', at)) >= 0;) lineStarts_.push_back(++at);
  anchor_ = cursor_ = 0;
  rebuildPieces();
  verticalScrollBar()->setValue(0);
  viewport()->update();
}

int ItToolLargeTextView::textWidth() const { return std::max(1, viewport()->width() - 2 * kLargeTextMargin); }

qsizetype ItToolLargeTextView::lineEnd(qsizetype line) const {
  return line + 1 < static_cast<qsizetype>(lineStarts_.size()) ? lineStarts_[line + 1] - 1 : text_.size();
}

// Pieces are sized to whole rows of a monospaced face, so a long line shows unbroken.
void ItToolLargeTextView::rebuildPieces() {
  const qreal advance = std::max<qreal>(1.0, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
  // The minimum of 8 keeps pieceChars_ at 32 or more, so it can be divided by even before the view
  // has a useful size. With 392 pixels of text width and 8 per digit, a row takes 49 characters
  // and a piece 196.
  const qsizetype perRow = std::max<qsizetype>(8, static_cast<qsizetype>(std::floor(textWidth() / advance)));
  pieceChars_ = perRow * kRowsPerPiece;
  longLines_.clear();
  extraPieces_ = 0;
  const auto lines = static_cast<qsizetype>(lineStarts_.size());
  for (qsizetype line = 0; line < lines; ++line) {
    const qsizetype length = lineEnd(line) - lineStarts_[line];
    if (length <= pieceChars_) continue;
    // Only pieces beyond a line's first count as extra: at 196 per piece, a line of 500 characters
    // needs 3 pieces, so extra is 2. extraBefore is the running total ahead of the line, which
    // keeps longLines_ sorted by first piece index as well as by line.
    const qsizetype extra = (length + pieceChars_ - 1) / pieceChars_ - 1;
    longLines_.push_back({line, extra, extraPieces_});
    extraPieces_ += extra;
  }
  updateScrollRange();
}

ItToolLargeTextView::Piece ItToolLargeTextView::piece(qsizetype index) const {
  const auto after = std::upper_bound(longLines_.begin(), longLines_.end(), index, [](qsizetype at, const LongLine& long_) {
    return at < long_.line + long_.extraBefore;
  });
  qsizetype line = index;
  qsizetype part = 0;
  if (after != longLines_.begin()) {
    const LongLine& long_ = *(after - 1);
    const qsizetype first = long_.line + long_.extraBefore;
    if (index <= first + long_.extra) {
      line = long_.line;
      part = index - first;
    } else {
      line = index - long_.extraBefore - long_.extra;
    }
  }
  const qsizetype start = lineStarts_[line];
  const qsizetype end = lineEnd(line);
  // A cut never splits a surrogate pair.
  auto boundary = [&](qsizetype k) {
    qsizetype at = std::min(end, start + k * pieceChars_);
    if (at > start && at < end && text_.at(at).isLowSurrogate()) ++at;
    return at;
  };
  const qsizetype from = boundary(part);
  return {from, boundary(part + 1) - from};
}

qsizetype ItToolLargeTextView::pieceAt(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, text_.size());
  const qsizetype line = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin() - 1;
  const auto at = std::lower_bound(longLines_.begin(), longLines_.end(), line,
                                   [](const LongLine& long_, qsizetype wanted) { return long_.line < wanted; });
  const qsizetype extraBefore = at == longLines_.begin() ? 0 : (at - 1)->extraBefore + (at - 1)->extra;
  qsizetype part = 0;
  // The cap covers the offset at a line's end: for 392 characters at 196 per piece, 392 / 196 is
  // 2, but the last part is 1.
  if (at != longLines_.end() && at->line == line) part = std::min(at->extra, (offset - lineStarts_[line]) / pieceChars_);
  qsizetype index = line + extraBefore + part;
  // When piece moved a cut past a low surrogate, that character belongs to the piece before,
  // though the division counts it in the next.
  if (part > 0 && piece(index).start > offset) --index;
  return index;
}

// Painting, hit testing and the scroll range all measure through this layout, so a click lands on
// the character drawn there; a different wrap rule in one of them would break that.
void ItToolLargeTextView::layOut(QTextLayout& layout, const Piece& shown) const {
  layout.setText(text_.mid(shown.start, shown.length));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
    row.setLineWidth(textWidth());
    row.setPosition(QPointF(0, height));
    height += row.height();
  }
  layout.endLayout();
}

// The last top piece is the one that fills the view down to the text's end.
void ItToolLargeTextView::updateScrollRange() {
  const qsizetype count = pieceCount();
  const int available = std::max(1, viewport()->height() - 2 * kLargeTextMargin);
  qreal filled = 0;
  qsizetype top = count;
  // Walks back from the end and stops at the first piece that overflows, so the cost is about one
  // screenful whatever the text's length. With 200 pixels free and pieces of 60, three fit (180)
  // and a fourth would make 240, so 10 pieces give a maximum of 7.
  while (top > 0) {
    QTextLayout layout;
    layOut(layout, piece(top - 1));
    filled += layout.boundingRect().height();
    if (filled > available) break;
    --top;
  }
  const int rows = std::max(1, available / std::max(1, fontMetrics().lineSpacing()));
  verticalScrollBar()->setPageStep(std::max(1, rows - 1));
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<qsizetype>(top, std::numeric_limits<int>::max())));
}

void ItToolLargeTextView::paintEvent(QPaintEvent* event) {
  Q_UNUSED(event);
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const qsizetype selectionStart = std::min(anchor_, cursor_);
  const qsizetype selectionEnd = std::max(anchor_, cursor_);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  qreal y = kLargeTextMargin;
  for (qsizetype index = verticalScrollBar()->value(); index < pieceCount() && y < viewport()->height(); ++index) {
    const Piece shown = piece(index);
    QTextLayout layout;
    layOut(layout, shown);
    QList<QTextLayout::FormatRange> ranges;
    const qsizetype from = std::max(selectionStart, shown.start);
    const qsizetype to = std::min(selectionEnd, shown.start + shown.length);
    if (from < to) ranges.append({static_cast<int>(from - shown.start), static_cast<int>(to - from), selected});
    layout.draw(&painter, QPointF(kLargeTextMargin, y), ranges);
    y += layout.boundingRect().height();
  }
}

// Walks the same pieces at the same heights as paintEvent. A point above the text gives the start
// of the top piece, one below the last piece the end of the text; inside a piece, y picks the row
// and x the character.
qsizetype ItToolLargeTextView::offsetAt(const QPoint& point) const {
  if (point.y() < kLargeTextMargin) return piece(verticalScrollBar()->value()).start;
  qreal y = kLargeTextMargin;
  for (qsizetype index = verticalScrollBar()->value(); index < pieceCount(); ++index) {
    const Piece shown = piece(index);
    QTextLayout layout;
    layOut(layout, shown);
    const qreal height = layout.boundingRect().height();
    if (point.y() < y + height) {
      for (int row = 0; row < layout.lineCount(); ++row) {
        const QTextLine line = layout.lineAt(row);
        if (point.y() < y + line.y() + line.height() || row + 1 == layout.lineCount()) {
          return shown.start + line.xToCursor(point.x() - kLargeTextMargin);
        }
      }
    }
    y += height;
    if (y > viewport()->height()) return shown.start + shown.length;
  }
  return text_.size();
}

// Clamping here keeps the caret within the text for mouse, accessibility and setCaret alike;
// keepAnchor extends the selection, otherwise it collapses to the caret.
void ItToolLargeTextView::setCursorOffset(qsizetype offset, bool keepAnchor) {
  cursor_ = std::clamp<qsizetype>(offset, 0, text_.size());
  if (!keepAnchor) anchor_ = cursor_;
  viewport()->update();
}

void ItToolLargeTextView::setCaret(qsizetype offset) {
  setCursorOffset(offset, false);
  const qsizetype shown = pieceAt(cursor_);
  QScrollBar* bar = verticalScrollBar();
  // A piece fills one to a few rows: the pieces surely on screen are a page of rows in pieces.
  const int surelyShown = std::max(1, bar->pageStep() / int(kRowsPerPiece));
  // With a page step of 29 rows, 7 pieces count as shown: a caret in the top piece or the six
  // after it leaves the scroll position alone, while any other piece is brought to the top as far
  // as the range allows.
  if (shown < bar->value() || shown >= bar->value() + surelyShown) bar->setValue(int(std::min<qsizetype>(shown, bar->maximum())));
}

QString ItToolLargeTextView::selectedText() const {
  const qsizetype from = std::min(anchor_, cursor_);
  return text_.mid(from, std::max(anchor_, cursor_) - from);
}

void ItToolLargeTextView::selectAll() {
  anchor_ = 0;
  cursor_ = text_.size();
  viewport()->update();
}

void ItToolLargeTextView::copy() const {
  if (anchor_ != cursor_) QGuiApplication::clipboard()->setText(selectedText());
}

void ItToolLargeTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Piece indexes change meaning with the width, so the top is kept as a text offset: in a text of
  // one long line, offset 392 is in piece 2 at 196 characters each and in piece 3 at 100.
  const qsizetype top = piece(verticalScrollBar()->value()).start;
  rebuildPieces();
  verticalScrollBar()->setValue(static_cast<int>(pieceAt(top)));
}

void ItToolLargeTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) rebuildPieces();
}

// Qt runs the filter installed last first, so a paint event of the editor's viewport is stopped
// here before the editor's scroll area turns it into its own painting.
bool ItToolLargeTextView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent()) {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The editor under the view draws its background only, never its placeholder.
    if (event->type() == QEvent::Paint && !isHidden()) return true;
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void ItToolLargeTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  setCursorOffset(offsetAt(event->position().toPoint()), event->modifiers().testFlag(Qt::ShiftModifier));
}

void ItToolLargeTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  const QPoint at = event->position().toPoint();
  QScrollBar* bar = verticalScrollBar();
  // Scrolling comes before offsetAt, which reads the bar's value, so a drag past an edge picks up
  // the newly shown piece.
  if (at.y() < 0) bar->setValue(bar->value() - 1);
  if (at.y() > viewport()->height()) bar->setValue(bar->value() + 1);
  setCursorOffset(offsetAt(at), true);
}

// The editor under the view never sees the view's presses.
void ItToolLargeTextView::mouseReleaseEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

void ItToolLargeTextView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    bar->setValue(bar->minimum());
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    bar->setValue(bar->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void ItToolLargeTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("复制"), this, &ItToolLargeTextView::copy);
  copyAction->setEnabled(anchor_ != cursor_);
  menu.addAction(QStringLiteral("全选"), this, &ItToolLargeTextView::selectAll);
  menu.exec(event->globalPos());
}

ItToolLargeTextView* itToolLargeTextViewOf(const QPlainTextEdit* editor) {
  return editor->viewport()->findChild<ItToolLargeTextView*>(QString(), Qt::FindDirectChildrenOnly);
}

bool showItToolLargeText(QPlainTextEdit* editor, const QString& text) {
  // A text of exactly 32768 characters still counts as small. Here the view is only hidden;
  // putting the text into the editor is left to the caller.
  if (text.size() <= kItToolLargeTextChars) {
    hideItToolLargeTextView(editor);
    return false;
  }
  ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
  if (!view) {
    view = new ItToolLargeTextView(editor->viewport());
    view->setObjectName(editor->objectName() + QStringLiteral("-view"));
    view->setAccessibleName(editor->accessibleName());
    view->setFont(editor->font());
    view->setPalette(editor->palette());
    view->hide();
  }
  // An already empty document is skipped, since clear() also drops the undo history and can signal
  // a text change.
  if (!editor->document()->isEmpty()) editor->clear();
  view->setText(text);
  view->show();
  editor->setFocusProxy(view);
  return true;
}

void hideItToolLargeTextView(QPlainTextEdit* editor) {
  ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
  if (!view || view->isHidden()) return;
  editor->setFocusProxy(nullptr);
  view->hide();
  // Setting an empty text lets go of the shared string and its line index.
  view->setText(QString());
}

QString itToolShownText(const QPlainTextEdit* editor) {
  const ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
  // The test is isHidden, not isVisible: in a card that is not on screen the view is not visible,
  // yet it still holds the text.
  return view && !view->isHidden() ? view->text() : editor->toPlainText();
}
