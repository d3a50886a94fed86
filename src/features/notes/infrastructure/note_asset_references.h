#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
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

// The files inside any note's attachment folder that a note document in noteFolder names
// (absolute, cleaned paths).
QSet<QString> noteAssetFilesReferencedBy(const QString& text, const QString& noteFolder);
// The references of a delta's embeds into any note's attachment folder, each once, in order.
QStringList relativeNoteAssetReferencesInDelta(const nlohmann::ordered_json& delta);
// The delta with each reference that replacements names turned into its replacement; none when
// nothing changed.
std::optional<nlohmann::ordered_json> replaceNoteAssetReferencesInDelta(const nlohmann::ordered_json& delta,
                                                                        const QHash<QString, QString>& replacements);

}  // namespace notes_fs
