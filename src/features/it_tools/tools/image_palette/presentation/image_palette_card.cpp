/*
 * Shows the palette of one chosen image as clickable swatches and copies single colours or the
 * whole set as CSS variables. Choosing an image only stores path_; extractImagePalette starts the
 * detached coroutine extract, which stores its answer in result_ and reports the run. The view is
 * derived from path_, result_ and extracting_: rebuildSwatches renews the scrolling content and
 * refresh the frame and section texts, so a change to result_ needs both calls.
 */
#include "features/it_tools/tools/image_palette/presentation/image_palette_card.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/tool_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"

// The button has no text of its own; a column of labels is laid over it.
ImagePaletteSwatch::ImagePaletteSwatch(const ImagePaletteColor& color, QWidget* parent)
    : QPushButton(parent), color_(color) {
  setFixedWidth(kWidth);
  setCursor(Qt::PointingHandCursor);
  setFlat(true);
  setAccessibleName(color.hex());
  setToolTip(color.hex());
  setStyleRole(this, QStringLiteral("bareLeft"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* block = new QLabel(this);
  block->setObjectName(QStringLiteral("imagePaletteBlock"));
  block->setFixedHeight(kBlockHeight);
  setColourBlockLook(block, QColor(color.hex()));
  hex_ = new QLabel(color.hex(), this);
  setTextStyle(hex_, 13, QFont::Bold);
  rgb_ = new QLabel(color.rgbShareText(), this);
  setStyleRole(rgb_, QStringLiteral("secondaryNote"));
  // Without this attribute the labels would take the mouse events, and clicks on them would not
  // reach the button.
  for (QLabel* label : {block, hex_, rgb_}) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label);
  }
  // A push button's own size hint comes from its text and icon, not from a layout inside it, so
  // the height is taken from the column. This must follow the adding of the labels.
  setFixedHeight(column->sizeHint().height());
}

namespace {

// There is one action, run, and no temporary root: the result is shown and copied, and this card
// writes no output files.
FileToolDeclaration imagePaletteDeclaration() {
  return {.toolId = ImagePaletteCard::kToolId,
          .dropGlyph = QStringLiteral("palette"),
          .dropText = QStringLiteral("拖入一张图片，或点击选择文件"),
          .dropNote = QStringLiteral("仅提取，不修改原图"),
          .choosePrompt = QStringLiteral("选择图片文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.image_palette_pick"),
          .optionsRow = false,
          .actions = {{FileToolActionRole::run, QStringLiteral("提取主色"), QStringLiteral("colorize"), true,
                       QStringLiteral("提取中...")}},
          .note = QString(),
          .waitingTitle = QStringLiteral("等待选择图片"),
          .hint = QStringLiteral("主色以本地采样和量化方式提取，适合作为设计与主题参考。"),
          .temporaryRoot = nullptr};
}

}  // namespace

ImagePaletteCard::ImagePaletteCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, imagePaletteDeclaration(), parent) {
  placeActions();

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  finishFrame(scroll_);
  // Needs scroll_ to exist, since it ends by setting that area's widget. It also gives swatchFlow_
  // and previewShown_ their first values, which swatches and placePreview read.
  rebuildSwatches();
  refresh();
}

// A refused path leaves the earlier image and its palette in place. An accepted one clears the
// palette but starts no extraction.
void ImagePaletteCard::selectImageForPalette(const QString& raw) {
  const QString path = raw.trimmed();
  if (path.isEmpty() || !ImageTransformer::supportsPath(path) || !QFileInfo(path).isFile()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入支持的图片文件。"));
    return;
  }
  // A running extraction still stores its result when it ends.
  path_ = path;
  result_.reset();
  rebuildSwatches();
  refresh();
}

void ImagePaletteCard::extractImagePalette() {
  // extracting_ allows one extraction at a time. It is set before refresh, which reads it to draw
  // the running state, and extract clears it again.
  if (extracting_ || path_.isEmpty()) return;
  extracting_ = true;
  result_.reset();
  rebuildSwatches();
  refresh();
  startDetached(extract(QPointer<ImagePaletteCard>(this), path_));
}

// Static, with a guarded pointer, because the card can be destroyed while the worker runs; path is
// a copy, so a later choice does not alter this run.
QCoro::Task<void> ImagePaletteCard::extract(QPointer<ImagePaletteCard> self, QString path) {
  std::optional<ImagePaletteResult> result;
  try {
    auto extracting = ImagePaletteExtractor::extract(path);
    result.emplace(co_await std::move(extracting));
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.image_palette_extract"), std::current_exception());
  }
  // From here on the card is used, so this check has to come first after the await.
  if (!self) co_return;
  self->extracting_ = false;
  if (!result) {
    self->refresh();
    showFileToolToast(self, self->services(), QStringLiteral("图片颜色提取失败，请确认输入格式。"));
    co_return;
  }
  // Read before the move below, which may leave the list in result empty.
  const qsizetype count = result->colors.size();
  self->result_ = std::move(*result);
  self->rebuildSwatches();
  self->refresh();
  ItToolsActions(self->services().controller())
      .recordItToolRun(kToolId, QStringLiteral("success"),
                       QStringLiteral("提取 ") + QString::number(count) + QStringLiteral(" 个主色"));
  showFileToolToast(self, self->services(), QStringLiteral("图片调色板已提取。"));
}

