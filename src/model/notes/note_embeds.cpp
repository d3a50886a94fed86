/*
 * Turns custom embeds into delta insert objects and back, and builds the image embed from a path.
 * Writing runs from fromPayload through wrapperText to toInsertMap; reading starts at
 * fromInsertMap, which unwraps one layer and leaves data as text until payload() parses it. The
 * path helpers at the end supply the image's name.
 */
#include "model/notes/note_embeds.h"

#include <cmath>

#include "base/unique_clock.h"
#include "model/notes/note_json_fields.h"

namespace {

// A stable, non-negative hash (FNV-1a over UTF-16 units), so ids do not depend on the run.
quint32 stablePathHash(const QString& text) {
  quint32 hash = 2166136261u;
  for (const QChar ch : text) {
    hash ^= ch.unicode();
    // The product wraps modulo 2^32, which is well defined because the operands are unsigned.
    hash *= 16777619u;
  }
  return hash;
}

// Indent -1 gives one line without spaces. The replace handler puts U+FFFD in place of invalid
// UTF-8, where the default handler would throw.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

Json NoteCustomEmbed::payload() const {
  const std::optional<Json> parsed = parseNoteJson(data.toUtf8());
  return parsed && parsed->is_object() ? *parsed : Json::object();
}

QString NoteCustomEmbed::wrapperText() const {
  Json wrapper = Json::object();
  // data goes in as a string, not as a nested object, so its quotes are escaped: type "t" with
  // data {"a":1} gives {"t":"{\"a\":1}"}.
  wrapper[type.toStdString()] = data.toStdString();
  return QString::fromStdString(compact(wrapper));
}

Json NoteCustomEmbed::toInsertMap() const {
  Json insert = Json::object();
  insert["custom"] = wrapperText().toStdString();
  return insert;
}

NoteCustomEmbed NoteCustomEmbed::fromPayload(const QString& type, const Json& payload) {
  return NoteCustomEmbed{type, QString::fromStdString(compact(payload))};
}

std::optional<NoteCustomEmbed> NoteCustomEmbed::fromInsertMap(const Json& insert) {
  const Json* custom = jsonField(insert, "custom");
  if (!custom || !custom->is_string()) {
    return std::nullopt;
  }
  const std::optional<Json> wrapper = parseNoteJson(QByteArray::fromStdString(custom->get<std::string>()));
  // The size test must come before begin() is dereferenced, since an empty object has no first
  // member.
  if (!wrapper || !wrapper->is_object() || wrapper->size() != 1 || !wrapper->begin().value().is_string()) {
    return std::nullopt;
  }
  return NoteCustomEmbed{QString::fromStdString(wrapper->begin().key()), fromJsonString(wrapper->begin().value())};
}

Json customEmbedInsertMap(const QString& type, const Json& payload) {
  return NoteCustomEmbed::fromPayload(type, payload).toInsertMap();
}

QString lastPathSegment(const QString& path) {
  // lastIndexOf gives -1 for a missing separator, so the later one wins and, with neither, mid(0)
  // returns the whole path. "a/b\c.png" gives "c.png"; "a/" gives an empty text.
  const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  return path.mid(separator + 1);
}

QString extensionOfPath(const QString& path) {
  const QString segment = lastPathSegment(path);
  // Only the last segment is searched, so the dot in "v1.2/readme" does not count.
  const qsizetype dot = segment.lastIndexOf(u'.');
  return dot < 0 ? QString() : segment.mid(dot).toLower();
}

NoteCustomEmbed notesEditorImageAttachmentCustomEmbed(const QString& source, const std::optional<QString>& embedId,
                                                      std::optional<double> width) {
  Json payload = Json::object();
  payload["kind"] = "image";
  payload["path"] = toJson(source);
  payload["name"] = toJson(lastPathSegment(source));
  payload["embedId"] =
      toJson(embedId ? *embedId
                     : QStringLiteral("image_%1_%2").arg(uniqueMicrosecondsSinceEpoch()).arg(stablePathHash(source)));
  // Infinity and NaN have no whole number to round to, so the key is left out for them as for no
  // width.
  if (width && std::isfinite(*width)) {
    payload["width"] = static_cast<qint64>(std::llround(*width));
  }
  return NoteCustomEmbed::fromPayload(QStringLiteral("image_attachment"), payload);
}

Json notesEditorImageAttachmentInsertMap(const QString& source, const std::optional<QString>& embedId,
                                         std::optional<double> width) {
  return notesEditorImageAttachmentCustomEmbed(source, embedId, width).toInsertMap();
}
