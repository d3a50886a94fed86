#include "features/it_tools/tools/pdf_to_image/presentation/pdf_to_image_card.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/pdf_document_access.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/file_tool_paging.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

constexpr int kPdfImageWideLayoutWidth = 760;

FileToolDeclaration pdfToImageDeclaration() {
  return {.toolId = PdfToImageCard::kToolId,
          .dropGlyph = QStringLiteral("upload_file"),
          .dropText = QStringLiteral("拖入 PDF，或点击这里选择文件"),
          .dropNote = QStringLiteral("仅选择，不自动转换"),
          .chosenPrefix = QStringLiteral("已选择："),
          .choosePrompt = QStringLiteral("选择 PDF 文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.pdf_image_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("开始转换"), QStringLiteral("play_arrow"), true,
                       QStringLiteral("正在读取 PDF 页数...")},
                      {FileToolActionRole::exportResults, QStringLiteral("导出图片"), QStringLiteral("download"), true,
                       QStringLiteral("导出中...")},
                      {FileToolActionRole::other, QStringLiteral("打开图片文件夹"), QStringLiteral("folder_open"), false}},
          .note = QStringLiteral("PDF 仅在本机读取。转换结果先进入临时目录；需要保留时请点击“导出图片”选择保存位置。"),
          .waitingTitle = QStringLiteral("等待选择 PDF"),
          .hint = QStringLiteral("拖入或选择 PDF，再点击“开始转换”。图片会按页导出为 PNG。"),
          .temporaryRoot = &PdfImageConverter::temporaryRoot};
}

}  // namespace

PdfToImageCard::PdfToImageCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, pdfToImageDeclaration(), parent) {
  dpiBox_ = new QComboBox;
  for (int value : {72, 96, 144, 216}) dpiBox_->addItem(QString::number(value) + QStringLiteral(" DPI"), value);
  optionsRow()->addWidget(makeFileToolField(QStringLiteral("清晰度"), dpiBox_, optionsHost()));
  placeActions();
  connect(dpiBox_, &QComboBox::currentIndexChanged, this, [this] {
    dpi_ = dpiBox_->currentData().toInt();
    refresh();
  });
  connect(openFolderButton(), &QPushButton::clicked, this, [this] {
    if (result_) startDetached(this->services().openPathInSystem(result_->outputDirectory));
  });

  resultView_ = new QWidget(this);
  resultLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, resultView_);
  resultLayout_->setContentsMargins(0, 0, 0, 0);
  resultLayout_->setSpacing(16);
  auto* viewer = new QWidget(resultView_);
  auto* viewerColumn = new QVBoxLayout(viewer);
  viewerColumn->setContentsMargins(0, 0, 0, 0);
  auto* pager = new QHBoxLayout;
  previous_ = new FileToolActionButton(QStringLiteral("上一张"), QStringLiteral("chevron_left"), false, viewer);
  position_ = new QLabel(viewer);
  position_->setObjectName(QStringLiteral("pdfImagePosition"));
  next_ = new FileToolActionButton(QStringLiteral("下一张"), QStringLiteral("chevron_right"), false, viewer);
  pager->addWidget(previous_);
  pager->addStretch(1);
  pager->addWidget(position_);
  pager->addStretch(1);
  pager->addWidget(next_);
  viewerColumn->addLayout(pager);
  image_ = new QLabel(viewer);
  image_->setObjectName(QStringLiteral("pdfImageShown"));
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(160, 160);
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  image_->setCursor(Qt::PointingHandCursor);
  image_->setAccessibleName(QStringLiteral("页面图片"));
  setStyleRole(image_, QStringLiteral("toolImagePale"));
  image_->installEventFilter(this);
  viewerColumn->addWidget(image_, 1);
  resultLayout_->addWidget(viewer, 1);
  auto* side = new QWidget(resultView_);
  auto* sideColumn = new QVBoxLayout(side);
  sideColumn->setContentsMargins(0, 0, 0, 0);
  message_ = new QLabel(side);
  message_->setTextFormat(Qt::PlainText);
  message_->setObjectName(QStringLiteral("pdfImageMessage"));
  setTextStyle(message_, 13, QFont::Bold);
  folder_ = new QLabel(side);
  folder_->setTextFormat(Qt::PlainText);
  folder_->setObjectName(QStringLiteral("pdfImageFolder"));
  folder_->setWordWrap(true);
  folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont mono(QStringLiteral("Consolas"), 12);
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  folder_->setFont(mono);
  list_ = new QListWidget(side);
  list_->setAccessibleName(QStringLiteral("页面图片列表"));
  list_->setTextElideMode(Qt::ElideRight);
  sideColumn->addWidget(message_);
  sideColumn->addWidget(folder_);
  sideColumn->addWidget(list_, 1);
  resultLayout_->addWidget(side, 1);
  finishFrame(resultView_);

  paging_ = new FileToolPaging(previous_, next_, position_, list_, this);
  connect(paging_, &FileToolPaging::moved, this, [this] { showSelected(); });
  // A long press on a row opens the preview at it.
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (result_) showImagePreview(this, this->services(), result_->imagePaths, list_->row(item));
  });
  refresh();
}

