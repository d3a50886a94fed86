#pragma once

#include <QString>
#include <atomic>
#include <optional>
#include <vector>

#include "features/it_tools/tools/regex/regex_tool_tab_state.h"

// Bounds of one match attempt: backtracking steps and nesting depth (PCRE2's match and depth
// limits) and the heap it may take, in KiB. A pattern over them fails the preview instead of
// running for hours.
struct RegexToolLimits {
  quint32 matchLimit = 10'000'000;
  quint32 depthLimit = 1'000'000;
  quint32 heapLimitKib = 256 * 1024;
};

struct RegexToolMatch {
  qsizetype start = 0;
  qsizetype end = 0;
  std::vector<std::optional<std::pair<qsizetype, qsizetype>>> groups;
};

// The preview of a pattern over a sample: its report and match count, or the error text of a
// pattern that does not compile or a search over the limits.
struct RegexToolPreview {
  enum class Kind { blank, matched, failed } kind = Kind::blank;
  QString output;
  qsizetype matchCount = 0;
  QString error;
};

// ECMAScript-style search with 16-bit offsets on PCRE2-16: case-sensitive, "^" and "$" at the
// ends of the whole sample only ("$" not before a final line break), "." not across line
// breaks, every match left to right (an empty match moves on one unit). stop ends the search
// early (a newer preview superseded it); it then reports what it has.
std::vector<RegexToolMatch> findRegexToolMatches(const QString& pattern, const QString& sample,
                                                 const RegexToolLimits& limits, const std::atomic<bool>* stop = nullptr);
// The report: "命中数：N", "#i [s, e) text" and "  分组 j：text" lines, trailing blanks dropped.
RegexToolPreview buildRegexToolPreview(const QString& pattern, const QString& sample,
                                       const RegexToolLimits& limits = {}, const std::atomic<bool>* stop = nullptr);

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
