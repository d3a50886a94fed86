#include "features/it_tools/tools/image_metadata/presentation/image_metadata_card.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/flow_layout.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/file_tool_paging.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

const QString kImageMetadataCleanFailed = QStringLiteral("图片元数据清理失败。");
const QString kImageMetadataNote = QStringLiteral("仅查看，不修改原图");

void styleImageMetadataFlag(QLabel* chip, const QString& label, bool found) {
  chip->setText(ImageMetadataCard::metadataFlagText(label, found));
  chip->setAccessibleName(chip->text());
  setStyleState(chip, "found", found);
}

// The file name shown on one line, cut with an ellipsis to the label's width.
void setImageMetadataElidedName(QLabel* label, const QString& name) {
  label->setToolTip(plainToolTip(name));
  label->setAccessibleName(name);
  const int width = std::max(40, label->width());
  label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, width));
}

}  // namespace

QString ImageMetadataCard::metadataFlagText(const QString& label, bool found) {
  return label + QStringLiteral("：") + (found ? QStringLiteral("发现") : QStringLiteral("无"));
}

namespace {

FileToolDeclaration imageMetadataDeclaration() {
  return {.toolId = ImageMetadataCard::kToolId,
          .dropGlyph = QStringLiteral("privacy_tip"),
          .dropText = QStringLiteral("拖入一张或多张图片，或点击选择文件"),
          .dropNote = kImageMetadataNote,
          .choosePrompt = QStringLiteral("选择图片文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.image_metadata_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("移除元数据并生成副本"), QStringLiteral("cleaning_services"),
                       true, QStringLiteral("清理中...")},
                      {FileToolActionRole::exportResults, QStringLiteral("导出清理副本"), QStringLiteral("save"), true,
                       QStringLiteral("导出中..."), false}},
          .note = QStringLiteral("可查看图片可能携带的拍摄时间、设备型号和 GPS。清理时生成新副本，原图不会修改。"),
          .waitingTitle = QStringLiteral("等待选择图片"),
          .hint = QStringLiteral("选择图片后会显示 EXIF、GPS、设备和拍摄时间标记。"),
          .temporaryRoot = &ImageMetadataCleaner::temporaryRoot};
}

}  // namespace

