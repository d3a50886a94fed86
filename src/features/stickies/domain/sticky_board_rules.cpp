/*
 * Stateless calculations for stacking notes, keeping them on the board and moving between board
 * and view. The viewport functions share one mapping, view = board * scale + offset, and must
 * change together.
 */
#include "features/stickies/domain/sticky_board_rules.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Clamps into [low, high]; a range that is empty (high below low) gives low.
double clampOrLow(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace

// No notes, or only negative indexes, give 1; indexes 4 and 9 give 10.
qint64 nextStickyZIndex(const std::vector<StickyNote>& notes) {
  qint64 highest = 0;
  for (const StickyNote& note : notes) {
    highest = std::max(highest, note.zIndex);
  }
  return highest + 1;
}

std::vector<StickyNote> stickyStackWithRoom(std::vector<StickyNote> notes) {
  const bool full = std::any_of(notes.begin(), notes.end(),
                                [](const StickyNote& note) { return note.zIndex >= kStickyZIndexCeiling; });
  if (!full) {
    return notes;
  }
  // Keyed by id, so notes sharing an id all get the place of the topmost one. Indexes 5, 2^53 and
  // 7 become 1, 3 and 2.
  QHash<QString, qint64> places;
  qint64 place = 0;
  for (const StickyNote* note : stickyDrawingOrder(notes)) {
    places.insert(note->id, ++place);
  }
  for (StickyNote& note : notes) {
    note.zIndex = places.value(note.id, note.zIndex);
  }
  return notes;
}

bool stickyTextHasLongUnbrokenRun(const QString& text, int bound) {
  int run = 0;
  for (const QChar c : text) {
    // Counts UTF-16 units, and only a run longer than the bound qualifies: with bound 3, "abcd"
    // does and "abc def" does not.
    run = c.isSpace() ? 0 : run + 1;
    if (run > bound) {
      return true;
    }
  }
  return false;
}

// A 200 by 100 box with line height 20 gives 201 * 6 * 2 = 2412. The clamps avoid division by zero
// and keep the product near 2e9 at most.
qsizetype stickyShownCharacterBound(QSizeF box, double lineHeight, bool oneLine) {
  const double width = std::clamp(box.width(), 1.0, 1.0e5);
  const double lines = oneLine ? 1.0 : std::clamp(box.height() / std::max(lineHeight, 1.0), 0.0, 1.0e4) + 1;
  // Twice over, for a character the font draws narrower than a pixel.
  return qsizetype((std::ceil(width) + 1) * std::ceil(lines) * 2);
}

// A note 200 wide may go no further right than 3400.
QPointF clampStickyPosition(QSizeF size, QPointF position) {
  return {clampOrLow(position.x(), 0, sticky_board::kWidth - size.width()),
          clampOrLow(position.y(), 0, sticky_board::kHeight - size.height())};
}

// At x 3200 a width of 500 becomes 400; at x 3500 it becomes 180, past the edge.
QSizeF clampStickySize(QPointF position, QSizeF size) {
  using namespace sticky_board;
  return {clampOrLow(size.width(), kMinNoteWidth, kWidth - position.x()),
          clampOrLow(size.height(), kMinNoteHeight, kHeight - position.y())};
}

std::vector<const StickyNote*> stickyDrawingOrder(const std::vector<StickyNote>& notes) {
  std::vector<const StickyNote*> ordered;
  ordered.reserve(notes.size());
  for (const StickyNote& note : notes) {
    ordered.push_back(&note);
  }
  // Stable, so full ties keep their list order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const StickyNote* a, const StickyNote* b) {
    if (a->zIndex != b->zIndex) {
      return a->zIndex < b->zIndex;
    }
    return a->createdAt < b->createdAt;
  });
  return ordered;
}

// A view 1200 wide at scale 0.5 gets offset 600 - 900 = -300.
StickyViewport centeredStickyViewport(QSizeF viewSize, double scale) {
  return {scale, viewSize.width() / 2 - sticky_board::kWidth / 2 * scale,
          viewSize.height() / 2 - sticky_board::kHeight / 2 * scale};
}

StickyViewport zoomedStickyViewport(const StickyViewport& current, QSizeF viewSize, double step) {
  const double scale = std::clamp(current.scale + step, sticky_board::kMinScale, sticky_board::kMaxScale);
  // Must use the old viewport. From scale 1, offset 0 and width 1000, a step of 0.1 gives 500 -
  // 550 = -50.
  const QPointF centre = stickyBoardPoint(current, QPointF(viewSize.width() / 2, viewSize.height() / 2));
  return {scale, viewSize.width() / 2 - centre.x() * scale, viewSize.height() / 2 - centre.y() * scale};
}

QPointF stickyBoardPoint(const StickyViewport& viewport, QPointF viewPoint) {
  // A scale of zero or less counts as 1, which avoids dividing by zero.
  const double scale = viewport.scale > 0 ? viewport.scale : 1;
  return {(viewPoint.x() - viewport.offsetX) / scale, (viewPoint.y() - viewport.offsetY) / scale};
}
