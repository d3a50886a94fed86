#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"

// The three readings of a JSON text: indented by two blanks, compact, or only checked.
enum class JsonToolAction { format, minify, validate };

// The deepest nesting of arrays and objects a text may have; deeper texts are refused before
// parsing, so no serialisation recurses past it.
inline constexpr int kJsonToolMaxDepth = 10000;

struct JsonToolResult {
  QString output;
  QString structureLabel;
};

// Parses the trimmed text strictly (key order and integer/real kept) and writes it back
// indented or compact. Throws ItToolFormatError with the parser's message.
JsonToolResult runJsonToolAction(const QString& trimmedText, bool compact);
// The same on UTF-8 bytes (the benchmark's entry).
std::string serializeJsonToolText(std::string_view text, bool compact, QString* structureLabel = nullptr);

QString escapeJsonString(const QString& text);
QString unescapeJsonString(const QString& text);

// Refusals of an empty input: the tab's error and labels. True when the input was refused.
bool refuseEmptyJsonInput(JsonToolTabState& state, const QString& input);
bool refuseEmptyJsonEscapeInput(JsonToolTabState& state, const QString& input);

// A finished action written into the tab; the toast of a success, none for a failure.
std::optional<QString> applyJsonToolAction(JsonToolTabState& state, const QString& input, JsonToolAction action,
                                           const ItToolJobOutcome<JsonToolResult>& outcome, const QString& now);
std::optional<QString> applyJsonEscapeAction(JsonToolTabState& state, const QString& input, bool unescape,
                                             const ItToolJobOutcome<QString>& outcome, const QString& now);
