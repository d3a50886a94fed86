/*
 * Shows the controls for digests and bcrypt and carries the user's choices into hashing runs. The
 * options live twice, in the tab's record and in editors_, which the tabs share, so the handlers
 * fetch the shown record first and work on both sides; refresh then redraws the controls from
 * editors_. A run copies the editors into a request, tries precheckHashTool on the spot and
 * otherwise starts a job, whose answer goes to the record found again by tab id. The two sections
 * sit in a grid that is laid out again when the card's width crosses a limit.
 */
#include "features/it_tools/tools/hash/presentation/hash_tool_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/it_tools/tools/hash/hash_digest.h"
#include "features/it_tools/tools/hash/presentation/hash_tool_editors.h"

namespace {

const ItToolCardRegistration hashCard("tool-hash", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) {
  return new HashToolCard(services, tools, parent);
});

// Any mode that is not one of the two bcrypt modes gets the digest wording.
QString hashRunButtonText(const QString& mode) {
  if (mode == QLatin1String("bcrypt-hash")) return QStringLiteral("生成哈希");
  if (mode == QLatin1String("bcrypt-verify")) return QStringLiteral("校验");
  return QStringLiteral("生成摘要");
}

}  // namespace

// The result of editorsAs is dereferenced at once, so the editors must be registered under
// "tool-hash" before a card is built.
HashToolCard::HashToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : GeneratorToolCard(services, tools, QStringLiteral("tool-hash"), parent),
      editors_(*tools.editorsAs<HashToolEditors>(QStringLiteral("tool-hash"))) {
  QWidget* modes = addFlowRow();
  for (const char* mode : kHashToolModes) {
    QPushButton* chip = makeGeneratorToolChip(hashToolModeLabel(QLatin1String(mode)));
    // refresh finds the chip to check by this property, so the visible label can change freely.
    chip->setProperty("hashMode", QLatin1String(mode));
    // Capturing the bare pointer is enough: it points to a string literal in kHashToolModes, which
    // outlives the card.
    connect(chip, &QPushButton::clicked, this, [this, mode] { setMode(QLatin1String(mode)); });
    modes->layout()->addWidget(chip);
    modeChips_.append(chip);
  }
  costRow_ = addFlowRow();
  auto* costLabel = new QLabel(QStringLiteral("成本因子"));
  costRow_->layout()->addWidget(costLabel);
  // The chips offer only some of the accepted costs. A record that holds 11 leaves all three
  // unchecked, and a run still uses 11.
  for (int cost : {8, 10, 12}) {
    QPushButton* chip = makeGeneratorToolChip(QString::number(cost));
    chip->setAccessibleName(QStringLiteral("成本因子 %1").arg(cost));
    connect(chip, &QPushButton::clicked, this, [this, cost] { setBcryptCost(cost); });
    costRow_->layout()->addWidget(chip);
    costChips_.append(chip);
  }
  QWidget* actions = addFlowRow();
  caseChip_ = makeGeneratorToolChip(QStringLiteral("小写"));
  connect(caseChip_, &QPushButton::clicked, this, [this] { setUppercase(!editors_.uppercase); });
  runButton_ = makeItToolButton(QStringLiteral("生成摘要"), ItToolButtonStyle::filled);
  connect(runButton_, &QPushButton::clicked, this, &HashToolCard::run);
  auto* copy = makeItToolButton(QStringLiteral("复制结果"), ItToolButtonStyle::outlined);
  connect(copy, &QPushButton::clicked, this, [this] {
    copyResult(editors_.output->toPlainText(), QStringLiteral("结果已复制。"), QStringLiteral("当前没有可复制的结果。"));
  });
  auto* clearButton = makeItToolButton(QStringLiteral("清空"), ItToolButtonStyle::outlined);
  connect(clearButton, &QPushButton::clicked, this, &HashToolCard::clear);
  // The casts give the braced list a single element type, without which it could not be deduced.
  for (QWidget* widget : {static_cast<QWidget*>(caseChip_), static_cast<QWidget*>(runButton_),
                          static_cast<QWidget*>(copy), static_cast<QWidget*>(clearButton)}) {
    actions->layout()->addWidget(widget);
  }
  setRunButton(runButton_);
  note_ = addNote();
  body()->addWidget(errorBox());

  styleGeneratorOutput(editors_.output);
  editors_.compare->setFixedHeight(92);
  editors_.compare->setPlaceholderText(QStringLiteral("输入已有 bcrypt 哈希用于校验"));
  auto* inputBody = new QWidget;
  auto* inputLayout = new QVBoxLayout(inputBody);
  inputLayout->setContentsMargins(0, 0, 0, 0);
  inputLayout->setSpacing(8);
  inputLayout->addWidget(editors_.input, 1);
  compareBox_ = labelledGeneratorField(QStringLiteral("bcrypt 哈希"), editors_.compare);
  inputLayout->addWidget(compareBox_);
  inputCard_ = new SectionCard(QStringLiteral("输入"), inputBody, true);
  resultCard_ = new SectionCard(QStringLiteral("结果"), editors_.output, true);
  sections_ = addSectionsGrid();
  // Forced, so that both sections are in the grid before the first resize event.
  arrange(true);
  watchEditors(editors_);
}

