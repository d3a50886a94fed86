/*
 * Puts the shared JSON editors and a row of buttons on a card and turns clicks into jobs on the
 * shown tab. Each action takes the tab's record and the input text, refuses an empty input at
 * once, and otherwise passes runJob three steps: compute the result, write it into the record,
 * show the output. The editors belong to the tool's shared state, so the card only places them and
 * reads or fills them. Copy and clear work on the editors directly, without a job.
 */
#include "features/it_tools/tools/json/presentation/json_tool_card.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/app_theme.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"

namespace {

// The id must match the one the editors are registered under, because the card looks them up by it
// and casts the result.
const ItToolCardRegistration jsonToolCardRegistration(
    "tool-json", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new JsonToolCard(services, tools, parent);
    });

// A white panel with a thin border, its bold title above the editor.
QFrame* jsonToolEditorPanel(QPlainTextEdit* editor, const QString& title) {
  // Built without a parent: adding the editor and heading to the layout makes them children of the
  // panel, and the caller's layout then adopts the panel itself.
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("jsonToolEditorPanel"));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(10, 8, 10, 10);
  layout->setSpacing(6);
  auto* heading = new QLabel(title);
  setTextStyle(heading, 13, QFont::Bold);
  layout->addWidget(heading);
  // Stretch 1 gives the editor the height left over by the heading, which has stretch 0.
  layout->addWidget(editor, 1);
  return panel;
}

}  // namespace

// The static_cast has no run-time check. It holds because the factory registered for "tool-json"
// creates a JsonToolEditors; registering another type under that id would make this pointer
// invalid.
JsonToolCard::JsonToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-json"), tools.editors(QStringLiteral("tool-json")), parent),
      jsonEditors_(static_cast<JsonToolEditors*>(editors_)) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  auto* format = makeItToolTextButton(QStringLiteral("格式化"), ItToolButtonStyle::filled, QStringLiteral("auto_fix_high"));
  auto* minify = makeItToolTextButton(QStringLiteral("压缩"), ItToolButtonStyle::outlined, QStringLiteral("compress"));
  auto* validate = makeItToolTextButton(QStringLiteral("校验"), ItToolButtonStyle::outlined, QStringLiteral("verified"));
  auto* copy = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  auto* escape = makeItToolTextButton(QStringLiteral("转义"), ItToolButtonStyle::outlined, QStringLiteral("swap_horiz"));
  auto* unescape = makeItToolTextButton(QStringLiteral("去转义"), ItToolButtonStyle::outlined, QStringLiteral("swap_horiz"));
  auto* clear = makeItToolTextButton(QStringLiteral("清空"), ItToolButtonStyle::text, QStringLiteral("clear"));
  for (QPushButton* button : {format, minify, validate, copy, escape, unescape}) actions->addWidget(button);
  actions->addSpacing(6);
  actions->addWidget(clear);
  actions->addStretch(1);
  body()->addLayout(actions);
  body()->addWidget(errorBox());
  // Copy and clear are left out because neither goes through runJob.
  for (QPushButton* button : {format, minify, validate, escape, unescape}) addJobButton(button);

  jsonEditors_->input->setPlaceholderText(QStringLiteral("{\n  \"hello\": \"world\"\n}"));
  jsonEditors_->output->setPlaceholderText(QStringLiteral("格式化或压缩结果显示在这里"));
  styleItToolCodeEditor(jsonEditors_->input, false);
  styleItToolCodeEditor(jsonEditors_->output, true);
  // The direction here is only a start value; resizeEvent picks the real one from the card's
  // width.
  panels_ = new QBoxLayout(QBoxLayout::LeftToRight);
  panels_->setSpacing(8);
  panels_->addWidget(jsonToolEditorPanel(jsonEditors_->input, QStringLiteral("输入 JSON")), 1);
  panels_->addWidget(jsonToolEditorPanel(jsonEditors_->output, QStringLiteral("输出结果")), 1);
  body()->addLayout(panels_, 1);

  connect(format, &QPushButton::clicked, this, [this] { handleJsonToolAction(JsonToolAction::format); });
  connect(minify, &QPushButton::clicked, this, [this] { handleJsonToolAction(JsonToolAction::minify); });
  connect(validate, &QPushButton::clicked, this, [this] { handleJsonToolAction(JsonToolAction::validate); });
  connect(escape, &QPushButton::clicked, this, [this] { handleJsonEscapeAction(false); });
  connect(unescape, &QPushButton::clicked, this, [this] { handleJsonEscapeAction(true); });
  // Copies what the output editor shows at the time of the click, not the output stored in the
  // record.
  connect(copy, &QPushButton::clicked, this, [this] { copyOutput(itToolShownText(jsonEditors_->output)); });
  connect(clear, &QPushButton::clicked, this, &JsonToolCard::clearJsonTool);
  // Comes last, when the editors are styled and placed and the buttons connected.
  showShownValues();
}

