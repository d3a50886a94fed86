#pragma once

#include <QString>
#include <array>
#include <optional>

#include "features/it_tools/tools/time/time_tool_tab_state.h"

// Calendar fields of a moment, local or UTC, down to the microsecond.
struct TimeToolDateTime {
  qint64 year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int micros = 0;
};

// Moments are microseconds since the epoch; the calendar arithmetic is our own (UTC) and the
// C library's (local time, localtime_r / mktime), since neither QDate nor <chrono> rolls over
// or knows the zone here. Every reader throws ItToolFormatError.
TimeToolDateTime timeToolLocalFields(qint64 epochMicros);
TimeToolDateTime timeToolUtcFields(qint64 epochMicros);
// The local moment of those fields; out-of-range parts roll over into the next unit. With
// strict, a roll-over throws invalidMessage instead.
qint64 timeToolLocalMoment(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                           bool strict = false, const QString& invalidMessage = QString());

// The free text as one moment: 14 or 8 digits (local, rolling over), a Unix timestamp in
// seconds or milliseconds, ISO 8601, or the Chinese, slash and dot forms.
qint64 parseTimeToolInput(const QString& text);
QString normalizeTimeToolInput(const QString& text);
std::optional<qint64> parseLocalizedTimeToolInput(const QString& text);

// One adjustment field: trimmed; empty gives defaultValue or "请输入<label>。".
qint64 parseTimeToolField(const QString& text, const QString& label, std::optional<qint64> min = std::nullopt,
                          std::optional<qint64> max = std::nullopt, std::optional<qint64> defaultValue = std::nullopt);
// The six adjustment texts (year … second) as one local moment.
qint64 buildTimeToolLocalMomentFromFields(const std::array<QString, 6>& fields);
// A moment's local fields as the six texts the editors show.
std::array<QString, 6> timeToolEditorTexts(qint64 epochMicros);

QString formatTimeToolDateTime(const TimeToolDateTime& time, const QString& separator = QStringLiteral("-"));
QString formatTimeToolDate(const TimeToolDateTime& time);
QString formatTimeToolClock(const TimeToolDateTime& time);
qint64 timeToolUnixMillis(qint64 epochMicros);
qint64 timeToolUnixSeconds(qint64 epochMicros);
// The nine-line report.
QString buildTimeToolOutput(qint64 epochMicros);

enum class TimeToolRefreshSource { input, editor };
// Recomputes a tab from its free text or its six fields (the editors' texts). True when the
// six fields were rewritten from a parsed text (the card then shows them).
bool refreshTimeTool(TimeToolTabState& state, const QString& freeText, const std::array<QString, 6>& editorFields,
                     TimeToolRefreshSource source);
// A tab about to be shown whose fields are empty but whose input is not is parsed first.
void prepareTimeToolLoad(TimeToolTabState& state);
void clearTimeTool(TimeToolTabState& state);
