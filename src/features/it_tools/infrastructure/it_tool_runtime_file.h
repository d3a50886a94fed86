#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include "base/json_value.h"
#include "features/it_tools/domain/it_tool_tab_set.h"

// settings/it_tool_runtime.json: the tool tabs and their records. It never holds a JWT token,
// secret or output, a generated password, a hash input or compare text, HTTP headers or body,
// or the password in an address's user-info.
class ItToolRuntimeFile {
 public:
  static QString filePath(const QString& dataRoot);

  static Json encode(const ItToolTabSet& set);

  // The file as read back for a restore: the tabs of catalogue tools, the remembered tabs that
  // name a kept tab of their tool, the records of kept tabs and the next tab number.
  struct Restored {
    ItToolTabSet set;
    int tabCounter = 1;
  };
  // Throws ItToolTabStateReadError (or JsonTypeError) when the document cannot be restored.
  static Restored decode(const Json& document, const QSet<QString>& catalogueToolIds);
  // The highest N of the ids "it-tool-tab-" + N (another shape counts 0) plus 1.
  static int nextTabCounter(const std::vector<ItToolTabEntry>& tabs);

  // What a restore found on disk.
  struct ReadOutcome {
    enum class Status { missing, restored, damaged, unreadable };
    Status status = Status::missing;
    Restored restored;
    QString keptAsidePath;  // damaged: where its bytes were kept before anything replaces them
    QString problem;        // damaged or unreadable: why, for the log (never the content)
  };
  // Runs on a worker.
  static ReadOutcome read(const QString& dataRoot, const QSet<QString>& catalogueToolIds);
  // Runs on a worker: the settings folder, then the whole file through a temporary sibling.
  // A record's text past kLargeFieldBytes is kept beside the file, in pieces named by their
  // content, which the file names in the text's place: a save writes only the pieces that are
  // new, then the file, then removes the pieces the replaced file named and this one does not.
  static void write(const QString& dataRoot, const ItToolTabSet& set);
  static QString partsFolder(const QString& dataRoot);
  static constexpr std::size_t kLargeFieldBytes = 64 * 1024;
  static constexpr std::size_t kPartBytes = 4 * 1024 * 1024;
};
