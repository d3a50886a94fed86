#include "features/it_tools/tools/image_metadata/image_metadata_cleaner.h"

#include <exiv2/exiv2.hpp>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/oriented_image_reader.h"

namespace {

QString imageMetadataFileName(const QString& path) { return QFileInfo(path).fileName(); }

// The directories of the text form in their order: exiv2's group name and the printed name.
struct ImageMetadataDirectory {
  const char* group;
  const char* name;
};
constexpr ImageMetadataDirectory kImageMetadataDirectories[] = {
    {"Image", "ifd0"},      {"Photo", "exif"},  {"GPSInfo", "gps"},    {"Iop", "interop"},
    {"Thumbnail", "ifd1"},  {"Image2", "ifd2"}, {"Image3", "ifd3"},
};

QString imageMetadataTagLine(const Exiv2::Exifdatum& datum, const Exiv2::ExifData& exif) {
  std::string tagName = datum.tagName();
  // exiv2 names a tag it has no entry for by its number.
  if (tagName.rfind("0x", 0) == 0) tagName = "<unknown>";
  QString line = u'\t' + QString::fromStdString(tagName);
  if (datum.count() == 0) return line;
  std::string value;
  try {
    value = datum.print(&exif);
  } catch (const std::exception&) {
    value = datum.toString();
  }
  QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
  // One tag, one line, whatever its value holds.
  text.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar(0), u' ');
  return line + QStringLiteral(": ") + text;
}

// The upright frame in sRGB, copied into a new image that carries no colour space and no texts.
QImage imageMetadataCleanPixels(const QImage& upright, const QByteArray& iccProfile) {
  QImage pixels = upright;
  const QColorSpace source = !iccProfile.isEmpty() ? QColorSpace::fromIccProfile(iccProfile) : upright.colorSpace();
  if (source.isValid() && source != QColorSpace(QColorSpace::SRgb)) {
    pixels.setColorSpace(source);
    pixels.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
  }
  const QImage::Format format = pixels.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  if (pixels.format() != format) pixels = pixels.convertToFormat(format);
  QImage fresh(pixels.size(), format);
  if (fresh.isNull()) throw std::runtime_error("no memory for the cleaned image");
  const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
  for (int y = 0; y < pixels.height(); ++y) std::memcpy(fresh.scanLine(y), pixels.constScanLine(y), size_t(rowBytes));
  return fresh;
}

std::unique_ptr<ImageFrameEncoder> imageMetadataEncoder(const QString& format) {
  // No metadata at all goes with the pixels: no EXIF, no texts, no profile.
  if (format == QLatin1String("png")) return makePngFrameEncoder({});
  if (format == QLatin1String("webp")) return makeWebpFrameEncoder({}, ImageMetadataCleaner::kEncodeQuality);
  return makeJpegFrameEncoder({}, ImageMetadataCleaner::kEncodeQuality);
}

}  // namespace

ImageMetadataItem ImageMetadataItem::fromMap(const QVariantMap& map) {
  return {
      .sourcePath = map.value(QStringLiteral("sourcePath")).toString(),
      .fileBytes = map.value(QStringLiteral("fileBytes")).toLongLong(),
      .width = map.value(QStringLiteral("width")).toInt(),
      .height = map.value(QStringLiteral("height")).toInt(),
      .formatLabel = map.value(QStringLiteral("formatLabel")).toString(),
      .hasExif = map.value(QStringLiteral("hasExif")).toBool(),
      .hasGps = map.value(QStringLiteral("hasGps")).toBool(),
      .hasDeviceInfo = map.value(QStringLiteral("hasDeviceInfo")).toBool(),
      .hasCaptureDate = map.value(QStringLiteral("hasCaptureDate")).toBool(),
      .summary = map.value(QStringLiteral("summary")).toString(),
  };
}

