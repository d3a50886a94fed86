/*
 * Converts and scales a list of images into a temporary run folder, then copies the results to a
 * folder the user picks. transform() creates the run folder and sends the images through
 * transformOne() one after another on a worker pool; an image that fails is listed and the rest go
 * on. Exporting copies the outputs into a newly made folder, and exportedResult() rewrites a
 * result to point there. Run folders are removed by separate calls on the file pool, so an export
 * has to finish before its run folder is deleted. The decode limits are the settings shared by all
 * runs.
 */
#include "features/it_tools/domain/image_transformer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/it_tool_job_runner.h"

namespace {

const QString kImageTransformExportName = QStringLiteral("图片处理结果");

// Atomic because decodeLimits() is read by jobs on pool threads while setDecodeLimits() may be
// called elsewhere. A change reaches images whose reader is created after it.
std::atomic<qint64> imageTransformMaxFramePixels{ImageDecodeLimits{}.maxFramePixels};
std::atomic<qint64> imageTransformMaxTotalBytes{ImageDecodeLimits{}.maxTotalFrameBytes};

QString imageTransformFileName(const QString& path) { return QFileInfo(path).fileName(); }

// Expects a format from normalizedFormat(): whatever is neither png nor webp becomes JPEG. Quality
// has no effect on PNG, which uses its default compression level.
std::unique_ptr<ImageFrameEncoder> imageTransformEncoder(const QString& format, ImageCarriedMetadata metadata,
                                                         int quality) {
  if (format == QLatin1String("png")) return makePngFrameEncoder(std::move(metadata));
  if (format == QLatin1String("webp")) return makeWebpFrameEncoder(std::move(metadata), quality);
  return makeJpegFrameEncoder(std::move(metadata), quality);
}

}  // namespace

// The reading side of the map built by transformOne(); the keys must match there. A missing key
// gives an empty string or 0 instead of an error.
ImageTransformItem ImageTransformItem::fromMap(const QVariantMap& map) {
  return {
      .sourcePath = map.value(QStringLiteral("sourcePath")).toString(),
      .outputPath = map.value(QStringLiteral("outputPath")).toString(),
      .originalBytes = map.value(QStringLiteral("originalBytes")).toLongLong(),
      .outputBytes = map.value(QStringLiteral("outputBytes")).toLongLong(),
      .originalWidth = map.value(QStringLiteral("originalWidth")).toInt(),
      .originalHeight = map.value(QStringLiteral("originalHeight")).toInt(),
      .outputWidth = map.value(QStringLiteral("outputWidth")).toInt(),
      .outputHeight = map.value(QStringLiteral("outputHeight")).toInt(),
  };
}

// Judges by the name's ending alone, ignoring case, so "A.JPG" passes whatever the file holds.
bool ImageTransformer::supportsPath(const QString& path) {
  static const QStringList suffixes = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                       QStringLiteral(".webp"), QStringLiteral(".gif"), QStringLiteral(".bmp"),
                                       QStringLiteral(".tif"), QStringLiteral(".tiff")};
  const QString lower = path.toLower();
  return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& suffix) { return lower.endsWith(suffix); });
}

QStringList ImageTransformer::supportedExistingPaths(const QStringList& paths) {
  QStringList kept;
  QSet<QString> seen;
  for (const QString& raw : paths) {
    const QString path = raw.trimmed();
    // The cheap text checks come first, so the disk is asked only about new paths with a supported
    // suffix. Duplicates are compared as trimmed text, so two spellings of one file both stay. The
    // input order is kept.
    if (path.isEmpty() || seen.contains(path) || !supportsPath(path) || !QFileInfo(path).isFile()) continue;
    seen.insert(path);
    kept.append(path);
  }
  return kept;
}

// The match is exact; other values, "jpeg" included, become "jpg", which also serves as the file
// extension.
QString ImageTransformer::normalizedFormat(const QString& format) {
  if (format == QLatin1String("png") || format == QLatin1String("webp")) return format;
  return QStringLiteral("jpg");
}

int ImageTransformer::clampedQuality(int quality) { return std::clamp(quality, 1, 100); }

