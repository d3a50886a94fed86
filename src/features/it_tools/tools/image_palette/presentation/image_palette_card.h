#pragma once

#include <QPointer>
#include <QPushButton>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/tools/image_palette/image_palette_extractor.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"

class FileToolActionButton;
class FileToolResultImage;
class FlowLayout;
class QLabel;
class QScrollArea;

// One swatch of the palette: the colour block, its hex value in bold and its RGB and share in
// small grey text. A click copies the hex value.
class ImagePaletteSwatch : public QPushButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 148;
  static constexpr int kBlockHeight = 76;

  ImagePaletteSwatch(const ImagePaletteColor& color, QWidget* parent = nullptr);
  const ImagePaletteColor& color() const { return color_; }
  QLabel* hexLabel() const { return hex_; }
  QLabel* rgbLabel() const { return rgb_; }

 private:
  ImagePaletteColor color_;
  QLabel* hex_ = nullptr;
  QLabel* rgb_ = nullptr;
};

// The image palette tool's card: one image chosen or dropped, its main colours extracted in
// the background and shown as swatches, each copied by a click, all copied as CSS variables.
class ImagePaletteCard : public FileToolCard {
  Q_OBJECT
 public:
  static inline const QString kToolId = QStringLiteral("tool-image-palette");
  // From this width of the result section on, the source image shows above the swatches.
  static constexpr int kPreviewWidth = 680;

  ImagePaletteCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr);

  void selectImageForPalette(const QString& path);
  void extractImagePalette();
  void copyCssVariables();

  const QString& path() const { return path_; }
  bool extracting() const { return extracting_; }
  const std::optional<ImagePaletteResult>& result() const { return result_; }

  FileToolActionButton* extractButton() const { return runButton(); }
  FileToolActionButton* copyCssButton() const { return copyCss_; }
  // The source image above the swatches; null while it is not shown.
  FileToolResultImage* preview() const { return preview_; }
  QList<ImagePaletteSwatch*> swatches() const;

 protected:
  QString jobKey() const override { return kToolId; }
  void resizeEvent(QResizeEvent* event) override;
  void takePaths(const QStringList& paths) override {
    // One image: of a drop of several, the first counts.
    if (!paths.isEmpty()) selectImageForPalette(paths.first());
  }
  bool working() const override { return extracting_; }
  void runTool() override { extractImagePalette(); }
  void refresh() override;

 private:
  static QCoro::Task<void> extract(QPointer<ImagePaletteCard> self, QString path);
  void rebuildSwatches();
  void placePreview();

  QString path_;
  bool extracting_ = false;
  std::optional<ImagePaletteResult> result_;

  QScrollArea* scroll_ = nullptr;
  FileToolResultImage* preview_ = nullptr;
  FlowLayout* swatchFlow_ = nullptr;
  FileToolActionButton* copyCss_ = nullptr;
  bool previewShown_ = false;
};