QString ImageMetadataCleaner::exifText(const QString& path) {
  ensureExiv2Ready();
  try {
    // The encoded name reaches the file whatever characters it holds; nothing goes through a shell.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    if (!image.get()) return {};
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    if (exif.empty()) return {};
    QString text;
    for (const ImageMetadataDirectory& directory : kImageMetadataDirectories) {
      QString lines;
      for (const Exiv2::Exifdatum& datum : exif) {
        if (datum.groupName() == directory.group) lines += imageMetadataTagLine(datum, exif) + u'\n';
      }
      if (!lines.isEmpty()) text += QString::fromLatin1(directory.name) + u'\n' + lines;
    }
    return text;
  } catch (const std::exception&) {
    // Metadata exiv2 cannot read counts as none.
    return {};
  }
}

QString ImageMetadataCleaner::summaryOf(const QString& exifText) {
  QStringList kept;
  for (const QString& line : exifText.split(u'\n')) {
    if (line.trimmed().isEmpty()) continue;
    kept.append(line);
    if (kept.size() == kSummaryLines) break;
  }
  return kept.isEmpty() ? kNoExifSummary : kept.join(u'\n');
}

QString ImageMetadataCleaner::formatLabel(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot < 0) return QStringLiteral("未知格式");
  return path.mid(dot + 1).toUpper();
}

QString ImageMetadataCleaner::normalizedFormat(const QString& format) { return ImageTransformer::normalizedFormat(format); }

QString ImageMetadataCleaner::outputFileName(const QString& sourcePath, int n, const QString& format) {
  return fileToolOutputStem(sourcePath) + QStringLiteral("_clean-") + QString::number(n) + u'.' + normalizedFormat(format);
}

QVariantMap ImageMetadataCleaner::inspectOne(const QString& path) {
  OrientedImageReader reader(path, ImageTransformer::decodeLimits());
  QImage frame;
  int delayMs = 0;
  // Decoded to prove the content is an image; only the stored size is kept.
  if (!reader.readFrame(QSize(1, 1), &frame, &delayMs)) throw std::runtime_error("the image has no frame");
  const QSize stored = reader.storedSize();
  const QString text = exifText(path);
  const QString lower = text.toLower();
  const bool anyTag = text.contains(QStringLiteral("\n\t"));
  return {
      {QStringLiteral("sourcePath"), path},
      {QStringLiteral("fileBytes"), QFileInfo(path).size()},
      {QStringLiteral("width"), stored.width()},
      {QStringLiteral("height"), stored.height()},
      {QStringLiteral("formatLabel"), formatLabel(path)},
      {QStringLiteral("hasExif"), anyTag},
      {QStringLiteral("hasGps"), lower.contains(QStringLiteral("gps"))},
      {QStringLiteral("hasDeviceInfo"), lower.contains(QStringLiteral("make:")) || lower.contains(QStringLiteral("model:"))},
      {QStringLiteral("hasCaptureDate"),
       lower.contains(QStringLiteral("datetime")) || lower.contains(QStringLiteral("date time"))},
      {QStringLiteral("summary"), summaryOf(text)},
  };
}

QString ImageMetadataCleaner::cleanOne(const QString& format, const QString& runFolder, int n, const QString& path) {
  const QString ext = normalizedFormat(format);
  OrientedImageReader reader(path, ImageTransformer::decodeLimits());
  QImage frame;
  int delayMs = 0;
  if (!reader.readFrame(QSize(), &frame, &delayMs)) throw std::runtime_error("the image has no frame");
  // Wide-gamut pixels become the sRGB colours they show as before the profile goes.
  const QImage clean = imageMetadataCleanPixels(frame, reader.metadata().iccProfile);
  frame = QImage();
  auto encoder = imageMetadataEncoder(ext);
  encoder->addFrame(clean, 0);
  const QByteArray bytes = encoder->finish();
  const QString outputPath = QDir(runFolder).filePath(outputFileName(path, n, ext));
  StorageFs::writeBytesFile(outputPath, bytes, FileToolTemporaryRoot::kOutputFileMode);
  return outputPath;
}

