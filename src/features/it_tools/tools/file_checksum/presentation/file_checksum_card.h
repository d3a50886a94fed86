#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/file_checksum/file_checksum.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

// The file checksum tool's card: a file dropped or chosen, its SHA-256, SHA-1 and MD5 in one
// streamed pass, each copied by a click, and the verdict on a pasted expected value.
class FileChecksumCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-file-checksum");

  FileChecksumCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectFileForChecksum(const QString& path);
  void calculateFileChecksum();

  const QString& chosenPath() const { return path_; }
  const std::optional<FileChecksumResult>& result() const { return result_; }
  bool calculating() const;
  QLineEdit* expectedEditor() const { return expected_; }
  FileToolActionButton* calculateButton() const { return runButton(); }

 protected:
  QString jobKey() const override { return kToolId; }
  void takePaths(const QStringList& paths) override { selectFileForChecksum(paths.value(0)); }
  bool working() const override { return calculating(); }
  void runTool() override { calculateFileChecksum(); }
  void refresh() override;

 private:
  void rebuildResultView();
  void refreshVerdict();

  QString path_;
  std::optional<FileChecksumResult> result_;
  QLineEdit* expected_ = nullptr;
  QWidget* resultList_ = nullptr;
  QVBoxLayout* resultLayout_ = nullptr;
  QLabel* verdict_ = nullptr;
};
