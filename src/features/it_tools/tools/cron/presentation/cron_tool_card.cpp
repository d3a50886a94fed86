/*
 * Builds the cron page and drives its runs. The input editor's text is trimmed, refused if empty,
 * and otherwise handed to a job together with a clock reading; the outcome goes into the tab's
 * record first and from there to the editors. An example chip fills the input and joins the same
 * path. The editors are shared by the tool's tabs while a record belongs to one tab, so each
 * action looks up the shown record when it needs it.
 */
#include "features/it_tools/tools/cron/presentation/cron_tool_card.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/section_card.h"
#include "base/clock.h"
#include "features/it_tools/tools/cron/cron_tool_logic.h"
#include "features/it_tools/tools/cron/presentation/cron_tool_editors.h"

namespace {

const ItToolCardRegistration cronToolCardRegistration(
    "tool-cron", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new CronToolCard(services, tools, parent);
    });

}  // namespace

// The cast of editors_ is unchecked and relies on "tool-cron" being registered with a factory that
// makes CronToolEditors.
CronToolCard::CronToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-cron"), tools.editors(QStringLiteral("tool-cron")), parent),
      cronEditors_(static_cast<CronToolEditors*>(editors_)) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  auto* parse = makeItToolTextButton(QStringLiteral("解析"), ItToolButtonStyle::filled, QStringLiteral("schedule"));
  auto* copy = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  auto* clear = makeItToolTextButton(QStringLiteral("清空"), ItToolButtonStyle::text, QStringLiteral("clear"));
  for (QPushButton* button : {parse, copy, clear}) actions->addWidget(button);
  actions->addStretch(1);
  body()->addLayout(actions);
  QStringList labels;
  for (const CronToolExample& example : cronToolExamples()) labels.append(example.label);
  body()->addWidget(makeItToolChipRow(labels, [this](int index) { applyCronExample(index); }));
  body()->addWidget(errorBox());
  setRunButton(parse);

  cronEditors_->input->setPlaceholderText(QStringLiteral("*/15 9-18 * * 1-5\n@daily"));
  styleItToolCodeEditor(cronEditors_->input, false);
  styleItToolCodeEditor(cronEditors_->output, true);
  auto* panels = new QHBoxLayout;
  panels->setSpacing(12);
  panels->addWidget(new SectionCard(QStringLiteral("Cron 表达式"), cronEditors_->input, true), 1);
  panels->addWidget(new SectionCard(QStringLiteral("解析结果"), cronEditors_->output, true), 1);
  body()->addLayout(panels, 1);

  connect(parse, &QPushButton::clicked, this, &CronToolCard::runCronTool);
  connect(copy, &QPushButton::clicked, this, [this] { copyOutput(cronEditors_->output->toPlainText()); });
  connect(clear, &QPushButton::clicked, this, &CronToolCard::clearCronToolCard);
  showShownValues();
}

void CronToolCard::showShownValues() {
  ItToolTextCard::showShownValues();
  // A placeholder is visible only while the editor is empty, so the label shows until there is
  // output.
  cronEditors_->output->setPlaceholderText(editors_->shownResultLabel());
}

void CronToolCard::runCronTool() {
  auto record = shownRecord<CronToolTabState>();
  if (!record) return;
  const QString input = cronEditors_->input->toPlainText().trimmed();
  // Text of nothing but blanks was trimmed to empty and ends here without starting a job.
  if (refuseEmptyCronInput(*record, input)) {
    showRecordOutcome(*record, false);
    return;
  }
  // Read before the job starts, so the next firing times count from the request and not from
  // whenever the job gets to run.
  const qint64 now = currentEpochMicros();
  CronToolEditors* editors = cronEditors_;
  // The computing step uses only its captured copies and touches neither record nor widget. The
  // second step writes the outcome to the record and returns the toast of a success; the third
  // copies the record to the editors.
  runJob<CronToolReport, CronToolTabState>(
      record, [input, now](const std::atomic<bool>&) { return buildCronToolOutput(input, now); },
      [input](CronToolTabState& state, const ItToolJobOutcome<CronToolReport>& outcome) {
        return applyCronRun(state, input, outcome, currentTimestamp());
      },
      [editors](CronToolTabState& state) {
        if (state.error) return;  // the output and the shown label stay
        setEditorTextAtEnd(editors->output, state.output);
        editors->setShownResultLabel(state.resultLabel);
      });
}

void CronToolCard::applyCronExample(int index) {
  const std::vector<CronToolExample>& examples = cronToolExamples();
  if (index < 0 || index >= static_cast<int>(examples.size())) return;
  setEditorTextAtEnd(cronEditors_->input, examples[static_cast<std::size_t>(index)].expression);
  // Without a loaded tab there is no record to run against, so the chip only fills the input.
  if (!editors_->loadedTabId().isEmpty()) runCronTool();
}

void CronToolCard::clearCronToolCard() {
  cronEditors_->input->clear();
  cronEditors_->output->clear();
  // The editors are emptied in any case; the record is reset only if a tab is shown.
  if (auto record = shownRecord<CronToolTabState>()) {
    clearCronTool(*record);
    showRecordOutcome(*record);
  }
}
