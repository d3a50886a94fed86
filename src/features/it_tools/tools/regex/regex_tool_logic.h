#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/it_tools/tools/regex/regex_tool_tab_state.h"

struct RegexToolMatch {
  qsizetype start = 0;
  qsizetype end = 0;
  std::vector<std::optional<std::pair<qsizetype, qsizetype>>> groups;
};

// All matches of a pattern and the pattern's number of capture groups.
struct RegexToolMatches {
  std::vector<RegexToolMatch> matches;
  qsizetype groupCount = 0;
};

// The preview of a pattern over a sample: its report and match count, the error text of a
// pattern that does not compile or of an engine that failed, or a search that was stopped.
struct RegexToolPreview {
  enum class Kind { blank, matched, failed, stopped } kind = Kind::blank;
  QString output;
  qsizetype matchCount = 0;
  QString error;
};

// Thrown by a search whose stop was asked for.
class RegexToolStopped : public std::runtime_error {
 public:
  RegexToolStopped() : std::runtime_error("stopped") {}
};

// Asked often while a search runs; true ends it at once.
using RegexToolStopCheck = std::function<bool()>;

// The search runs in Node.js (its RegExp is the ECMAScript one), a process of its own that a stop
// kills at once: ECMAScript syntax and matching, case-sensitive, not multi-line, "." not across
// line terminators, not in Unicode mode, 16-bit offsets; every match left to right, an empty
// match moving on one unit. Blocks the calling thread (a worker) until the process ends. Throws
// ItToolFormatError ("SyntaxError" for a pattern that does not compile, "RegexError" when the
// engine is missing or failed) and RegexToolStopped.
RegexToolMatches findRegexToolMatches(const QString& pattern, const QString& sample, const RegexToolStopCheck& stopped = {});
// The report: "命中数：N", "#i [s, e) text" and "  分组 j：text" lines, trailing blanks dropped.
RegexToolPreview buildRegexToolPreview(const QString& pattern, const QString& sample, const RegexToolStopCheck& stopped = {});

// A preview written into the tab (recordRun adds a run record with time now). Returns the
// toast wanted by "运行" (showMessage), else none.
std::optional<QString> applyRegexToolPreview(RegexToolTabState& state, const QString& pattern, const QString& sample,
                                             const RegexToolPreview& preview, bool recordRun, bool showMessage,
                                             const QString& now);
void clearRegexTool(RegexToolTabState& state);

struct RegexToolExample {
  QString label;
  QString pattern;
  QString sample;
};
const std::vector<RegexToolExample>& regexToolExamples();
