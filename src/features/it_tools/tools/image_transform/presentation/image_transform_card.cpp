/*
 * Takes a batch of images through one detached conversion and shows what came out, one picture at
 * a time, until the results are exported. Choosing files only fills paths_; a run copies them with
 * the options into a coroutine, which reports progress and at its end stores result_. State
 * changes are followed by refresh(), which redraws the frame and controls from the members, while
 * rebuildResultView() refills the pager's rows and showSelected() draws the row it stands on. The
 * coroutine can outlive the card, so it looks at its QPointer again after each wait before it
 * touches a member.
 */
#include "features/it_tools/tools/image_transform/presentation/image_transform_card.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSlider>
#include <QToolButton>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/flow_layout.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/file_tool_paging.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

// Shared by two endings of a run: an exception, and a run that finished without converting a
// single image.
const QString kImageTransformFailed = QStringLiteral("图片处理失败，请确认输入格式。");

// The button carries an icon and no text, so the tip also serves as its accessible name for screen
// readers.
QToolButton* imageTransformPagerButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(glyphIcon(glyph, QColor::fromRgb(AppColors::iconDark), 20));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

namespace {

// A free function because its value goes to the base constructor, at a time when no member of the
// card exists yet. It can therefore hold fixed texts and actions only; whatever depends on the
// card's state is passed in refresh() instead.
FileToolDeclaration imageTransformDeclaration() {
  return {.toolId = ImageTransformCard::kToolId,
          .dropGlyph = QStringLiteral("add_photo_alternate"),
          .dropText = QStringLiteral("拖入一张或多张图片，或点击选择文件"),
          .dropNote = QStringLiteral("仅选择，不自动处理"),
          .choosePrompt = QStringLiteral("选择图片文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.image_transform_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("开始处理"), QStringLiteral("tune"), true,
                       QStringLiteral("正在处理...")},
                      {FileToolActionRole::exportResults, QStringLiteral("导出全部"), QStringLiteral("save"), true,
                       QStringLiteral("导出中..."), false}},
          .note = QStringLiteral("图片在本机后台处理，结果先生成临时预览，确认后再导出；PNG 为无损格式，不使用质量设置。"),
          .waitingTitle = QStringLiteral("等待选择图片"),
          .hint = QStringLiteral("拖入或选择图片，设置尺寸、格式和质量后开始处理。"),
          .temporaryRoot = &ImageTransformer::temporaryRoot};
}

}  // namespace