QSize ImageTransformer::scaledSize(QSize upright, int maxSide) {
  const int w = upright.width();
  const int h = upright.height();
  // A maxSide of 0 or less means no scaling, and images are not enlarged. An empty or unknown size
  // comes back unchanged, which also avoids dividing by zero.
  if (maxSide <= 0 || std::max(w, h) <= maxSide || w <= 0 || h <= 0) return upright;
  // std::lround rounds halves away from zero; a side never shrinks to nothing.
  if (w < h) return {std::max(1, int(std::lround(maxSide * (double(w) / h)))), maxSide};
  // With maxSide 1600, 4000x3000 becomes 1600x1200, and 3000x4000 becomes 1200x1600 in the branch
  // above. At maxSide 100, 5000x1 would round to height 0 and is held at 1.
  return {maxSide, std::max(1, int(std::lround((double(h) / w) * maxSide)))};
}

// "photo.png" with n = 3 and "webp" gives "photo-3.webp". The number keeps sources with equal
// names from different folders apart within one run.
QString ImageTransformer::outputFileName(const QString& sourcePath, int n, const QString& format) {
  return fileToolOutputStem(sourcePath) + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + normalizedFormat(format);
}

ImageDecodeLimits ImageTransformer::decodeLimits() {
  return {imageTransformMaxFramePixels.load(), imageTransformMaxTotalBytes.load()};
}

void ImageTransformer::setDecodeLimits(ImageDecodeLimits limits) {
  imageTransformMaxFramePixels.store(limits.maxFramePixels);
  imageTransformMaxTotalBytes.store(limits.maxTotalFrameBytes);
}

// Runs on a worker thread and handles one image from reading to the written file. It reports
// failure by throwing; transform() catches that inside the job.
QVariantMap ImageTransformer::transformOne(const QString& format, int maxSide, const QString& runFolder, int n,
                                           int quality, const QString& path) {
  const QString ext = normalizedFormat(format);
  OrientedImageReader reader(path, decodeLimits());
  QImage frame;
  int delayMs = 0;
  QSize target = scaledSize(reader.uprightSize(), maxSide);
  if (!reader.readFrame(target, &frame, &delayMs)) throw std::runtime_error("the image has no frame");
  const QSize stored = reader.storedSize();
  // The size read from the header may be missing; the first frame tells it for sure.
  const QSize upright = reader.uprightSize();
  // The first frame was read for the old target, so it is resampled here, and the later frames are
  // read at the new target directly. Without this, frames could differ in size, which the PNG
  // encoder refuses.
  if (scaledSize(upright, maxSide) != target) {
    target = scaledSize(upright, maxSide);
    frame = OrientedImageReader::sampleUpright(frame, 1, target);
  }
  // The loop below asks wantsMoreFrames() first, so for JPEG no second frame is decoded.
  auto encoder = imageTransformEncoder(ext, reader.metadata(), clampedQuality(quality));
  encoder->addFrame(frame, delayMs);
  while (encoder->wantsMoreFrames() && reader.readFrame(target, &frame, &delayMs)) encoder->addFrame(frame, delayMs);
  // Frees the decoded pixels before the encoder assembles the whole file in memory.
  frame = QImage();
  const QByteArray bytes = encoder->finish();
  const QString outputPath = QDir(runFolder).filePath(outputFileName(path, n, ext));
  StorageFs::writeBytesFile(outputPath, bytes, FileToolTemporaryRoot::kOutputFileMode);
  return {
      {QStringLiteral("sourcePath"), path},
      {QStringLiteral("outputPath"), outputPath},
      {QStringLiteral("originalBytes"), QFileInfo(path).size()},
      {QStringLiteral("outputBytes"), qint64(bytes.size())},
      {QStringLiteral("originalWidth"), stored.width()},
      {QStringLiteral("originalHeight"), stored.height()},
      {QStringLiteral("outputWidth"), target.width()},
      {QStringLiteral("outputHeight"), target.height()},
  };
}

// One root object for all callers, created on first use; C++ makes that initialization
// thread-safe, which matters as pool jobs call this.
const FileToolTemporaryRoot& ImageTransformer::temporaryRoot() {
  static const FileToolTemporaryRoot root(QStringLiteral("orvik-image-tools"));
  return root;
}

QString ImageTransformer::temporaryOutputRoot() { return temporaryRoot().path(); }

