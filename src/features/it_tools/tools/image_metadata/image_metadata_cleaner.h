#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class FileToolTemporaryRoot;

// What one image carries: its size as stored, a label from its name, the EXIF text form's
// first lines and four markers found in it.
struct ImageMetadataItem {
  QString sourcePath;
  qint64 fileBytes = 0;
  int width = 0;
  int height = 0;
  QString formatLabel;
  bool hasExif = false;
  bool hasGps = false;
  bool hasDeviceInfo = false;
  bool hasCaptureDate = false;
  QString summary;

  // From the ten-key map a background job answers.
  static ImageMetadataItem fromMap(const QVariantMap& map);
  bool operator==(const ImageMetadataItem&) const = default;
};

// The outcome of one clean (or, after an export, of the export).
struct ImageMetadataCleanResult {
  QString outputDirectory;
  QStringList outputs;
  QStringList failures;

  bool success() const { return !outputs.isEmpty(); }
};

// Shows which metadata local images carry and writes copies without any: every copy is
// decoded by content, turned upright, converted to sRGB and encoded afresh with no EXIF, no
// texts and no colour profile. Each image is a background job of its own, one after another.
class ImageMetadataCleaner {
 public:
  static constexpr int kSummaryLines = 12;
  static constexpr int kEncodeQuality = 92;
  static inline const QString kNoExifSummary = QStringLiteral("未发现可读取的 EXIF 元数据。");
  static inline const QString kExportFolderName = QStringLiteral("图片隐私清理结果");

  // One item per image that decodes, in the given order; the others are left out.
  static QCoro::Task<QList<ImageMetadataItem>> inspect(QStringList paths);
  // Copies into a new run folder; throws only when the root or the run folder cannot be made.
  static QCoro::Task<ImageMetadataCleanResult> clean(QStringList paths, QString format);
  // Copies the outputs into the next free "图片隐私清理结果" folder of folder and answers it;
  // a file-system failure throws.
  static QCoro::Task<QString> exportAll(QStringList outputs, QString folder);
  // The same, synchronously (on a worker thread).
  static QString exportAllNow(const QStringList& outputs, const QString& folder);
  // The result after an export into target: the same copies there.
  static ImageMetadataCleanResult exportedResult(const ImageMetadataCleanResult& result, const QString& target);
  static QCoro::Task<void> cleanupExpiredTemporaryOutputs(QString preserveDirectory = {});
  static QCoro::Task<void> deleteTemporaryOutput(QString folder);

  // One image, synchronously (the body of a background job): the ten-key item map. Throws
  // when the image cannot be read or decoded.
  static QVariantMap inspectOne(const QString& path);
  // One copy, synchronously: the path written. Throws on every failure.
  static QString cleanOne(const QString& format, const QString& runFolder, int n, const QString& path);

  // The EXIF text form: "ifd0", "\tMake: x", "exif", … ; empty without EXIF.
  static QString exifText(const QString& path);
  // The first twelve non-blank lines of the text form, or the no-EXIF sentence.
  static QString summaryOf(const QString& exifText);
  // "JPEG" for a.jpeg; "未知格式" without a ".".
  static QString formatLabel(const QString& path);
  // "png" and "webp" stay, everything else is "jpg".
  static QString normalizedFormat(const QString& format);
  // stem, "_clean-", n, ".", ext, the stem sanitised.
  static QString outputFileName(const QString& sourcePath, int n, const QString& format);
  // The first free "图片隐私清理结果", "-2", "-3" … in folder (not created).
  static QString nextAvailableDirectory(const QString& folder);
  // The temporary root "orvik-image-metadata", created.
  static QString temporaryOutputRoot();
  static const FileToolTemporaryRoot& temporaryRoot();
};
