/*
 * Lays out the dice page and keeps the editors, the tab's record and the result labels in step. A
 * roll reads the editors, stores its values in the record on success and then applies the outcome;
 * refresh() rebuilds the labels from the output editor's text, not from the record. Changes to the
 * output or sides editor lead back to refresh(). Rolling and choosing a preset do nothing when no
 * dice record is shown.
 */
#include "features/it_tools/tools/dice/presentation/dice_tool_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/section_card.h"
#include "base/strict_integer.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/dice/presentation/dice_tool_editors.h"
#include "features/it_tools/tools/dice/dice_roll.h"

namespace {

const ItToolCardRegistration diceCard("tool-dice", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
  return new DiceToolCard(services, tools, parent);
});

}  // namespace

DiceToolCard::DiceToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-dice"), parent),
      editors_(*tools.editorsAs<DiceToolEditors>(QStringLiteral("tool-dice"))) {
  QWidget* presets = addFlowRow();
  for (int sides : {4, 6, 8, 10, 12, 20, 100}) {
    // The label is also data: refresh() reads the number of sides back from the text after the
    // "D".
    QPushButton* chip = makeGeneratorToolChip(QStringLiteral("D%1").arg(sides));
    connect(chip, &QPushButton::clicked, this, [this, sides] { setSides(sides); });
    presets->layout()->addWidget(chip);
    sideChips_.append(chip);
  }
  QWidget* controls = addFlowRow();
  auto* runButton = makeItToolButton(QStringLiteral("掷骰"), ItToolButtonStyle::filled);
  connect(runButton, &QPushButton::clicked, this, &DiceToolCard::run);
  auto* copy = makeItToolButton(QStringLiteral("复制结果"), ItToolButtonStyle::outlined);
  connect(copy, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("结果已复制。"), QStringLiteral("当前没有可复制的结果。"));
  });
  auto* resetButton = makeItToolButton(QStringLiteral("恢复默认"), ItToolButtonStyle::outlined);
  // The tab id is looked up at the click, so the reset reaches the tab shown then and not the one
  // shown when the card was built.
  connect(resetButton, &QPushButton::clicked, this, [this] { editors_.clearTool(shownTabId()); });
  // The bounds for sides (2 to 1000) and count (1 to 20) repeat the checks in runDiceTool; change
  // both together.
  for (QWidget* widget : {buildGeneratorStepperField(QStringLiteral("面数"), editors_.sides, {6, 2, 1000}, 148),
                          buildGeneratorStepperField(QStringLiteral("个数"), editors_.count, {2, 1, 20}, 148),
                          buildGeneratorStepperField(QStringLiteral("修正值"), editors_.modifier, {0, -100, 100}, 148),
                          static_cast<QWidget*>(runButton), static_cast<QWidget*>(copy), static_cast<QWidget*>(resetButton)}) {
    controls->layout()->addWidget(widget);
  }
  setRunButton(runButton);
  addNote()->setText(QStringLiteral("输出每个骰子的点数明细与总和，修正值会直接计入总计。"));
  body()->addWidget(errorBox());
  result_ = new QWidget;
  auto* resultLayout = new QVBoxLayout(result_);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  resultLayout->setSpacing(8);
  empty_ = new QLabel;
  setStyleRole(empty_, QStringLiteral("hint"));
  resultLayout->addWidget(empty_);
  resultLines_ = new QVBoxLayout;
  resultLines_->setSpacing(6);
  resultLayout->addLayout(resultLines_);
  copyThis_ = makeItToolButton(QStringLiteral("复制此次结果"), ItToolButtonStyle::outlined);
  connect(copyThis_, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("结果已复制。"), QStringLiteral("当前没有可复制的结果。"));
  });
  resultLayout->addWidget(copyThis_, 0, Qt::AlignLeft);
  resultLayout->addStretch(1);
  body()->addWidget(new SectionCard(QStringLiteral("掷骰结果"), result_, true), 1);
  // Comes after the widgets are made, because refresh() uses the empty label, the copy button and
  // the result layout without checking them for null.
  watchEditors(editors_);
  connect(editors_.output, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
  // The chips follow what is typed into the sides field.
  connect(editors_.sides, &QLineEdit::textChanged, this, [this] { refresh(); });
}