bool JsonToolCard::sideBySide() const { return panels_->direction() == QBoxLayout::LeftToRight; }

// Compares the width inside both margins with the limit, so the panels sit side by side from 920 +
// 2 * kCardMargin upwards and are stacked one pixel below that.
void JsonToolCard::resizeEvent(QResizeEvent* event) {
  ItToolTextCard::resizeEvent(event);
  panels_->setDirection(width() - 2 * kCardMargin >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Format, minify and validate share this path. Without a shown record nothing happens; an empty
// input is reported from the record at once and no job starts.
void JsonToolCard::handleJsonToolAction(JsonToolAction action) {
  auto record = shownRecord<JsonToolTabState>();
  if (!record) return;
  const QString input = jsonEditors_->textOf(jsonEditors_->input);
  if (refuseEmptyJsonInput(*record, input)) {
    showRecordOutcome(*record, false);
    return;
  }
  // Validate has no mode of its own here: it runs the same strict parse as format, with indented
  // output, and applyJsonToolAction tells the two apart by the action.
  const bool compact = action == JsonToolAction::minify;
  JsonToolEditors* editors = jsonEditors_;
  // The work step captures copies of the text and the flag, so it touches neither widgets nor the
  // record. It parses the trimmed text, while the apply step receives the input as typed.
  runJob<JsonToolResult, JsonToolTabState>(
      record, [input, compact](const std::atomic<bool>&) { return runJsonToolAction(input.trimmed(), compact); },
      [input, action](JsonToolTabState& state, const ItToolJobOutcome<JsonToolResult>& outcome) {
        return applyJsonToolAction(state, input, action, outcome, currentTimestamp());
      },
      [editors](JsonToolTabState& state) {
        // After a failure the output editor keeps its previous text.
        if (!state.error) editors->showEditorText(editors->output, state.output);
      });
}

// Same course as handleJsonToolAction, but the input goes to the job untrimmed, since blanks at
// either end are part of the text being escaped or unescaped.
void JsonToolCard::handleJsonEscapeAction(bool unescape) {
  auto record = shownRecord<JsonToolTabState>();
  if (!record) return;
  const QString input = jsonEditors_->textOf(jsonEditors_->input);
  if (refuseEmptyJsonEscapeInput(*record, input)) {
    showRecordOutcome(*record, false);
    return;
  }
  JsonToolEditors* editors = jsonEditors_;
  runJob<QString, JsonToolTabState>(
      record,
      [input, unescape](const std::atomic<bool>&) { return unescape ? unescapeJsonString(input) : escapeJsonString(input); },
      [input, unescape](JsonToolTabState& state, const ItToolJobOutcome<QString>& outcome) {
        return applyJsonEscapeAction(state, input, unescape, outcome, currentTimestamp());
      },
      [editors](JsonToolTabState& state) {
        if (!state.error) editors->showEditorText(editors->output, state.output);
      });
}

void JsonToolCard::clearJsonTool() {
  // The editors' listeners carry the empty texts into the tab; labels and runs stay.
  jsonEditors_->input->clear();
  jsonEditors_->output->clear();
  // Removes the error directly, so it also goes when the input was already empty, as after a
  // refused empty input.
  editors_->setShownError(std::nullopt);
}