// Copies the state in editors_ to the widgets and changes neither the record nor editors_, so it
// can run after every change.
void HashToolCard::refresh() {
  const QString mode = editors_.mode;
  const bool bcrypt = hashToolUsesBcrypt(mode);
  const bool verify = hashToolRequiresCompare(mode);
  // setChecked does not emit clicked, so updating the chips here cannot call setMode or
  // setBcryptCost again.
  for (QPushButton* chip : std::as_const(modeChips_)) chip->setChecked(chip->property("hashMode").toString() == mode);
  costRow_->setVisible(mode == QLatin1String("bcrypt-hash"));
  for (QPushButton* chip : std::as_const(costChips_)) chip->setChecked(chip->text().toInt() == editors_.bcryptCost);
  caseChip_->setVisible(!bcrypt);
  caseChip_->setChecked(editors_.uppercase);
  caseChip_->setText(editors_.uppercase ? QStringLiteral("大写") : QStringLiteral("小写"));
  caseChip_->setAccessibleName(caseChip_->text());
  runButton_->setText(hashRunButtonText(mode));
  runButton_->setAccessibleName(runButton_->text());
  note_->setText(bcrypt ? QStringLiteral("bcrypt 是单向密码哈希，无法解密；校验模式会比较明文和已有哈希是否匹配。")
                        : QStringLiteral("MD5 / SHA 都是单向摘要算法，仅用于本地生成与比对，不支持还原明文。"));
  errorBox()->setMessage(editors_.shownError());
  setGeneratorSectionTitle(inputCard_, verify ? QStringLiteral("输入 / 待校验内容") : QStringLiteral("输入"));
  setGeneratorSectionTitle(resultCard_, verify ? QStringLiteral("校验结果") : QStringLiteral("结果"));
  editors_.input->setPlaceholderText(bcrypt ? QStringLiteral("输入密码或原文") : QStringLiteral("输入要计算摘要的文本"));
  editors_.input->setAccessibleName(editors_.input->placeholderText());
  compareBox_->setVisible(verify);
  editors_.output->setPlaceholderText(editors_.shownResultLabel());
}

void HashToolCard::resizeEvent(QResizeEvent* event) {
  GeneratorToolCard::resizeEvent(event);
  arrange();
}

void HashToolCard::arrange(bool force) {
  // The margins on both sides are taken off first: kSideBySideWidth is the room the two sections
  // need, not the width of the card.
  const bool wide = width() - 2 * kCardMargin >= kSideBySideWidth;
  // Resize events come in a stream while a window edge is dragged; the grid is rebuilt only when
  // the answer flips between stacked and side by side.
  if (!force && arranged_ && wide == sideBySide_) return;
  arranged_ = true;
  sideBySide_ = wide;
  arrangeGeneratorPair(sections_, inputCard_, resultCard_, wide, 5, 4);
}

void HashToolCard::setMode(const QString& requested) {
  const QString mode = normalizedHashToolMode(requested);
  if (auto record = shownRecordAs<HashToolTabState>()) setChoice(*record, record->mode, editors_.mode, mode, editors_);
}

void HashToolCard::setUppercase(bool uppercase) {
  auto record = shownRecordAs<HashToolTabState>();
  if (!record) return;
  // Only a digest changes case: a bcrypt hash kept from another mode would be corrupted.
  const bool convertible = !hashToolUsesBcrypt(editors_.mode) && isHexDigestText(editors_.output->toPlainText());
  setOutputCase(*record, record->uppercase, editors_.uppercase, record->output, editors_, editors_.output, uppercase,
                convertible);
}

