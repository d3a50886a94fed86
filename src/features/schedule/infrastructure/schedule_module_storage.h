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
// only when its text changed. A file that cannot be used is copied aside before the fallback list is
// returned, so the next write cannot destroy the user's only copy.
class ScheduleModuleStorage {
 public:
  // Missing file: the fallback, sorted, is written and returned. Blank file: no events.
  // Not an array or not JSON: the sorted fallback. A record without a text id and title is
  // skipped, a member of the wrong kind reads as absent; the file is then kept aside. A file
  // too large to load is moved aside and the fallback used; one that cannot be opened (or is
  // no regular file) gives the fallback and stays as it is: no write replaces it.
  static ScheduleEventsRead read(const QString& root, const std::vector<ScheduleEvent>& fallback);
  static void write(const QString& root, const std::vector<ScheduleEvent>& events);

  // The same rules for the category entries; every element's text form is taken.
  static ScheduleCategoriesRead readCategories(const QString& root, const QStringList& fallback);
  static void writeCategories(const QString& root, const QStringList& entries);

 private:
  static QString eventsFile(const QString& root);
  static QString categoriesFile(const QString& root);
};
