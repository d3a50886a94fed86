/*
 * Builds the UUID card and connects its chips, count stepper and buttons to the shared editors and
 * the shown tab's record. run generates the list and stores it in the record on success, and
 * applyOutcome is called either way. The visible list is not kept separately: refresh splits the
 * output editor's text into entries, so a change of that text updates the list. Version and case
 * are read from the editors object, which mirrors the record.
 */
#include "features/it_tools/tools/uuid/presentation/uuid_tool_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/section_card.h"
#include "base/clock.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/uuid/presentation/uuid_tool_editors.h"
#include "features/it_tools/tools/uuid/uuid_generator.h"

namespace {

const ItToolCardRegistration uuidCard("tool-uuid", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
  return new UuidToolCard(services, tools, parent);
});

}  // namespace

// The editors are dereferenced at once and kept as a reference, so they must exist under
// "tool-uuid" before the card is made and must outlive it.
UuidToolCard::UuidToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-uuid"), parent),
      editors_(*tools.editorsAs<UuidToolEditors>(QStringLiteral("tool-uuid"))) {
  QWidget* controls = addFlowRow();
  v4Chip_ = makeGeneratorToolChip(QStringLiteral("UUID v4"));
  v7Chip_ = makeGeneratorToolChip(QStringLiteral("UUID v7"));
  caseChip_ = makeGeneratorToolChip(QStringLiteral("小写"));
  connect(v4Chip_, &QPushButton::clicked, this, [this] { setVersion(QStringLiteral("v4")); });
  connect(v7Chip_, &QPushButton::clicked, this, [this] { setVersion(QStringLiteral("v7")); });
  // The flag is read at the click, not when connecting, so each click asks for the opposite of the
  // case shown then.
  connect(caseChip_, &QPushButton::clicked, this, [this] { setUppercase(!editors_.uppercase); });
  // The limits 1 and 100 repeat the clamp on the count editor and the check in runUuidTool; change
  // all three together.
  QWidget* stepper = buildGeneratorStepperField(QStringLiteral("数量"), editors_.count, {1, 1, 100}, 148);
  auto* runButton = makeItToolButton(QStringLiteral("生成 UUID"), ItToolButtonStyle::filled);
  connect(runButton, &QPushButton::clicked, this, &UuidToolCard::run);
  auto* copy = makeItToolButton(QStringLiteral("复制全部"), ItToolButtonStyle::outlined);
  connect(copy, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("UUID 列表已复制。"), QStringLiteral("当前没有可复制的 UUID。"));
  });
  auto* resetButton = makeItToolButton(QStringLiteral("恢复默认"), ItToolButtonStyle::outlined);
  connect(resetButton, &QPushButton::clicked, this, [this] { editors_.clearTool(shownTabId()); });
  // A braced list needs one element type, hence the casts from the button types to QWidget*.
  for (QWidget* widget : {static_cast<QWidget*>(v4Chip_), static_cast<QWidget*>(v7Chip_), static_cast<QWidget*>(caseChip_),
                          stepper, static_cast<QWidget*>(runButton), static_cast<QWidget*>(copy),
                          static_cast<QWidget*>(resetButton)}) {
    controls->layout()->addWidget(widget);
  }
  setRunButton(runButton);
  note_ = addNote();
  body()->addWidget(errorBox());
  entries_ = new GeneratorEntryList;
  entries_->onCopy = [this](const QString& entry, int number) {
    copyResult(entry, QStringLiteral("第 %1 个 UUID 已复制。").arg(number), QStringLiteral("当前没有可复制的 UUID。"));
  };
  body()->addWidget(new SectionCard(QStringLiteral("生成结果"), entries_, true), 1);
  watchEditors(editors_);
  // Connected last, once the chips, note, error box and entry list that refresh uses exist.
  connect(editors_.output, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
}

// Offers "1" as the default for the count; without a shown record there is nothing to fill.
void UuidToolCard::fillShownDefaults() {
  auto record = shownRecordAs<UuidToolTabState>();
  if (!record) return;
  fillDefaults(editors_, {{&record->count, editors_.count, "1"}});
}

void UuidToolCard::refresh() {
  const bool v7 = editors_.version == QLatin1String("v7");
  // setChecked emits toggled but not clicked, so setting the chips here does not run their click
  // handlers again.
  v4Chip_->setChecked(!v7);
  v7Chip_->setChecked(v7);
  caseChip_->setChecked(editors_.uppercase);
  caseChip_->setText(editors_.uppercase ? QStringLiteral("大写") : QStringLiteral("小写"));
  caseChip_->setAccessibleName(caseChip_->text());
  note_->setText(v7 ? QStringLiteral("v7 带时间有序特性，更适合日志链路和数据库主键场景；数量支持 1 到 100。")
                    : QStringLiteral("v4 是纯随机 UUID，适合测试数据、临时 ID 和大多数联调场景；数量支持 1 到 100。"));
  errorBox()->setMessage(editors_.shownError());
  // The output text is the source of the list, so there is no second copy of the entries that
  // could disagree with it.
  const QStringList entries = generatorToolOutputEntries(editors_.output->toPlainText());
  entries_->setEntries(entries, entries.size() > 1, editors_.shownResultLabel());
}

void UuidToolCard::setVersion(const QString& requested) {
  // Anything but exactly "v7" becomes "v4", the same fallback that runUuidTool applies.
  const QString version = requested == QLatin1String("v7") ? requested : QStringLiteral("v4");
  if (auto record = shownRecordAs<UuidToolTabState>()) {
    setChoice(*record, record->version, editors_.version, version, editors_);
  }
}

void UuidToolCard::setUppercase(bool uppercase) {
  if (auto record = shownRecordAs<UuidToolTabState>()) {
    // The record's output and its editor go along with the flag, so the case change covers text
    // already generated as well as the option.
    setOutputCase(*record, record->uppercase, editors_.uppercase, record->output, editors_, editors_.output, uppercase, true);
  }
}

// Generates directly in the click handler, without a job; the limit of 100 keeps the work small.
void UuidToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<UuidToolTabState>();
  if (!record) return;
  const UuidToolRun result =
      runUuidTool(editors_.version, editors_.count->text(), editors_.uppercase, [] { return currentEpochMicros(); });
  // The record takes the options and the output only from a successful run, so a refused count
  // leaves the earlier result stored. The count is saved as parsed: " 5 " is stored as "5".
  if (result.outcome.succeeded()) {
    record->version = editors_.version;
    record->count = QString::number(result.count);
    record->uppercase = editors_.uppercase;
    record->output = result.outcome.output;
  }
  // Called for failures too, so that their message reaches the record and the card.
  applyOutcome(*record, tabId, editors_, editors_.output, result.outcome);
}
