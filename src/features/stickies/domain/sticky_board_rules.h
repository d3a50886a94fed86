#pragma once

#include <QPointF>
#include <QSizeF>
#include <vector>

#include "model/stickies/stickies_records.h"

// The board's geometry (board units, origin top-left, y downwards) and the rules that keep
// notes and the view on it.
namespace sticky_board {
inline constexpr double kWidth = 3600;
inline constexpr double kHeight = 2400;
// Free space around the board that the view may show.
inline constexpr double kMargin = 400;
inline constexpr double kMinScale = 0.5;
inline constexpr double kMaxScale = 2.5;
inline constexpr double kZoomStep = 0.1;
inline constexpr double kMinNoteWidth = 180;
inline constexpr double kMinNoteHeight = 130;
inline constexpr double kGridStep = 40;
}  // namespace sticky_board

// The highest z-index of the notes, counting from 0, plus one.
qint64 nextStickyZIndex(const std::vector<StickyNote>& notes);

// Past this a JSON number no longer holds every integer, and a little further the next z-index
// would overflow: a stack that reaches it is numbered again from 1.
inline constexpr qint64 kStickyZIndexCeiling = qint64(1) << 53;

// The notes with z-indexes 1..n in their drawing order when the highest has reached the
// ceiling (only a hand-edited file gets there); otherwise the notes as they are.
std::vector<StickyNote> stickyStackWithRoom(std::vector<StickyNote> notes);

// The top-left corner kept on the board for a note of that size. A note larger than the board
// (only a hand-edited file makes one) has no room to move: it sits at 0 on that axis.
QPointF clampStickyPosition(QSizeF size, QPointF position);

// The size a note at that position may take: at least the minimum, at most to the board's
// right and bottom edges (never below the minimum, however far out the note lies).
QSizeF clampStickySize(QPointF position, QSizeF size);

// Drawing order: z-index ascending, then creation time as text; later notes lie above. The
// pointers hold while `notes` does.
std::vector<const StickyNote*> stickyDrawingOrder(const std::vector<StickyNote>& notes);

// Past this many characters without a blank or a line break, wrapping at word boundaries costs
// time that grows with the square of the length: such a text wraps anywhere instead.
inline constexpr int kStickyUnbrokenRunBound = 2000;
bool stickyTextHasLongUnbrokenRun(const QString& text, int bound = kStickyUnbrokenRunBound);

// The most characters of one line a text box of that size can show, counting one pixel per
// character at least: what lies past them is never laid out.
qsizetype stickyShownCharacterBound(QSizeF box, double lineHeight, bool oneLine);

// The board's centre in the middle of a view of that size, at that scale.
StickyViewport centeredStickyViewport(QSizeF viewSize, double scale);

// The view zoomed by step (clamped to the scale range) around the view's centre: the board
// point under the centre stays there.
StickyViewport zoomedStickyViewport(const StickyViewport& current, QSizeF viewSize, double step);

// The board point shown at a view point.
QPointF stickyBoardPoint(const StickyViewport& viewport, QPointF viewPoint);
