/*
 * Lays out the URL encode and decode card and ties its buttons to the conversion functions. Encode
 * and decode read the input editor, refuse blank text and hand the conversion to runJob; the
 * outcome is written to the tab record, and the output editor is filled from that record. Swap and
 * clear change the record directly, without a job. The editors come from the shared tools state,
 * so the card places and styles them but does not create them.
 */
#include "features/it_tools/tools/url_encode/presentation/url_encode_tool_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "app/shell/app_style_sheet.h"
#include "app/shell/section_card.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/url_encode/presentation/url_encode_tool_editors.h"
#include "features/it_tools/tools/url_encode/url_encode_tool_logic.h"

namespace {

// Nothing refers to this constant by name; constructing it during static initialization is what
// ties the id to the factory.
const ItToolCardRegistration urlToolCardRegistration(
    "tool-url-encode", [](ShellServices& services, ItToolsUiState& tools, QWidget* parent) -> ItToolCard* {
      return new UrlToolCard(services, tools, parent);
    });

}  // namespace

// The cast relies on the editors registered under "tool-url-encode" being a UrlToolEditors. It
// also needs the base constructor to have set editors_, which holds because bases are initialized
// before members.
UrlToolCard::UrlToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : ItToolTextCard(services, tools, QStringLiteral("tool-url-encode"), tools.editors(QStringLiteral("tool-url-encode")), parent),
      urlEditors_(static_cast<UrlToolEditors*>(editors_)) {
  auto* actions = new QHBoxLayout;
  actions->setSpacing(6);
  auto* encode = makeItToolTextButton(QStringLiteral("编码"), ItToolButtonStyle::filled, QStringLiteral("lock_open"));
  auto* decode = makeItToolTextButton(QStringLiteral("解码"), ItToolButtonStyle::outlined, QStringLiteral("lock_reset"));
  auto* swap = makeItToolTextButton(QStringLiteral("交换"), ItToolButtonStyle::outlined, QStringLiteral("swap_vert"));
  auto* copy = makeItToolTextButton(QStringLiteral("复制输出"), ItToolButtonStyle::outlined, QStringLiteral("content_copy"));
  auto* clear = makeItToolTextButton(QStringLiteral("清空"), ItToolButtonStyle::text, QStringLiteral("clear"));
  for (QPushButton* button : {encode, decode, swap, copy, clear}) actions->addWidget(button);
  actions->addStretch(1);
  body()->addLayout(actions);
  body()->addWidget(errorBox());
  // Only the two buttons that start a job are handed over here; swap, copy and clear are not.
  addJobButton(encode);
  addJobButton(decode);

  styleItToolCodeEditor(urlEditors_->input, false);
  styleItToolCodeEditor(urlEditors_->output, true);
  urlEditors_->output->setPlaceholderText(QStringLiteral("编码或解码结果会显示在这里"));
  usage_ = new QLabel;
  usage_->setWordWrap(true);
  usage_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  usage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* usageScroll = new QScrollArea;
  usageScroll->setFrameShape(QFrame::NoFrame);
  usageScroll->setWidgetResizable(true);
  usageScroll->setWidget(usage_);
  setStyleRole(usageScroll, QStringLiteral("transparentScroll"));
  inputCard_ = new SectionCard(QStringLiteral("输入"), urlEditors_->input, true);
  outputCard_ = new SectionCard(QStringLiteral("输出"), urlEditors_->output, true);
  usageCard_ = new SectionCard(QStringLiteral("使用说明"), usageScroll, true);
  sections_ = new QGridLayout;
  sections_->setSpacing(12);
  body()->addLayout(sections_, 1);
  // wide_ is still empty, so this first call places the sections whatever the width is.
  arrange();

  connect(encode, &QPushButton::clicked, this, [this] { handleUrlToolAction(false); });
  connect(decode, &QPushButton::clicked, this, [this] { handleUrlToolAction(true); });
  connect(swap, &QPushButton::clicked, this, &UrlToolCard::swapUrlTool);
  connect(copy, &QPushButton::clicked, this, [this] { copyOutput(itToolShownText(urlEditors_->output)); });
  connect(clear, &QPushButton::clicked, this, &UrlToolCard::clearUrlToolCard);
  showShownValues();
}

