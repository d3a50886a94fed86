/*
 * Runs the collage tool's card: an ordered list of image paths, a row of options, and the preview
 * and figures of the last result. Edits change plain fields; rebuildList() redraws the rows from
 * paths_, and refresh() brings buttons, boxes and status in line with the fields. A build runs as
 * a detached coroutine on copies of the paths and options, and checks that the card still exists
 * after each wait. Its outcome enters through setResult(), and an export later swaps it for one
 * that points at the exported copy. Changing the list drops the result, since it no longer shows
 * what is listed.
 */
#include "features/it_tools/tools/image_collage/presentation/image_collage_card.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>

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

namespace {

// Used both when the build throws and when it ends without a picture.
const QString kImageCollageFailed = QStringLiteral("图片拼接失败，请确认输入格式。");

// The button shows only an icon, so the tip doubles as its accessible name. rowButtons() finds
// buttons by that name.
QToolButton* collageRowButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(glyphIcon(glyph, QColor::fromRgb(AppColors::iconDark), 16));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The label is what the user sees; the value is the item data that the handlers read back and
// refresh() looks up with findData(). A field's default must therefore equal one of the values, or
// its box shows no choice.
QComboBox* collageChoiceBox(const QList<std::pair<QString, QVariant>>& entries) {
  auto* box = new QComboBox;
  for (const auto& [label, value] : entries) box->addItem(label, value);
  return box;
}

// The temporary root is passed as a function, so building the declaration does not itself create
// the root.
FileToolDeclaration imageCollageDeclaration() {
  return {.toolId = ImageCollageCard::kToolId,
          .dropGlyph = QStringLiteral("grid_view"),
          .dropText = QStringLiteral("拖入两张或更多图片，或点击选择文件"),
          .dropNote = QStringLiteral("仅选择，不自动拼接"),
          .choosePrompt = QStringLiteral("选择图片文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.image_collage_pick"),
          .optionsRow = true,
          .actions = {{FileToolActionRole::run, QStringLiteral("开始拼接"), QStringLiteral("auto_awesome_mosaic"), true,
                       QStringLiteral("拼接中...")},
                      {FileToolActionRole::exportResults, QStringLiteral("导出拼图"), QStringLiteral("save"), true,
                       QStringLiteral("导出中..."), false}},
          .note = QStringLiteral(
              "纵向和横向会统一图片尺寸；网格布局会按单元格等比缩放图片，不裁切内容。结果先临时预览，确认后导出。"),
          .waitingTitle = QStringLiteral("等待选择图片"),
          .hint = QStringLiteral("拖入两张或更多图片，设置布局后开始拼接。"),
          .temporaryRoot = &ImageCollageBuilder::temporaryRoot};
}

}  // namespace

