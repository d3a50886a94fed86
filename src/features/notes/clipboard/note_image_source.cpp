/*
 * Finds the bytes behind a pasted image source and can hand them to an importer for storage. The
 * resolver chooses a reader by the source's prefix, and bytes from every reader pass through
 * keepImage, which lets through only what decodes as an image. The network and file readers work
 * within size limits taken from the caller or else from the shared limits. Failures at each stage
 * come back as none.
 */
#include "features/notes/clipboard/note_image_source.h"

#include "app/platform/capped_http_fetch.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace {

std::optional<QByteArray> keepImage(QByteArray bytes) {
  if (bytes.isEmpty() || !notesBytesDecodeAsImage(bytes)) {
    return std::nullopt;
  }
  return bytes;
}

// Splits at the first comma: "data:image/png;base64,QUJD" has the header "data:image/png;base64"
// and the payload "QUJD". Without the ";base64" ending the payload is percent-decoded.
std::optional<QByteArray> dataAddressBytes(const QString& source) {
  const qsizetype comma = source.indexOf(u',');
  if (comma < 0) {
    return std::nullopt;
  }
  const QString header = source.left(comma);
  const QByteArray payload = source.mid(comma + 1).toLatin1();
  if (header.endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive)) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
      return std::nullopt;
    }
    return decoded.decoded;
  }
  return QByteArray::fromPercentEncoding(payload);
}

std::optional<QByteArray> localFileBytes(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  // The size is checked before reading, so a large file is not loaded; exactly maxBytes still
  // passes. Directories and devices are not regular files and are refused.
  if (!info.isFile() || info.size() > maxBytes) {
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  return file.readAll();
}

}  // namespace

bool notesBytesDecodeAsImage(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) {
    return false;
  }
  QImageReader reader(&buffer);
  // Decodes the whole image, so a valid header followed by broken data does not suffice.
  return !reader.read().isNull();
}

QNetworkAccessManager& notesImageNetworkAccessManager() { return cappedFetchNetworkAccessManager(); }

NotesImageFetchLimits& notesImageFetchLimits() {
  // Shared and changeable: a new value applies to later calls that give no limits of their own.
  static NotesImageFetchLimits limits;
  return limits;
}

QCoro::Task<std::optional<QByteArray>> notesFetchImageBytes(QString url, std::optional<NotesImageFetchLimits> given) {
  const NotesImageFetchLimits limits = given.value_or(notesImageFetchLimits());
  auto fetch = fetchCappedBytes(std::move(url), HttpFetchLimits{limits.maxBytes, limits.timeout, std::nullopt});
  co_return co_await std::move(fetch);
}

// The source is taken by value, so the coroutine owns it while suspended.
QCoro::Task<std::optional<QByteArray>> notesEditorResolveImageBytesFromSource(
    QString source, std::optional<NotesImageFetchLimits> given) {
  const NotesImageFetchLimits limits = given.value_or(notesImageFetchLimits());
  const QString trimmed = source.trimmed();
  if (trimmed.isEmpty()) {
    co_return std::nullopt;
  }
  if (trimmed.startsWith(QStringLiteral("data:image/"), Qt::CaseInsensitive)) {
    std::optional<QByteArray> bytes = dataAddressBytes(trimmed);
    co_return bytes ? keepImage(std::move(*bytes)) : std::nullopt;
  }
  if (trimmed.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive)) {
    const QUrl url(trimmed);
    std::optional<QByteArray> bytes =
        url.isLocalFile() ? localFileBytes(url.toLocalFile(), limits.maxBytes) : std::nullopt;
    co_return bytes ? keepImage(std::move(*bytes)) : std::nullopt;
  }
  if (trimmed.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
      trimmed.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
    auto fetch = notesFetchImageBytes(trimmed, limits);
    std::optional<QByteArray> bytes = co_await std::move(fetch);
    // The download accepts a body of whatever kind, so the image check happens here.
    co_return bytes ? keepImage(std::move(*bytes)) : std::nullopt;
  }
  if (trimmed.startsWith(u'/')) {
    std::optional<QByteArray> bytes = localFileBytes(trimmed, limits.maxBytes);
    co_return bytes ? keepImage(std::move(*bytes)) : std::nullopt;
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> notesEditorStoreImageSourceLocally(NotesImageImporter importer, QString source) {
  auto resolve = notesEditorResolveImageBytesFromSource(source);
  const std::optional<QByteArray> bytes = co_await std::move(resolve);
  if (!bytes || bytes->isEmpty() || !importer) {
    co_return std::nullopt;
  }
  auto store = importer(*bytes);
  std::optional<QString> path = co_await std::move(store);
  if (!path || path->isEmpty()) {
    co_return std::nullopt;
  }
  co_return path;
}
