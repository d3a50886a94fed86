#include "features/it_tools/tools/image_collage/image_collage_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/image_frame_encoders.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/oriented_image_reader.h"

namespace {

qint64 collageDefaultBudget() {
  // Half the machine's memory, and never more than 2 GiB for one picture.
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const qint64 cap = qint64(2) << 30;
  if (pages <= 0 || pageSize <= 0) return cap;
  return std::min(cap, qint64(pages) * pageSize / 2);
}

std::atomic<qint64> collageMemoryBudget{collageDefaultBudget()};

QString collageFileName(const QString& path) { return QFileInfo(path).fileName(); }

qint64 collageImageBytes(qint64 width, qint64 height) { return width * height * 4; }

int collageRounded(double value) { return int(std::min<double>(std::lround(value), INT_MAX)); }

// One image decoded upright and sampled to its place in the layout, or why not.
struct CollageDecoded {
  QImage image;
  QSize upright;
  bool failed = false;
  // Refused alone: past the format's side limit or the whole memory budget.
  bool tooLarge = false;
  // Left undecoded: beside the images decoding with it, it would pass the budget.
  bool deferred = false;
  // The bytes each of its size checks counted, in order, to replay against what the images
  // before it hold.
  std::vector<qint64> checkedBytes;
};

// The job of one image. Alone (reserved null), an image whose scaled size breaks the budget
// left or the format's side limit throws: every canvas holding it would too. Beside others, it
// reserves its bytes in reserved against the whole budget and reports instead of throwing.
CollageDecoded decodeCollageImage(const QString& path, const ImageCollageOptions& options, qint64 budgetLeft,
                                  std::atomic<qint64>* reserved) {
  std::optional<OrientedImageReader> reader;
  try {
    reader.emplace(path, ImageTransformer::decodeLimits(), OrientedImageReader::JpegDecode::scaledToTarget);
  } catch (const std::exception&) {
    return {.failed = true};
  }
  const int maxSide = ImageCollageBuilder::maxSideOfFormat(options.format);
  CollageDecoded answer;
  qint64 reservedBytes = 0;
  const auto release = [&] {
    if (reserved) reserved->fetch_sub(reservedBytes);
    reservedBytes = 0;
  };
  // False when the image goes no further (answer says why).
  auto fits = [&](QSize target) {
    const qint64 bytes = collageImageBytes(target.width(), target.height());
    answer.checkedBytes.push_back(bytes);
    if (target.width() > maxSide || target.height() > maxSide || bytes > budgetLeft) {
      if (!reserved) throw ImageCollageTooLarge("the collage would be too large");
      answer.tooLarge = true;
      return false;
    }
    if (reserved) {
      reservedBytes += bytes;
      if (reserved->fetch_add(bytes) + bytes > budgetLeft) {
        release();
        answer.deferred = true;
        return false;
      }
    }
    return true;
  };
  QSize target;
  if (reader->uprightSize().isValid()) {
    target = ImageCollageBuilder::scaledSize(options, reader->uprightSize());
    if (!fits(target)) return answer;
  }
  QImage frame;
  int delayMs = 0;
  try {
    if (!reader->readFrame(target, &frame, &delayMs)) {
      release();
      answer.failed = true;
      return answer;
    }
  } catch (const std::exception&) {
    release();
    answer.failed = true;
    return answer;
  }
  // The header may not tell the size; the decoded frame does.
  const QSize wanted = ImageCollageBuilder::scaledSize(options, reader->uprightSize());
  if (frame.size() != wanted) {
    if (!fits(wanted)) return answer;
    frame = OrientedImageReader::sampleUpright(frame, 1, wanted);
  }
  answer.image = std::move(frame);
  answer.upright = reader->uprightSize();
  return answer;
}

constexpr int kCollagePngCompression = 3;

std::unique_ptr<ImageFrameEncoder> collageEncoder(const QString& format) {
  // The collage carries nothing of its sources: no EXIF, no profile, no texts.
  if (format == QLatin1String("jpg")) return makeJpegFrameEncoder({}, ImageCollageBuilder::kQuality);
  if (format == QLatin1String("webp")) return makeWebpFrameEncoder({}, ImageCollageBuilder::kQuality);
  // A collage is a large canvas of photos (3,256 px square for a 3 x 3 grid of 1,080 px cells):
  // at the default level its encoding took longer than decoding all its photos; level 3 writes
  // it in about half the time for some 8 % more bytes.
  return makePngFrameEncoder({}, kCollagePngCompression);
}

// Straight-alpha source over: the result's alpha and colour from both.
inline QRgb collageBlend(QRgb source, QRgb target) {
  const int sa = qAlpha(source);
  if (sa == 255) return source;
  if (sa == 0) return target;
  const int ta = qAlpha(target);
  const int weight = ta * (255 - sa);  // the target's share, times 255
  const int alpha255 = sa * 255 + weight;
  auto channel = [&](int s, int t) { return (s * sa * 255 + t * weight + alpha255 / 2) / alpha255; };
  return qRgba(channel(qRed(source), qRed(target)), channel(qGreen(source), qGreen(target)),
               channel(qBlue(source), qBlue(target)), (alpha255 + 127) / 255);
}

}  // namespace