// Builds the list, the options row and the result view, and only then calls rebuildList() and
// refresh(). Those two use widgets made all through this constructor, such as sizeLabel_ and
// columnsField_, without checking them for null.
ImageCollageCard::ImageCollageCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent)
    : FileToolCard(services, tools, imageCollageDeclaration(), parent) {

  list_ = new QScrollArea(this);
  list_->setFixedHeight(kListHeight);
  list_->setWidgetResizable(true);
  list_->setAccessibleName(QStringLiteral("图片列表"));
  setStyleRole(list_, QStringLiteral("toolList"));
  auto* rowsHost = new QWidget(list_);
  rows_ = new QVBoxLayout(rowsHost);
  rows_->setContentsMargins(8, 2, 8, 2);
  rows_->setSpacing(0);
  list_->setWidget(rowsHost);
  body()->addWidget(list_);

  QWidget* rowHost = optionsHost();
  FlowLayout* row = optionsRow();
  layoutBox_ = collageChoiceBox({{QStringLiteral("纵向长图"), QStringLiteral("vertical")},
                                 {QStringLiteral("横向拼接"), QStringLiteral("horizontal")},
                                 {QStringLiteral("网格拼图"), QStringLiteral("grid")}});
  row->addWidget(makeFileToolField(QStringLiteral("布局"), layoutBox_, rowHost));
  sizeBox_ = collageChoiceBox({{QStringLiteral("720 像素"), 720}, {QStringLiteral("1080 像素"), 1080}, {QStringLiteral("1440 像素"), 1440}});
  QWidget* sizeField = makeFileToolField(QStringLiteral("统一尺寸"), sizeBox_, rowHost);
  // Kept because refresh() rewrites this caption when the layout changes. The field must contain a
  // QLabel, as the pointer is used unchecked.
  sizeLabel_ = sizeField->findChild<QLabel*>();
  row->addWidget(sizeField);
  columnsBox_ = collageChoiceBox({{QStringLiteral("2 列"), 2}, {QStringLiteral("3 列"), 3}, {QStringLiteral("4 列"), 4}});
  columnsField_ = makeFileToolField(QStringLiteral("列数"), columnsBox_, rowHost);
  row->addWidget(columnsField_);
  spacingBox_ = collageChoiceBox({{QStringLiteral("无间距"), 0}, {QStringLiteral("8 像素"), 8}, {QStringLiteral("16 像素"), 16},
                                  {QStringLiteral("24 像素"), 24}});
  row->addWidget(makeFileToolField(QStringLiteral("间距"), spacingBox_, rowHost));
  backgroundBox_ = collageChoiceBox({{QStringLiteral("白色"), QStringLiteral("white")},
                                     {QStringLiteral("黑色"), QStringLiteral("black")},
                                     {QStringLiteral("透明"), QStringLiteral("transparent")}});
  row->addWidget(makeFileToolField(QStringLiteral("背景"), backgroundBox_, rowHost));
  formatBox_ = collageChoiceBox({{QStringLiteral("PNG"), QStringLiteral("png")},
                                 {QStringLiteral("JPEG"), QStringLiteral("jpg")},
                                 {QStringLiteral("WebP"), QStringLiteral("webp")}});
  row->addWidget(makeFileToolField(QStringLiteral("格式"), formatBox_, rowHost));
  placeActions();

  // A choice applies to the next build; the result shown stays.
  connect(layoutBox_, &QComboBox::activated, this, [this] {
    layout_ = layoutBox_->currentData().toString();
    // Only the layout changes other controls: the columns field and the size caption depend on it.
    // Qt emits activated for a user's choice but not for setCurrentIndex(), so refresh() can set
    // the boxes without coming back here.
    refresh();
  });
  connect(sizeBox_, &QComboBox::activated, this, [this] { size_ = sizeBox_->currentData().toInt(); });
  connect(columnsBox_, &QComboBox::activated, this, [this] { columns_ = columnsBox_->currentData().toInt(); });
  connect(spacingBox_, &QComboBox::activated, this, [this] { spacing_ = spacingBox_->currentData().toInt(); });
  connect(backgroundBox_, &QComboBox::activated, this, [this] { background_ = backgroundBox_->currentData().toString(); });
  connect(formatBox_, &QComboBox::activated, this, [this] { format_ = formatBox_->currentData().toString(); });

  auto* resultView = new QWidget(this);
  resultLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, resultView);
  resultLayout_->setContentsMargins(0, 0, 0, 0);
  resultLayout_->setSpacing(16);
  image_ = new FileToolResultImage(QStringLiteral("拼图预览"), resultView);
  resultLayout_->addWidget(image_, 1);
  // Both handlers read result_ when they fire instead of capturing a path, so after an export they
  // open the exported copy.
  connect(image_, &FileToolResultImage::previewRequested, this, [this] {
    if (result_ && result_->success()) showImagePreview(this, this->services(), {result_->outputPath}, 0);
  });
  connect(image_, &FileToolResultImage::contextMenuRequested, this, [this](const QPoint& at) {
    if (result_ && result_->success()) showImageFileContextMenu(this, this->services(), result_->outputPath, at);
  });
  details_ = new QWidget(resultView);
  auto* detailsColumn = new QVBoxLayout(details_);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  summary_ = new QLabel(details_);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setObjectName(QStringLiteral("imageCollageSummary"));
  summary_->setWordWrap(true);
  setTextStyle(summary_, 14, QFont::Bold);
  failures_ = dialogErrorLabel(details_, QStringLiteral("imageCollageFailures"));
  detailsColumn->addWidget(summary_);
  detailsColumn->addWidget(failures_);
  detailsColumn->addWidget(makeFileToolNote(QStringLiteral("点击预览可查看大图、缩放或右键另存为。"), details_));
  detailsColumn->addStretch(1);
  resultLayout_->addWidget(details_);
  finishFrame(resultView);
  rebuildList();
  refresh();
}

// No value means there is nothing to show yet; a value without an output path means a build ended
// with no usable image. refresh() shows these two states differently, so pass nullopt to reset the
// card, not an empty result.
void ImageCollageCard::setResult(std::optional<ImageCollageResult> result) {
  result_ = std::move(result);
  showResult();
  refresh();
}