// Builds the option row, then the result view, then the pager that ties them together. The closing
// refresh() writes to the option controls, so it has to come after they have been made.
ImageTransformCard::ImageTransformCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, imageTransformDeclaration(), parent) {
  QWidget* rowHost = optionsHost();
  FlowLayout* row = optionsRow();
  maxSideBox_ = new QComboBox;
  // The item data, not the shown text, is what gets stored and looked up again in refresh(). The
  // value 0 stands for keeping the size.
  maxSideBox_->addItem(QStringLiteral("保持尺寸"), 0);
  for (int side : {1280, 1920, 2560}) maxSideBox_->addItem(QString::number(side) + QStringLiteral(" 像素"), side);
  maxSideBox_->setAccessibleName(QStringLiteral("最长边"));
  row->addWidget(makeFileToolField(QStringLiteral("最长边"), maxSideBox_, rowHost));
  formatBox_ = new QComboBox;
  formatBox_->addItem(QStringLiteral("JPEG"), QStringLiteral("jpg"));
  formatBox_->addItem(QStringLiteral("PNG"), QStringLiteral("png"));
  formatBox_->addItem(QStringLiteral("WebP"), QStringLiteral("webp"));
  formatBox_->setAccessibleName(QStringLiteral("输出格式"));
  row->addWidget(makeFileToolField(QStringLiteral("输出格式"), formatBox_, rowHost));
  auto* qualityGroup = new QWidget(rowHost);
  auto* qualityRow = new QHBoxLayout(qualityGroup);
  qualityRow->setContentsMargins(0, 0, 0, 0);
  qualitySlider_ = new QSlider(Qt::Horizontal, qualityGroup);
  qualitySlider_->setRange(40, 100);
  qualitySlider_->setSingleStep(5);
  qualitySlider_->setPageStep(5);
  qualitySlider_->setTickInterval(5);
  qualitySlider_->setTickPosition(QSlider::TicksBelow);
  qualitySlider_->setFixedWidth(160);
  qualitySlider_->setAccessibleName(QStringLiteral("质量"));
  qualityRow->addWidget(makeFileToolFieldLabel(QStringLiteral("质量"), qualitySlider_, qualityGroup));
  qualityRow->addWidget(qualitySlider_);
  qualityValue_ = new QLabel(qualityGroup);
  qualityValue_->setObjectName(QStringLiteral("imageTransformQuality"));
  qualityValue_->setMinimumWidth(28);
  qualityRow->addWidget(qualityValue_);
  row->addWidget(qualityGroup);
  placeActions();

  // The activated signal fires for a choice by the user and not for setCurrentIndex(), so
  // refresh() can select the stored value without running this handler again.
  connect(maxSideBox_, &QComboBox::activated, this, [this] {
    maxSide_ = maxSideBox_->currentData().toInt();
    refresh();
  });
  connect(formatBox_, &QComboBox::activated, this, [this] {
    format_ = formatBox_->currentData().toString();
    refresh();
  });
  // Only a move by the user stores a value: the start value 82 lies between two steps.
  connect(qualitySlider_, &QSlider::valueChanged, this, [this](int value) {
    if (qualitySlider_->signalsBlocked()) return;
    // A drag can stop on any whole number, so the value is rounded to the nearest step of five: 83
    // / 5 is 16.6, rounds to 17 and is stored as 85. The refresh that follows moves the handle
    // there.
    quality_ = int(std::lround(value / 5.0) * 5);
    refresh();
  });

  resultView_ = new QWidget(this);
  resultLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, resultView_);
  resultLayout_->setContentsMargins(0, 0, 0, 0);
  resultLayout_->setSpacing(16);
  auto* viewer = new QWidget(resultView_);
  auto* viewerColumn = new QVBoxLayout(viewer);
  viewerColumn->setContentsMargins(0, 0, 0, 0);
  auto* pager = new QHBoxLayout;
  previous_ = imageTransformPagerButton(QStringLiteral("chevron_left"), QStringLiteral("上一张"), viewer);
  position_ = new QLabel(viewer);
  position_->setObjectName(QStringLiteral("imageTransformPosition"));
  next_ = imageTransformPagerButton(QStringLiteral("chevron_right"), QStringLiteral("下一张"), viewer);
  pager->addStretch(1);
  pager->addWidget(previous_);
  pager->addWidget(position_);
  pager->addWidget(next_);
  pager->addStretch(1);
  viewerColumn->addLayout(pager);
  image_ = new FileToolResultImage(QStringLiteral("处理后的图片"), viewer);
  image_->setObjectName(QStringLiteral("imageTransformShown"));
  connect(image_, &FileToolResultImage::previewRequested, this, [this] {
    if (!result_ || result_->items.isEmpty()) return;
    // The paths are gathered in the order of the items, so the pager's index picks the same
    // picture in the dialog as on the card.
    QStringList outputs;
    for (const ImageTransformItem& item : result_->items) outputs.append(item.outputPath);
    showImagePreview(this, this->services(), outputs, paging_->index());
  });
  connect(image_, &FileToolResultImage::contextMenuRequested, this, [this](const QPoint& at) {
    if (result_ && !result_->items.isEmpty()) {
      showImageFileContextMenu(this, this->services(), result_->items.value(paging_->index()).outputPath, at);
    }
  });
  viewerColumn->addWidget(image_, 1);
  resultLayout_->addWidget(viewer, 1);

  auto* details = new QWidget(resultView_);
  auto* detailsColumn = new QVBoxLayout(details);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  sizes_ = new QLabel(details);
  sizes_->setTextFormat(Qt::PlainText);
  sizes_->setObjectName(QStringLiteral("imageTransformSizes"));
  setTextStyle(sizes_, 14, QFont::Bold);
  bytes_ = new QLabel(details);
  bytes_->setTextFormat(Qt::PlainText);
  bytes_->setObjectName(QStringLiteral("imageTransformBytes"));
  setStyleRole(bytes_, QStringLiteral("secondary"));
  failures_ = dialogErrorLabel(details, QStringLiteral("imageTransformFailures"));
  list_ = new QListWidget(details);
  list_->setAccessibleName(QStringLiteral("处理结果列表"));
  list_->setTextElideMode(Qt::ElideRight);
  list_->setUniformItemSizes(true);
  setStyleRole(list_, QStringLiteral("toolFileList"));
  detailsColumn->addWidget(sizes_);
  detailsColumn->addWidget(bytes_);
  detailsColumn->addWidget(failures_);
  detailsColumn->addWidget(list_, 1);
  resultLayout_->addWidget(details, 1);
  finishFrame(resultView_);

  // The pager is given the buttons, label and list, so it can be made only once all four exist.
  // Its moved signal is what leads to showSelected() when another row is chosen.
  paging_ = new FileToolPaging(previous_, next_, position_, list_, this);
  connect(paging_, &FileToolPaging::moved, this, [this] { showSelected(); });
  refresh();
}