void UrlToolCard::sync(const ItToolCardContext& context) {
  urlEditors_->input->setPlaceholderText(context.tool.templateText);
  ItToolTextCard::sync(context);
  // mode_ has to be current before showShownValues, which prints its label in the usage text.
  // Without a record the last known mode stays.
  if (auto record = shownRecord<UrlToolTabState>()) mode_ = record->mode;
  showShownValues();
}

void UrlToolCard::showShownValues() {
  ItToolTextCard::showShownValues();
  usage_->setText(QStringLiteral("当前模式：") + urlToolModeLabel(mode_) + u'\n' +
                  QStringLiteral("组件模式适合处理单个参数；完整 URL 模式适合整体地址；Query 模式适合查询串。") + u'\n' +
                  QStringLiteral("当前状态：") + editors_->shownResultLabel());
}

void UrlToolCard::resizeEvent(QResizeEvent* event) {
  ItToolTextCard::resizeEvent(event);
  arrange();
}

// Places the sections again only when the width crosses the limit, so a resize that stays on one
// side returns early. With the margins on both sides taken off, 860 already counts as wide and 859
// does not.
void UrlToolCard::arrange() {
  const bool wide = width() - 2 * kCardMargin >= kSideBySideWidth;
  if (wide_ == wide) return;
  wide_ = wide;
  arrangeItToolSections(sections_, inputCard_, outputCard_, usageCard_, wide, {5, 1}, {4, 4, 1});
}

// Starts a conversion of the shown tab's input. The job lambda holds its own copies of the text
// and the mode, so it reads neither widgets nor the record while converting.
void UrlToolCard::handleUrlToolAction(bool decode) {
  auto record = shownRecord<UrlToolTabState>();
  if (!record) return;
  const QString input = urlEditors_->textOf(urlEditors_->input);
  // Blank input never reaches runJob; the refusal has already put its message in the record, which
  // then only needs showing.
  if (refuseBlankUrlInput(*record, input)) {
    showRecordOutcome(*record);
    return;
  }
  const QString mode = record->mode;
  UrlToolEditors* editors = urlEditors_;
  runJob<QString, UrlToolTabState>(
      record,
      [input, mode, decode](const std::atomic<bool>&) { return decode ? decodeUrlTool(input, mode) : encodeUrlTool(input, mode); },
      [input, decode](UrlToolTabState& state, const ItToolJobOutcome<QString>& outcome) {
        return applyUrlToolAction(state, input, decode, outcome, currentTimestamp());
      },
      [editors](UrlToolTabState& state) {
        // With an error set, the output editor keeps its earlier text, just as applyUrlToolAction
        // leaves state.output alone on failure; only the label changes.
        if (!state.error) editors->showEditorText(editors->output, state.output);
        editors->setShownResultLabel(state.resultLabel);
      });
}

void UrlToolCard::swapUrlTool() {
  auto record = shownRecord<UrlToolTabState>();
  // Both texts are read before either editor is written, otherwise one of them would be lost.
  // Input "a b" with output "a%20b" becomes input "a%20b" with output "a b".
  const QString input = urlEditors_->textOf(urlEditors_->input);
  const QString output = urlEditors_->textOf(urlEditors_->output);
  urlEditors_->showEditorText(urlEditors_->input, output);
  urlEditors_->showEditorText(urlEditors_->output, input);
  if (record) {
    record->input = output;
    record->output = input;
  }
  tools().scheduleSave();
}

void UrlToolCard::clearUrlToolCard() {
  auto record = shownRecord<UrlToolTabState>();
  // The editors are emptied even when no record is shown. The record is cleared after them, so the
  // label that clearUrlTool sets is the one shown.
  urlEditors_->input->clear();
  urlEditors_->output->clear();
  if (record) {
    clearUrlTool(*record);
    showRecordOutcome(*record);
  }
}
