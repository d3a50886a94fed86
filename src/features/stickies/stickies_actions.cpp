/*
 * Edits the sticky board by copying the note list out of the controller's state, changing the copy
 * and handing it to commitNotes, which checks the file size before it replaces the state, notifies
 * and persists. Edits of a single note's fields go through changeNotes, which finds the note and
 * stamps it. The viewport shares the file with the notes, so it passes the same size check on its
 * own path.
 */
#include "features/stickies/stickies_actions.h"

#include <algorithm>

#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "base/unique_clock.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/domain/sticky_board_rules.h"

QString StickiesActions::createStickyNote(double x, double y) {
  std::vector<StickyNote> notes = stickyStackWithRoom(listItems(controller_.state().stickyNotes));
  StickyNote note;
  note.id = makeTimeId(QStringLiteral("sticky-"));
  note.x = x;
  note.y = y;
  note.width = kNewWidth;
  note.height = kNewHeight;
  // Taken from the list that stickyStackWithRoom returned, before the new note joins it.
  note.zIndex = nextStickyZIndex(notes);
  note.createdAt = currentTimestamp();
  note.updatedAt = note.createdAt;
  notes.push_back(note);
  // The list holds its own copy of the note, so the id is still there after the move.
  return commitNotes(std::move(notes)) ? note.id : QString();
}

bool StickiesActions::moveStickyNote(const QString& id, double x, double y) {
  return changeNotes(id, [x, y](StickyNote& note) {
    note.x = x;
    note.y = y;
  });
}

bool StickiesActions::resizeStickyNote(const QString& id, double width, double height) {
  return changeNotes(id, [width, height](StickyNote& note) {
    // The limits depend on where the note lies now: at x = 3300 the width may reach 300, while at
    // x = 3500 only 100 is left and the minimum of 180 wins.
    const QSizeF size = clampStickySize(QPointF(note.x, note.y), QSizeF(width, height));
    note.width = size.width();
    note.height = size.height();
  });
}

bool StickiesActions::bringStickyToFront(const QString& id) {
  std::vector<StickyNote> notes = stickyStackWithRoom(listItems(controller_.state().stickyNotes));
  const auto found = std::find_if(notes.begin(), notes.end(), [&id](const StickyNote& note) { return note.id == id; });
  // True here means "not refused", so an unknown id raises no message about size.
  if (found == notes.end()) {
    return true;
  }
  const qint64 next = nextStickyZIndex(notes);
  // Raising the one note on top again would only rewrite the file on every tap.
  const bool aloneOnTop =
      found->zIndex == next - 1 && std::none_of(notes.begin(), notes.end(), [&](const StickyNote& note) {
        // A tie counts as not on top: if two notes share 7 and next is 8, tapping either one
        // raises it to 8.
        return note.id != id && note.zIndex >= found->zIndex;
      });
  if (aloneOnTop) {
    return true;
  }
  found->zIndex = next;
  found->updatedAt = currentTimestamp();
  return commitNotes(std::move(notes));
}

bool StickiesActions::setStickyChecked(const QString& id, bool checked) {
  // There is no test for an equal value: setting the same state again still stamps the note and
  // saves.
  return changeNotes(id, [checked](StickyNote& note) { note.checked = checked; });
}

bool StickiesActions::updateStickyText(const QString& id, const QString& text) {
  return changeNotes(id, [&text](StickyNote& note) { note.text = text; });
}

bool StickiesActions::updateStickyTitle(const QString& id, const QString& title) {
  return changeNotes(id, [&title](StickyNote& note) { note.title = title; });
}

void StickiesActions::deleteStickyNote(const QString& id) {
  // An unknown id still commits a new list with the same notes.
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
  // Longer numbers may carry a full board past the bound: the view then stays unsaved.
  if (!StickiesModuleStorage::fitsFile(controller_.state().stickyNotes, viewport)) {
    return;
  }
  controller_.replaceState(controller_.state().copyWith({.stickyViewport = viewport}));
  controller_.notifyAndPersist();
}

void StickiesActions::startStateFileAnew() {
  // The hold has to go before the persist below, which is meant to write this file.
  ModuleFileGuard::releaseHeld(StickiesModuleStorage::stateFile(controller_.state().storage.path));
  // A new list object: the store writes the board now, not only after the next change.
  controller_.replaceState(
      controller_.state().copyWith({.stickyNotes = makeSharedList(listItems(controller_.state().stickyNotes))}));
  controller_.notifyAndPersist();
}

bool StickiesActions::changeNotes(const QString& id, const std::function<void(StickyNote&)>& change) {
  std::vector<StickyNote> notes = listItems(controller_.state().stickyNotes);
  // Read once, so notes sharing the id get the same stamp.
  const QString now = currentTimestamp();
  for (StickyNote& note : notes) {
    if (note.id == id) {
      change(note);
      note.updatedAt = now;
    }
  }
  return commitNotes(std::move(notes));
}

bool StickiesActions::commitNotes(std::vector<StickyNote> notes) {
  SharedList<StickyNote> list = makeSharedList(std::move(notes));
  // Checked while the state is still untouched, so a refusal needs no undoing. The current
  // viewport is counted in because both go into one file.
  if (!StickiesModuleStorage::fitsFile(list, controller_.state().stickyViewport)) {
    return false;
  }
  controller_.replaceState(controller_.state().copyWith({.stickyNotes = std::move(list)}));
  controller_.notifyAndPersist();
  return true;
}
