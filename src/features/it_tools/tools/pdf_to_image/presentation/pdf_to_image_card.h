#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/pdf_to_image/pdf_image_converter.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class FileDropZone;
class FileToolActionButton;
class FileToolResultSection;
class QBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The PDF to image tool's card: every page rendered at the chosen resolution into a private
// run folder as "page-N.png", shown page by page and exported into "<stem>-images".
class PdfToImageCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-pdf-to-image");

  PdfToImageCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  void selectPdfForImageConversion(const QString& path);
  void dropPaths(const QStringList& paths);
  void choosePdfForImageConversion();
  void convertPdfToImages();
  void exportPdfImages();

  bool converting() const;
  bool exporting() const { return exporting_; }
  const QString& chosenPath() const { return path_; }
  int dpi() const { return dpi_; }
  int donePages() const { return donePages_; }
  int totalPages() const { return totalPages_; }
  int selectedIndex() const { return selectedIndex_; }
  const std::optional<PdfImageConversionResult>& result() const { return result_; }
  FileDropZone* dropZone() const { return dropZone_; }
  QComboBox* dpiBox() const { return dpiBox_; }
  FileToolActionButton* convertButton() const { return convert_; }
  FileToolActionButton* exportButton() const { return export_; }
  FileToolActionButton* openFolderButton() const { return openFolder_; }
  FileToolResultSection* section() const { return section_; }
  QListWidget* pageList() const { return list_; }
  QLabel* imageLabel() const { return image_; }
  QLabel* positionLabel() const { return position_; }

 protected:
  QString jobKey() const override { return kToolId; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void rebuildResultView();
  void showSelected();
  void schedulePdfImageTemporaryCleanup();
  void onProgress(int done, int total, quint64 run);

  QString path_;
  int dpi_ = 96;
  bool exporting_ = false;
  bool cleanupScheduled_ = false;
  int donePages_ = 0;
  int totalPages_ = 0;
  int selectedIndex_ = 0;
  quint64 run_ = 0;
  std::optional<PdfImageConversionResult> result_;

  FileDropZone* dropZone_ = nullptr;
  QComboBox* dpiBox_ = nullptr;
  FileToolActionButton* convert_ = nullptr;
  FileToolActionButton* export_ = nullptr;
  FileToolActionButton* openFolder_ = nullptr;
  FileToolResultSection* section_ = nullptr;
  QWidget* resultView_ = nullptr;
  QBoxLayout* resultLayout_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* folder_ = nullptr;
  QListWidget* list_ = nullptr;
};
