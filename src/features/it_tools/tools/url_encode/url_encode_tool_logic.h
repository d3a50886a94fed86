#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/tools/url_encode/url_encode_tool_tab_state.h"

// "full" or "query" as stored, anything else "component"; and the mode's label.
QString urlToolModeLabel(const QString& mode);

// Percent-encoding of the text's UTF-8 bytes in the mode (upper-case hex).
QString encodeUrlTool(const QString& text, const QString& mode);
// Strict decoding: only ASCII, every "%" followed by two hex digits, UTF-8 bytes ("+" is a
// blank in "query" mode). Throws ItToolFormatError.
QString decodeUrlTool(const QString& text, const QString& mode);

bool refuseBlankUrlInput(UrlToolTabState& state, const QString& input);
std::optional<QString> applyUrlToolAction(UrlToolTabState& state, const QString& input, bool decode,
                                          const ItToolJobOutcome<QString>& outcome, const QString& now);
// "清空" and "交换" on the tab's record.
void clearUrlTool(UrlToolTabState& state);
