#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/pdf_to_image/pdf_image_converter.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class FileToolPaging;
class QBoxLayout;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The PDF to image tool's card: every page rendered at the chosen resolution into a private
// run folder as "page-N.png", shown page by page and exported into "<stem>-images".
class PdfToImageCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-pdf-to-image");

  PdfToImageCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectPdfForImageConversion(const QString& path);
  void dropPaths(const QStringList& paths);
  void convertPdfToImages();
  void exportPdfImages();

  bool converting() const;
  const QString& chosenPath() const { return path_; }
  int dpi() const { return dpi_; }
  int donePages() const { return donePages_; }
  int totalPages() const { return totalPages_; }
  int selectedIndex() const;
  const std::optional<PdfImageConversionResult>& result() const { return result_; }
  QComboBox* dpiBox() const { return dpiBox_; }
  FileToolActionButton* convertButton() const { return runButton(); }
  FileToolActionButton* openFolderButton() const { return action(2); }
  QListWidget* pageList() const { return list_; }
  QLabel* imageLabel() const { return image_; }
  QLabel* positionLabel() const { return position_; }

 protected:
  QString jobKey() const override { return kToolId; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void takePaths(const QStringList& paths) override { dropPaths(paths); }
  void takeChosenPath(const QString& path) override { selectPdfForImageConversion(path); }
  bool working() const override { return converting(); }
  void runTool() override { convertPdfToImages(); }
  void exportResults() override { exportPdfImages(); }
  void refresh() override;
  QString keptOutputFolder() const override { return result_ ? result_->outputDirectory : QString(); }

 private:
  void rebuildResultView();
  void showSelected();
  void onProgress(int done, int total, quint64 run);

  QString path_;
  int dpi_ = 96;
  int donePages_ = 0;
  int totalPages_ = 0;
  quint64 run_ = 0;
  std::optional<PdfImageConversionResult> result_;

  QComboBox* dpiBox_ = nullptr;
  QWidget* resultView_ = nullptr;
  QBoxLayout* resultLayout_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* folder_ = nullptr;
  QListWidget* list_ = nullptr;
  FileToolPaging* paging_ = nullptr;
};
