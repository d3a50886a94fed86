#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

#include <qcoro/qcorotask.h>

class FileToolTemporaryRoot;

// The outcome of one build (or, after an export, of the export).
struct ImageCollageResult {
  QString outputDirectory;
  QString outputPath;
  int width = 0;
  int height = 0;
  int inputCount = 0;
  QStringList failures;

  bool success() const { return !outputPath.isEmpty(); }
  // From the five-key map of the background job and the run folder the caller made.
  static ImageCollageResult fromMap(const QVariantMap& map, const QString& outputDirectory);
  bool operator==(const ImageCollageResult&) const = default;
};

// The options of one build after the builder's clamps.
struct ImageCollageOptions {
  QString layout = QStringLiteral("vertical");
  int size = 1080;
  int columns = 2;
  int spacing = 8;
  QString background = QStringLiteral("white");
  QString format = QStringLiteral("png");

  static ImageCollageOptions normalized(const QString& layout, int size, int columns, int spacing,
                                        const QString& background, const QString& format);
};

// Where each image goes on the canvas and at which size; sides as 64-bit numbers, since many
// images can sum past what an int holds.
struct ImageCollagePlan {
  qint64 canvasWidth = 0;
  qint64 canvasHeight = 0;
  QList<QRect> placements;
};

// A whole build refused: the canvas would be too large for memory or for the output format.
class ImageCollageTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Joins local images into one picture: a vertical strip of one width, a horizontal strip of
// one height or a grid of square cells with letterboxed images. Each image is decoded by its
// content and turned upright in a background job of its own, all at once, sampled straight to
// its size by nearest neighbour (a JPEG first decoded at the smallest of libjpeg-turbo's scales
// that covers that size); the canvas is checked against memory and the encoder's side limit
// before it is made, then composed (source over) and encoded in one more job.
class ImageCollageBuilder {
 public:
  static constexpr int kMaxSize = 4096;
  static constexpr int kMaxSpacing = 80;
  static constexpr int kMaxColumns = 8;
  static constexpr int kWebpMaxSide = 16383;
  static constexpr int kJpegMaxSide = 65535;
  static constexpr int kQuality = 90;

  // Builds into a new run folder of the temporary root. Throws when the whole build fails
  // (no run folder, ImageCollageTooLarge, an encoding or write failure).
  static QCoro::Task<ImageCollageResult> build(QStringList paths, QString layout, int size, int columns, int spacing,
                                               QString background, QString format);
  // Copies the collage into folder under its own name or the next free one; answers the copy.
  static QCoro::Task<QString> exportTo(QString collagePath, QString folder);
  static QString exportNow(const QString& collagePath, const QString& folder);
  // The result after an export: the copy and its folder, the figures unchanged.
  static ImageCollageResult exportedResult(const ImageCollageResult& result, const QString& exportedPath);

  // The temporary root "orvik-image-collage", created.
  static QString temporaryOutputRoot();
  static const FileToolTemporaryRoot& temporaryRoot();
  // Deletes previous (a run folder of the root; empty for none), then sweeps expired folders.
  static QCoro::Task<void> clearTemporaryOutputs(QString previous);

  // (r, g, b, a) of "black", "transparent" and everything else (white), as straight ARGB.
  static QRgb backgroundColor(const QString& background);
  // The size of an upright image in the layout (options normalised).
  static QSize scaledSize(const ImageCollageOptions& options, QSize upright);
  // The canvas and the placements of images of the given upright sizes, in order.
  static ImageCollagePlan plan(const ImageCollageOptions& options, const QList<QSize>& uprightSizes);
  // Paints scaled images (each the size of its placement) over the background in order.
  static QImage compose(const ImageCollagePlan& plan, const QList<QImage>& scaled, QRgb background);
  static int maxSideOfFormat(const QString& format);

  // The most bytes the scaled images and the canvas of one build may take together.
  static qint64 memoryBudget();
  static void setMemoryBudget(qint64 bytes);
};
