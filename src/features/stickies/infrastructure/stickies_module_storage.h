#pragma once

#include <QString>
#include <QStringList>

#include "base/shared_list.h"
#include "model/stickies/stickies_records.h"

// The board's notes (in list order, not stacking order) and its viewport.
struct StickySnapshot {
  SharedList<StickyNote> notes;
  StickyViewport viewport;
};

// The sticky board file "stickies/state.json" under a data root. Synchronous: it runs on the
// root I/O worker and the controller awaits it.
class StickiesModuleStorage {
 public:
  struct ReadResult {
    StickySnapshot snapshot;
    // Copies of a file that could not be taken in full; the file itself is then held unwritten
    // (ModuleFileGuard::holdUnwritten) until a load reads it cleanly or the user starts it anew.
    QStringList keptAsidePaths;
    // "<path>: <reason>" when the file could not be opened: it stays, and no write replaces it.
    QStringList leftUnread;
  };

  // No file gives the fallbacks (the same list object). Never throws for file contents;
  // throws FileSystemError when the folder cannot be made or a copy cannot be kept aside.
  static ReadResult read(const QString& dataRoot, const SharedList<StickyNote>& fallbackNotes,
                         const StickyViewport& fallbackViewport);
  // Writes the file only when its text changes; returns whether it wrote.
  static bool write(const QString& dataRoot, const SharedList<StickyNote>& notes,
                    const StickyViewport& viewport);

  // Whether the file for these notes stays within what a load reads (ModuleFileGuard::withinLoadLimit):
  // a change that fails it is refused before it is taken.
  static bool fitsFile(const SharedList<StickyNote>& notes, const StickyViewport& viewport);

  static QString stateFile(const QString& dataRoot);
  static Json toFileJson(const SharedList<StickyNote>& notes, const StickyViewport& viewport);
  // The file's text: dumpJson(toFileJson(...)) byte for byte, built from each note's text as
  // this thread last encoded it, so a change to one note encodes that one alone.
  static std::string fileText(const SharedList<StickyNote>& notes, const StickyViewport& viewport);
};
