#pragma once

#include <QString>
#include <functional>

#include "app/state/workspace_state.h"

class WorkspaceController;

// The controller's sticky board operations, reached as StickiesActions(controller). Each builds
// a new note list (or takes a new viewport), replaces the state and notifies and persists; the
// store then writes "stickies/state.json". The board clamps positions before it calls.
class StickiesActions {
 public:
  explicit StickiesActions(WorkspaceController& controller) : controller_(controller) {}

  static constexpr double kNewWidth = 240;
  static constexpr double kNewHeight = 180;

  // Appends a 240 x 180 note with its top-left corner at (x, y), above every other; gives its id.
  QString createStickyNote(double x, double y);
  // No clamp: the note gets exactly (x, y).
  void moveStickyNote(const QString& id, double x, double y);
  // Clamped to 180 ... 3600 - x wide and 130 ... 2400 - y high (the minimum when out of room).
  void resizeStickyNote(const QString& id, double width, double height);
  // Nothing happens for an unknown id, or for the note that alone lies on top already.
  void bringStickyToFront(const QString& id);
  void setStickyChecked(const QString& id, bool checked);
  void updateStickyText(const QString& id, const QString& text);
  // The title as typed (not trimmed).
  void updateStickyTitle(const QString& id, const QString& title);
  void deleteStickyNote(const QString& id);
  // Nothing happens on an empty board.
  void clearStickyNotes();
  void updateStickyViewport(const StickyViewport& viewport);

 private:
  // Every note with the id is replaced by its change, stamped now; the list is new even when
  // nothing matched.
  void changeNotes(const QString& id, const std::function<void(StickyNote&)>& change);
  void commitNotes(std::vector<StickyNote> notes);

  WorkspaceController& controller_;
};
