/*
 * Builds the password form and moves its values between two places: the shared editors, which hold
 * what is on screen, and the record of the shown tab. run reads the editors, generates, writes the
 * record and hands the outcome to applyOutcome; setFlag and reset change both places and then ask
 * for a save. The result list is a third view, which refresh derives from the output text whenever
 * that text changes. Code that changes a value must therefore keep record and editors in step and
 * then call refresh. Without a shown record, these methods return early.
 */
#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_card.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/security/secure_random.h"
#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/password_generator/password_policy.h"
#include "features/it_tools/tools/password_generator/presentation/password_generator_tool_editors.h"

namespace {

// A namespace-scope object, so its constructor registers the card factory during static
// initialization. The id must be the one under which the editors are registered, because the
// constructor looks them up by it.
const ItToolCardRegistration passwordGeneratorCard(
    "tool-password-generator", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
      return new PasswordGeneratorToolCard(services, tools, parent);
    });

}  // namespace

// The looked-up editors are dereferenced at once and kept as a reference, so they must be
// registered with this exact type and must outlive the card.
PasswordGeneratorToolCard::PasswordGeneratorToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-password-generator"), parent),
      editors_(*tools.editorsAs<PasswordGeneratorToolEditors>(QStringLiteral("tool-password-generator"))) {
  QWidget* controls = addFlowRow();
  controls->layout()->addWidget(buildGeneratorStepperField(QStringLiteral("长度"), editors_.length, {20, 6, 128}, 156));
  controls->layout()->addWidget(buildGeneratorStepperField(QStringLiteral("数量"), editors_.count, {1, 1, std::nullopt}, 148));
  auto* runButton = makeItToolButton(QStringLiteral("生成密码"), ItToolButtonStyle::filled);
  connect(runButton, &QPushButton::clicked, this, &PasswordGeneratorToolCard::run);
  auto* copy = makeItToolButton(QStringLiteral("复制结果"), ItToolButtonStyle::outlined);
  connect(copy, &QPushButton::clicked, this, [this] {
    // The text is read at the click, so this copies the whole current output, with its numbering
    // when there are several passwords.
    copyResult(editors_.output->toPlainText(), QStringLiteral("密码已复制。"), QStringLiteral("当前没有可复制的密码。"));
  });
  auto* resetButton = makeItToolButton(QStringLiteral("恢复默认"), ItToolButtonStyle::outlined);
  connect(resetButton, &QPushButton::clicked, this, &PasswordGeneratorToolCard::reset);
  for (QWidget* widget : {static_cast<QWidget*>(runButton), static_cast<QWidget*>(copy), static_cast<QWidget*>(resetButton)}) {
    controls->layout()->addWidget(widget);
  }
  setRunButton(runButton);
  addNote()->setText(QStringLiteral("长度支持 6 到 128，数量支持 1 到 100；输入超出范围会自动修正到边界值。"));
  QWidget* flags = addFlowRow();
  // Pairs each label with a pointer to the bool it controls. This lets one loop build the chips
  // and lets setFlag and refresh work on whichever option they are given, so a new option needs a
  // row here plus its lines in shownPolicy, syncSessionFlags, reset and the editors.
  const std::pair<const char*, bool PasswordGeneratorToolEditors::*> chips[] = {
      {"小写", &PasswordGeneratorToolEditors::includeLowercase},
      {"大写", &PasswordGeneratorToolEditors::includeUppercase},
      {"数字", &PasswordGeneratorToolEditors::includeDigits},
      {"特殊符号", &PasswordGeneratorToolEditors::includeSymbols},
      {"每类至少一个", &PasswordGeneratorToolEditors::requireEachCategory},
      {"排除易混淆字符", &PasswordGeneratorToolEditors::excludeAmbiguous},
  };
  for (const auto& [text, flag] : chips) {
    QPushButton* chip = makeGeneratorToolChip(QString::fromUtf8(text));
    // The new value is the negation of the editors' flag, not the chip's own checked state;
    // refresh then sets the chip from that flag.
    connect(chip, &QPushButton::clicked, this, [this, flag = flag] { setFlag(flag, !(editors_.*flag)); });
    flags->layout()->addWidget(chip);
    flagChips_.append({chip, flag});
  }
  addNote()->setText(QStringLiteral("这个工具只负责本地生成与复制，不会自动写入密码模块。默认策略：长度 16、数量 10、四类全开，并保证每类至少一个。多条密码会按编号分隔，方便复制和查看。"));
  body()->addWidget(errorBox());
  // Has to exist before the first refresh, which uses entries_ without a null check. The output's
  // textChanged handler is connected further down for that reason.
  entries_ = new GeneratorEntryList;
  entries_->onCopy = [this](const QString& entry, int number) {
    copyResult(entry, QStringLiteral("第 %1 条密码已复制。").arg(number), QStringLiteral("当前没有可复制的密码。"));
  };
  body()->addWidget(new SectionCard(QStringLiteral("生成结果"), entries_, true), 1);
  watchEditors(editors_);
  // The output is shown as a list; a run's output reaches it through the record.
  connect(editors_.output, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
}

// Pairs each numeric record field with its editor and a fallback text. The fallbacks 16 and 10 are
// the same values that reset writes, so change them together.
void PasswordGeneratorToolCard::fillShownDefaults() {
  auto record = shownRecordAs<PasswordGeneratorToolTabState>();
  if (!record) return;
  fillDefaults(editors_, {{&record->length, editors_.length, "16"}, {&record->count, editors_.count, "10"}});
}

// Redraws chips, error and list purely from the editors and writes nothing back, so it can be
// called repeatedly without touching the record.
void PasswordGeneratorToolCard::refresh() {
  for (const auto& [chip, flag] : std::as_const(flagChips_)) chip->setChecked(editors_.*flag);
  errorBox()->setMessage(editors_.shownError());
  // The passwords are recovered by splitting the output text, so its format must stay one that
  // passwordGeneratorOutputEntries can read.
  const QStringList entries = passwordGeneratorOutputEntries(editors_.output->toPlainText());
  // The second argument turns true from two entries on: one password passes false, ten pass true.
  entries_->setEntries(entries, entries.size() > 1, editors_.shownResultLabel());
}

// The values are matched to PasswordPolicy by position and are all bools, so a swapped pair would
// still compile and silently change the policy. Keep this order equal to the struct's.
PasswordPolicy PasswordGeneratorToolCard::shownPolicy() const {
  return {editors_.includeLowercase, editors_.includeUppercase, editors_.includeDigits,
          editors_.includeSymbols,   editors_.requireEachCategory, editors_.excludeAmbiguous};
}

// Copies from the editors to the record, the opposite direction to loadShownOptions in the
// editors. Call it after the editors' flags have been changed, or the old values are stored.
void PasswordGeneratorToolCard::syncSessionFlags() {
  auto record = shownRecordAs<PasswordGeneratorToolTabState>();
  if (!record) return;
  record->includeLowercase = editors_.includeLowercase;
  record->includeUppercase = editors_.includeUppercase;
  record->includeDigits = editors_.includeDigits;
  record->includeSymbols = editors_.includeSymbols;
  record->requireEachCategory = editors_.requireEachCategory;
  record->excludeAmbiguous = editors_.excludeAmbiguous;
  // The count goes along with the flags, trimmed, so " 12 " is stored as "12".
  record->count = editors_.count->text().trimmed();
}

// The order matters: the flag goes into the editors first because syncSessionFlags copies from
// there, and the error is cleared before refresh because refresh displays the editors' error.
void PasswordGeneratorToolCard::setFlag(bool PasswordGeneratorToolEditors::*flag, bool value) {
  auto record = shownRecordAs<PasswordGeneratorToolTabState>();
  if (!record) return;
  editors_.*flag = value;
  record->error.reset();
  editors_.setShownError(std::nullopt);
  syncSessionFlags();
  refresh();
  requestSave();
}

// Runs synchronously from the button's click. The tab id and record are taken together at the
// start, so the outcome is applied to the tab whose editors were read.
void PasswordGeneratorToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<PasswordGeneratorToolTabState>();
  if (!record) return;
  const QString lengthText = editors_.length->text().trimmed();
  const QString countText = editors_.count->text().trimmed();
  // The random source is passed in as a function of an upper bound, which keeps
  // runPasswordGenerator independent of where its random numbers come from.
  const PasswordGeneratorRun result =
      runPasswordGenerator(lengthText, countText, shownPolicy(), [](int bound) { return uniformBelow(bound); });
  // Rejected input leaves the record's length, count and flags as they were. Other outcomes,
  // including failures, store the settings that were used.
  if (result.outcome.kind != GeneratorToolOutcome::Kind::invalid) {
    record->length = lengthText;
    record->count = countText;
    syncSessionFlags();
  }
  // Replaced on success alone, so a failed run leaves the previous passwords in the record.
  if (result.outcome.succeeded()) record->output = result.outcome.output;
  applyOutcome(*record, tabId, editors_, editors_.output, result.outcome);
}

// Sets the record and then the editors to the same defaults: length 16, count 10, four character
// classes on, one of each required, ambiguous characters allowed. Both halves must list equal
// values, or the screen and the tab's record disagree.
void PasswordGeneratorToolCard::reset() {
  auto record = shownRecordAs<PasswordGeneratorToolTabState>();
  if (!record) return;
  record->length = QStringLiteral("16");
  record->count = QStringLiteral("10");
  record->includeLowercase = record->includeUppercase = record->includeDigits = record->includeSymbols = true;
  record->requireEachCategory = true;
  record->excludeAmbiguous = false;
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("未运行");
  editors_.showEditorText(editors_.length, record->length);
  editors_.showEditorText(editors_.count, record->count);
  editors_.showEditorText(editors_.output, QString());
  editors_.includeLowercase = editors_.includeUppercase = editors_.includeDigits = editors_.includeSymbols = true;
  editors_.requireEachCategory = true;
  editors_.excludeAmbiguous = false;
  editors_.setShownError(std::nullopt);
  editors_.setShownResultLabel(QStringLiteral("未运行"));
  // Needed for the chips in particular: the flags are plain bools and send no signal when
  // assigned.
  refresh();
  requestSave();
}