// The parameters are taken by value because the coroutine outlives the caller's full expression. A
// failure to create the run folder is not turned into a result but leaves through the task.
QCoro::Task<ImageTransformResult> ImageTransformer::transform(QStringList paths, QString format, int maxSide,
                                                              std::function<void(int, int)> progress, int quality) {
  QThreadPool* pool = ItToolJobRunner::pool();
  // Each task is named before it is awaited: GCC mishandles a lambda temporary inside co_await.
  auto creating = runOn(pool, [] { return temporaryRoot().createMicrosecondRunFolder(); });
  const QString runFolder = co_await std::move(creating);
  ImageTransformResult result{.outputDirectory = runFolder};
  const int total = int(paths.size());
  for (int i = 0; i < total; ++i) {
    const QString path = paths.at(i);
    // The number follows the input position, not the successes: if the second of three images
    // fails, the outputs end in -1 and -3.
    const int n = i + 1;
    // The job answers nothing for an image that fails, so nothing is thrown across the await.
    auto converting = runOn(pool, [format, maxSide, runFolder, n, quality, path]() -> std::optional<QVariantMap> {
      try {
        return transformOne(format, maxSide, runFolder, n, quality, path);
      } catch (...) {
        return std::nullopt;
      }
    });
    // Awaiting each job before starting the next keeps this run to one image in work at a time and
    // the results in input order.
    const std::optional<QVariantMap> map = co_await std::move(converting);
    if (map) {
      result.items.append(ImageTransformItem::fromMap(*map));
    } else {
      result.failures.append(imageTransformFileName(path));
    }
    // Failed images count as progress too, so the last call reports n equal to total. An empty
    // list makes no call.
    if (progress) progress(n, total);
  }
  co_return result;
}

// Only looks for a free name and creates nothing. Another program may take the name afterwards, so
// the folder exportAllNow() returns is the one to rely on.
QString ImageTransformer::nextAvailableDirectory(const QString& folder) {
  const QDir parent(folder);
  QString candidate = parent.filePath(kImageTransformExportName);
  for (int n = 2; StorageFs::entryExists(candidate); ++n) {
    candidate = parent.filePath(numberedFileToolFolderName(kImageTransformExportName, n));
  }
  return candidate;
}

// The folder is made by exclusive creation, so one that appears meanwhile is never written into.
QString ImageTransformer::exportAllNow(const QList<ImageTransformItem>& items, const QString& folder) {
  const QString target = createNextFreeFolder(folder, kImageTransformExportName);
  for (const ImageTransformItem& item : items) {
    copyToNextFreeFile(item.outputPath, target, imageTransformFileName(item.outputPath));
  }
  return target;
}

// The job captures its own copies of the list and folder, so it does not depend on the caller's
// objects while it runs on the file pool.
QCoro::Task<QString> ImageTransformer::exportAll(QList<ImageTransformItem> items, QString folder) {
  auto exporting = runOn(fileIoPool(), [items, folder] { return exportAllNow(items, folder); });
  co_return co_await std::move(exporting);
}

// Rewrites paths in a copy and does not touch the disk. It holds only for the folder that
// exporting these same items returned, since it assumes each file kept its name there. Source
// paths, sizes and failures stay as they were.
ImageTransformResult ImageTransformer::exportedResult(const ImageTransformResult& result, const QString& target) {
  ImageTransformResult exported = result;
  exported.outputDirectory = target;
  for (ImageTransformItem& item : exported.items) {
    item.outputPath = target + QLatin1Char('/') + imageTransformFileName(item.outputPath);
  }
  return exported;
}

// The catch sits inside the job, so a FileSystemError ends there and the awaiting code carries on;
// other exceptions are not caught here.
QCoro::Task<void> ImageTransformer::cleanupExpiredTemporaryOutputs(QString preserveDirectory) {
  auto sweeping = runOn(fileIoPool(), [preserveDirectory] {
    try {
      temporaryRoot().cleanupExpiredTemporaryOutputs(preserveDirectory);
    } catch (const FileSystemError&) {
      // A root that cannot be made has nothing to sweep.
    }
  });
  co_await std::move(sweeping);
}

// Pass a run folder, not the root: the root's own check leaves the root and paths outside it
// alone. File system errors are dropped as in the sweep, so completion does not prove that the
// folder is gone.
QCoro::Task<void> ImageTransformer::deleteTemporaryOutput(QString folder) {
  auto deleting = runOn(fileIoPool(), [folder] {
    try {
      temporaryRoot().deleteTemporaryOutput(folder);
    } catch (const FileSystemError&) {
    }
  });
  co_await std::move(deleting);
}