// Passes each record field with its editor and default; 6, 2 and 0 are also the initial values in
// DiceToolTabState.
void DiceToolCard::fillShownDefaults() {
  auto record = shownRecordAs<DiceToolTabState>();
  if (!record) return;
  fillDefaults(editors_, {{&record->sides, editors_.sides, "6"},
                          {&record->count, editors_.count, "2"},
                          {&record->modifier, editors_.modifier, "0"}});
}

void DiceToolCard::refresh() {
  const std::optional<qint64> sides = parseStrictInteger(editors_.sides->text().trimmed());
  // "D20" without its first letter gives 20, so typing 20 checks that chip. Text that is no
  // integer, or a number without a preset such as 7, leaves all chips unchecked.
  for (QPushButton* chip : std::as_const(sideChips_)) chip->setChecked(sides && chip->text().mid(1).toLongLong() == *sides);
  errorBox()->setMessage(editors_.shownError());
  const QString output = editors_.output->toPlainText();
  const QStringList lines = generatorToolOutputEntries(output);
  empty_->setText(editors_.shownResultLabel());
  empty_->setVisible(lines.isEmpty());
  copyThis_->setVisible(!lines.isEmpty());
  // Typing in the sides field also leads here; without this return every keystroke would rebuild
  // unchanged labels and lose text selected in them.
  if (output == shownOutput_ && resultLines_->count() == lines.size()) return;
  shownOutput_ = output;
  // takeAt() hands over the layout item, and deleting an item does not delete its widget, so both
  // are deleted, the widget first while the item can still name it.
  while (QLayoutItem* item = resultLines_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < lines.size(); ++i) {
    auto* line = new QLabel(lines[i]);
    line->setObjectName(QStringLiteral("diceResultLine"));
    // Keeps QLabel from guessing the format and reading the text as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The first line holds the single rolls; the total follows and is set larger and bolder.
    if (i == 0) {
      setTextStyle(line, 14, QFont::Medium);
    } else {
      setTextStyle(line, 16, QFont::ExtraBold);
    }
    resultLines_->addWidget(line);
  }
}

QStringList DiceToolCard::shownLines() const {
  QStringList lines;
  for (int i = 0; i < resultLines_->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(resultLines_->itemAt(i)->widget())) lines.append(label->text());
  }
  return lines;
}

// Changes the sides and drops the error, but does not roll: count, modifier and the last output
// stay.
void DiceToolCard::setSides(int sides) {
  auto record = shownRecordAs<DiceToolTabState>();
  if (!record) return;
  record->sides = QString::number(sides);
  editors_.showEditorText(editors_.sides, record->sides);
  record->error.reset();
  editors_.setShownError(std::nullopt);
  // Called directly because QLineEdit sends no textChanged when the text is the same, as when D6
  // is pressed with 6 already there; the cleared error must still disappear.
  refresh();
  requestSave();
}

void DiceToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<DiceToolTabState>();
  if (!record) return;
  SeededPlainRandom random;  // a new generator for every roll
  const DiceToolRun result = runDiceTool(editors_.sides->text(), editors_.count->text(), editors_.modifier->text(), random);
  // A refused input leaves the record's values and last output untouched. On success the
  // normalised texts are stored, so a blank modifier becomes "0".
  if (result.outcome.succeeded()) {
    record->sides = result.sides;
    record->count = result.count;
    record->modifier = result.modifier;
    record->output = result.outcome.output;
  }
  // Runs for a refusal too, since the outcome also carries the error message.
  applyOutcome(*record, tabId, editors_, editors_.output, result.outcome);
}
