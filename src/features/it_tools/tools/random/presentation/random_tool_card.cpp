/*
 * Shows and runs the random number generator for the tab on display. Options live twice, in the
 * shared editors that the widgets show and in the tab's record, and each change has to reach both
 * before refresh() redraws the card from the editors. run() sends the shown values to
 * runRandomTool() and stores them in the record when the draw succeeds. The result list is rebuilt
 * from the output editor's text, so changing that text is enough to update it.
 */
#include "features/it_tools/tools/random/presentation/random_tool_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/random/presentation/random_tool_editors.h"
#include "features/it_tools/tools/random/random_draw.h"

namespace {

const ItToolCardRegistration randomCard("tool-random", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
  return new RandomToolCard(services, tools, parent);
});

}  // namespace

RandomToolCard::RandomToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-random"), parent),
      editors_(*tools.editorsAs<RandomToolEditors>(QStringLiteral("tool-random"))) {
  QWidget* controls = addFlowRow();
  integerChip_ = makeGeneratorToolChip(QStringLiteral("整数"));
  decimalChip_ = makeGeneratorToolChip(QStringLiteral("小数"));
  uniqueChip_ = makeGeneratorToolChip(QStringLiteral("去重"));
  sortChip_ = makeGeneratorToolChip(QStringLiteral("排序"));
  // The chips listen to clicked, not toggled: refresh() calls setChecked(), which emits toggled
  // but not clicked, so redrawing cannot call the setters again. Clicking the mode already active
  // sets it once more, and refresh() restores the check mark that the click removed.
  connect(integerChip_, &QPushButton::clicked, this, [this] { setIntegerMode(true); });
  connect(decimalChip_, &QPushButton::clicked, this, [this] { setIntegerMode(false); });
  connect(uniqueChip_, &QPushButton::clicked, this, [this] { setUnique(!editors_.unique); });
  connect(sortChip_, &QPushButton::clicked, this, [this] { setSort(!editors_.sort); });
  // Kept in a member, unlike the other stepper fields, because refresh() hides it in integer mode.
  decimalsField_ = buildGeneratorStepperField(QStringLiteral("小数位"), editors_.decimals, {2, 0, 6}, 148);
  auto* runButton = makeItToolButton(QStringLiteral("生成"), ItToolButtonStyle::filled);
  connect(runButton, &QPushButton::clicked, this, &RandomToolCard::run);
  auto* copy = makeItToolButton(QStringLiteral("复制全部"), ItToolButtonStyle::outlined);
  connect(copy, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("结果已复制。"), QStringLiteral("当前没有可复制的结果。"));
  });
  auto* resetButton = makeItToolButton(QStringLiteral("恢复默认"), ItToolButtonStyle::outlined);
  connect(resetButton, &QPushButton::clicked, this, &RandomToolCard::reset);
  for (QWidget* widget :
       {static_cast<QWidget*>(integerChip_), static_cast<QWidget*>(decimalChip_), static_cast<QWidget*>(uniqueChip_),
        static_cast<QWidget*>(sortChip_),
        buildGeneratorStepperField(QStringLiteral("下界"), editors_.min, {1, -1000000, 1000000}, 148),
        buildGeneratorStepperField(QStringLiteral("上界"), editors_.max, {100, -1000000, 1000000}, 148),
        buildGeneratorStepperField(QStringLiteral("个数"), editors_.count, {5, 1, 100}, 148), decimalsField_,
        static_cast<QWidget*>(runButton), static_cast<QWidget*>(copy), static_cast<QWidget*>(resetButton)}) {
    controls->layout()->addWidget(widget);
  }
  setRunButton(runButton);
  QWidget* presets = addFlowRow();
  presets->layout()->addWidget(new QLabel(QStringLiteral("常用区间")));
  for (const auto& [text, min, max] : {std::tuple{"1-6", 1, 6}, std::tuple{"1-100", 1, 100}, std::tuple{"1-1000", 1, 1000},
                                       std::tuple{"0-1", 0, 1}}) {
    QPushButton* chip = makeGeneratorToolChip(QString::fromLatin1(text));
    // A preset is a one-off action, so it must not stay pressed after a click.
    chip->setCheckable(false);
    // The bounds are copied into the lambda, which outlives the loop and its temporary tuples. The
    // "1-6" chip thus keeps 1 and 6.
    connect(chip, &QPushButton::clicked, this, [this, min = min, max = max] { setRange(min, max); });
    presets->layout()->addWidget(chip);
  }
  note_ = addNote();
  body()->addWidget(errorBox());
  entries_ = new GeneratorEntryList;
  entries_->onCopy = [this](const QString& entry, int number) {
    copyResult(entry, QStringLiteral("第 %1 个结果已复制。").arg(number), QStringLiteral("当前没有可复制的结果。"));
  };
  body()->addWidget(new SectionCard(QStringLiteral("生成结果"), entries_, true), 1);
  // Connected last, because refresh() uses the chips, the note, the error box and the entry list
  // without checking that they exist.
  watchEditors(editors_);
  connect(editors_.output, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
}

