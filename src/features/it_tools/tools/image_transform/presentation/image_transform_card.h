#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class FileToolPaging;
class FileToolResultImage;
class QBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;
class QToolButton;

// The image transform tool's card: a batch of images chosen or dropped, the longest side,
// format and quality, a run that converts them one by one into a private run folder, the
// results paged with their sizes before and after, and the export of them all.
class ImageTransformCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-image-transform");
  // From this width of the result section on, the viewer and the details stand side by side.
  static constexpr int kWideResultWidth = 780;

  ImageTransformCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectImagesForTransform(const QStringList& paths);
  void runImageTransform();
  void exportImageTransformResults();
  void showItem(int index);

  const QStringList& paths() const { return paths_; }
  int maxSide() const { return maxSide_; }
  const QString& format() const { return format_; }
  int quality() const { return quality_; }
  int done() const { return done_; }
  int total() const { return total_; }
  int selectedIndex() const;
  bool running() const { return running_; }
  const std::optional<ImageTransformResult>& result() const { return result_; }

  QComboBox* maxSideBox() const { return maxSideBox_; }
  QComboBox* formatBox() const { return formatBox_; }
  QSlider* qualitySlider() const { return qualitySlider_; }
  QLabel* qualityLabel() const { return qualityValue_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QLabel* positionLabel() const { return position_; }
  FileToolResultImage* imageLabel() const { return image_; }
  QLabel* sizesLabel() const { return sizes_; }
  QLabel* bytesLabel() const { return bytes_; }
  QLabel* failuresLabel() const { return failures_; }
  QListWidget* itemList() const { return list_; }
  bool resultSideBySide() const;

 protected:
  QString jobKey() const override { return kToolId; }
  void resizeEvent(QResizeEvent* event) override;
  void takePaths(const QStringList& paths) override { selectImagesForTransform(paths); }
  bool working() const override { return running_; }
  void runTool() override { runImageTransform(); }
  void exportResults() override { exportImageTransformResults(); }
  void refresh() override;
  QString keptOutputFolder() const override { return result_ ? result_->outputDirectory : QString(); }

 private:
  // The images and options are those of the moment the run was started.
  static QCoro::Task<void> convert(QPointer<ImageTransformCard> self, QStringList paths, QString format, int maxSide,
                                   int quality);
  void rebuildResultView();
  void showSelected();
  void placeResultBlocks();

  QStringList paths_;
  int maxSide_ = 1920;
  QString format_ = QStringLiteral("jpg");
  int quality_ = 82;
  int done_ = 0;
  int total_ = 0;
  bool running_ = false;
  std::optional<ImageTransformResult> result_;

  QComboBox* maxSideBox_ = nullptr;
  QComboBox* formatBox_ = nullptr;
  QSlider* qualitySlider_ = nullptr;
  QLabel* qualityValue_ = nullptr;
  QWidget* resultView_ = nullptr;
  QBoxLayout* resultLayout_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* position_ = nullptr;
  FileToolResultImage* image_ = nullptr;
  QLabel* sizes_ = nullptr;
  QLabel* bytes_ = nullptr;
  QLabel* failures_ = nullptr;
  QListWidget* list_ = nullptr;
  FileToolPaging* paging_ = nullptr;
};
