#pragma once

#include <QDate>
#include <QTime>

// The calendar fields currentLocalDateTime() shows, read on the program's clock without building
// a local date-time (each of which asks the C library for the zone, and so the file system).
struct LocalWallTime {
  QDate date;
  QTime time;
};
LocalWallTime currentLocalWallTime();
