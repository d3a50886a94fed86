#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/pdf_text/pdf_text_extractor.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class FileDropZone;
class FileToolActionButton;
class FileToolResultSection;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QWidget;

// The PDF information and text tool's card: pages, sizes, the encrypted flag, the file size
// and each page's text layer, copied whole or exported as "<stem>-text.txt".
class PdfTextCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-pdf-text");

  PdfTextCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  void selectPdfForTextExtraction(const QString& path);
  void choosePdfForTextExtraction();
  void inspectPdfText();
  void exportPdfText();

  bool reading() const;
  bool exporting() const { return exporting_; }
  const QString& chosenPath() const { return path_; }
  const std::optional<PdfTextInspectionResult>& result() const { return result_; }
  int pageIndex() const { return pageIndex_; }
  FileDropZone* dropZone() const { return dropZone_; }
  FileToolActionButton* readButton() const { return read_; }
  FileToolActionButton* copyButton() const { return copy_; }
  FileToolActionButton* exportButton() const { return export_; }
  FileToolResultSection* section() const { return section_; }
  QComboBox* pageBox() const { return pageBox_; }
  QPlainTextEdit* pageText() const { return pageText_; }
  QLabel* pageLine() const { return pageLine_; }
  QStringList chips() const;

 protected:
  QString jobKey() const override { return kToolId; }

 private:
  void refresh();
  void rebuildResultView();
  void showPage();

  QString path_;
  std::optional<PdfTextInspectionResult> result_;
  int pageIndex_ = 0;
  bool exporting_ = false;
  FileDropZone* dropZone_ = nullptr;
  FileToolActionButton* read_ = nullptr;
  FileToolActionButton* copy_ = nullptr;
  FileToolActionButton* export_ = nullptr;
  FileToolResultSection* section_ = nullptr;
  QHBoxLayout* chipRow_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* pagePart_ = nullptr;
  QComboBox* pageBox_ = nullptr;
  QLabel* pageLine_ = nullptr;
  QPlainTextEdit* pageText_ = nullptr;
};
