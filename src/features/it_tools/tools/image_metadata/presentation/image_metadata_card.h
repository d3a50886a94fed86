#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/tools/image_metadata/image_metadata_cleaner.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class FileToolPaging;
class QBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;

// The image metadata card: images chosen or dropped are inspected one by one (size, EXIF
// summary and four markers), and cleaned into copies without any metadata in a private run
// folder, which can be exported.
class ImageMetadataCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-image-metadata");
  // From this width of the section on, preview, details and list stand side by side.
  static constexpr int kWideSectionWidth = 860;
  static constexpr int kDetailsWidth = 280;
  static constexpr int kListWidth = 210;
  static constexpr int kNarrowListHeight = 100;

  ImageMetadataCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectImagesForMetadata(const QStringList& paths);
  void inspectImageMetadata();
  void cleanImageMetadata();
  void exportCleanedImageMetadata();
  void showItem(int index);
  // The path the preview shows for the item shown: its cleaned copy when there is one.
  QString previewPath() const;

  const QStringList& paths() const { return paths_; }
  const QList<ImageMetadataItem>& items() const { return items_; }
  int selectedIndex() const;
  const QString& outputFormat() const { return outputFormat_; }
  bool inspecting() const { return inspecting_; }
  bool cleaning() const { return cleaning_; }
  const std::optional<ImageMetadataCleanResult>& result() const { return result_; }

  QComboBox* formatBox() const { return formatBox_; }
  FileToolActionButton* cleanButton() const { return runButton(); }
  QLabel* imageLabel() const { return image_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* infoLabel() const { return info_; }
  // The chips "EXIF", "GPS", "设备", "拍摄时间".
  const QList<QLabel*>& flagChips() const { return flags_; }
  QPlainTextEdit* summaryView() const { return summary_; }
  QLabel* failuresLabel() const { return failures_; }
  QListWidget* itemList() const { return list_; }
  bool blocksSideBySide() const;

  // The chip text and whether it shows the found colours.
  static QString metadataFlagText(const QString& label, bool found);

 protected:
  void takePaths(const QStringList& paths) override { selectImagesForMetadata(paths); }
  bool working() const override { return inspecting_ || cleaning_; }
  void runTool() override { cleanImageMetadata(); }
  void exportResults() override { exportCleanedImageMetadata(); }
  void refresh() override;
  QString keptOutputFolder() const override { return result_ ? result_->outputDirectory : QString(); }
  QString jobKey() const override { return kToolId; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QCoro::Task<void> inspect(QPointer<ImageMetadataCard> self, QStringList paths);
  static QCoro::Task<void> cleanImages(QPointer<ImageMetadataCard> self, QStringList paths, QString format);
  void rebuildItemView();
  void showSelected();
  void placeBlocks();
  void fitShownImage();

  QStringList paths_;
  QList<ImageMetadataItem> items_;
  QString outputFormat_ = QStringLiteral("jpg");
  std::optional<ImageMetadataCleanResult> result_;
  bool inspecting_ = false;
  bool cleaning_ = false;
  QPixmap shownPixmap_;
  QString shownPath_;

  QComboBox* formatBox_ = nullptr;
  QWidget* blocks_ = nullptr;
  QBoxLayout* blocksLayout_ = nullptr;
  QWidget* details_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* info_ = nullptr;
  QList<QLabel*> flags_;
  QPlainTextEdit* summary_ = nullptr;
  QLabel* failures_ = nullptr;
  QListWidget* list_ = nullptr;
  FileToolPaging* paging_ = nullptr;
};
