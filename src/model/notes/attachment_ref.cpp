/*
 * Converts attachment details to and from JSON through the note field readers, which report a
 * missing field as an empty optional.
 */
#include "model/notes/attachment_ref.h"

#include "model/notes/note_json_fields.h"

Json AttachmentRef::toJson() const {
  Json map = Json::object();
  map["path"] = ::toJson(path);
  map["name"] = ::toJson(name);
  map["mime"] = ::toJson(mime);
  map["size"] = noteOptionalJson(size);
  return map;
}

AttachmentRef AttachmentRef::fromJson(const Json& map) {
  AttachmentRef attachment;
  attachment.path = noteTextField(map, "path").value_or(QString());
  attachment.name = noteTextField(map, "name").value_or(QString());
  // The fallback is the field's own initial value, so the default type is defined only in the
  // struct.
  attachment.mime = noteTextField(map, "mime").value_or(attachment.mime);
  attachment.size = noteIntegerField(map, "size");
  return attachment;
}
