#pragma once

#include <QString>
#include <optional>

#include "features/it_tools/tools/qr_code/qr_code_image_renderer.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The QR code tool's card: a text, an address or a Wi-Fi configuration turned into a
// 1024 x 1024 PNG in a private run folder, shown, previewed and exported as "qrcode.png".
class QrCodeCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-qr-code");
  // Said when the tool's temporary folder cannot be used safely.
  static QString qrCodeUnsafeFolderMessage();

  QrCodeCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  // The payload of the inputs; throws QrCodeFormatError.
  QString buildQrCodePayload() const;
  void generateQrCode();
  void exportQrCode();
  // Clears the result after applying change and deletes its run folder in the background.
  void discardQrCodePreview(const std::function<void()>& change = {});

  bool generating() const;
  const std::optional<QrCodeImageResult>& result() const { return result_; }
  const QString& contentType() const { return contentType_; }
  QComboBox* contentTypeBox() const { return contentTypeBox_; }
  QLineEdit* contentEditor() const { return content_; }
  QLineEdit* ssidEditor() const { return ssid_; }
  QLineEdit* passwordEditor() const { return password_; }
  QComboBox* securityBox() const { return securityBox_; }
  QPushButton* hiddenChip() const { return hiddenChip_; }
  FileToolActionButton* generateButton() const { return runButton(); }
  QLabel* imageLabel() const { return image_; }

 protected:
  QString jobKey() const override { return kToolId; }
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void takePaths(const QStringList&) override {}
  bool working() const override { return generating(); }
  void runTool() override { generateQrCode(); }
  void exportResults() override { exportQrCode(); }
  void refresh() override;
  QString keptOutputFolder() const override { return result_ ? result_->outputDirectory : QString(); }

 private:
  void showResultImage();

  QString contentType_ = QStringLiteral("text");
  QString wifiSecurity_ = QStringLiteral("WPA");
  bool wifiHidden_ = false;
  std::optional<QrCodeImageResult> result_;

  QComboBox* contentTypeBox_ = nullptr;
  QWidget* contentField_ = nullptr;
  QLabel* contentLabel_ = nullptr;
  QLineEdit* content_ = nullptr;
  QWidget* wifiFields_ = nullptr;
  QLineEdit* ssid_ = nullptr;
  QLineEdit* password_ = nullptr;
  QComboBox* securityBox_ = nullptr;
  QPushButton* hiddenChip_ = nullptr;
  QWidget* resultView_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* length_ = nullptr;
  QWidget* sideColumn_ = nullptr;
  class QBoxLayout* resultLayout_ = nullptr;
};
