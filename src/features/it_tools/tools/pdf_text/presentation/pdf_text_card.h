/*
 * Declares a card that holds a chosen PDF path, the last reading result and the previewed page,
 * and plugs them into the shared file tool frame. The protected overrides forward the frame's
 * requests to the public methods, so buttons and direct callers take the same path.
 */
#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/pdf_text/pdf_text_extractor.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QWidget;

// The PDF information and text tool's card: pages, sizes, the encrypted flag, the file size
// and each page's text layer, copied whole or exported as "<stem>-text.txt".
class PdfTextCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-pdf-text");

  PdfTextCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectPdfForTextExtraction(const QString& path);
  void inspectPdfText();
  void exportPdfText();

  bool reading() const;
  const QString& chosenPath() const { return path_; }
  const std::optional<PdfTextInspectionResult>& result() const { return result_; }
  int pageIndex() const { return pageIndex_; }
  FileToolActionButton* readButton() const { return runButton(); }
  // Position 1 is the copy action in the list declared in the .cpp; the two must change together.
  FileToolActionButton* copyButton() const { return action(1); }
  QComboBox* pageBox() const { return pageBox_; }
  QPlainTextEdit* pageText() const { return pageText_; }
  QLabel* pageLine() const { return pageLine_; }
  QStringList chips() const;

 protected:
  QString jobKey() const override { return kToolId; }
  // Takes the first path and ignores the rest. An empty list gives an empty string, which the
  // selection rejects with a toast.
  void takePaths(const QStringList& paths) override { selectPdfForTextExtraction(paths.value(0)); }
  bool working() const override { return reading(); }
  void runTool() override { inspectPdfText(); }
  void exportResults() override { exportPdfText(); }
  void refresh() override;

 private:
  void rebuildResultView();
  void showPage();

  QString path_;
  // Empty means nothing has been read for the current file; a failed read is stored as a result
  // with success false.
  std::optional<PdfTextInspectionResult> result_;
  // Zero-based, while the page numbers shown to the user start at 1.
  int pageIndex_ = 0;
  QHBoxLayout* chipRow_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* pagePart_ = nullptr;
  QComboBox* pageBox_ = nullptr;
  QLabel* pageLine_ = nullptr;
  QPlainTextEdit* pageText_ = nullptr;
};
