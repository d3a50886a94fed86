#pragma once

#include <QString>
#include <optional>

#include "base/json_value.h"
#include "model/notes/rich_text_delta.h"

// What an embed of a note delta shows, and the operations on inline images that the editor's
// resize, drag and paste use. Offsets count UTF-16 units, one per embed.

// The payload object of a custom embed's data text: an object with "path", "kind", "name" or
// "width"; else a one-entry wrapper whose text value decodes to an object. None otherwise.
std::optional<Json> notesCustomEmbedPayloadFromNodeData(const QString& data);

struct NoteEmbedPresentation {
  enum class Kind { image, videoCard, fileCard, audioCard, fallback, empty };
  Kind kind = Kind::empty;
  // image: the source as stored, the stored width and the embed id
  QString source;
  std::optional<double> width;
  std::optional<QString> embedId;
  // cards: the title ("attachment" when nameless) and the subtitle (extension · path)
  QString title;
  QString subtitle;
  // fallback: the embed's type
  QString type;
};

// How an embed (its insert map and the attributes of its operation) is drawn in a note whose
// folder is assetBaseDirectory. A custom embed is drawn by its type wherever it stands; a
// damaged payload or a field of the wrong type draws nothing.
NoteEmbedPresentation notesEmbedPresentation(const Json& insertMap, const Json& attributes,
                                             const QString& assetBaseDirectory);

// A card's path: absolute ones as they are, others joined to the note's folder.
QString notesEmbedCardPath(const QString& path, const QString& assetBaseDirectory);
bool notesEditorIsHttpImageSource(const QString& source);
// The file an image source names: "file://" converted, "/..." as it is, else joined to the folder.
QString notesEditorResolvedImagePath(const QString& source, const QString& assetBaseDirectory);

// The width an image shows at: the width being dragged, else the stored one, else
// min(available, 320), clamped to 120 … available (at least 120). An available width that
// is not a positive finite number counts as 640.
double notesEditorDisplayedImageWidth(double available, std::optional<double> dragWidth,
                                      std::optional<double> storedWidth);
// The first "width: Npx" of a style text.
std::optional<double> notesEditorWidthFromStyle(const QString& style);
// A plain image's width from its operation's attributes: "width" as a number, else the style's.
std::optional<double> notesEditorImageWidthFromAttributes(const Json& attributes);

bool notesEditorMatchesImageEmbedPayload(const Json& payload, const std::optional<QString>& embedId,
                                         const QString& source);
// The delta with the width (rounded) written into every matching image embed: a plain image of
// that source becomes an "image_attachment"; none when nothing matched.
std::optional<RichTextDelta> notesEditorRewriteImageEmbedWidthInDelta(const RichTextDelta& delta,
                                                                      const std::optional<QString>& embedId,
                                                                      const QString& source, double width);
// The offset of the image embed with that id (without one: that source), or none.
std::optional<int> notesEditorImageEmbedOffsetInDelta(const RichTextDelta& delta, const std::optional<QString>& embedId,
                                                      const QString& source);

// An insert map the editor can show as an embed: {"image": text}, {"video": text} or a
// custom embed that decodes; none otherwise.
std::optional<Json> notesEditorEmbedObjectFromInsertMap(const Json& insertMap);

// What an inline image carries while dragged within a document.
struct DraggedInlineImage {
  QString source;
  QString sourceBlockId;
  Json insertMap;
  int documentOffset = 0;
  std::optional<QString> embedId;
  std::optional<double> width;

  Json toJson() const;
  static std::optional<DraggedInlineImage> fromJson(const Json& json);
};

// The delta without its one character at the offset; none when the offset is outside
// 0 … length − 2 (the final line break stays).
std::optional<RichTextDelta> notesEditorDeltaAfterRemovingEmbedAtOffset(const RichTextDelta& delta, int offset);
// The delta with the embed inserted at the offset, clamped to 0 … length − 1.
RichTextDelta notesEditorDeltaWithInsertedEmbedAtOffset(const RichTextDelta& delta, const Json& insertMap, int offset);

struct NotesEditorMovedImage {
  RichTextDelta delta;
  int caret = 0;  // just after the moved image
};
// Moves a dragged image within one block's delta to the drop offset: removed where it was
// (by its offset, else by id and source), inserted at the drop offset (one less when moving
// forward). None when it cannot be found.
std::optional<NotesEditorMovedImage> notesEditorMoveDraggedImageInDelta(const RichTextDelta& delta,
                                                                        const DraggedInlineImage& image,
                                                                        int targetOffset);
