#pragma once

#include <QString>

#include "app/storage/storage_fs.h"

// What keeps a module file whole beside StorageFs (and defined with it, in storage_fs.cpp).
class ModuleFileGuard {
 public:
  // Whether a file of that size is one a load reads: the one check of the bound that the loads
  // (StorageFs::readRegularFile) and the writers share, so no writer leaves a file the next
  // load refuses.
  static bool withinLoadLimit(qint64 size, qint64 limit = StorageFs::kLoadSizeLimit) {
    return limit < 0 || size <= limit;
  }

  // A module file that did not read cleanly (damaged, too large, not a regular file): no write
  // replaces it, nor puts a new file in its place, until a later read of the module finds it
  // clean (the reader releases it) or the user chooses to start the file anew. Keyed by path.
  static void holdUnwritten(const QString& file);
  static void releaseHeld(const QString& file);
  static bool isHeld(const QString& file);
};
