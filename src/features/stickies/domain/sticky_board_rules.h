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

// The top-left corner kept on the board for a note of that size. A note larger than the board
// (only a hand-edited file makes one) has no room to move: it sits at 0 on that axis.
QPointF clampStickyPosition(QSizeF size, QPointF position);

// The size a note at that position may take: at least the minimum, at most to the board's
// right and bottom edges (never below the minimum, however far out the note lies).
QSizeF clampStickySize(QPointF position, QSizeF size);

// Drawing order: z-index ascending, then creation time as text; later notes lie above.
std::vector<StickyNote> orderedStickyNotes(const std::vector<StickyNote>& notes);

// The board's centre in the middle of a view of that size, at that scale.
StickyViewport centeredStickyViewport(QSizeF viewSize, double scale);

// The view zoomed by step (clamped to the scale range) around the view's centre: the board
// point under the centre stays there.
StickyViewport zoomedStickyViewport(const StickyViewport& current, QSizeF viewSize, double step);

// The board point shown at a view point.
QPointF stickyBoardPoint(const StickyViewport& viewport, QPointF viewPoint);