// Adds to the list instead of replacing it, keeping the order and skipping paths already there:
// [a, b] plus a drop of [b, c] gives [a, b, c]. When no path is supported, the list and the result
// stay as they are.
void ImageCollageCard::selectImagesForCollage(const QStringList& paths) {
  const QStringList kept = ImageTransformer::supportedExistingPaths(paths);
  if (kept.isEmpty()) {
    showFileToolToast(this, services(), QStringLiteral("请选择或拖入支持的图片文件。"));
    return;
  }
  for (const QString& path : kept) {
    if (!paths_.contains(path)) paths_.append(path);
  }
  rebuildList();
  setResult(std::nullopt);
}

// The index comes from a queued click, so the list may have shrunk by the time this runs; an index
// out of range is ignored.
void ImageCollageCard::removeCollageImage(int index) {
  if (index < 0 || index >= paths_.size()) return;
  paths_.removeAt(index);
  rebuildList();
  setResult(std::nullopt);
}

// Both ends of the move are checked. With three images, index 0 and step 1 turn [a, b, c] into [b,
// a, c], while index 2 and step 1 aim at 3 and do nothing.
void ImageCollageCard::moveCollageImage(int index, int step) {
  const int target = index + step;
  if (index < 0 || index >= paths_.size() || target < 0 || target >= paths_.size()) return;
  paths_.move(index, target);
  rebuildList();
  setResult(std::nullopt);
}

void ImageCollageCard::clearCollageImages() {
  paths_.clear();
  rebuildList();
  setResult(std::nullopt);
}

// Sets building_ before the coroutine starts, so a second call returns at once; runBuild() clears
// it when the build is over.
void ImageCollageCard::buildImageCollage() {
  if (building_ || paths_.size() < 2) return;
  building_ = true;
  refresh();
  startDetached(runBuild(QPointer<ImageCollageCard>(this), paths_,
                         {.layout = layout_, .size = size_, .columns = columns_, .spacing = spacing_,
                          .background = background_, .format = format_}));
}

// The parameters are values, not references, because the coroutine lives on after the caller's
// arguments are gone. self turns null when the card is destroyed, so it is tested after each wait
// before the card is touched.
QCoro::Task<void> ImageCollageCard::runBuild(QPointer<ImageCollageCard> self, QStringList paths,
                                             ImageCollageOptions options) {
  // result_ is read before the first wait, while the card is still there.
  auto clearing = ImageCollageBuilder::clearTemporaryOutputs(self->result_ ? self->result_->outputDirectory : QString());
  co_await std::move(clearing);
  if (!self) co_return;
  self->setResult(std::nullopt);
  std::optional<ImageCollageResult> result;
  try {
    auto building = ImageCollageBuilder::build(paths, options.layout, options.size, options.columns, options.spacing,
                                               options.background, options.format);
    result.emplace(co_await std::move(building));
  } catch (...) {
    // Logged before the check of self, so a failure is recorded even if the card has been closed
    // meanwhile.
    logFileToolFailure(QStringLiteral("it_tools.image_collage_build"), std::current_exception());
  }
  if (!self) co_return;
  self->building_ = false;
  // Empty only when build() threw: this shows a toast and records no run. A result in which no
  // image could be decoded goes on below, is recorded as failed and is shown as such.
  if (!result) {
    self->refresh();
    showFileToolToast(self, self->services(), kImageCollageFailed);
    co_return;
  }
  // Both figures are taken before result is moved into setResult(), after which its contents can't
  // be relied on.
  const bool joined = result->success();
  const int count = result->inputCount;
  self->setResult(std::move(result));
  ItToolsActions(self->services().controller())
      .recordItToolRun(kToolId, joined ? QStringLiteral("success") : QStringLiteral("failed"),
                       joined ? QStringLiteral("拼接 ") + QString::number(count) + QStringLiteral(" 张图片")
                              : QStringLiteral("没有图片可拼接"));
  showFileToolToast(self, self->services(), joined ? QStringLiteral("图片拼接完成。") : kImageCollageFailed);
}

