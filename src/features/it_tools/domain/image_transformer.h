#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include <qcoro/qcorotask.h>

#include "features/it_tools/domain/oriented_image_reader.h"

class FileToolTemporaryRoot;

// One converted image.
struct ImageTransformItem {
  QString sourcePath;
  QString outputPath;
  qint64 originalBytes = 0;
  qint64 outputBytes = 0;
  int originalWidth = 0;
  int originalHeight = 0;
  int outputWidth = 0;
  int outputHeight = 0;

  // From the eight-key map a background job answers.
  static ImageTransformItem fromMap(const QVariantMap& map);
  bool operator==(const ImageTransformItem&) const = default;
};

// The outcome of one run (or, after an export, of the export).
struct ImageTransformResult {
  QString outputDirectory;
  QList<ImageTransformItem> items;
  QStringList failures;

  bool success() const { return !items.isEmpty(); }
};

// Batch shrinking and converting of local images to JPEG, PNG or WebP. Every image is decoded
// by content with all its frames, turned upright, scaled down by nearest-neighbour sampling
// and encoded in a background job of its own, one after another.
class ImageTransformer {
 public:
  // The one test of a supported image file for every image tool: by the path's text.
  static bool supportsPath(const QString& path);
  // The paths that name existing files supportsPath accepts: trimmed, first occurrences only,
  // in the given order.
  static QStringList supportedExistingPaths(const QStringList& paths);

  // Converts paths into a new run folder of the temporary root. progress gets (n, total) after
  // every image, on the caller's thread. Throws only when the run folder cannot be made.
  static QCoro::Task<ImageTransformResult> transform(QStringList paths, QString format, int maxSide,
                                                     std::function<void(int, int)> progress, int quality);
  // Copies every item's output file into the next free "图片处理结果" folder of folder and
  // answers that folder; a file-system failure throws std::runtime_error.
  static QCoro::Task<QString> exportAll(QList<ImageTransformItem> items, QString folder);
  // The same, synchronously (on a worker thread).
  static QString exportAllNow(const QList<ImageTransformItem>& items, const QString& folder);
  // The result after an export into target: the same items pointing at their copies there.
  static ImageTransformResult exportedResult(const ImageTransformResult& result, const QString& target);
  static QCoro::Task<void> cleanupExpiredTemporaryOutputs(QString preserveDirectory = {});
  static QCoro::Task<void> deleteTemporaryOutput(QString folder);

  // One image, synchronously (the body of a background job): the eight-key item map.
  static QVariantMap transformOne(const QString& format, int maxSide, const QString& runFolder, int n, int quality,
                                  const QString& path);
  // The first free "图片处理结果", "图片处理结果-2" … in folder (not created).
  static QString nextAvailableDirectory(const QString& folder);
  // The temporary root "orvik-image-tools", created.
  static QString temporaryOutputRoot();
  static const FileToolTemporaryRoot& temporaryRoot();

  // "png" and "webp" stay, everything else is "jpg".
  static QString normalizedFormat(const QString& format);
  static int clampedQuality(int quality);
  // The upright size after the longest-side limit (0 keeps it).
  static QSize scaledSize(QSize upright, int maxSide);
  // stem, "-", n, ".", ext, the stem sanitised.
  static QString outputFileName(const QString& sourcePath, int n, const QString& format);

  // The decode bounds every conversion uses; tests set them small.
  static ImageDecodeLimits decodeLimits();
  static void setDecodeLimits(ImageDecodeLimits limits);
};
