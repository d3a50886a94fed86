/*
 * Lays out the Base64 card around editors that belong to the shell's UI state, and runs the
 * conversions as jobs. A click reads the input editor, the job converts a copy of that text,
 * applyBase64Run writes the outcome into the tab record, and a success is then shown in the output
 * editor. An empty input is refused before a job starts.
 */
#include "features/it_tools/tools/base64/presentation/base64_tool_card.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/base64/base64_tool_logic.h"
#include "features/it_tools/tools/base64/presentation/base64_tool_editors.h"

namespace {

const ItToolCardRegistration base64ToolCardRegistration(
    "tool-base64", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new Base64ToolCard(services, tools, parent);
    });

}  // namespace

// The base class sets editors_ before base64Editors_ is cast from it. The cast is unchecked, so
// the factory registered for "tool-base64" must exist and make a Base64ToolEditors.
Base64ToolCard::Base64ToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-base64"), tools.editors(QStringLiteral("tool-base64")), parent),
      base64Editors_(static_cast<Base64ToolEditors*>(editors_)) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  encode_ = makeItToolTextButton(QStringLiteral("编码"), ItToolButtonStyle::filled, QStringLiteral("lock"));
  decode_ = makeItToolTextButton(QStringLiteral("解码"), ItToolButtonStyle::outlined, QStringLiteral("lock_open"));
  copy_ = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  for (QPushButton* button : {encode_, decode_, copy_}) actions->addWidget(button);
  actions->addStretch(1);
  body()->addLayout(actions);
  body()->addWidget(errorBox());
  // The two buttons that start jobs are handed to the base class; copying starts none and stays
  // out.
  addJobButton(encode_);
  addJobButton(decode_);

  base64Editors_->input->setPlaceholderText(QStringLiteral("输入待编码或解码文本"));
  styleItToolCodeEditor(base64Editors_->input, false);
  styleItToolCodeEditor(base64Editors_->output, true);
  auto* panels = new QHBoxLayout;
  panels->setSpacing(12);
  panels->addWidget(new SectionCard(QStringLiteral("输入"), base64Editors_->input, true), 1);
  panels->addWidget(new SectionCard(QStringLiteral("输出"), base64Editors_->output, true), 1);
  body()->addLayout(panels, 1);

  connect(encode_, &QPushButton::clicked, this, [this] { runBase64Tool(true); });
  connect(decode_, &QPushButton::clicked, this, [this] { runBase64Tool(false); });
  connect(copy_, &QPushButton::clicked, this, [this] { copyOutput(itToolShownText(base64Editors_->output)); });
  // Has to wait until here: a call from the base constructor would not reach this class's
  // override, which also needs base64Editors_.
  showShownValues();
}

// The label of the last shown result doubles as the output's placeholder, so it is visible only
// while the output is empty.
void Base64ToolCard::showShownValues() {
  ItToolTextCard::showShownValues();
  base64Editors_->output->setPlaceholderText(editors_->shownResultLabel());
}

void Base64ToolCard::runBase64Tool(bool encode) {
  auto record = shownRecord<Base64ToolTabState>();
  if (!record) return;
  const QString input = base64Editors_->textOf(base64Editors_->input);
  if (input.isEmpty()) {
    refuseEmptyBase64Input(*record);
    showRecordOutcome(*record, false);
    return;
  }
  // The closures below capture this pointer and plain values, not the card. Input and direction
  // are copies, so typing during the run changes neither the conversion nor what is recorded.
  Base64ToolEditors* editors = base64Editors_;
  runJob<QString, Base64ToolTabState>(
      record,
      [input, encode](const std::atomic<bool>&) { return encode ? encodeBase64Text(input) : decodeBase64Text(input); },
      [input, encode](Base64ToolTabState& state, const ItToolJobOutcome<QString>& outcome) {
        return applyBase64Run(state, input, encode, outcome, currentTimestamp());
      },
      [editors](Base64ToolTabState& state) {
        // A failure keeps the card's label and output.
        if (state.error) return;
        editors->showEditorText(editors->output, state.output);
        editors->setShownResultLabel(state.resultLabel);
      });
}
