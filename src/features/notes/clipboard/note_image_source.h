#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// Limits of fetching a pasted or shown image from the network: the whole download must end
// within the time and stay within the size.
struct NotesImageFetchLimits {
  qint64 maxBytes = 25 * 1024 * 1024;
  std::chrono::milliseconds timeout{15000};
};

// The limits every fetch uses unless given others; tests shorten them.
NotesImageFetchLimits& notesImageFetchLimits();

// The one network client of note images (pasted sources and images shown from the web): no
// cookies are sent or kept, no credentials are offered.
QNetworkAccessManager& notesImageNetworkAccessManager();

// The bytes of an image named by a pasted source: a "data:image/" address, a "file://"
// address or an absolute path, an "http(s)://" address (2xx only, within the limits).
// Bytes are kept only when they decode as an image, so a pasted page cannot make a note copy
// an arbitrary local file. None for anything else or on any failure.
QCoro::Task<std::optional<QByteArray>> notesEditorResolveImageBytesFromSource(
    QString source, std::optional<NotesImageFetchLimits> limits = std::nullopt);

// Downloads an http(s) address within the limits; none on a status outside 2xx, a body over
// the size, a timeout or any other failure.
QCoro::Task<std::optional<QByteArray>> notesFetchImageBytes(QString url,
                                                            std::optional<NotesImageFetchLimits> limits = std::nullopt);

// Whether the bytes decode as an image.
bool notesBytesDecodeAsImage(const QByteArray& bytes);

// Stores an image named by a pasted source through the importer (which writes the bytes
// beside the note and answers their path); none when the source gives no image or the
// importer stores nothing.
using NotesImageImporter = std::function<QCoro::Task<std::optional<QString>>(QByteArray)>;
QCoro::Task<std::optional<QString>> notesEditorStoreImageSourceLocally(NotesImageImporter importer, QString source);
