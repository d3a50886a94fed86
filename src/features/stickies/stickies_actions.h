#pragma once

#include <QString>
#include <functional>

#include "app/state/workspace_state.h"

class WorkspaceController;

// The controller's sticky board operations, reached as StickiesActions(controller). Each builds
// a new note list (or takes a new viewport), replaces the state and notifies and persists; the
// store then writes "stickies/state.json". The board clamps positions before it calls. A change
// whose file would pass what a load reads is refused whole (false, or an empty id): the state
// stays as it was, and the caller tells the user (kTooLargeMessage).
class StickiesActions {
 public:
  explicit StickiesActions(WorkspaceController& controller) : controller_(controller) {}

  static constexpr double kNewWidth = 240;
  static constexpr double kNewHeight = 180;

  static inline const QString kTooLargeMessage =
      QStringLiteral("便签文件已接近 16 MB 的上限，这次更改未被采用。请先删除或缩短一些便签。");

  // Appends a 240 x 180 note with its top-left corner at (x, y), above every other; gives its id.
  QString createStickyNote(double x, double y);
  // No clamp: the note gets exactly (x, y).
  bool moveStickyNote(const QString& id, double x, double y);
  // Clamped to 180 ... 3600 - x wide and 130 ... 2400 - y high (the minimum when out of room).
  bool resizeStickyNote(const QString& id, double width, double height);
  // Nothing happens for an unknown id, or for the note that alone lies on top already.
  bool bringStickyToFront(const QString& id);
  bool setStickyChecked(const QString& id, bool checked);
  bool updateStickyText(const QString& id, const QString& text);
  // The title as typed (not trimmed).
  bool updateStickyTitle(const QString& id, const QString& title);
  void deleteStickyNote(const QString& id);
  // Nothing happens on an empty board.
  void clearStickyNotes();
  void updateStickyViewport(const StickyViewport& viewport);
  // The board file did not read cleanly at the load and is held unwritten: from now on it is
  // written from what the board holds (the copy kept at the load stays).
  void startStateFileAnew();

 private:
  // Every note with the id is replaced by its change, stamped now; the list is new even when
  // nothing matched.
  bool changeNotes(const QString& id, const std::function<void(StickyNote&)>& change);
  bool commitNotes(std::vector<StickyNote> notes);

  WorkspaceController& controller_;
};