// Paths that are unsupported or do not exist are dropped first. If none is left, the earlier
// selection and its result stay as they were; otherwise the new selection replaces the old one and
// clears the shown result.
void ImageTransformCard::selectImagesForTransform(const QStringList& paths) {
  const QStringList kept = ImageTransformer::supportedExistingPaths(paths);
  if (kept.isEmpty()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入支持的图片文件。"));
    return;
  }
  // A running conversion goes on with the images it started with and stores its result.
  paths_ = kept;
  result_.reset();
  paging_->rewind();
  rebuildResultView();
  refresh();
}

// running_ is set before the coroutine starts, so a second call during a run returns at once. The
// counters are set before the refresh too, so that three images begin at 0 / 3 and not at the
// numbers of the last run.
void ImageTransformCard::runImageTransform() {
  if (running_ || paths_.isEmpty()) return;
  running_ = true;
  done_ = 0;
  total_ = int(paths_.size());
  refresh();
  startDetached(convert(QPointer<ImageTransformCard>(this), paths_, format_, maxSide_, quality_));
}

// The parameters are taken by value and live in the coroutine's frame, so a new selection or
// changed option does not affect a run under way. running_ stays true through all the waits and is
// cleared only after the conversion has ended, with or without a result.
QCoro::Task<void> ImageTransformCard::convert(QPointer<ImageTransformCard> self, QStringList paths, QString format,
                                              int maxSide, int quality) {
  // This is read before the first wait, while the card that started the run is still there. An
  // empty string means there was no earlier result.
  const QString previous = self->result_ ? self->result_->outputDirectory : QString();
  auto deleting = ImageTransformer::deleteTemporaryOutput(previous);
  co_await std::move(deleting);
  auto sweeping = ImageTransformer::cleanupExpiredTemporaryOutputs();
  co_await std::move(sweeping);
  if (!self) co_return;
  // The old result is cleared only now, after its folder was handed over for deletion, and the
  // view is rebuilt so that it no longer points to those files. The counters are set again because
  // the run works on its own list of paths.
  self->result_.reset();
  self->paging_->rewind();
  self->done_ = 0;
  self->total_ = int(paths.size());
  self->rebuildResultView();
  self->refresh();
  std::optional<ImageTransformResult> result;
  // An exception is logged and leaves the optional empty, so both endings meet below and running_
  // is reset in one place.
  try {
    auto converting = ImageTransformer::transform(
        paths, format, maxSide,
        [self](int done, int total) {
          if (!self) return;
          self->done_ = done;
          self->total_ = total;
          self->refresh();
        },
        quality);
    result.emplace(co_await std::move(converting));
  } catch (...) {
    logFileToolFailure(QStringLiteral("it_tools.image_transform_run"), std::current_exception());
  }
  if (!self) co_return;
  self->running_ = false;
  // A run that threw has no result to store. The card falls back to its waiting hint, the toast
  // tells of the failure, and no entry goes into the run history.
  if (!result) {
    self->refresh();
    showFileToolToast(self, self->services(), kImageTransformFailed);
    co_return;
  }
  // The count is taken before the result is moved from. A result without any converted image is
  // stored as well, since refresh() then shows the failure state, and its run is recorded as
  // failed.
  const qsizetype converted = result->items.size();
  self->result_ = std::move(*result);
  self->paging_->rewind();
  self->rebuildResultView();
  self->refresh();
  ItToolsActions(self->services().controller())
      .recordItToolRun(kToolId, converted > 0 ? QStringLiteral("success") : QStringLiteral("failed"),
                       converted > 0 ? QStringLiteral("处理 ") + QString::number(converted) + QStringLiteral(" 张图片")
                                     : QStringLiteral("没有图片处理成功"));
  showFileToolToast(self, self->services(),
                    converted > 0 ? QStringLiteral("已处理 ") + QString::number(converted) + QStringLiteral(" 张图片。")
                                  : kImageTransformFailed);
}

// The export works on a copy of the result, because a new selection or run may replace result_
// before it ends. Nothing happens while another export is going on or when the result holds no
// success.
void ImageTransformCard::exportImageTransformResults() {
  if (exporting() || !result_ || !result_->success()) return;
  const ImageTransformResult current = *result_;
  QPointer<ImageTransformCard> self(this);
  startExport<QString>(
      QStringLiteral("it_tools.image_transform_export"),
      [items = current.items](const QString& folder) { return ImageTransformer::exportAllNow(items, folder); },
      [self, current](QString target) {
        // The temporary folder is given up for deletion once the export has ended, even if the
        // card is gone. The card takes over the exported result only if it still shows the same
        // run, recognised by its output folder; a newer result is left alone.
        startFileToolOutputDeletion(ImageTransformer::temporaryRoot(), current.outputDirectory);
        if (self && self->result_ && self->result_->outputDirectory == current.outputDirectory) {
          self->result_ = ImageTransformer::exportedResult(current, target);
          self->rebuildResultView();
        }
        return QStringLiteral("图片已导出。");
      },
      QStringLiteral("导出图片失败。"));
}

