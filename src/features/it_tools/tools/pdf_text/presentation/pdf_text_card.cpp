/*
 * Lets the user pick a PDF, reads it in a background job and shows page count, sizes and text,
 * with copy and export. The state is path_, result_ and pageIndex_: selecting a file or starting a
 * read clears the result, and the job's callback stores a new one. After such a change
 * rebuildResultView must run to refill the chips and page list, and then refresh to update the
 * buttons and the section's state. showPage redraws the single previewed page.
 */
#include "features/it_tools/tools/pdf_text/presentation/pdf_text_card.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/pdf_document_access.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

// The order of the actions matters: copyButton() fetches its button by position 1, so a new action
// placed before it would redirect that call.
FileToolDeclaration pdfTextDeclaration() {
  return {.toolId = PdfTextCard::kToolId,
          .dropGlyph = QStringLiteral("description"),
          .dropText = QStringLiteral("拖入 PDF，或点击选择文件"),
          .dropNote = QStringLiteral("只读取，不修改 PDF"),
          .choosePrompt = QStringLiteral("选择 PDF 文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.pdf_text_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("读取信息与文字"), QStringLiteral("search"), true,
                       QStringLiteral("读取中...")},
                      {FileToolActionRole::other, QStringLiteral("复制全部文字"), QStringLiteral("content_copy"), false},
                      {FileToolActionRole::exportResults, QStringLiteral("导出 TXT"), QStringLiteral("download"), true,
                       QStringLiteral("导出中..."), false}},
          .note = QString(),
          .waitingTitle = QStringLiteral("等待选择 PDF"),
          .hint = QStringLiteral("可读取页数、页面尺寸和 PDF 中实际存在的文字层；不会进行 OCR。"),
          .temporaryRoot = nullptr};
}

}  // namespace

PdfTextCard::PdfTextCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, pdfTextDeclaration(), parent) {
  placeActions();
  connect(copyButton(), &QPushButton::clicked, this, [this] {
    // The button is hidden without text, but the result can be absent, so it is tested before use.
    if (!result_) return;
    QApplication::clipboard()->setText(result_->textForExport());
    showFileToolToast(this, this->services(), QStringLiteral("PDF 全部文字已复制。"));
  });

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  chipRow_ = new QHBoxLayout;
  chipRow_->setSpacing(6);
  column->addLayout(chipRow_);
  message_ = new QLabel(list);
  // Messages are shown literally; a label left on automatic detection could interpret markup in
  // them.
  message_->setTextFormat(Qt::PlainText);
  message_->setObjectName(QStringLiteral("pdfTextMessage"));
  message_->setWordWrap(true);
  column->addWidget(message_);
  pagePart_ = new QWidget(list);
  auto* pageColumn = new QVBoxLayout(pagePart_);
  pageColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->setSpacing(8);
  pageBox_ = new QComboBox(pagePart_);
  pageBox_->setMinimumWidth(140);
  auto* pickRow = new QHBoxLayout;
  pickRow->addWidget(makeFileToolFieldLabel(QStringLiteral("预览页面"), pageBox_, pagePart_));
  pickRow->addWidget(pageBox_);
  pickRow->addStretch(1);
  pageColumn->addLayout(pickRow);
  pageLine_ = new QLabel(pagePart_);
  pageLine_->setTextFormat(Qt::PlainText);
  pageLine_->setObjectName(QStringLiteral("pdfTextPageLine"));
  setTextStyle(pageLine_, 13, QFont::Bold);
  pageColumn->addWidget(pageLine_);
  pageText_ = new QPlainTextEdit(pagePart_);
  pageText_->setReadOnly(true);
  // Breaks inside words too, so long unbroken runs of extracted text stay within the width.
  pageText_->setWordWrapMode(QTextOption::WrapAnywhere);
  pageText_->setAccessibleName(QStringLiteral("页面文字"));
  pageText_->setMinimumHeight(220);
  setStyleRole(pageText_, QStringLiteral("toolPageText"));
  pageColumn->addWidget(pageText_, 1);
  column->addWidget(pagePart_, 1);
  scroll->setWidget(list);
  finishFrame(scroll);
  connect(pageBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A combo box reports -1 when it has no current item, which is not a page. An index equal to
    // pageIndex_ is already on screen.
    if (index < 0 || index == pageIndex_) return;
    pageIndex_ = index;
    showPage();
  });
  // Comes last because refresh uses the buttons and section built above; it puts the card into its
  // waiting state.
  refresh();
}

