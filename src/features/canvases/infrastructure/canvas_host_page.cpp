/*
 * Reads the editor page, finds its scene markers and splices a scene into a copy for each start of
 * an editor; it also turns values sent by the page into JSON objects. loadCanvasHostPage starts
 * the read on the file pool at its first call and keeps the future in a static. The worker indexes
 * the markers as part of that read, so renderCanvasHostPage has no searching left to do. The
 * chosen path and the future belong together: changing one has to drop the other.
 */
#include "features/canvases/infrastructure/canvas_host_page.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <stdexcept>

#include <qcoro/qcorofuture.h>

#include "app/storage/io_queues.h"

namespace {

// The quotes are part of the marker, so the bare name elsewhere in the page is left alone.
const QByteArray kQuotedMarker = QByteArrayLiteral("\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"");

struct PageRead {
  CanvasHostPage page;
  QString error;
};

QString& pagePathOverride() {
  static QString path;
  return path;
}

// The one read of the run: pending, then done (with the page or its failure).
std::optional<QFuture<PageRead>>& pageRead() {
  static std::optional<QFuture<PageRead>> read;
  return read;
}

PageRead readPage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {{}, QStringLiteral("Unable to load asset: \"%1\" (%2)").arg(QDir::toNativeSeparators(path), file.errorString())};
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return {{}, QStringLiteral("Unable to load asset: \"%1\" (%2)").arg(QDir::toNativeSeparators(path), file.errorString())};
  }
  return {indexCanvasHostPage(std::move(bytes)), {}};
}

}  // namespace

QString canvasHostPagePath() {
  if (!pagePathOverride().isEmpty()) {
    return pagePathOverride();
  }
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/canvas_host/host.html"));
}

QString canvasHostAssetsFolder() { return QFileInfo(canvasHostPagePath()).absolutePath(); }

void setCanvasHostPagePathForTesting(const QString& path) {
  pagePathOverride() = path;
  pageRead().reset();
}

CanvasHostPage indexCanvasHostPage(QByteArray bytes) {
  CanvasHostPage page{std::move(bytes), {}};
  // Each search resumes behind the last match, so the offsets ascend without overlap, as the
  // rendering needs.
  for (qsizetype found = page.bytes.indexOf(kQuotedMarker); found >= 0;
       found = page.bytes.indexOf(kQuotedMarker, found + kQuotedMarker.size())) {
    page.markers.append(found);
  }
  return page;
}

QCoro::Task<CanvasHostPage> loadCanvasHostPage() {
  if (!pageRead()) {
    const QString path = canvasHostPagePath();
    pageRead() = QtConcurrent::run(fileIoPool(), [path] { return readPage(path); });
  }
  // Awaiting consumes this copy; the stored future stays for later callers, even when the static
  // is reset during the wait.
  QFuture<PageRead> read = *pageRead();
  const PageRead result = co_await std::move(read);
  if (!result.error.isEmpty()) {
    throw std::runtime_error(result.error.toStdString());
  }
  co_return result.page;
}

QString canvasSceneJsonText(const Json& scene) {
  // Invalid UTF-8 becomes the replacement character; the default handler would throw.
  return QString::fromStdString(scene.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray renderCanvasHostPage(const CanvasHostPage& page, const Json& scene) {
  if (page.markers.isEmpty()) {
    return page.bytes;
  }
  const std::string json = scene.dump(-1, ' ', false, Json::error_handler_t::replace);
  // fromRawData borrows the bytes of json, which must live until toBase64 is done. The size below
  // is exact: a page of 1000 bytes with two 38-byte markers and the scene {} (Base64 "e30=", 4
  // bytes) gives 1000 + 2 * (4 + 2 - 38) = 936.
  const QByteArray base64 = QByteArray::fromRawData(json.data(), qsizetype(json.size())).toBase64();
  // Each byte of the page is copied once, straight into its place.
  QByteArray rendered(page.bytes.size() + page.markers.size() * (base64.size() + 2 - kQuotedMarker.size()),
                      Qt::Uninitialized);
  char* out = rendered.data();
  const char* in = page.bytes.constData();
  qsizetype from = 0;
  for (const qsizetype found : page.markers) {
    out = std::copy(in + from, in + found, out);
    *out++ = '"';
    out = std::copy(base64.constData(), base64.constData() + base64.size(), out);
    *out++ = '"';
    from = found + kQuotedMarker.size();
  }
  std::copy(in + from, in + page.bytes.size(), out);
  return rendered;
}

QByteArray renderCanvasHostPage(const QByteArray& page, const Json& scene) {
  return renderCanvasHostPage(indexCanvasHostPage(page), scene);
}

std::optional<Json> decodeCanvasHostPayload(const QVariant& value) {
  if (!value.isValid() || value.isNull()) {
    return std::nullopt;
  }
  QByteArray text;
  if (value.typeId() == QMetaType::QString) {
    text = value.toString().toUtf8();
  } else if (value.typeId() == QMetaType::QByteArray) {
    text = value.toByteArray();
  } else {
    // A map or list converts; a value with no JSON document form gives a null document and so no
    // result.
    const QJsonDocument document = QJsonDocument::fromVariant(value);
    if (document.isNull()) {
      return std::nullopt;
    }
    text = document.toJson(QJsonDocument::Compact);
  }
  // Parsing runs with exceptions off, so bad text comes back as a discarded value.
  Json parsed = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    return std::nullopt;
  }
  return parsed;
}
