#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/json_value.h"
#include "model/it_tools/it_tool_category.h"

// settings/it_tool_catalogue.json: what the user did with the catalogue (favourites and the
// run log), per tool id only "favorite", "lastEditedAt", "lastRunAt" and "recentRuns". The texts
// stay built in; the file is laid over the built-in catalogue at load.
class ItToolCatalogueStorage {
 public:
  static QString catalogueFile(const QString& dataRoot);

  struct ReadResult {
    std::vector<ITToolCategory> categories;
    QStringList keptAsidePaths;  // a damaged file's copy, kept before a write replaces it
    QStringList leftUnread;      // a file that exists but could not be opened
  };
  // The catalogue with the stored values laid over it; ids it does not hold are dropped.
  static ReadResult read(const QString& dataRoot, const std::vector<ITToolCategory>& catalogue);
  // Writes the file only when its text changes.
  static void write(const QString& dataRoot, const std::vector<ITToolCategory>& catalogue);

  static Json toJson(const std::vector<ITToolCategory>& catalogue);
  // Lays the stored object over the catalogue; returns whether a value had the wrong kind.
  static bool layOver(const Json& stored, std::vector<ITToolCategory>& catalogue);
};