void ImageCollageCard::exportImageCollage() {
  if (exporting() || !result_ || !result_->success()) return;
  // A copy, because result_ may be replaced while the export is running.
  const ImageCollageResult current = *result_;
  QPointer<ImageCollageCard> self(this);
  startExport<QString>(
      QStringLiteral("it_tools.image_collage_export"),
      [collage = current.outputPath](const QString& folder) { return ImageCollageBuilder::exportNow(collage, folder); },
      [self, current](QString exported) {
        // Needs nothing from the card: with the collage copied, its temporary run folder can go
        // even if the card is closed.
        startFileToolOutputDeletion(ImageCollageBuilder::temporaryRoot(), current.outputDirectory);
        // A new build or a changed list may have replaced the result meanwhile, and then the newer
        // state stays. Otherwise the card moves to the exported copy, since the temporary file it
        // was showing is being deleted.
        if (self && self->result_ && self->result_->outputPath == current.outputPath) {
          self->setResult(ImageCollageBuilder::exportedResult(current, exported));
        }
        return QStringLiteral("拼图已导出。");
      },
      QStringLiteral("导出拼图失败。"));
}

// Answers the buttons of one kind in row order, sorted by their collageRow property and not by
// their place in the object tree. Entry 1 for "上移" is thus the second row's button.
QList<QToolButton*> ImageCollageCard::rowButtons(const QString& accessibleName) const {
  QList<QToolButton*> buttons;
  for (QToolButton* button : list_->widget()->findChildren<QToolButton*>()) {
    if (button->accessibleName() == accessibleName) buttons.append(button);
  }
  std::sort(buttons.begin(), buttons.end(), [](QToolButton* a, QToolButton* b) {
    return a->property("collageRow").toInt() < b->property("collageRow").toInt();
  });
  return buttons;
}

// Searches by object name because each row holds a second QLabel, the one with its number.
QList<QLabel*> ImageCollageCard::rowNames() const {
  QList<QLabel*> names;
  for (QLabel* label : list_->widget()->findChildren<QLabel*>(QStringLiteral("imageCollageRowName"))) names.append(label);
  std::sort(names.begin(), names.end(), [](QLabel* a, QLabel* b) {
    return a->property("collageRow").toInt() < b->property("collageRow").toInt();
  });
  return names;
}

// Throws away all rows and makes them anew from paths_, so the row numbers held by buttons and
// properties match the list again. Call it after each change to paths_.
void ImageCollageCard::rebuildList() {
  // takeAt() hands over the layout item but not its widget, so both are deleted. The closing
  // stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QWidget* host = list_->widget();
  const int count = int(paths_.size());
  for (int i = 0; i < count; ++i) {
    auto* line = new QWidget(host);
    auto* cells = new QHBoxLayout(line);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(6);
    auto* number = new QLabel(QString::number(i + 1), line);
    number->setFixedWidth(22);
    setStyleRole(number, QStringLiteral("secondary"));
    auto* name = new QLabel(line);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("imageCollageRowName"));
    name->setProperty("collageRow", i);
    // Ignores the text's own width, so a long file name can't widen the row; the name gets what
    // the number and buttons leave.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const QString fileName = QFileInfo(paths_[i]).fileName();
    name->setText(fileName);
    // The full path tells apart files of the same name from different folders.
    name->setToolTip(plainToolTip(paths_[i]));
    cells->addWidget(number);
    cells->addWidget(name, 1);
    auto* up = collageRowButton(QStringLiteral("arrow_upward"), QStringLiteral("上移"), line);
    auto* down = collageRowButton(QStringLiteral("arrow_downward"), QStringLiteral("下移"), line);
    auto* remove = collageRowButton(QStringLiteral("close"), QStringLiteral("移除"), line);
    up->setEnabled(i > 0);
    down->setEnabled(i + 1 < count);
    for (QToolButton* button : {up, down, remove}) {
      button->setProperty("collageRow", i);
      cells->addWidget(button);
    }
    // The list changes under the buttons: each acts on its row once the click is done.
    connect(up, &QToolButton::clicked, this, [this, i] { QMetaObject::invokeMethod(this, [this, i] { moveCollageImage(i, -1); }, Qt::QueuedConnection); });
    connect(down, &QToolButton::clicked, this, [this, i] { QMetaObject::invokeMethod(this, [this, i] { moveCollageImage(i, 1); }, Qt::QueuedConnection); });
    connect(remove, &QToolButton::clicked, this, [this, i] { QMetaObject::invokeMethod(this, [this, i] { removeCollageImage(i); }, Qt::QueuedConnection); });
    rows_->addWidget(line);
  }
  // The loop above deleted the old button along with the rows, so the pointer must not be kept. It
  // stays null while the list is empty.
  clear_ = nullptr;
  if (count > 0) {
    clear_ = new QPushButton(QStringLiteral("清空图片"), host);
    clear_->setFlat(true);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setAccessibleName(QStringLiteral("清空图片"));
    setStyleRole(clear_, QStringLiteral("toolLink"));
    connect(clear_, &QPushButton::clicked, this, [this] {
      QMetaObject::invokeMethod(this, [this] { clearCollageImages(); }, Qt::QueuedConnection);
    });
    rows_->addWidget(clear_, 0, Qt::AlignLeft);
  }
  // Holds the rows at the top when they don't fill the list's fixed height.
  rows_->addStretch(1);
  list_->setVisible(count > 0);
}

