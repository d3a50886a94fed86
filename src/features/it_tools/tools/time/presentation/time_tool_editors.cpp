/*
 * Connects the time tool's shared text editors to the tab record being shown and signals when the
 * report has to be recomputed. Typing in the free text arrives through edited(), typing in the six
 * fields through onFieldEdited(); both drop a standing error first and then emit previewWanted
 * with their source. timeLoading is the flag that keeps values written by the tool itself from
 * being taken for typing.
 */
#include "features/it_tools/tools/time/presentation/time_tool_editors.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "features/it_tools/tools/time/time_tool_logic.h"

TimeToolEditors::TimeToolEditors(ItToolsUiState& tools)
    : ItToolEditors(tools, QStringLiteral("tool-time")),
      input(addLongText(QStringLiteral("tool-time-input"), QStringLiteral("时间输入"), itToolField(&TimeToolTabState::input), Listen::mirror)),
      output(addLongText(QStringLiteral("tool-time-output"), QStringLiteral("转换结果"), itToolField(&TimeToolTabState::output), Listen::mirror)),
      year(addLineText(QStringLiteral("tool-time-year"), QStringLiteral("年"), itToolField(&TimeToolTabState::year), Listen::none)),
      month(addLineText(QStringLiteral("tool-time-month"), QStringLiteral("月"), itToolField(&TimeToolTabState::month), Listen::none)),
      day(addLineText(QStringLiteral("tool-time-day"), QStringLiteral("日"), itToolField(&TimeToolTabState::day), Listen::none)),
      hour(addLineText(QStringLiteral("tool-time-hour"), QStringLiteral("时"), itToolField(&TimeToolTabState::hour), Listen::none)),
      minute(addLineText(QStringLiteral("tool-time-minute"), QStringLiteral("分"), itToolField(&TimeToolTabState::minute), Listen::none)),
      second(addLineText(QStringLiteral("tool-time-second"), QStringLiteral("秒"), itToolField(&TimeToolTabState::second), Listen::none)) {
  // One handler serves all six, because a change in any field needs the whole set to form a
  // moment.
  for (QLineEdit* field : {year, month, day, hour, minute, second}) {
    connect(field, &QLineEdit::textChanged, this, &TimeToolEditors::onFieldEdited);
  }
}

void TimeToolEditors::syncSessionEditorFields(TimeToolTabState& record) const {
  record.year = year->text().trimmed();
  record.month = month->text().trimmed();
  record.day = day->text().trimmed();
  record.hour = hour->text().trimmed();
  record.minute = minute->text().trimmed();
  record.second = second->text().trimmed();
}

void TimeToolEditors::loadShownOptions(ItToolTabState& record) {
  // A tab restored with an input but no date fields is parsed as it is shown.
  auto* time = dynamic_cast<TimeToolTabState*>(&record);
  // One filled date field is enough to leave the tab alone, so texts the user adjusted are not
  // replaced by a fresh parse.
  if (!time || !time->year.isEmpty() || !time->month.isEmpty() || !time->day.isEmpty()) return;
  prepareTimeToolLoad(*time);
  // A successful parse fills the year with at least one digit, so an empty year here means the
  // input could not be read and the editors keep what they show.
  if (time->year.isEmpty()) return;
  setEditorText(output, time->output);
  writeFields(*time);
  setShownError(time->error);
  setShownResultLabel(time->resultLabel);
}

void TimeToolEditors::writeFields(const TimeToolTabState& record) {
  // The earlier value is put back at the end instead of false, so a call made while the flag is
  // already raised does not lower it for the outer writer.
  const bool wasTimeLoading = timeLoading;
  timeLoading = true;
  const std::array<QLineEdit*, 6> fields{year, month, day, hour, minute, second};
  const std::array<const QString*, 6> texts{&record.year, &record.month, &record.day, &record.hour, &record.minute, &record.second};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // setText runs only on a real difference, since it also resets the field's undo history; the
    // caret goes to the end either way.
    if (fields[i]->text() != *texts[i]) fields[i]->setText(*texts[i]);
    fields[i]->setCursorPosition(static_cast<int>(texts[i]->size()));
  }
  timeLoading = wasTimeLoading;
}

std::array<QString, 6> TimeToolEditors::fieldTexts() const {
  return {year->text(), month->text(), day->text(), hour->text(), minute->text(), second->text()};
}

void TimeToolEditors::edited(QWidget* editor) {
  // The input's listener saves (done by the caller) and, unless the tool writes its own
  // editors, recomputes the preview from the input.
  if (editor != input) return;
  // Cleared here, not on every caret move: the refresh may set a new error at once.
  if (ItToolTabState* record = currentRecord(); record && record->error) {
    record->error.reset();
    setShownError(std::nullopt);
  }
  // Without this test, text the tool writes into the input would be parsed again as if typed.
  if (!timeLoading) Q_EMIT previewWanted(RefreshSource::input);
}

void TimeToolEditors::onFieldEdited() {
  // writeFields changes the fields one by one, so without this guard a half-written date would be
  // read and reported.
  if (timeLoading || loading()) return;
  auto* record = dynamic_cast<TimeToolTabState*>(currentRecord());
  if (!record) return;
  if (record->error) {
    record->error.reset();
    setShownError(std::nullopt);
  }
  // The record takes the new texts before the signal and the save request, so both work from the
  // current fields.
  syncSessionEditorFields(*record);
  Q_EMIT previewWanted(RefreshSource::editor);
  requestSave();
}

namespace {

const ItToolEditorsRegistration registration("tool-time", [](ItToolsUiState& tools) { return new TimeToolEditors(tools); });

}  // namespace
