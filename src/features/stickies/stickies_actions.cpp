#include "features/stickies/stickies_actions.h"

#include <algorithm>

#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "features/stickies/domain/sticky_board_rules.h"

QString StickiesActions::createStickyNote(double x, double y) {
  std::vector<StickyNote> notes = stickyStackWithRoom(listItems(controller_.state().stickyNotes));
  StickyNote note;
  note.id = makeTimeId(QStringLiteral("sticky-"));
  note.x = x;
  note.y = y;
  note.width = kNewWidth;
  note.height = kNewHeight;
  note.zIndex = nextStickyZIndex(notes);
  note.createdAt = currentTimestamp();
  note.updatedAt = note.createdAt;
  notes.push_back(note);
  commitNotes(std::move(notes));
  return note.id;
}

void StickiesActions::moveStickyNote(const QString& id, double x, double y) {
  changeNotes(id, [x, y](StickyNote& note) {
    note.x = x;
    note.y = y;
  });
}

void StickiesActions::resizeStickyNote(const QString& id, double width, double height) {
  changeNotes(id, [width, height](StickyNote& note) {
    const QSizeF size = clampStickySize(QPointF(note.x, note.y), QSizeF(width, height));
    note.width = size.width();
    note.height = size.height();
  });
}

void StickiesActions::bringStickyToFront(const QString& id) {
  std::vector<StickyNote> notes = stickyStackWithRoom(listItems(controller_.state().stickyNotes));
  const auto found = std::find_if(notes.begin(), notes.end(), [&id](const StickyNote& note) { return note.id == id; });
  if (found == notes.end()) {
    return;
  }
  const qint64 next = nextStickyZIndex(notes);
  // Raising the one note on top again would only rewrite the file on every tap.
  const bool aloneOnTop =
      found->zIndex == next - 1 && std::none_of(notes.begin(), notes.end(), [&](const StickyNote& note) {
        return note.id != id && note.zIndex >= found->zIndex;
      });
  if (aloneOnTop) {
    return;
  }
  found->zIndex = next;
  found->updatedAt = currentTimestamp();
  commitNotes(std::move(notes));
}

void StickiesActions::setStickyChecked(const QString& id, bool checked) {
  changeNotes(id, [checked](StickyNote& note) { note.checked = checked; });
}

void StickiesActions::updateStickyText(const QString& id, const QString& text) {
  changeNotes(id, [&text](StickyNote& note) { note.text = text; });
}

void StickiesActions::updateStickyTitle(const QString& id, const QString& title) {
  changeNotes(id, [&title](StickyNote& note) { note.title = title; });
}

void StickiesActions::deleteStickyNote(const QString& id) {
  std::vector<StickyNote> notes;
  for (const StickyNote& note : listItems(controller_.state().stickyNotes)) {
    if (note.id != id) {
      notes.push_back(note);
    }
  }
  commitNotes(std::move(notes));
}

void StickiesActions::clearStickyNotes() {
  if (listItems(controller_.state().stickyNotes).empty()) {
    return;
  }
  commitNotes({});
}

void StickiesActions::updateStickyViewport(const StickyViewport& viewport) {
  controller_.replaceState(controller_.state().copyWith({.stickyViewport = viewport}));
  controller_.notifyAndPersist();
}

void StickiesActions::changeNotes(const QString& id, const std::function<void(StickyNote&)>& change) {
  std::vector<StickyNote> notes = listItems(controller_.state().stickyNotes);
  const QString now = currentTimestamp();
  for (StickyNote& note : notes) {
    if (note.id == id) {
      change(note);
      note.updatedAt = now;
    }
  }
  commitNotes(std::move(notes));
}

void StickiesActions::commitNotes(std::vector<StickyNote> notes) {
  controller_.replaceState(controller_.state().copyWith({.stickyNotes = makeSharedList(std::move(notes))}));
  controller_.notifyAndPersist();
}