bool PdfTextCard::reading() const { return jobRunning(); }

// A path that is not an existing .pdf file leaves the current file and result untouched and shows
// a toast. An accepted one replaces the path and discards the old result, but does not start
// reading.
void PdfTextCard::selectPdfForTextExtraction(const QString& rawPath) {
  const QString path = rawPath.trimmed();
  if (!hasPdfExtension(path) || !QFileInfo(path).isFile()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入可访问的 PDF 文件。"));
    return;
  }
  path_ = path;
  pageIndex_ = 0;
  result_.reset();
  rebuildResultView();
  refresh();
}

// Does nothing while a read is running, without a chosen file or without a shown tab. The old
// result is dropped before the job starts, so outdated pages are not shown during the read.
void PdfTextCard::inspectPdfText() {
  if (reading() || path_.isEmpty() || shownTabId().isEmpty()) return;
  result_.reset();
  pageIndex_ = 0;
  rebuildResultView();
  // The worker gets its own copy of the path and does not touch the card's members. The QPointer
  // below turns null if the card is destroyed, which the callback tests before using it.
  const QString path = path_;
  QPointer<PdfTextCard> self(this);
  tools().jobs().start<PdfTextInspectionResult>(
      kToolId, shownTabId(), [path](const std::atomic<bool>& stop) { return PdfTextExtractor::inspectOnWorker(path, &stop); },
      [self](ItToolJobOutcome<PdfTextInspectionResult> outcome) {
        if (!self) return;
        // A job that ended without a value is turned into an ordinary failure result, so the code
        // below has one kind of result to store, show and record.
        PdfTextInspectionResult result = outcome.value ? std::move(*outcome.value) : PdfTextInspectionResult{
            .success = false, .message = PdfTextExtractor::friendlyError(outcome.error), .pdfPath = {}, .fileBytes = 0,
            .encrypted = false, .pages = {}};
        self->result_ = std::move(result);
        self->pageIndex_ = 0;
        // Runs before refresh so that chips, message and pages already match the new result when
        // the section switches to showing it.
        self->rebuildResultView();
        self->refresh();
        const PdfTextInspectionResult& shown = *self->result_;
        ItToolsActions(self->services().controller())
            .recordItToolRun(kToolId, shown.success ? QStringLiteral("success") : QStringLiteral("failed"),
                             shown.success ? QStringLiteral("读取 ") + QString::number(shown.pages.size()) +
                                                 QStringLiteral(" 页 / ") + QString::number(shown.characterCount()) +
                                                 QStringLiteral(" 个文字")
                                           : shown.message);
        showFileToolToast(self, self->services(), shown.message);
      });
  // Shows the running state right after the start; the callback refreshes again once the job is
  // done.
  refresh();
}

// Repeats the condition under which refresh marks the export as available, because this method is
// public and can be called directly.
void PdfTextCard::exportPdfText() {
  if (exporting() || !result_ || result_->characterCount() == 0) return;
  // The export works on a copy, so selecting another PDF while it runs does not change what is
  // written.
  const PdfTextInspectionResult current = *result_;
  QPointer<PdfTextCard> self(this);
  startExport<PdfTextExportResult>(
      QStringLiteral("it_tools.pdf_text_export"),
      [current](const QString& folder) { return PdfTextExtractor::exportTextOnWorker(current, folder); },
      [](PdfTextExportResult exported) { return exported.message; }, QStringLiteral("无法写入所选导出文件夹。"));
}

// Reads the texts back from the layout. The trailing stretch has no widget, so the cast gives null
// and it is skipped.
QStringList PdfTextCard::chips() const {
  QStringList out;
  for (int i = 0; i < chipRow_->count(); ++i) {
    if (auto* label = qobject_cast<QLabel*>(chipRow_->itemAt(i)->widget())) out.append(label->text());
  }
  return out;
}