ImageMetadataCard::ImageMetadataCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, imageMetadataDeclaration(), parent) {
  QWidget* rowHost = optionsHost();
  FlowLayout* row = optionsRow();
  auto* formatField = new QWidget(rowHost);
  auto* formatRow = new QHBoxLayout(formatField);
  formatRow->setContentsMargins(0, 0, 0, 0);
  formatBox_ = new QComboBox(formatField);
  formatBox_->addItem(QStringLiteral("JPEG"), QStringLiteral("jpg"));
  formatBox_->addItem(QStringLiteral("PNG"), QStringLiteral("png"));
  formatBox_->addItem(QStringLiteral("WebP"), QStringLiteral("webp"));
  formatBox_->setAccessibleName(QStringLiteral("清理副本格式"));
  formatRow->addWidget(makeFileToolFieldLabel(QStringLiteral("清理副本格式"), formatBox_, formatField));
  formatRow->addWidget(formatBox_);
  row->addWidget(formatField);
  placeActions();

  connect(formatBox_, &QComboBox::activated, this, [this] {
    outputFormat_ = formatBox_->currentData().toString();
    refresh();
  });

  blocks_ = new QWidget(this);
  blocksLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, blocks_);
  blocksLayout_->setContentsMargins(0, 0, 0, 0);
  blocksLayout_->setSpacing(16);
  image_ = new QLabel(blocks_);
  image_->setObjectName(QStringLiteral("imageMetadataPreview"));
  image_->setAlignment(Qt::AlignCenter);
  image_->setMinimumSize(120, 90);
  image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  image_->setCursor(Qt::PointingHandCursor);
  image_->setAccessibleName(QStringLiteral("图片预览"));
  setStyleRole(image_, QStringLiteral("toolImage"));
  image_->installEventFilter(this);
  blocksLayout_->addWidget(image_, 1);

  details_ = new QWidget(blocks_);
  auto* detailsColumn = new QVBoxLayout(details_);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(6);
  name_ = new QLabel(details_);
  name_->setTextFormat(Qt::PlainText);
  name_->setObjectName(QStringLiteral("imageMetadataName"));
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextStyle(name_, 14, QFont::Bold);
  name_->installEventFilter(this);
  info_ = new QLabel(details_);
  info_->setTextFormat(Qt::PlainText);
  info_->setObjectName(QStringLiteral("imageMetadataInfo"));
  setStyleRole(info_, QStringLiteral("secondary"));
  auto* chipsHost = new QWidget(details_);
  auto* chips = new FlowLayout(6, 6, chipsHost);
  chips->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    auto* chip = new QLabel(chipsHost);
    chip->setTextFormat(Qt::PlainText);
    setStyleRole(chip, QStringLiteral("toolFlag"));
    chips->addWidget(chip);
    flags_.append(chip);
  }
  auto* heading = new QLabel(QStringLiteral("元数据摘要"), details_);
  setTextStyle(heading, 13, QFont::Bold);
  summary_ = new QPlainTextEdit(details_);
  summary_->setObjectName(QStringLiteral("imageMetadataSummary"));
  summary_->setReadOnly(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  summary_->setLineWrapMode(QPlainTextEdit::NoWrap);
  summary_->setAccessibleName(QStringLiteral("元数据摘要"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  summary_->setFont(mono);
  // Tag lines begin with a tab: two characters keep them readable in the narrow column.
  summary_->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 2);
  setStyleRole(summary_, QStringLiteral("toolSummary"));
  failures_ = dialogErrorLabel(details_, QStringLiteral("imageMetadataFailures"));
  detailsColumn->addWidget(name_);
  detailsColumn->addWidget(info_);
  detailsColumn->addWidget(chipsHost);
  detailsColumn->addWidget(heading);
  detailsColumn->addWidget(summary_, 1);
  detailsColumn->addWidget(failures_);
  blocksLayout_->addWidget(details_, 0);

  list_ = new QListWidget(blocks_);
  list_->setAccessibleName(QStringLiteral("图片列表"));
  list_->setTextElideMode(Qt::ElideRight);
  list_->setUniformItemSizes(true);
  setStyleRole(list_, QStringLiteral("toolFileListDense"));
  blocksLayout_->addWidget(list_, 0);
  finishFrame(blocks_);
  paging_ = new FileToolPaging(nullptr, nullptr, nullptr, list_, this);
  connect(paging_, &FileToolPaging::moved, this, [this] {
    showSelected();
    refresh();
  });
  placeBlocks();
  refresh();
}

void ImageMetadataCard::selectImagesForMetadata(const QStringList& paths) {
  const QStringList kept = ImageTransformer::supportedExistingPaths(paths);
  if (kept.isEmpty()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入支持的图片文件。"));
    return;
  }
  paths_ = kept;
  items_.clear();
  paging_->rewind();
  result_.reset();
  rebuildItemView();
  refresh();
  inspectImageMetadata();
}

void ImageMetadataCard::inspectImageMetadata() {
  if (paths_.isEmpty() || inspecting_) return;
  inspecting_ = true;
  refresh();
  startDetached(inspect(QPointer<ImageMetadataCard>(this), paths_));
}

QCoro::Task<void> ImageMetadataCard::inspect(QPointer<ImageMetadataCard> self, QStringList paths) {
  QList<ImageMetadataItem> items;
  try {
    auto reading = ImageMetadataCleaner::inspect(paths);
    items = co_await std::move(reading);
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.image_metadata_inspect"), std::current_exception());
  }
  if (!self) co_return;
  self->inspecting_ = false;
  // Images dropped while this ran are read now; the items of the images left behind are not shown.
  if (self->paths_ != paths) {
    self->inspectImageMetadata();
    co_return;
  }
  self->items_ = items;
  self->paging_->rewind();
  self->rebuildItemView();
  self->refresh();
  if (items.isEmpty()) showFileToolToast(self, self->services(), QStringLiteral("没有可读取的图片元数据。"));
}

void ImageMetadataCard::cleanImageMetadata() {
  if (cleaning_ || paths_.isEmpty()) return;
  cleaning_ = true;
  refresh();
  startDetached(cleanImages(QPointer<ImageMetadataCard>(this), paths_, outputFormat_));
}

QCoro::Task<void> ImageMetadataCard::cleanImages(QPointer<ImageMetadataCard> self, QStringList paths, QString format) {
  const QString previous = self->result_ ? self->result_->outputDirectory : QString();
  auto deleting = ImageMetadataCleaner::deleteTemporaryOutput(previous);
  co_await std::move(deleting);
  auto sweeping = ImageMetadataCleaner::cleanupExpiredTemporaryOutputs();
  co_await std::move(sweeping);
  if (!self) co_return;
  self->result_.reset();
  self->showSelected();
  self->refresh();
  std::optional<ImageMetadataCleanResult> result;
  try {
    auto cleaning = ImageMetadataCleaner::clean(paths, format);
    result.emplace(co_await std::move(cleaning));
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.image_metadata_clean"), std::current_exception());
  }
  if (!self) co_return;
  self->cleaning_ = false;
  if (!result) {
    self->refresh();
    showFileToolToast(self, self->services(), kImageMetadataCleanFailed);
    co_return;
  }
  const qsizetype cleaned = result->outputs.size();
  self->result_ = std::move(*result);
  self->showSelected();
  self->refresh();
  ItToolsActions(self->services().controller())
      .recordItToolRun(kToolId, cleaned > 0 ? QStringLiteral("success") : QStringLiteral("failed"),
                       cleaned > 0 ? QStringLiteral("清理 ") + QString::number(cleaned) + QStringLiteral(" 张图片元数据")
                                   : QStringLiteral("没有图片清理成功"));
  showFileToolToast(self, self->services(),
                    cleaned > 0 ? QStringLiteral("已生成 ") + QString::number(cleaned) + QStringLiteral(" 张无元数据副本。")
                                : kImageMetadataCleanFailed);
}

void ImageMetadataCard::exportCleanedImageMetadata() {
  if (exporting() || !result_ || !result_->success()) return;
  const ImageMetadataCleanResult current = *result_;
  QPointer<ImageMetadataCard> self(this);
  startExport<QString>(
      QStringLiteral("it_tools.image_metadata_export"),
      [outputs = current.outputs](const QString& folder) { return ImageMetadataCleaner::exportAllNow(outputs, folder); },
      [self, current](QString target) {
        startFileToolOutputDeletion(ImageMetadataCleaner::temporaryRoot(), current.outputDirectory);
        if (self && self->result_ && self->result_->outputDirectory == current.outputDirectory) {
          self->result_ = ImageMetadataCleaner::exportedResult(current, target);
          self->showSelected();
        }
        return QStringLiteral("清理副本已导出。");
      },
      QStringLiteral("导出清理副本失败。"));
}

void ImageMetadataCard::showItem(int index) {
  paging_->go(index);
}

int ImageMetadataCard::selectedIndex() const { return paging_->index(); }

QString ImageMetadataCard::previewPath() const {
  if (items_.isEmpty()) return {};
  const ImageMetadataItem& item = items_[std::clamp(paging_->index(), 0, int(items_.size()) - 1)];
  if (!result_) return item.sourcePath;
  // The copy made from this very image: its number is the image's place in the selection, so a
  // copy of an image that failed or one that could not be inspected is never shown for another.
  const qsizetype position = paths_.indexOf(item.sourcePath);
  if (position < 0) return item.sourcePath;
  const QString jpegName = ImageMetadataCleaner::outputFileName(item.sourcePath, int(position) + 1, QStringLiteral("jpg"));
  const QString prefix = jpegName.left(jpegName.size() - 3);
  for (const QString& output : result_->outputs) {
    const QString name = QFileInfo(output).fileName();
    if (name.startsWith(prefix) && !name.mid(prefix.size()).contains(u'.')) return output;
  }
  return item.sourcePath;
}

void ImageMetadataCard::refresh() {
  drawFrame({.running = cleaning_,
             .reading = inspecting_,
             .canRun = !paths_.isEmpty(),
             .exportable = result_ && result_->success(),
             .chosen = paths_.isEmpty() ? QString()
                                        : QStringLiteral("已选择 ") + QString::number(paths_.size()) + QStringLiteral(" 张图片")});
  dropZone()->setNote(inspecting_ ? QStringLiteral("读取中...") : kImageMetadataNote);
  formatBox_->setCurrentIndex(formatBox_->findData(outputFormat_));
  formatBox_->setEnabled(!cleaning_);
  if (items_.isEmpty()) {
    section()->showHint(QStringLiteral("等待选择图片"));
  } else {
    section()->showResult(QStringLiteral("图片元数据 ") + QString::number(paging_->index() + 1) + QStringLiteral(" / ") +
                         QString::number(items_.size()));
  }
}

void ImageMetadataCard::rebuildItemView() {
  QStringList names;
  for (const ImageMetadataItem& item : items_) names.append(QFileInfo(item.sourcePath).fileName());
  paging_->setRows(names);
  showSelected();
}

void ImageMetadataCard::showSelected() {
  const bool failed = result_ && !result_->failures.isEmpty();
  failures_->setText(failed ? QStringLiteral("未清理：") + result_->failures.join(QStringLiteral("、")) : QString());
  failures_->setVisible(failed);
  if (items_.isEmpty()) {
    shownPixmap_ = QPixmap();
    shownPath_.clear();
    image_->clear();
    return;
  }
  paging_->draw();
  const ImageMetadataItem& item = items_[paging_->index()];
  setImageMetadataElidedName(name_, QFileInfo(item.sourcePath).fileName());
  info_->setText(item.formatLabel + QStringLiteral(" / ") + QString::number(item.width) + QStringLiteral("×") +
                 QString::number(item.height) + QStringLiteral(" / ") + formatImageBytes(item.fileBytes));
  const bool found[] = {item.hasExif, item.hasGps, item.hasDeviceInfo, item.hasCaptureDate};
  const QString labels[] = {QStringLiteral("EXIF"), QStringLiteral("GPS"), QStringLiteral("设备"), QStringLiteral("拍摄时间")};
  for (int i = 0; i < 4; ++i) styleImageMetadataFlag(flags_[i], labels[i], found[i]);
  summary_->setPlainText(item.summary);
  const QString path = previewPath();
  if (path != shownPath_ || shownPixmap_.isNull()) {
    shownPath_ = path;
    shownPixmap_ = QPixmap::fromImage(readPreviewImage(path, kFileToolPreviewBound));
  }
  if (shownPixmap_.isNull()) {
    image_->setPixmap(QPixmap());
    image_->setText(QStringLiteral("无法预览图片。"));
    return;
  }
  fitShownImage();
}

void ImageMetadataCard::fitShownImage() {
  if (shownPixmap_.isNull()) return;
  const QSize room = image_->size().isEmpty() ? QSize(400, 300) : image_->size();
  image_->setPixmap(shownPixmap_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool ImageMetadataCard::blocksSideBySide() const { return blocksLayout_->direction() == QBoxLayout::LeftToRight; }

void ImageMetadataCard::placeBlocks() {
  const bool wide = section()->width() >= kWideSectionWidth;
  blocksLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (wide) {
    details_->setFixedWidth(kDetailsWidth);
    list_->setFixedWidth(kListWidth);
    list_->setMinimumHeight(0);
    list_->setMaximumHeight(QWIDGETSIZE_MAX);
    blocksLayout_->setStretchFactor(details_, 0);
  } else {
    details_->setMinimumWidth(0);
    details_->setMaximumWidth(QWIDGETSIZE_MAX);
    list_->setMinimumWidth(0);
    list_->setMaximumWidth(QWIDGETSIZE_MAX);
    list_->setFixedHeight(kNarrowListHeight);
    blocksLayout_->setStretchFactor(details_, 1);
  }
}

void ImageMetadataCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  placeBlocks();
}

bool ImageMetadataCard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // The labels get their final sizes only once shown: image and name follow them.
    if (watched == image_) fitShownImage();
    if (watched == name_ && !name_->toolTip().isEmpty()) setImageMetadataElidedName(name_, name_->toolTip());
  }
  if (watched == image_ && !shownPath_.isEmpty()) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      showImagePreview(this, services(), {shownPath_}, 0);
      return true;
    }
    if (event->type() == QEvent::ContextMenu) {
      showImageFileContextMenu(this, services(), shownPath_, static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    }
  }
  return FileToolCard::eventFilter(watched, event);
}

namespace {

const ItToolCardRegistration imageMetadataCard("tool-image-metadata", [](ShellServices& services, ItToolsUiState& tools,
                                                                          QWidget* parent) -> ItToolCard* {
  return new ImageMetadataCard(services, tools, parent);
});

}  // namespace
