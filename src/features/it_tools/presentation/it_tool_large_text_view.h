#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <algorithm>
#include <vector>

class QPlainTextEdit;
class QTextLayout;

// A read-only view of a large text that lays out only the lines it shows: it holds the text
// itself (shared, never copied) and an index of its line starts. A line is cut into pieces of
// a few rows, so one line of megabytes scrolls and paints as fast as short lines; lines break
// anywhere at the view's width. Text is selectable with the mouse and the keyboard and copied
// as it stands.
class ItToolLargeTextView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit ItToolLargeTextView(QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  QString selectedText() const;
  // The selected range (start <= end); both are the caret when nothing is selected.
  qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
  qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
  // Puts the caret at offset, scrolled into view.
  void setCaret(qsizetype offset);
  void selectAll();
  void copy() const;
  // A run of one line that is laid out on its own.
  struct Piece {
    qsizetype start = 0;
    qsizetype length = 0;
  };
  Piece piece(qsizetype index) const;
  // Chars of the text that one laid-out piece holds at most (a few rows at the current width).
  qsizetype pieceChars() const { return pieceChars_; }
  qsizetype pieceCount() const { return static_cast<qsizetype>(lineStarts_.size()) + extraPieces_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ItToolLargeTextViewAccessible;
  // A line longer than one piece, with the pieces it adds and those added before it.
  struct LongLine {
    qsizetype line = 0;
    qsizetype extra = 0;
    qsizetype extraBefore = 0;
  };
  qsizetype pieceAt(qsizetype offset) const;
  qsizetype lineEnd(qsizetype line) const;
  void layOut(QTextLayout& layout, const Piece& shown) const;
  void rebuildPieces();
  void updateScrollRange();
  qsizetype offsetAt(const QPoint& point) const;
  void setCursorOffset(qsizetype offset, bool keepAnchor);
  int textWidth() const;

  QString text_;
  std::vector<qsizetype> lineStarts_;
  std::vector<LongLine> longLines_;
  qsizetype extraPieces_ = 0;
  qsizetype pieceChars_ = 0;
  qsizetype anchor_ = 0;
  qsizetype cursor_ = 0;
};

// An editor's text past this many chars is shown in a large-text view laid over the editor
// instead of the editor's own document: a text box takes a few megabytes for seconds and holds
// tens of times their size, and one line of this length already costs it a frame to lay out.
constexpr qsizetype kItToolLargeTextChars = 32 * 1024;

// The view over an editor, when one was made for it.
ItToolLargeTextView* itToolLargeTextViewOf(const QPlainTextEdit* editor);
// Shows text in an editor: a large text in the view laid over it (the editor's own document
// emptied), any other in the editor. True when the view shows it.
bool showItToolLargeText(QPlainTextEdit* editor, const QString& text);
// Hides the view over the editor (the editor shows its own document again).
void hideItToolLargeTextView(QPlainTextEdit* editor);
// The text the editor shows: the view's while it is shown, else the editor's own.
QString itToolShownText(const QPlainTextEdit* editor);