void ImageTransformCard::showItem(int index) { paging_->go(index); }

int ImageTransformCard::selectedIndex() const { return paging_->index(); }

// Writes the members into the controls and never the other way round, so it may be called after
// any change. It reads result_ for the section's state but does not rebuild the rows, which is the
// work of rebuildResultView().
void ImageTransformCard::refresh() {
  const bool succeeded = result_ && result_->success();
  drawFrame({.running = running_,
             .progress = total_ < 1 ? QString()
                                    : QStringLiteral("正在处理 ") + QString::number(done_) + QStringLiteral(" / ") +
                                          QString::number(total_) + QStringLiteral(" 张"),
             .canRun = !paths_.isEmpty(),
             .exportable = succeeded,
             .chosen = paths_.isEmpty() ? QString()
                                        : QStringLiteral("已选择 ") + QString::number(paths_.size()) + QStringLiteral(" 张图片")});
  maxSideBox_->setCurrentIndex(maxSideBox_->findData(maxSide_));
  formatBox_->setCurrentIndex(formatBox_->findData(format_));
  maxSideBox_->setEnabled(!running_);
  formatBox_->setEnabled(!running_);
  // Without the block, setValue() would reach the slider's handler, and the start value 82 would
  // be rounded to 80 and stored although nobody had moved the slider.
  qualitySlider_->blockSignals(true);
  qualitySlider_->setValue(quality_);
  qualitySlider_->blockSignals(false);
  // PNG output has no quality setting, so the slider is locked for it. The stored quality is kept
  // and applies again when another format is chosen.
  qualitySlider_->setEnabled(!running_ && format_ != QLatin1String("png"));
  qualitySlider_->setToolTip(QString::number(quality_));
  qualityValue_->setText(QString::number(quality_));
  if (!result_) {
    section()->showHint(QStringLiteral("等待选择图片"));
  } else if (!succeeded) {
    section()->showFailure(QStringLiteral("处理失败"), QStringLiteral("没有图片处理成功，请确认输入格式。"));
  } else {
    section()->showResult(QStringLiteral("处理完成"));
  }
}

// The rows must be set before showSelected(), which uses the pager's index to pick an item.
// Without a result the list of names is empty and the rows are cleared.
void ImageTransformCard::rebuildResultView() {
  QStringList names;
  if (result_) {
    for (const ImageTransformItem& item : result_->items) names.append(QFileInfo(item.outputPath).fileName());
    failures_->setText(QStringLiteral("失败：") + result_->failures.join(QStringLiteral("、")));
    failures_->setVisible(!result_->failures.isEmpty());
  }
  paging_->setRows(names);
  showSelected();
}

// Also runs when the pager moves. The early return keeps the index from being used on an empty
// list; it clears the picture and leaves the size labels as they are.
void ImageTransformCard::showSelected() {
  if (!result_ || result_->items.isEmpty()) {
    image_->setImagePath(QString());
    return;
  }
  paging_->draw();
  const ImageTransformItem& item = result_->items[paging_->index()];
  sizes_->setText(QString::number(item.originalWidth) + QStringLiteral("×") + QString::number(item.originalHeight) +
                  QStringLiteral(" → ") + QString::number(item.outputWidth) + QStringLiteral("×") +
                  QString::number(item.outputHeight));
  bytes_->setText(formatImageBytes(item.originalBytes) + QStringLiteral(" → ") + formatImageBytes(item.outputBytes));
  image_->setImagePath(item.outputPath);
}

bool ImageTransformCard::resultSideBySide() const { return resultLayout_->direction() == QBoxLayout::LeftToRight; }

// The limit itself counts as wide: 780 pixels put the viewer beside the details, 779 put it above
// them. The section's width decides, not the card's.
void ImageTransformCard::placeResultBlocks() {
  resultLayout_->setDirection(section()->width() >= kWideResultWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void ImageTransformCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  placeResultBlocks();
}

namespace {

// Runs when the program's static objects are set up and ties the tool id to a function that makes
// the card. The card is created with the given parent, which owns it as usual in Qt.
const ItToolCardRegistration imageTransformCard("tool-image-transform", [](ShellServices& services, ItToolsUiState& tools,
                                                                            QWidget* parent) -> ItToolCard* {
  return new ImageTransformCard(services, tools, parent);
});

}  // namespace
