#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/file_checksum/file_checksum.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class FileDropZone;
class FileToolActionButton;
class FileToolResultSection;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The file checksum tool's card: a file dropped or chosen, its SHA-256, SHA-1 and MD5 in one
// streamed pass, each copied by a click, and the verdict on a pasted expected value.
class FileChecksumCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-file-checksum");

  FileChecksumCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;

  void selectFileForChecksum(const QString& path);
  void chooseFileForChecksum();
  void calculateFileChecksum();

  const QString& chosenPath() const { return path_; }
  const std::optional<FileChecksumResult>& result() const { return result_; }
  bool calculating() const;
  FileDropZone* dropZone() const { return dropZone_; }
  QLineEdit* expectedEditor() const { return expected_; }
  FileToolActionButton* calculateButton() const { return calculate_; }
  FileToolResultSection* section() const { return section_; }

 protected:
  QString jobKey() const override { return kToolId; }

 private:
  void refresh();
  void rebuildResultView();
  void refreshVerdict();

  QString path_;
  std::optional<FileChecksumResult> result_;
  FileDropZone* dropZone_ = nullptr;
  QLineEdit* expected_ = nullptr;
  FileToolActionButton* calculate_ = nullptr;
  FileToolResultSection* section_ = nullptr;
  QWidget* resultList_ = nullptr;
  QVBoxLayout* resultLayout_ = nullptr;
  QLabel* verdict_ = nullptr;
};