// Pairs each number field of the record with its editor and a fallback. The fallbacks repeat the
// values in reset() and in RandomToolTabState, so change all three together.
void RandomToolCard::fillShownDefaults() {
  auto record = shownRecordAs<RandomToolTabState>();
  if (!record) return;
  fillDefaults(editors_, {{&record->min, editors_.min, "1"},
                          {&record->max, editors_.max, "100"},
                          {&record->count, editors_.count, "5"},
                          {&record->decimals, editors_.decimals, "2"}});
}

// Reads the editors and not the record, so callers must update the flags in editors_ first. It
// changes neither and may be called at any time once the card is built.
void RandomToolCard::refresh() {
  integerChip_->setChecked(editors_.integerMode);
  decimalChip_->setChecked(!editors_.integerMode);
  uniqueChip_->setChecked(editors_.unique);
  sortChip_->setChecked(editors_.sort);
  decimalsField_->setVisible(!editors_.integerMode);
  note_->setText(editors_.integerMode
                     ? QStringLiteral("整数模式按闭区间取值；勾选去重时，若区间内可用整数数量不足会直接提示。")
                     : QStringLiteral("小数模式按指定小数位输出；去重会尽力避免重复值。"));
  errorBox()->setMessage(editors_.shownError());
  entries_->setEntries(generatorToolOutputEntries(editors_.output->toPlainText()), true, editors_.shownResultLabel());
}

// The shown argument must be one of the three flags in editors_, since the record is then filled
// from those flags. It is assigned after the record check, so without a shown record nothing
// changes. The old error is dropped in both places because it described the previous options;
// earlier output stays until the next run.
void RandomToolCard::setOption(bool& shown, bool value) {
  auto record = shownRecordAs<RandomToolTabState>();
  if (!record) return;
  shown = value;
  record->integerMode = editors_.integerMode;
  record->unique = editors_.unique;
  record->sort = editors_.sort;
  record->error.reset();
  editors_.setShownError(std::nullopt);
  refresh();
  requestSave();
}

void RandomToolCard::setIntegerMode(bool integer) { setOption(editors_.integerMode, integer); }
void RandomToolCard::setUnique(bool unique) { setOption(editors_.unique, unique); }
void RandomToolCard::setSort(bool sort) { setOption(editors_.sort, sort); }

// Fills in the bounds without drawing: "1-6" puts "1" and "6" in record and editors, and the
// previous results remain listed.
void RandomToolCard::setRange(int min, int max) {
  auto record = shownRecordAs<RandomToolTabState>();
  if (!record) return;
  record->min = QString::number(min);
  record->max = QString::number(max);
  editors_.showEditorText(editors_.min, record->min);
  editors_.showEditorText(editors_.max, record->max);
  record->error.reset();
  editors_.setShownError(std::nullopt);
  refresh();
  requestSave();
}

// Restores the record first and then the editors, including the output and result label that the
// other setters leave alone. The request to save comes last, when both sides agree.
void RandomToolCard::reset() {
  auto record = shownRecordAs<RandomToolTabState>();
  if (!record) return;
  record->min = QStringLiteral("1");
  record->max = QStringLiteral("100");
  record->count = QStringLiteral("5");
  record->decimals = QStringLiteral("2");
  record->integerMode = true;
  record->unique = false;
  record->sort = false;
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("未运行");
  for (auto [editor, text] : {std::pair{editors_.min, record->min}, std::pair{editors_.max, record->max},
                              std::pair{editors_.count, record->count}, std::pair{editors_.decimals, record->decimals}}) {
    editors_.showEditorText(editor, text);
  }
  editors_.showEditorText(editors_.output, QString());
  // These are plain flags that emit no signal, so the refresh() below is what brings the chips,
  // the note and the decimals field up to date.
  editors_.integerMode = true;
  editors_.unique = false;
  editors_.sort = false;
  editors_.setShownError(std::nullopt);
  editors_.setShownResultLabel(QStringLiteral("未运行"));
  refresh();
  requestSave();
}

void RandomToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<RandomToolTabState>();
  if (!record) return;
  // Built from what the editors show now, so a draw uses the typed values even if the record still
  // holds older ones.
  const RandomToolRequest request{editors_.min->text(),   editors_.max->text(), editors_.count->text(),
                                  editors_.decimals->text(), editors_.integerMode, editors_.unique, editors_.sort};
  SeededPlainRandom random;  // a new generator for every run
  const RandomToolRun result = runRandomTool(request, random);
  // A refused request leaves the record's inputs and last output untouched; applyOutcome()
  // receives the outcome in either case.
  if (result.outcome.succeeded()) {
    // These are the cleaned texts from the result: " 7 " is stored as "7", and decimals that do
    // not parse are stored as "2".
    record->min = result.min;
    record->max = result.max;
    record->count = result.count;
    record->decimals = result.decimals;
    record->integerMode = editors_.integerMode;
    record->unique = editors_.unique;
    record->sort = editors_.sort;
    record->output = result.outcome.output;
  }
  applyOutcome(*record, tabId, editors_, editors_.output, result.outcome);
}
