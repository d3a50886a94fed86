#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/tools/image_collage/image_collage_builder.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class FileDropZone;
class FileToolActionButton;
class FileToolResultImage;
class FileToolResultSection;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The image collage tool's card: images chosen or dropped into an ordered list (moved up and
// down, removed, cleared), the layout, size, columns, spacing, background and format, a build
// into a private run folder shown as a preview with its figures, and its export.
class ImageCollageCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-image-collage");
  // From this width of the result section on, the collage and its figures stand side by side.
  static constexpr int kWideResultWidth = 780;
  static constexpr int kListHeight = 104;

  ImageCollageCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectImagesForCollage(const QStringList& paths);
  void removeCollageImage(int index);
  void moveCollageImage(int index, int step);
  void clearCollageImages();
  void buildImageCollage();
  void exportImageCollage();

  const QStringList& paths() const { return paths_; }
  const QString& layout() const { return layout_; }
  int size() const { return size_; }
  int columns() const { return columns_; }
  int spacing() const { return spacing_; }
  const QString& background() const { return background_; }
  const QString& format() const { return format_; }
  bool building() const { return building_; }
  const std::optional<ImageCollageResult>& result() const { return result_; }

  QScrollArea* imageList() const { return list_; }
  // The buttons of each row of the image list, in order.
  QList<QToolButton*> rowButtons(const QString& accessibleName) const;
  QList<QLabel*> rowNames() const;
  QPushButton* clearButton() const { return clear_; }
  QComboBox* layoutBox() const { return layoutBox_; }
  QComboBox* sizeBox() const { return sizeBox_; }
  QLabel* sizeLabel() const { return sizeLabel_; }
  QComboBox* columnsBox() const { return columnsBox_; }
  QWidget* columnsField() const { return columnsField_; }
  QComboBox* spacingBox() const { return spacingBox_; }
  QComboBox* backgroundBox() const { return backgroundBox_; }
  QComboBox* formatBox() const { return formatBox_; }
  FileToolActionButton* buildButton() const { return runButton(); }
  FileToolResultImage* collageImage() const { return image_; }
  QLabel* summaryLabel() const { return summary_; }
  QLabel* failuresLabel() const { return failures_; }
  bool resultSideBySide() const;

 protected:
  QString jobKey() const override { return kToolId; }
  void resizeEvent(QResizeEvent* event) override;
  void takePaths(const QStringList& paths) override { selectImagesForCollage(paths); }
  bool working() const override { return building_; }
  void runTool() override { buildImageCollage(); }
  void exportResults() override { exportImageCollage(); }
  void refresh() override;
  QString keptOutputFolder() const override { return result_ ? result_->outputDirectory : QString(); }

 private:
  // The list and options are those of the moment the build was started.
  static QCoro::Task<void> runBuild(QPointer<ImageCollageCard> self, QStringList paths, ImageCollageOptions options);
  void rebuildList();
  void showResult();
  void placeResultBlocks();
  void setResult(std::optional<ImageCollageResult> result);

  QStringList paths_;
  QString layout_ = QStringLiteral("vertical");
  int size_ = 1080;
  int columns_ = 2;
  int spacing_ = 8;
  QString background_ = QStringLiteral("white");
  QString format_ = QStringLiteral("png");
  bool building_ = false;
  std::optional<ImageCollageResult> result_;

  QScrollArea* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QPushButton* clear_ = nullptr;
  QComboBox* layoutBox_ = nullptr;
  QComboBox* sizeBox_ = nullptr;
  QLabel* sizeLabel_ = nullptr;
  QComboBox* columnsBox_ = nullptr;
  QWidget* columnsField_ = nullptr;
  QComboBox* spacingBox_ = nullptr;
  QComboBox* backgroundBox_ = nullptr;
  QComboBox* formatBox_ = nullptr;
  QBoxLayout* resultLayout_ = nullptr;
  FileToolResultImage* image_ = nullptr;
  QWidget* details_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* failures_ = nullptr;
};
