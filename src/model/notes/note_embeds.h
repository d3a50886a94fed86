#pragma once

#include <QString>
#include <optional>

#include "base/json_value.h"

// A custom embed of a note delta. In the delta it is the insert object
// {"custom": "<wrapper>"}, the wrapper being the compact JSON text of {"<type>": "<data>"}
// and data the compact JSON text of the payload object: the payload is encoded twice.
// The data text is kept exactly as read, so a payload survives loading and saving byte
// for byte.
struct NoteCustomEmbed {
  QString type;  // "image_attachment", "file_attachment", "audio_file", ...
  QString data;  // the payload's JSON text

  // The payload object; an empty object when data holds no JSON object.
  Json payload() const;
  QString wrapperText() const;
  Json toInsertMap() const;

  static NoteCustomEmbed fromPayload(const QString& type, const Json& payload);
  // The custom embed of an insert object; nullopt for any other insert or a wrapper that is
  // not an object of exactly one text member.
  static std::optional<NoteCustomEmbed> fromInsertMap(const Json& insert);
};

// {"custom": wrapper} for a type and a payload object.
Json customEmbedInsertMap(const QString& type, const Json& payload);

// The last segment of a path, split at "/" or "\".
QString lastPathSegment(const QString& path);
// The last segment's lower-cased extension from its last dot, dot included (".mp3"); empty
// when the segment has no dot.
QString extensionOfPath(const QString& path);

// The "image_attachment" embed of an image: payload "kind" "image", "path", "name" (the
// last segment), "embedId" (the given one, else "image_" + microseconds + "_" + a hash of
// the path) and "width" rounded to a whole number when a finite width is given.
NoteCustomEmbed notesEditorImageAttachmentCustomEmbed(const QString& source,
                                                      const std::optional<QString>& embedId = std::nullopt,
                                                      std::optional<double> width = std::nullopt);
Json notesEditorImageAttachmentInsertMap(const QString& source, const std::optional<QString>& embedId = std::nullopt,
                                         std::optional<double> width = std::nullopt);