// Derives what is shown from the fields and changes none of them, so it can be called after any
// change of state.
void ImageCollageCard::refresh() {
  const bool joined = result_ && result_->success();
  drawFrame({.running = building_,
             .canRun = paths_.size() >= 2,
             .exportable = joined,
             .chosen = paths_.isEmpty() ? QString()
                                        : QStringLiteral("已选择 ") + QString::number(paths_.size()) + QStringLiteral(" 张图片")});
  const bool grid = layout_ == QLatin1String("grid");
  // In a grid the size is the side of a square cell, not the strip's common width or height: 1080
  // with 2 columns and a spacing of 8 gives a canvas 2 × 1080 + 8 = 2168 wide.
  const QString sizeText = grid ? QStringLiteral("单元格尺寸") : QStringLiteral("统一尺寸");
  sizeLabel_->setText(sizeText);
  sizeBox_->setAccessibleName(sizeText);
  columnsField_->setVisible(grid);
  const QList<std::pair<QComboBox*, QVariant>> choices = {{layoutBox_, layout_},   {sizeBox_, size_},
                                                          {columnsBox_, columns_}, {spacingBox_, spacing_},
                                                          {backgroundBox_, background_}, {formatBox_, format_}};
  // findData() turns the value back into its index: 1080 is entry 1 of the size box. The boxes are
  // locked during a build, which already has its own copy of the options.
  for (const auto& [box, value] : choices) {
    box->setCurrentIndex(box->findData(value));
    box->setEnabled(!building_);
  }
  // This test must come first, as joined is also false when there is no result at all.
  if (!result_) {
    section()->showHint(QStringLiteral("等待选择图片"));
  } else if (!joined) {
    section()->showFailure(QStringLiteral("拼接失败"), QStringLiteral("没有图片拼接成功，请确认输入格式。"));
  } else {
    section()->showResult(QStringLiteral("拼接完成"));
  }
}

// Without a finished collage only the image path is cleared; the labels keep their last text.
void ImageCollageCard::showResult() {
  const bool joined = result_ && result_->success();
  image_->setImagePath(joined ? result_->outputPath : QString());
  if (!joined) return;
  // inputCount covers the images that were decoded, not those chosen. Three square images in a
  // vertical strip of 1080 with a spacing of 8 read 1080×3256, from 3 × 1080 + 2 × 8.
  summary_->setText(QString::number(result_->inputCount) + QStringLiteral(" 张图片 → ") + QString::number(result_->width) +
                    QStringLiteral("×") + QString::number(result_->height));
  failures_->setText(QStringLiteral("未处理：") + result_->failures.join(QStringLiteral("、")));
  failures_->setVisible(!result_->failures.isEmpty());
}

bool ImageCollageCard::resultSideBySide() const { return resultLayout_->direction() == QBoxLayout::LeftToRight; }

// Puts the details beside the preview when the section is wide enough and below it otherwise.
void ImageCollageCard::placeResultBlocks() {
  const bool wide = section()->width() >= kWideResultWidth;
  resultLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (wide) {
    details_->setFixedWidth(230);
  } else {
    // setFixedWidth() sets both the minimum and the maximum, so both are undone here; otherwise
    // the details would stay 230 wide under the preview.
    details_->setMinimumWidth(0);
    details_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// The direction is chosen again at each resize, so the side-by-side start set in the constructor
// is only provisional.
void ImageCollageCard::resizeEvent(QResizeEvent* event) {
  FileToolCard::resizeEvent(event);
  placeResultBlocks();
}

namespace {

// Registered during static initialisation under the id of the catalogue entry; the function makes
// a new card for each call, owned by the given parent.
const ItToolCardRegistration imageCollageCard("tool-image-collage", [](ShellServices& services, ItToolsUiState& tools,
                                                                        QWidget* parent) -> ItToolCard* {
  return new ImageCollageCard(services, tools, parent);
});

}  // namespace