ImageCollageResult ImageCollageResult::fromMap(const QVariantMap& map, const QString& outputDirectory) {
  return {
      .outputDirectory = outputDirectory,
      .outputPath = map.value(QStringLiteral("outputPath")).toString(),
      .width = map.value(QStringLiteral("width")).toInt(),
      .height = map.value(QStringLiteral("height")).toInt(),
      .inputCount = map.value(QStringLiteral("inputCount")).toInt(),
      .failures = map.value(QStringLiteral("failures")).toStringList(),
  };
}

ImageCollageOptions ImageCollageOptions::normalized(const QString& layout, int size, int columns, int spacing,
                                                    const QString& background, const QString& format) {
  ImageCollageOptions options;
  options.layout = layout == QLatin1String("horizontal") || layout == QLatin1String("grid") ? layout
                                                                                             : QStringLiteral("vertical");
  options.size = std::clamp(size, 1, ImageCollageBuilder::kMaxSize);
  options.spacing = std::clamp(spacing, 0, ImageCollageBuilder::kMaxSpacing);
  options.format = format == QLatin1String("jpg") || format == QLatin1String("webp") ? format : QStringLiteral("png");
  options.background = background;
  if (options.format == QLatin1String("jpg") && background == QLatin1String("transparent")) {
    options.background = QStringLiteral("white");
  }
  options.columns = options.layout == QLatin1String("grid") ? std::clamp(columns, 1, ImageCollageBuilder::kMaxColumns)
                                                            : columns;
  return options;
}

QRgb ImageCollageBuilder::backgroundColor(const QString& background) {
  if (background == QLatin1String("black")) return qRgba(0, 0, 0, 255);
  if (background == QLatin1String("transparent")) return qRgba(0, 0, 0, 0);
  return qRgba(255, 255, 255, 255);
}

int ImageCollageBuilder::maxSideOfFormat(const QString& format) {
  if (format == QLatin1String("webp")) return kWebpMaxSide;
  if (format == QLatin1String("jpg")) return kJpegMaxSide;
  // PNG allows 2^31 - 1; the memory budget binds long before.
  return INT_MAX;
}

QSize ImageCollageBuilder::scaledSize(const ImageCollageOptions& options, QSize upright) {
  const double w = std::max(1, upright.width());
  const double h = std::max(1, upright.height());
  const int s = options.size;
  // A side never shrinks to nothing: a sliver still takes one row or column.
  if (options.layout == QLatin1String("horizontal")) return {std::max(1, collageRounded(s * (w / h))), s};
  if (options.layout == QLatin1String("grid")) {
    const double ratio = w / h;
    const int cw = ratio >= 1 ? s : collageRounded(s * ratio);
    const int ch = ratio >= 1 ? collageRounded(s / ratio) : s;
    return {std::clamp(cw, 1, s), std::clamp(ch, 1, s)};
  }
  return {s, std::max(1, collageRounded((h / w) * s))};
}