// Out-of-range values are pulled to the nearest limit, so 2 becomes 4 and 20 becomes 15.
void HashToolCard::setBcryptCost(int requested) {
  const int cost = clampHashToolCost(requested);
  auto record = shownRecordAs<HashToolTabState>();
  if (!record) return;
  // Both copies are compared, because a record that differs from the editors must be corrected and
  // saved even when the shown cost already matches.
  if (cost != editors_.bcryptCost || cost != record->bcryptCost) {
    editors_.bcryptCost = cost;
    record->bcryptCost = cost;
    requestSave();
  }
  // Needed even when nothing changed: a click toggles a checkable button, so the chip already
  // chosen must be checked again.
  refresh();
}

// Empties the texts, the error and the result label in both the record and the editors, and
// returns to lower case. The mode and the cost are kept.
void HashToolCard::clear() {
  auto record = shownRecordAs<HashToolTabState>();
  if (!record) return;
  record->uppercase = false;
  record->input.clear();
  record->compare.clear();
  record->output.clear();
  record->error.reset();
  record->resultLabel = QStringLiteral("未运行");
  // The record takes the shown mode and cost, so both sides agree when the save is requested.
  record->mode = editors_.mode;
  record->bcryptCost = editors_.bcryptCost;
  editors_.showEditorText(editors_.input, QString());
  editors_.showEditorText(editors_.compare, QString());
  editors_.showEditorText(editors_.output, QString());
  editors_.uppercase = false;
  editors_.setShownError(std::nullopt);
  editors_.setShownResultLabel(QStringLiteral("未运行"));
  refresh();
  requestSave();
}

// Answers at once when precheckHashTool can, else hands the request to a job. Nothing starts
// without a shown record or while the card is busy.
void HashToolCard::run() {
  const QString tabId = shownTabId();
  auto record = shownRecordAs<HashToolTabState>();
  if (!record || busy()) return;
  // A snapshot by value: the worker never touches the widgets, and typing during the run does not
  // change what is hashed. Only the compare text is trimmed, since blanks in the input are part of
  // what gets hashed.
  const HashToolRequest request{editors_.mode, editors_.uppercase, editors_.input->toPlainText(),
                                editors_.compare->toPlainText().trimmed(), clampHashToolCost(editors_.bcryptCost)};
  // What the record takes from a run that got as far as the work, failed or not.
  const auto keepRequest = [request](HashToolTabState& state) {
    state.mode = request.mode;
    state.uppercase = request.uppercase;
    state.input = request.input;
    state.compare = request.compare;
    state.bcryptCost = request.cost;
  };
  if (const std::optional<GeneratorToolOutcome> early = precheckHashTool(request)) {
    // An early answer of another kind leaves the record's mode, texts and cost as they were.
    if (early->kind == GeneratorToolOutcome::Kind::failed) keepRequest(*record);
    applyOutcome(*record, tabId, editors_, editors_.output, *early);
    return;
  }
  // The card can be destroyed before the job ends; the pointer then turns null and the answer is
  // dropped.
  QPointer<HashToolCard> self(this);
  tools().jobs().start<GeneratorToolOutcome>(
      jobKey(), tabId, [request](const std::atomic<bool>& stop) { return runHashTool(request, &stop); },
      [self, tabId, keepRequest](ItToolJobOutcome<GeneratorToolOutcome> done) {
        if (!self) return;
        // The record is looked up again by the id taken at the start, because another tab may be
        // shown by now or this one may be gone.
        auto state = std::dynamic_pointer_cast<HashToolTabState>(self->recordOf(tabId));
        if (!state) return;
        // A job that ended without a value is turned into a failed outcome, so both endings take
        // the same path below.
        const GeneratorToolOutcome outcome =
            done.value ? *done.value : GeneratorToolOutcome::failure(done.error, QStringLiteral("处理失败"));
        keepRequest(*state);
        // A failed run leaves the record's earlier output in place.
        if (outcome.succeeded()) state->output = outcome.output;
        self->applyOutcome(*state, tabId, self->editors_, self->editors_.output, outcome);
      });
}
