/*
 * Shows a catalogue tool's stored texts read-only and lets the user copy its template or log a
 * simulated run. The constructor builds the buttons, the tag row and the three sections once; sync
 * then fills them and keeps the strings that the click handlers need later, so a click acts on the
 * tool of the last sync. arrange runs at construction and after each resize, and moves the
 * existing sections within the grid without rebuilding them.
 */
#include "features/it_tools/presentation/it_tool_catalogue_card.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

QPlainTextEdit* codeBlock() {
  auto* block = new QPlainTextEdit;
  block->setReadOnly(true);
  // Breaks even inside a word, so a long line without spaces wraps instead of running out of view.
  block->setWordWrapMode(QTextOption::WrapAnywhere);
  block->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  block->setFont(mono);
  setStyleRole(block, QStringLiteral("toolCode"));
  return block;
}

QLabel* boldLine() {
  auto* label = new QLabel;
  setTextStyle(label, 13, QFont::Bold);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QWidget* column(QWidget* head, QWidget* block) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(head);
  // Only the block stretches, so extra height goes to the text and not to the line above it.
  layout->addWidget(block, 1);
  return box;
}

}  // namespace

ItToolCatalogueCard::ItToolCatalogueCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId,
                                         QWidget* parent)
    : ItToolFramedCard(services, tools, toolId, parent) {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  copyButton_ = makeItToolButton(QStringLiteral("复制模板"), ItToolButtonStyle::outlined);
  copyButton_->setIcon(glyphIcon(QStringLiteral("content_copy"), QColor(AppColors::seed), 16));
  runButton_ = makeItToolButton(QStringLiteral("模拟运行"), ItToolButtonStyle::filled);
  runButton_->setIcon(glyphIcon(QStringLiteral("play_arrow"), Qt::white, 16));
  buttons->addWidget(copyButton_);
  buttons->addWidget(runButton_);
  buttons->addStretch(1);
  body()->addLayout(buttons);
  setRunButton(runButton_);
  connect(copyButton_, &QPushButton::clicked, this, &ItToolCatalogueCard::copyTemplate);
  connect(runButton_, &QPushButton::clicked, this, &ItToolCatalogueCard::simulateRun);

  tags_ = new QWidget;
  new FlowLayout(6, 6, tags_);
  body()->addWidget(tags_);

  templateLabel_ = boldLine();
  template_ = codeBlock();
  template_->setAccessibleName(QStringLiteral("输入草稿"));
  runMode_ = boldLine();
  outputPreview_ = codeBlock();
  outputPreview_->setAccessibleName(QStringLiteral("输出预览"));
  notes_ = new QLabel;
  notes_->setTextFormat(Qt::RichText);
  notes_->setWordWrap(true);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notes_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  auto* notesScroll = new QScrollArea;
  notesScroll->setFrameShape(QFrame::NoFrame);
  notesScroll->setWidgetResizable(true);
  notesScroll->setWidget(notes_);
  setStyleRole(notesScroll, QStringLiteral("transparentScroll"));

  inputCard_ = new SectionCard(QStringLiteral("输入草稿"), column(templateLabel_, template_), true);
  outputCard_ = new SectionCard(QStringLiteral("输出预览"), column(runMode_, outputPreview_), true);
  notesCard_ = new SectionCard(QStringLiteral("后续说明"), notesScroll, true);
  sections_ = new QGridLayout;
  sections_->setSpacing(10);
  body()->addLayout(sections_, 1);
  // Gives the sections their first places; later calls come from resizeEvent.
  arrange();
}

void ItToolCatalogueCard::sync(const ItToolCardContext& context) {
  syncFrame(context);
  const ITToolItem& tool = context.tool;
  // The context holds only references, while the buttons are clicked after sync has returned, so
  // the strings are copied into members.
  toolTitle_ = tool.title;
  templateText_ = tool.templateText;
  templateLabelText_ = tool.templateLabel;
  status_ = tool.status;
  // The tags are rebuilt only when the list differs, which spares deleting and creating widgets on
  // every sync.
  if (shownTags_ != tool.tags) {
    shownTags_ = tool.tags;
    QLayout* flow = tags_->layout();
    // takeAt hands over just the layout item. Its widget is still a child of the tag row and must
    // be deleted separately, or the old tag would remain on screen.
    while (QLayoutItem* item = flow->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const QString& tag : tool.tags) flow->addWidget(new MiniTag(tag));
    tags_->setVisible(!tool.tags.isEmpty());
  }
  templateLabel_->setText(tool.templateLabel);
  // setPlainText resets the cursor, selection and scroll position, so an unchanged text is left
  // alone and a sync does not disturb someone reading or selecting it.
  if (template_->toPlainText() != tool.templateText) template_->setPlainText(tool.templateText);
  runMode_->setText(tool.runMode);
  if (outputPreview_->toPlainText() != tool.outputPreview) outputPreview_->setPlainText(tool.outputPreview);
  QStringList paragraphs;
  // Each note becomes its own paragraph, escaped because the label renders HTML: "a < b" turns
  // into "<p>a &lt; b</p>".
  for (const QString& note : tool.notes) paragraphs.append(QStringLiteral("<p>%1</p>").arg(note.toHtmlEscaped()));
  notes_->setText(paragraphs.join(QString()));
}

void ItToolCatalogueCard::resizeEvent(QResizeEvent* event) {
  ItToolFramedCard::resizeEvent(event);
  arrange();
}

void ItToolCatalogueCard::arrange() {
  // The body's width: the card less its side margins.
  const bool wide = width() - 2 * kCardMargin >= kSideBySideWidth;
  // Most steps of a resize stay on one side of the limit and need no work. sideBySide_ starts out
  // true, so without arranged_ a first call at a wide size would return before placing anything.
  if (arranged_ && wide == sideBySide_) return;
  arranged_ = true;
  sideBySide_ = wide;
  arrangeItToolSections(sections_, inputCard_, outputCard_, notesCard_, wide, {3, 2}, {3, 3, 2});
}

void ItToolCatalogueCard::copyTemplate() {
  QGuiApplication::clipboard()->setText(templateText_);
  // The text is copied either way; only the message depends on the card being visible.
  if (isVisible()) services().showPlanMessage(QStringLiteral("工具模板已复制。"));
}

void ItToolCatalogueCard::simulateRun() {
  // Id and title are copied before the run is recorded: should that bring on a sync, toolTitle_
  // could change, and the message must name the tool that was run.
  const QString toolId = shownToolId();
  const QString title = toolTitle_;
  // Only the exact status "draft" gives "draft run"; any other value, an empty one included, gives
  // "simulated".
  const QString result = status_ == QStringLiteral("draft") ? QStringLiteral("draft run") : QStringLiteral("simulated");
  ItToolsActions(services().controller()).recordItToolRun(toolId, result, templateLabelText_ + QStringLiteral(" · 本地工作台回放"));
  services().showPlanMessage(QStringLiteral("已模拟运行「") + title + QStringLiteral("」。"));
}