ImageCollagePlan ImageCollageBuilder::plan(const ImageCollageOptions& options, const QList<QSize>& uprightSizes) {
  ImageCollagePlan plan;
  const qint64 n = uprightSizes.size();
  if (n == 0) return plan;
  const int s = options.size;
  const int g = options.spacing;
  if (options.layout == QLatin1String("grid")) {
    const int columns = options.columns;
    const qint64 rows = (n + columns - 1) / columns;
    plan.canvasWidth = qint64(columns) * s + qint64(columns - 1) * g;
    plan.canvasHeight = rows * s + (rows - 1) * g;
    for (int i = 0; i < n; ++i) {
      const QSize cell = scaledSize(options, uprightSizes[i]);
      const qint64 x = qint64(i % columns) * (s + g) + (s - cell.width()) / 2;
      const qint64 y = qint64(i / columns) * (s + g) + (s - cell.height()) / 2;
      plan.placements.append(QRect(int(std::min<qint64>(x, INT_MAX)), int(std::min<qint64>(y, INT_MAX)), cell.width(),
                                   cell.height()));
    }
    return plan;
  }
  const bool horizontal = options.layout == QLatin1String("horizontal");
  qint64 along = 0;
  for (int i = 0; i < n; ++i) {
    const QSize scaled = scaledSize(options, uprightSizes[i]);
    const int at = int(std::min<qint64>(along, INT_MAX));
    plan.placements.append(horizontal ? QRect(at, 0, scaled.width(), scaled.height())
                                      : QRect(0, at, scaled.width(), scaled.height()));
    along += (horizontal ? scaled.width() : scaled.height()) + (i + 1 < n ? g : 0);
  }
  plan.canvasWidth = horizontal ? along : s;
  plan.canvasHeight = horizontal ? s : along;
  return plan;
}

QImage ImageCollageBuilder::compose(const ImageCollagePlan& plan, const QList<QImage>& scaled, QRgb background) {
  QImage canvas(int(plan.canvasWidth), int(plan.canvasHeight), QImage::Format_ARGB32);
  if (canvas.isNull()) throw ImageCollageTooLarge("no memory for the canvas");
  canvas.fill(background);
  for (int i = 0; i < scaled.size() && i < plan.placements.size(); ++i) {
    const QRect at = plan.placements[i];
    const QImage& image = scaled[i];
    const bool opaque = image.format() == QImage::Format_RGB32;
    const int rows = std::min(at.height(), image.height());
    const int columns = std::min(at.width(), image.width());
    for (int y = 0; y < rows; ++y) {
      const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      QRgb* to = reinterpret_cast<QRgb*>(canvas.scanLine(at.y() + y)) + at.x();
      if (opaque) {
        std::copy(from, from + columns, to);
      } else {
        for (int x = 0; x < columns; ++x) to[x] = collageBlend(from[x], to[x]);
      }
    }
  }
  return canvas;
}

qint64 ImageCollageBuilder::memoryBudget() { return collageMemoryBudget.load(); }

void ImageCollageBuilder::setMemoryBudget(qint64 bytes) { collageMemoryBudget.store(bytes > 0 ? bytes : collageDefaultBudget()); }

const FileToolTemporaryRoot& ImageCollageBuilder::temporaryRoot() {
  static const FileToolTemporaryRoot root(QStringLiteral("orvik-image-collage"));
  return root;
}

QString ImageCollageBuilder::temporaryOutputRoot() { return temporaryRoot().path(); }