const FileToolTemporaryRoot& ImageMetadataCleaner::temporaryRoot() {
  static const FileToolTemporaryRoot root(QStringLiteral("orvik-image-metadata"));
  return root;
}

QString ImageMetadataCleaner::temporaryOutputRoot() { return temporaryRoot().path(); }

QCoro::Task<QList<ImageMetadataItem>> ImageMetadataCleaner::inspect(QStringList paths) {
  QThreadPool* pool = ItToolJobRunner::pool();
  QList<ImageMetadataItem> items;
  for (const QString& path : paths) {
    // The job answers nothing for an image that fails, so nothing is thrown across the await.
    auto reading = runOn(pool, [path]() -> std::optional<QVariantMap> {
      try {
        return inspectOne(path);
      } catch (...) {
        return std::nullopt;
      }
    });
    const std::optional<QVariantMap> map = co_await std::move(reading);
    if (map) items.append(ImageMetadataItem::fromMap(*map));
  }
  co_return items;
}

QCoro::Task<ImageMetadataCleanResult> ImageMetadataCleaner::clean(QStringList paths, QString format) {
  QThreadPool* pool = ItToolJobRunner::pool();
  auto creating = runOn(pool, [] { return temporaryRoot().createMicrosecondRunFolder(); });
  const QString runFolder = co_await std::move(creating);
  ImageMetadataCleanResult result{.outputDirectory = runFolder};
  for (int i = 0; i < paths.size(); ++i) {
    const QString path = paths.at(i);
    const int n = i + 1;
    auto cleaning = runOn(pool, [format, runFolder, n, path]() -> std::optional<QString> {
      try {
        return cleanOne(format, runFolder, n, path);
      } catch (...) {
        return std::nullopt;
      }
    });
    const std::optional<QString> written = co_await std::move(cleaning);
    if (written) {
      result.outputs.append(*written);
    } else {
      result.failures.append(imageMetadataFileName(path));
    }
  }
  co_return result;
}

QString ImageMetadataCleaner::nextAvailableDirectory(const QString& folder) {
  const QDir parent(folder);
  QString candidate = parent.filePath(kExportFolderName);
  for (int n = 2; StorageFs::entryExists(candidate); ++n) {
    candidate = parent.filePath(numberedFileToolFolderName(kExportFolderName, n));
  }
  return candidate;
}

// The folder is made by exclusive creation, so one that appears meanwhile is never written into.
QString ImageMetadataCleaner::exportAllNow(const QStringList& outputs, const QString& folder) {
  const QString target = createNextFreeFolder(folder, kExportFolderName);
  for (const QString& output : outputs) copyToNextFreeFile(output, target, imageMetadataFileName(output));
  return target;
}

QCoro::Task<QString> ImageMetadataCleaner::exportAll(QStringList outputs, QString folder) {
  auto exporting = runOn(fileIoPool(), [outputs, folder] { return exportAllNow(outputs, folder); });
  co_return co_await std::move(exporting);
}

ImageMetadataCleanResult ImageMetadataCleaner::exportedResult(const ImageMetadataCleanResult& result,
                                                              const QString& target) {
  ImageMetadataCleanResult exported = result;
  exported.outputDirectory = target;
  for (QString& output : exported.outputs) output = target + u'/' + imageMetadataFileName(output);
  return exported;
}

QCoro::Task<void> ImageMetadataCleaner::cleanupExpiredTemporaryOutputs(QString preserveDirectory) {
  auto sweeping = runOn(fileIoPool(), [preserveDirectory] {
    try {
      temporaryRoot().cleanupExpiredTemporaryOutputs(preserveDirectory);
    } catch (const FileSystemError&) {
      // A root that cannot be made has nothing to sweep.
    }
  });
  co_await std::move(sweeping);
}

QCoro::Task<void> ImageMetadataCleaner::deleteTemporaryOutput(QString folder) {
  auto deleting = runOn(fileIoPool(), [folder] {
    try {
      temporaryRoot().deleteTemporaryOutput(folder);
    } catch (const FileSystemError&) {
    }
  });
  co_await std::move(deleting);
}
