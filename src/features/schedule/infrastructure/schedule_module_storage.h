#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "model/schedule/schedule_event.h"

struct ScheduleEventsRead {
  std::vector<ScheduleEvent> events;  // in schedule order
  QStringList keptAsidePaths;         // copies of an unreadable events file, for the log
  QStringList leftUnread;             // "<path>: <reason>" when the file could not be opened
};

struct ScheduleCategoriesRead {
  QStringList categories;       // normalised category entries
  QStringList keptAsidePaths;   // copies of an unreadable categories file, for the log
  QStringList leftUnread;       // "<path>: <reason>" when the file could not be opened
};

// "schedule/events.json" and "schedule/categories.json" under a data root. Synchronous: the
// store calls these one at a time on the root I/O worker. A write replaces a file whole, and
// only when its text changed. A file that cannot be used is copied aside and held unwritten
// (ModuleFileGuard::holdUnwritten) until a later read finds it clean or the user starts it anew, so no
// write can destroy the user's only copy.
class ScheduleModuleStorage {
 public:
  // Missing file: the fallback, sorted, is written and returned. Blank file: no events.
  // Not an array or not JSON: no events (never the fallback's). A record without a text id and
  // title is skipped, a member of the wrong kind reads as absent; the file is then kept aside.
  // A file too large to load is moved aside; one that cannot be opened (or is no regular file)
  // stays as it is. Each of these gives no events and leaves the file held.
  static ScheduleEventsRead read(const QString& root, const std::vector<ScheduleEvent>& fallback);
  static void write(const QString& root, const std::vector<ScheduleEvent>& events);

  // The same rules for the category entries; every element's text form is taken. A damaged
  // file gives the fallback entries (the page needs categories), and is held all the same.
  static ScheduleCategoriesRead readCategories(const QString& root, const QStringList& fallback);
  static void writeCategories(const QString& root, const QStringList& entries);

  static QString eventsFile(const QString& root);
  static QString categoriesFile(const QString& root);
};