void ImagePaletteCard::copyCssVariables() {
  // The copy button is built even without a palette, so a click may find nothing to copy.
  if (!result_ || result_->colors.isEmpty()) return;
  QApplication::clipboard()->setText(result_->cssVariables());
  showFileToolToast(this, services(), QStringLiteral("CSS 变量已复制。"));
}

// Read back from the layout, so the order is that of the palette. The list is good only until the
// next rebuildSwatches, which destroys these widgets.
QList<ImagePaletteSwatch*> ImagePaletteCard::swatches() const {
  QList<ImagePaletteSwatch*> shown;
  for (int i = 0; i < swatchFlow_->count(); ++i) {
    if (auto* swatch = qobject_cast<ImagePaletteSwatch*>(swatchFlow_->itemAt(i)->widget())) shown.append(swatch);
  }
  return shown;
}

// The scrolling list is built afresh for every result and whenever the source image comes or
// goes with the width: a list whose rows change visibility in place keeps stale positions.
void ImagePaletteCard::rebuildSwatches() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Remembers the choice made for this build, so that placePreview can tell when the width calls
  // for the other one.
  previewShown_ = result_ && section()->width() >= kPreviewWidth;
  // The old preview goes with the old content, so the pointer must not outlive this build when no
  // new preview is made.
  preview_ = nullptr;
  if (previewShown_) {
    preview_ = new FileToolResultImage(QStringLiteral("源图片"), content);
    preview_->setFixedHeight(160);
    // Its own height: an ignored vertical policy would let the swatches slide under it.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    preview_->setImagePath(result_->sourcePath);
    column->addWidget(preview_);
    connect(preview_, &FileToolResultImage::previewRequested, this, [this] {
      if (result_) showImagePreview(this, this->services(), {result_->sourcePath}, 0);
    });
    connect(preview_, &FileToolResultImage::contextMenuRequested, this, [this](const QPoint& at) {
      if (result_) showImageFileContextMenu(this, this->services(), result_->sourcePath, at);
    });
  }
  auto* swatchHost = new QWidget(content);
  swatchFlow_ = new FlowLayout(12, 12, swatchHost);
  swatchFlow_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(swatchHost);
  if (result_) {
    for (const ImagePaletteColor& color : result_->colors) {
      auto* swatch = new ImagePaletteSwatch(color, swatchHost);
      // hex is captured by value because color refers to a list entry that may be gone by the time
      // of the click.
      connect(swatch, &QPushButton::clicked, this, [this, hex = color.hex()] {
        QApplication::clipboard()->setText(hex);
        showFileToolToast(this, services(), hex + QStringLiteral(" 已复制。"));
      });
      swatchFlow_->addWidget(swatch);
    }
  }
  copyCss_ = new FileToolActionButton(QStringLiteral("复制为 CSS 变量"), QStringLiteral("content_copy"), false, content);
  connect(copyCss_, &QPushButton::clicked, this, [this] { copyCssVariables(); });
  auto* copyRow = new QHBoxLayout;
  copyRow->addWidget(copyCss_);
  copyRow->addStretch(1);
  column->addLayout(copyRow);
  column->addStretch(1);
  // Setting the new widget deletes the previous content with its swatches, preview and copy
  // button. It comes last because a scroll area needs the widget's layout in place first.
  scroll_->setWidget(content);
}

// The hint or result text depends on result_ alone, so a newly chosen image shows the waiting hint
// until its palette arrives.
void ImagePaletteCard::refresh() {
  drawFrame({.running = extracting_,
             .canRun = !path_.isEmpty(),
             .chosen = path_.isEmpty() ? QString() : QFileInfo(path_).fileName()});
  if (!result_) {
    section()->showHint(QStringLiteral("等待选择图片"));
  } else {
    section()->showResult(QString::number(result_->width) + QStringLiteral("×") + QString::number(result_->height) +
                         QStringLiteral(" 调色板"));
  }
}

void ImagePaletteCard::placePreview() {
  // Rebuilds only when the width crosses kPreviewWidth while a result is shown. Without a result
  // both sides are false, so resizing costs nothing.
  if ((result_ && section()->width() >= kPreviewWidth) != previewShown_) rebuildSwatches();
}

void ImagePaletteCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  // After the layouts of this resize are done: a child shown in the middle of them is not laid out.
  QMetaObject::invokeMethod(this, [self = QPointer<ImagePaletteCard>(this)] {
    if (self) self->placePreview();
  }, Qt::QueuedConnection);
}

namespace {

// Registers the factory during static initialisation. The new card is handed to parent, which owns
// it in the usual Qt way.
const ItToolCardRegistration imagePaletteCard("tool-image-palette", [](ShellServices& services, ItToolsUiState& tools,
                                                                        QWidget* parent) -> ItToolCard* {
  return new ImagePaletteCard(services, tools, parent);
});

}  // namespace
