#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// One extracted colour: each channel a multiple of 17, and its share of the counted samples.
struct ImagePaletteColor {
  int red = 0;
  int green = 0;
  int blue = 0;
  double percentage = 0;

  // "#RRGGBB", upper case.
  QString hex() const;
  // "RGB(r, g, b) · 23.4%".
  QString rgbShareText() const;
  bool operator==(const ImagePaletteColor&) const = default;
};

struct ImagePaletteResult {
  QString sourcePath;
  int width = 0;
  int height = 0;
  QList<ImagePaletteColor> colors;

  // One "--palette-i: #HEX;" line per colour, joined by "\n", none after the last.
  QString cssVariables() const;
  // From the four-key map of the background job; a missing or mistyped value throws
  // std::runtime_error.
  static ImagePaletteResult fromMap(const QVariantMap& map);
};

// The main colours of one local image: sampled on a grid of about 70000 points of the upright
// picture, quantised to 4 bits a channel, the most frequent buckets kept unless they lie
// within an L1 distance of 52 of a colour already kept.
class ImagePaletteExtractor {
 public:
  static constexpr int kMaxColors = 6;
  static constexpr int kTargetSamples = 70000;
  static constexpr int kMinAlpha = 16;
  static constexpr int kMinDistance = 52;

  // Decodes and samples path (trimmed) on the tools' job pool. Throws the worker's error.
  static QCoro::Task<ImagePaletteResult> extract(QString path);
  // The body of the background job: {"sourcePath", "width", "height", "colors"}; throws
  // std::runtime_error "无法识别图片格式。" or "图片没有可用的可见像素。", or a read failure.
  static QVariantMap extractOnWorker(const QString& path, int maxColors);

  // The grid step for an upright image of w × h.
  static int sampleStep(int width, int height);
  static ImagePaletteColor colorFromKey(int key);
  static int colorDistance(const ImagePaletteColor& a, const ImagePaletteColor& b);
};