int PdfToImageCard::selectedIndex() const { return paging_->index(); }

bool PdfToImageCard::converting() const { return jobRunning(); }

void PdfToImageCard::dropPaths(const QStringList& paths) {
  for (const QString& path : paths) {
    if (hasPdfExtension(path)) {
      selectPdfForImageConversion(path);
      return;
    }
  }
  showFileToolToast(this, services(), QStringLiteral("请拖入一个 PDF 文件。"));
}

void PdfToImageCard::selectPdfForImageConversion(const QString& rawPath) {
  const QString path = rawPath.trimmed();
  if (!hasPdfExtension(path) || !QFileInfo(path).isFile()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入可访问的 PDF 文件。"));
    return;
  }
  path_ = path;
  result_.reset();
  donePages_ = 0;
  totalPages_ = 0;
  paging_->rewind();
  ++run_;  // progress of a conversion still running no longer shows
  rebuildResultView();
  refresh();
}

void PdfToImageCard::onProgress(int done, int total, quint64 run) {
  if (run != run_ || !converting()) return;
  donePages_ = done;
  totalPages_ = total;
  refresh();
}

void PdfToImageCard::convertPdfToImages() {
  if (converting() || path_.isEmpty() || shownTabId().isEmpty()) return;
  const QString previous = result_ ? result_->outputDirectory : QString();
  result_.reset();
  donePages_ = 0;
  totalPages_ = 0;
  const quint64 run = ++run_;
  rebuildResultView();
  const QString path = path_;
  const int dpi = dpi_;
  QPointer<PdfToImageCard> self(this);
  auto progress = [self, run](int done, int total) {
    // Posted to the application object, which outlives the card; the card is checked there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self, done, total, run] { if (self) self->onProgress(done, total, run); },
        Qt::QueuedConnection);
  };
  tools().jobs().start<PdfImageConversionResult>(
      kToolId, shownTabId(),
      [path, dpi, previous, progress](const std::atomic<bool>& stop) {
        const FileToolTemporaryRoot& root = PdfImageConverter::temporaryRoot();
        root.deleteTemporaryOutput(previous);
        root.cleanupExpiredTemporaryOutputs();
        return PdfImageConverter::convertOnWorker(path, dpi, progress, &stop);
      },
      [self](ItToolJobOutcome<PdfImageConversionResult> outcome) {
        if (!self) return;
        PdfImageConversionResult result =
            outcome.value ? std::move(*outcome.value)
                          : PdfImageConversionResult{.success = false,
                                                     .message = PdfImageConverter::friendlyError(outcome.error),
                                                     .outputDirectory = {},
                                                     .imagePaths = {}};
        self->result_ = std::move(result);
        self->paging_->rewind();
        self->rebuildResultView();
        self->refresh();
        const PdfImageConversionResult& shown = *self->result_;
        ItToolsActions(self->services().controller())
            .recordItToolRun(kToolId, shown.success ? QStringLiteral("success") : QStringLiteral("failed"),
                             shown.success ? QStringLiteral("导出 ") + QString::number(shown.imagePaths.size()) +
                                                 QStringLiteral(" 页 PNG")
                                           : shown.message);
        showFileToolToast(self, self->services(), shown.message);
      });
  refresh();
}