// Derives button states and the section's state from path_, result_ and reading(). It does not
// rebuild chips or pages; that is rebuildResultView's part.
void PdfTextCard::refresh() {
  // False for no result, for a failed read and for a PDF without a text layer, so copy and export
  // are unavailable in these three cases.
  const bool hasText = result_ && result_->characterCount() > 0;
  drawFrame({.running = reading(),
             .canRun = !path_.isEmpty(),
             .exportable = hasText,
             .chosen = path_.isEmpty() ? QString() : QFileInfo(path_).fileName()});
  copyButton()->setVisible(hasText);
  if (!result_) {
    section()->showHint(QStringLiteral("等待选择 PDF"));
  } else if (!result_->success) {
    section()->showFailure(QStringLiteral("读取失败"), result_->message);
  } else {
    section()->showResult(QStringLiteral("PDF 信息与文字层"));
  }
}

// Removes the old chips in every case, then refills the view if there is a successful result.
// Otherwise message and page widgets keep their old contents, and refresh switches the section to
// a hint or a failure.
void PdfTextCard::rebuildResultView() {
  // takeAt hands the layout item to the caller, so both it and its widget are deleted here. For
  // the stretch, widget() is null and deleting null does nothing.
  while (QLayoutItem* item = chipRow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (!result_ || !result_->success) return;
  const PdfTextInspectionResult& result = *result_;
  const qsizetype characters = result.characterCount();
  for (const QString& chip : {QStringLiteral("页数 ") + QString::number(result.pages.size()),
                              formatImageBytes(result.fileBytes),
                              result.encrypted ? QStringLiteral("已加密") : QStringLiteral("未加密"),
                              characters > 0 ? QString::number(characters) + QStringLiteral(" 个文字")
                                             : QStringLiteral("没有文字层")}) {
    chipRow_->addWidget(new MiniTag(chip));
  }
  chipRow_->addStretch(1);
  message_->setText(result.message);
  pagePart_->setVisible(!result.pages.empty());
  // Clearing and filling the box changes its current index. Blocking the signals keeps these steps
  // from reaching the handler that sets pageIndex_ and redraws.
  pageBox_->blockSignals(true);
  pageBox_->clear();
  for (const PdfTextPage& page : result.pages) {
    pageBox_->addItem(QStringLiteral("第 ") + QString::number(page.pageNumber) + QStringLiteral(" 页"));
  }
  pageBox_->blockSignals(false);
  showPage();
}

// Draws the page at pageIndex_ and brings the combo box in line with it, with signals blocked so
// that the handler is not entered again.
void PdfTextCard::showPage() {
  if (!result_ || result_->pages.empty()) return;
  // Limits the index to existing pages: with 3 pages, an index of 5 shows the last one, index 2.
  // The empty check above is required, as the upper bound would otherwise be -1.
  const int index = std::clamp(pageIndex_, 0, static_cast<int>(result_->pages.size()) - 1);
  const PdfTextPage& page = result_->pages[static_cast<size_t>(index)];
  pageBox_->blockSignals(true);
  pageBox_->setCurrentIndex(index);
  pageBox_->blockSignals(false);
  // Points are rounded to whole numbers for display: 595.3 by 841.9 appears as 595 × 842 pt.
  pageLine_->setText(QStringLiteral("第 ") + QString::number(page.pageNumber) + QStringLiteral(" 页 · ") +
                     QString::number(std::lround(page.width)) + QStringLiteral(" × ") +
                     QString::number(std::lround(page.height)) + QStringLiteral(" pt"));
  const QString text = page.text.trimmed();
  pageText_->setPlainText(text.isEmpty() ? QStringLiteral("此页没有可提取的文字层。") : text);
}

namespace {

// Registers the card factory during static initialization, under the same id as
// PdfTextCard::kToolId.
const ItToolCardRegistration pdfTextCard("tool-pdf-text", [](ShellServices& services, ItToolsUiState& tools,
                                                              QWidget* parent) -> ItToolCard* {
  return new PdfTextCard(services, tools, parent);
});

}  // namespace
