#pragma once

#include <QSet>
#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

// The attachment references a note document holds, read and rewritten.
namespace notes_fs {

// Attachment references of a note document (paths inside the attachment folder named
// directoryName). None when the text is not a block document.
struct NoteAssetReferences {
  QSet<QString> paths;
  // A reference into some other ".note.assets" folder: the document was written for another
  // name of the note, so its own files cannot be judged.
  bool pointsElsewhere = false;
};
std::optional<NoteAssetReferences> extractReferencedNoteAssets(const QString& text,
                                                               const QString& directoryName);
// The references of a delta's embeds (a list of operations), inside directoryName.
QSet<QString> referencedNoteAssetsInDelta(const nlohmann::ordered_json& delta, const QString& directoryName);
// The document text with every reference "<oldName>/..." turned into "<newName>/...";
// none when the text is no document or holds no such reference.
std::optional<QString> rewriteNoteAssetReferences(const QString& text, const QString& oldDirectoryName,
                                                  const QString& newDirectoryName);

}  // namespace notes_fs