void PdfToImageCard::exportPdfImages() {
  if (exporting() || !result_ || !result_->success) return;
  const PdfImageConversionResult current = *result_;
  const QString sourceName = QFileInfo(path_).fileName();
  QPointer<PdfToImageCard> self(this);
  startExport<PdfImageExportResult>(
      QStringLiteral("it_tools.pdf_image_export"),
      [current, sourceName](const QString& folder) {
        PdfImageExportResult exported = PdfImageConverter::exportImages(current.imagePaths, sourceName, folder);
        if (exported.success) PdfImageConverter::temporaryRoot().deleteTemporaryOutput(current.outputDirectory);
        return exported;
      },
      [self, current](PdfImageExportResult exported) {
        if (exported.success && self && self->result_ && self->result_->outputDirectory == current.outputDirectory) {
          self->result_ = PdfImageConversionResult{.success = true,
                                                   .message = exported.message,
                                                   .outputDirectory = exported.outputPath,
                                                   .imagePaths = exported.files};
          self->rebuildResultView();
        }
        return exported.message;
      },
      QStringLiteral("无法写入所选导出文件夹。"));
}

void PdfToImageCard::refresh() {
  const bool busy = converting();
  const bool succeeded = result_ && result_->success;
  drawFrame({.running = busy,
             .progress = totalPages_ < 1 ? QString()
                                         : QStringLiteral("正在转换第 ") + QString::number(donePages_) +
                                               QStringLiteral(" / ") + QString::number(totalPages_) + QStringLiteral(" 页"),
             .canRun = !path_.isEmpty(),
             .exportable = succeeded,
             .chosen = path_.isEmpty() ? QString() : QFileInfo(path_).fileName()});
  dpiBox_->blockSignals(true);
  dpiBox_->setCurrentIndex(dpiBox_->findData(dpi_));
  dpiBox_->blockSignals(false);
  dpiBox_->setEnabled(!busy);
  openFolderButton()->setVisible(succeeded);
  if (!result_) {
    section()->showHint(QStringLiteral("等待选择 PDF"));
  } else if (!succeeded) {
    section()->showFailure(QStringLiteral("转换失败"), result_->message);
  } else {
    section()->showResult(QStringLiteral("转换完成"));
  }
}

void PdfToImageCard::rebuildResultView() {
  QStringList names;
  if (result_ && result_->success) {
    message_->setText(result_->message);
    folder_->setText(QStringLiteral("输出目录：") + result_->outputDirectory);
    for (const QString& path : result_->imagePaths) names.append(QFileInfo(path).fileName());
  }
  paging_->setRows(names);
  showSelected();
}

void PdfToImageCard::showSelected() {
  if (!result_ || !result_->success || result_->imagePaths.isEmpty()) {
    image_->clear();
    return;
  }
  paging_->draw();
  const QPixmap pixmap(result_->imagePaths[paging_->index()]);
  if (pixmap.isNull()) {
    image_->setPixmap(QPixmap());
    image_->setText(QStringLiteral("无法预览当前图片。"));
    return;
  }
  const QSize room = image_->size().isEmpty() ? QSize(400, 400) : image_->size();
  image_->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void PdfToImageCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  resultLayout_->setDirection(section()->width() >= kPdfImageWideLayoutWidth ? QBoxLayout::LeftToRight
                                                                             : QBoxLayout::TopToBottom);
}

bool PdfToImageCard::eventFilter(QObject* watched, QEvent* event) {
  // The shown page follows the room it gets.
  if (watched == image_ && event->type() == QEvent::Resize && result_) showSelected();
  if (watched == image_ && result_ && result_->success && !result_->imagePaths.isEmpty()) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      showImagePreview(this, services(), result_->imagePaths, paging_->index());
      return true;
    }
    if (event->type() == QEvent::ContextMenu) {
      showImageFileContextMenu(this, services(), result_->imagePaths.value(paging_->index()),
                               static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
  }
  return FileToolCard::eventFilter(watched, event);
}

namespace {

const ItToolCardRegistration pdfToImageCard("tool-pdf-to-image", [](ShellServices& services, ItToolsUiState& tools,
                                                                      QWidget* parent) -> ItToolCard* {
  return new PdfToImageCard(services, tools, parent);
});

}  // namespace
