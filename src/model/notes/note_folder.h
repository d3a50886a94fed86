#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "base/json_value.h"

// One directory of the notes tree, identified by its data-root-relative path.
struct NoteFolder {
  QString id;
  QString name;
  std::optional<QString> parentId;  // none at the top level and at the top of the trash
  QString createdAt;
  QString trashedAt;  // empty outside the trash

  Json toJson() const;
  // Throws JsonTypeError when "id" or "name" is not a text.
  static NoteFolder fromJson(const Json& json);

  bool operator==(const NoteFolder&) const = default;
};

// The folder with the id, or null.
const NoteFolder* findNoteFolder(const std::vector<NoteFolder>& folders, const QString& id);
