#pragma once

#include <QString>
#include <optional>

#include "base/json_value.h"

// The file an image, file, audio or video block shows.
struct AttachmentRef {
  QString path;  // absolute, or relative to the note's folder
  QString name;  // the name shown for it
  QString mime = QStringLiteral("application/octet-stream");
  std::optional<qint64> size;  // bytes

  // {"path", "name", "mime", "size"}; an unknown size is null.
  Json toJson() const;
  // Throws NoteDocumentTypeError when a field has a JSON type it does not accept.
  static AttachmentRef fromJson(const Json& map);
};