QCoro::Task<ImageCollageResult> ImageCollageBuilder::build(QStringList paths, QString layout, int size, int columns,
                                                           int spacing, QString background, QString format) {
  QThreadPool* pool = ItToolJobRunner::pool();
  // Each task is named before it is awaited: GCC mishandles a lambda temporary inside co_await.
  auto creating = runOn(pool, [] { return temporaryRoot().createMicrosecondRunFolder(); });
  const QString runFolder = co_await std::move(creating);
  const ImageCollageOptions options = ImageCollageOptions::normalized(layout, size, columns, spacing, background, format);
  // Every image decodes at once on the pool, all of them holding no more than the budget
  // together; then, in order, each is taken as if decoded alone after the ones before it. One the
  // budget left undecoded is decoded then, alone.
  const qint64 budget = memoryBudget();
  const auto reserved = std::make_shared<std::atomic<qint64>>(0);
  QList<QFuture<CollageDecoded>> decoding;
  for (const QString& path : paths) {
    decoding.append(QtConcurrent::run(
        pool, [path, options, budget, reserved] { return decodeCollageImage(path, options, budget, reserved.get()); }));
  }
  QList<QImage> decoded;
  QList<QSize> sizes;
  QStringList failures;
  qint64 heldBytes = 0;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    CollageDecoded image = co_await decoding[i];
    const qint64 budgetLeft = budget - heldBytes;
    if (image.deferred) {
      auto alone = runOn(pool, [path = paths[i], options, budgetLeft] {
        return decodeCollageImage(path, options, budgetLeft, nullptr);
      });
      image = co_await std::move(alone);
    } else {
      for (const qint64 checked : image.checkedBytes) {
        if (image.tooLarge || checked > budgetLeft) throw ImageCollageTooLarge("the collage would be too large");
      }
    }
    if (image.failed) {
      failures.append(collageFileName(paths[i]));
      continue;
    }
    heldBytes += image.image.sizeInBytes();
    sizes.append(image.upright);
    decoded.append(std::move(image.image));
  }
  ImageCollageResult result{.outputDirectory = runFolder, .failures = failures};
  if (decoded.isEmpty()) co_return result;
  const ImageCollagePlan plan = ImageCollageBuilder::plan(options, sizes);
  const qint64 maxSide = maxSideOfFormat(options.format);
  if (plan.canvasWidth > maxSide || plan.canvasHeight > maxSide ||
      collageImageBytes(plan.canvasWidth, plan.canvasHeight) + heldBytes > memoryBudget()) {
    throw ImageCollageTooLarge("the collage would be too large");
  }
  auto composing = runOn(pool, [plan, decoded = std::move(decoded), options, runFolder]() mutable {
    QImage canvas = compose(plan, decoded, backgroundColor(options.background));
    decoded.clear();
    auto encoder = collageEncoder(options.format);
    encoder->addFrame(canvas, 0);
    canvas = QImage();
    const QByteArray bytes = encoder->finish();
    const QString outputPath = QDir(runFolder).filePath(QStringLiteral("collage.") + options.format);
    StorageFs::writeBytesFile(outputPath, bytes, FileToolTemporaryRoot::kOutputFileMode);
    return outputPath;
  });
  result.outputPath = co_await std::move(composing);
  result.width = int(plan.canvasWidth);
  result.height = int(plan.canvasHeight);
  result.inputCount = int(sizes.size());
  co_return result;
}

QString ImageCollageBuilder::exportNow(const QString& collagePath, const QString& folder) {
  return copyToNextFreeFile(collagePath, folder, collageFileName(collagePath));
}

QCoro::Task<QString> ImageCollageBuilder::exportTo(QString collagePath, QString folder) {
  auto exporting = runOn(fileIoPool(), [collagePath, folder] { return exportNow(collagePath, folder); });
  co_return co_await std::move(exporting);
}

ImageCollageResult ImageCollageBuilder::exportedResult(const ImageCollageResult& result, const QString& exportedPath) {
  ImageCollageResult exported = result;
  exported.outputDirectory = QFileInfo(exportedPath).absolutePath();
  exported.outputPath = exportedPath;
  return exported;
}

QCoro::Task<void> ImageCollageBuilder::clearTemporaryOutputs(QString previous) {
  auto clearing = runOn(fileIoPool(), [previous] {
    try {
      temporaryRoot().deleteTemporaryOutput(previous);
      temporaryRoot().cleanupExpiredTemporaryOutputs();
    } catch (const FileSystemError&) {
      // A root that cannot be made has nothing to clear.
    }
  });
  co_await std::move(clearing);
}
