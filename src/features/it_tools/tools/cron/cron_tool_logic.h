#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>
#include <vector>

#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/tools/cron/cron_tool_tab_state.h"

// A five-field cron expression as parsed: the raw and the normalised text, the fields as
// written, their value sets (weekdays 0-6, Sunday 0) and whether each day field is a wildcard.
struct CronParsedExpression {
  QString raw;
  QString normalized;
  std::array<QString, 5> fields;
  std::array<std::set<int>, 5> values;
  bool dayOfMonthWildcard = false;
  bool dayOfWeekWildcard = false;
};

struct CronFieldOptions {
  std::vector<std::pair<QString, int>> aliases;
  bool allowQuestion = false;
  bool normalizeSunday = false;
};

// "@daily" and the other shortcuts as five fields; anything else the trimmed text.
QString expandCronShortcut(const QString& text);
bool isCronWildcard(const QString& text);
// Throw ItToolFormatError with the documented messages.
std::set<int> parseCronField(const QString& field, int lowest, int highest, const CronFieldOptions& options = {});
CronParsedExpression parseCronExpression(const QString& text);

// Whether the local date-time of a moment (epoch seconds) fires.
bool matchesCronExpression(const CronParsedExpression& expression, qint64 epochSeconds);
// Up to five firing moments (epoch seconds) after the minute of now, stepping 60 s of
// elapsed time for at most 366 days.
std::vector<qint64> nextCronOccurrences(const CronParsedExpression& expression, qint64 nowEpochMicros);
// "2026-01-05 09:30" in local time.
QString formatCronOccurrence(qint64 epochSeconds);

struct CronToolReport {
  QString output;
  QString normalized;
};
// The whole report of a run at now; throws ItToolFormatError.
CronToolReport buildCronToolOutput(const QString& trimmedInput, qint64 nowEpochMicros);

bool refuseEmptyCronInput(CronToolTabState& state, const QString& trimmedInput);
// A finished run written into the tab; the toast of a success.
std::optional<QString> applyCronRun(CronToolTabState& state, const QString& trimmedInput,
                                    const ItToolJobOutcome<CronToolReport>& outcome, const QString& now);
void clearCronTool(CronToolTabState& state);

struct CronToolExample {
  QString label;
  QString expression;
};
const std::vector<CronToolExample>& cronToolExamples();
