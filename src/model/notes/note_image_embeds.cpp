/*
 * Works out how an embed in a note's delta is drawn, and resizes, finds, removes, inserts and
 * moves inline images in such deltas. The edits build a new delta and leave the given one
 * untouched. They share one way of counting: a text insert is as long as its UTF-16 units, another
 * insert counts as one. A move combines the other steps: it locates the image, cuts it out, then
 * inserts it at an offset corrected for the cut. Removing and inserting both protect the last
 * position, where the final line break belongs.
 */
#include "model/notes/note_image_embeds.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "model/notes/note_embeds.h"
#include "model/notes/note_json_fields.h"

namespace {

constexpr double kMinImageWidth = 120;
constexpr double kDefaultImageWidth = 320;
constexpr double kUnknownAvailableWidth = 640;

const QString kImageAttachment = QStringLiteral("image_attachment");

// A number field of the payload; absent or null: none; any other type throws.
std::optional<double> numberField(const Json& payload, const char* key) {
  const Json* value = jsonField(payload, key);
  if (!value || value->is_null()) {
    return std::nullopt;
  }
  if (!value->is_number()) {
    throw NoteDocumentTypeError(key);
  }
  return value->get<double>();
}

// Lenient counterpart of noteTextField: a value of another type reads as none and does not throw.
std::optional<QString> textOf(const Json& map, const char* key) {
  const Json* value = jsonField(map, key);
  return value && value->is_string() ? std::optional<QString>(fromJsonString(*value)) : std::nullopt;
}

// An operation without an insert has length 0 and shifts no offset. The inserts "ab", an embed and
// "c\n" measure 2, 1 and 2.
qint64 insertLength(const Json& operation) {
  const Json* insert = jsonField(operation, "insert");
  if (!insert) {
    return 0;
  }
  return insert->is_string() ? fromJsonString(*insert).size() : 1;
}

// Reads the payload with the throwing field readers. A failure part-way, such as a text in "width"
// after the source was already set, discards the half-filled view and returns an empty one.
NoteEmbedPresentation customPresentation(const QString& type, const QString& data, const QString& base) {
  NoteEmbedPresentation view;
  try {
    const std::optional<Json> payload = notesCustomEmbedPayloadFromNodeData(data);
    if (!payload) {
      return view;
    }
    const QString path = noteTextField(*payload, "path").value_or(QString());
    // Without a "kind" the embed's type decides between image and file; an audio card needs the
    // explicit kind "audio".
    const QString kind = noteTextField(*payload, "kind")
                             .value_or(type == kImageAttachment ? QStringLiteral("image") : QStringLiteral("file"));
    // An image keeps its path as stored, while the cards below show the path joined to the note's
    // folder.
    if (kind == QStringLiteral("image")) {
      view.kind = NoteEmbedPresentation::Kind::image;
      view.source = path;
      view.width = numberField(*payload, "width");
      view.embedId = noteTextField(*payload, "embedId");
      return view;
    }
    const QString name = noteTextField(*payload, "name").value_or(QString());
    const QString extension = noteTextField(*payload, "extension").value_or(QString());
    const QString resolved = notesEmbedCardPath(path, base);
    view.kind = kind == QStringLiteral("audio") ? NoteEmbedPresentation::Kind::audioCard
                                                : NoteEmbedPresentation::Kind::fileCard;
    view.title = name.isEmpty() ? QStringLiteral("attachment") : name;
    view.subtitle = extension.isEmpty() ? resolved : extension + QStringLiteral(" · ") + resolved;
    return view;
  } catch (const std::exception&) {
    // A damaged embed takes no room and shows nothing.
    return NoteEmbedPresentation{};
  }
}

}  // namespace

std::optional<Json> notesCustomEmbedPayloadFromNodeData(const QString& data) {
  const std::optional<Json> decoded = parseNoteJson(data.toUtf8());
  if (!decoded || !decoded->is_object()) {
    return std::nullopt;
  }
  // One of these keys, whatever its value, marks the object itself as the payload. This is tested
  // before unwrapping, so an object holding just a "path" text is not mistaken for a wrapper.
  for (const char* key : {"path", "kind", "name", "width"}) {
    if (decoded->contains(key)) {
      return decoded;
    }
  }
  // The wrapper's key does not matter: {"x": "{\"path\": \"a.png\"}"} gives {"path": "a.png"}. The
  // inner value only has to be an object; its keys are not checked again.
  if (decoded->size() == 1 && decoded->begin().value().is_string()) {
    const std::optional<Json> inner =
        parseNoteJson(QByteArray::fromStdString(decoded->begin().value().get<std::string>()));
    if (inner && inner->is_object()) {
      return inner;
    }
  }
  return std::nullopt;
}

// With the folder "/n", "a.png" becomes "/n/a.png" and an empty path becomes "/n/".
QString notesEmbedCardPath(const QString& path, const QString& assetBaseDirectory) {
  return path.startsWith(u'/') ? path : assetBaseDirectory + u'/' + path;
}

bool notesEditorIsHttpImageSource(const QString& source) {
  return source.startsWith(QStringLiteral("http://")) || source.startsWith(QStringLiteral("https://"));
}

// A web address is not recognised here and would be joined to the folder like a relative path, so
// callers have to sort those out first with notesEditorIsHttpImageSource.
QString notesEditorResolvedImagePath(const QString& source, const QString& assetBaseDirectory) {
  if (source.startsWith(QStringLiteral("file://"))) {
    // The conversion also decodes percent escapes, so "%20" in the URL becomes a space in the
    // path.
    return QUrl(source).toLocalFile();
  }
  return notesEmbedCardPath(source, assetBaseDirectory);
}

// The forms are tried in a fixed order: "image", then "video", then a custom embed. A map with a
// text under "image" is therefore drawn as an image whatever else it holds.
NoteEmbedPresentation notesEmbedPresentation(const Json& insertMap, const Json& attributes,
                                             const QString& assetBaseDirectory) {
  NoteEmbedPresentation view;
  if (const std::optional<QString> image = textOf(insertMap, "image")) {
    view.kind = NoteEmbedPresentation::Kind::image;
    view.source = *image;
    view.width = notesEditorImageWidthFromAttributes(attributes);
    return view;
  }
  if (const std::optional<QString> video = textOf(insertMap, "video")) {
    view.kind = NoteEmbedPresentation::Kind::videoCard;
    view.subtitle = notesEmbedCardPath(*video, assetBaseDirectory);
    return view;
  }
  if (const std::optional<NoteCustomEmbed> custom = NoteCustomEmbed::fromInsertMap(insertMap)) {
    if (custom->type == kImageAttachment || custom->type == QStringLiteral("audio_file") ||
        custom->type == QStringLiteral("file_attachment")) {
      return customPresentation(custom->type, custom->data, assetBaseDirectory);
    }
    view.kind = NoteEmbedPresentation::Kind::fallback;
    view.type = custom->type;
    return view;
  }
  view.kind = NoteEmbedPresentation::Kind::fallback;
  // The first key stands in as the type. The guard is needed because begin() of an empty map must
  // not be dereferenced and key() works on objects only.
  view.type = insertMap.is_object() && !insertMap.empty() ? QString::fromStdString(insertMap.begin().key())
                                                          : QStringLiteral("unknown");
  return view;
}

double notesEditorDisplayedImageWidth(double available, std::optional<double> dragWidth,
                                      std::optional<double> storedWidth) {
  if (!std::isfinite(available) || available <= 0) {
    available = kUnknownAvailableWidth;
  }
  const double wanted = dragWidth.value_or(storedWidth.value_or(std::min(available, kDefaultImageWidth)));
  // The upper bound is raised to the minimum because std::clamp is undefined when its bounds
  // cross. With 100 available both bounds are 120 and the result is 120; with 500 available a
  // stored 800 shows at 500, and no stored width gives 320.
  return std::clamp(wanted, kMinImageWidth, std::max(available, kMinImageWidth));
}

// Accepts whole pixels only: "width: 200px" gives 200, while "width: 50%" and "width: 120.5px"
// give none.
std::optional<double> notesEditorWidthFromStyle(const QString& style) {
  static const QRegularExpression pattern(QStringLiteral("width:\\s*([0-9]+)px"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(style);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  return match.captured(1).toDouble();
}

// A text "width" counts only if all of it is a number. "200" is taken, but "200px" fails the
// conversion and the style is consulted next.
std::optional<double> notesEditorImageWidthFromAttributes(const Json& attributes) {
  if (const Json* width = jsonField(attributes, "width")) {
    if (width->is_number()) {
      return width->get<double>();
    }
    if (width->is_string()) {
      bool ok = false;
      const double value = fromJsonString(*width).toDouble(&ok);
      if (ok) {
        return value;
      }
    }
  }
  if (const std::optional<QString> style = textOf(attributes, "style")) {
    return notesEditorWidthFromStyle(*style);
  }
  return std::nullopt;
}

// With an id, the id alone decides and the source is ignored, which keeps two embeds of the same
// file apart. Without one the path must equal the source. A payload lacking the kind "image" never
// matches.
bool notesEditorMatchesImageEmbedPayload(const Json& payload, const std::optional<QString>& embedId,
                                         const QString& source) {
  if (textOf(payload, "kind").value_or(QString()) != QStringLiteral("image")) {
    return false;
  }
  if (embedId) {
    return textOf(payload, "embedId") == *embedId;
  }
  return textOf(payload, "path").value_or(QString()) == source;
}

std::optional<RichTextDelta> notesEditorRewriteImageEmbedWidthInDelta(const RichTextDelta& delta,
                                                                      const std::optional<QString>& embedId,
                                                                      const QString& source, double width) {
  RichTextDelta out = delta;
  bool changed = false;
  for (Json& operation : out) {
    const Json* insert = jsonField(operation, "insert");
    if (!insert || !insert->is_object()) {
      continue;
    }
    std::optional<Json> replacement;
    // A plain image carries no id, so it is matched by source even when an embedId is given, and
    // it takes on that id when converted.
    if (textOf(*insert, "image") == source) {
      replacement = notesEditorImageAttachmentInsertMap(source, embedId, width);
    } else if (const std::optional<NoteCustomEmbed> custom = NoteCustomEmbed::fromInsertMap(*insert);
               custom && custom->type == kImageAttachment) {
      const std::optional<Json> payload = parseNoteJson(custom->data.toUtf8());
      if (payload && payload->is_object() && notesEditorMatchesImageEmbedPayload(*payload, embedId, source)) {
        // The embed's own path and id win over the arguments, which only fill gaps. An embed found
        // by id thus keeps its path even if the caller's source differs.
        const std::optional<QString> storedId = textOf(*payload, "embedId");
        replacement = notesEditorImageAttachmentInsertMap(textOf(*payload, "path").value_or(source),
                                                          storedId ? storedId : embedId, width);
      }
    }
    if (replacement) {
      operation["insert"] = *replacement;
      // The width now lives in the insert map, so the old attributes, where a plain image kept its
      // "width" or "style", are dropped. Other attributes of the operation go with them.
      operation.erase("attributes");
      changed = true;
    }
  }
  return changed ? std::optional<RichTextDelta>(std::move(out)) : std::nullopt;
}

// Returns the start of the first match in delta order: with "ab" ahead of the image the result is
// 2. As in the rewrite, a plain image matches by source even when an id is given, but here the
// payload's "kind" is not examined.
std::optional<int> notesEditorImageEmbedOffsetInDelta(const RichTextDelta& delta, const std::optional<QString>& embedId,
                                                      const QString& source) {
  qint64 offset = 0;
  for (const Json& operation : delta) {
    const Json* insert = jsonField(operation, "insert");
    if (insert && insert->is_object()) {
      if (textOf(*insert, "image") == source) {
        return int(offset);
      }
      if (const std::optional<NoteCustomEmbed> custom = NoteCustomEmbed::fromInsertMap(*insert);
          custom && custom->type == kImageAttachment) {
        const Json payload = custom->payload();
        const bool found =
            embedId ? textOf(payload, "embedId") == *embedId : textOf(payload, "path").value_or(QString()) == source;
        if (found) {
          return int(offset);
        }
      }
    }
    offset += insertLength(operation);
  }
  return std::nullopt;
}

// Builds a fresh map with just the recognised entry, so extra keys beside "image" or "video" are
// lost, and "image" wins when both are texts.
std::optional<Json> notesEditorEmbedObjectFromInsertMap(const Json& insertMap) {
  for (const char* key : {"image", "video"}) {
    if (const std::optional<QString> text = textOf(insertMap, key)) {
      Json map = Json::object();
      map[key] = toJson(*text);
      return map;
    }
  }
  if (const std::optional<NoteCustomEmbed> custom = NoteCustomEmbed::fromInsertMap(insertMap)) {
    return custom->toInsertMap();
  }
  return std::nullopt;
}

Json DraggedInlineImage::toJson() const {
  Json json = Json::object();
  json["source"] = ::toJson(source);
  json["sourceBlockId"] = ::toJson(sourceBlockId);
  json["insertMap"] = insertMap;
  json["documentOffset"] = documentOffset;
  // Unset optional fields are left out, not written as null; fromJson reads their absence as none.
  if (embedId) {
    json["embedId"] = ::toJson(*embedId);
  }
  if (width) {
    json["width"] = *width;
  }
  return json;
}

std::optional<DraggedInlineImage> DraggedInlineImage::fromJson(const Json& json) {
  const std::optional<QString> source = textOf(json, "source");
  const Json* offset = jsonField(json, "documentOffset");
  // Only the source and an integer offset are required. A missing insertMap stays null, and the
  // move then rebuilds the embed from source, id and width.
  if (!source || !offset || !offset->is_number_integer()) {
    return std::nullopt;
  }
  DraggedInlineImage image;
  image.source = *source;
  image.sourceBlockId = textOf(json, "sourceBlockId").value_or(QString());
  if (const Json* map = jsonField(json, "insertMap")) {
    image.insertMap = *map;
  }
  image.documentOffset = offset->get<int>();
  image.embedId = textOf(json, "embedId");
  if (const Json* width = jsonField(json, "width"); width && width->is_number()) {
    image.width = width->get<double>();
  }
  return image;
}

namespace {

qint64 deltaLength(const RichTextDelta& delta) {
  qint64 length = 0;
  for (const Json& operation : delta) {
    length += insertLength(operation);
  }
  return length;
}

// Splits the delta's inserts at the offset: the operations before and from it.
std::pair<RichTextDelta, RichTextDelta> splitAt(const RichTextDelta& delta, qint64 offset) {
  RichTextDelta before;
  RichTextDelta after;
  qint64 position = 0;
  for (const Json& operation : delta) {
    const qint64 length = insertLength(operation);
    // An operation that ends exactly at the offset goes wholly to the front part, so a cut on a
    // boundary creates no empty text insert.
    if (position + length <= offset) {
      before.push_back(operation);
    } else if (position >= offset) {
      after.push_back(operation);
    } else {
      // Only a text can get here: the offset lies strictly inside the operation, which takes a
      // length of at least 2, and an embed has length 1. Both halves start as copies, so each
      // keeps the attributes. "abcd" starting at 3 and cut at 5 becomes "ab" and "cd".
      const QString text = fromJsonString(operation.at("insert"));
      Json head = operation;
      Json tail = operation;
      head["insert"] = ::toJson(text.left(offset - position));
      tail["insert"] = ::toJson(text.mid(offset - position));
      before.push_back(head);
      after.push_back(tail);
    }
    position += length;
  }
  return {before, after};
}

}  // namespace

std::optional<RichTextDelta> notesEditorDeltaAfterRemovingEmbedAtOffset(const RichTextDelta& delta, int offset) {
  // The last position is off limits. "ab\n" has length 3, so only offsets 0 and 1 can be removed;
  // an empty delta refuses every offset.
  const qint64 last = std::max<qint64>(deltaLength(delta) - 1, 0);
  if (offset < 0 || offset >= last) {
    return std::nullopt;
  }
  // Two cuts isolate one unit: the first at the offset, the second one unit further on. Whatever
  // stands there is removed, embed or character, so the caller must pass the right offset. Text
  // pieces left on either side are not merged.
  auto [before, rest] = splitAt(delta, offset);
  auto [removed, after] = splitAt(rest, 1);
  Q_UNUSED(removed);
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

RichTextDelta notesEditorDeltaWithInsertedEmbedAtOffset(const RichTextDelta& delta, const Json& insertMap, int offset) {
  const qint64 last = std::max<qint64>(deltaLength(delta) - 1, 0);
  // Clamping to length - 1 puts the embed before the final line break at the latest: offset 9 in
  // "hi\n" becomes 2. In an empty delta the embed becomes the only operation.
  auto [before, after] = splitAt(delta, std::clamp<qint64>(offset, 0, last));
  Json operation = Json::object();
  operation["insert"] = insertMap;
  before.push_back(operation);
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

std::optional<NotesEditorMovedImage> notesEditorMoveDraggedImageInDelta(const RichTextDelta& delta,
                                                                        const DraggedInlineImage& image,
                                                                        int targetOffset) {
  const qint64 last = std::max<qint64>(deltaLength(delta) - 1, 0);
  std::optional<int> removal = image.documentOffset;
  // An offset within range is used without checking that the image stands there, so it must have
  // been taken from this same delta. The search by id or source runs only for an offset out of
  // range.
  if (image.documentOffset < 0 || image.documentOffset >= last) {
    removal = notesEditorImageEmbedOffsetInDelta(delta, image.embedId, image.source);
  }
  if (!removal) {
    return std::nullopt;
  }
  const std::optional<RichTextDelta> removed = notesEditorDeltaAfterRemovingEmbedAtOffset(delta, *removal);
  if (!removed) {
    return std::nullopt;
  }
  // The dragged insert map is preferred, since it carries the embed as it was; the rebuilt
  // attachment is used only when that map cannot be shown.
  const Json embed = notesEditorEmbedObjectFromInsertMap(image.insertMap)
                         .value_or(notesEditorImageAttachmentInsertMap(image.source, image.embedId, image.width));
  int target = targetOffset;
  // The drop offset was measured before the removal, which moves everything behind the image one
  // to the left. An image at 2 dropped at 5 goes in at 4, while a drop at 2 or before needs no
  // correction.
  if (*removal < target) {
    --target;
  }
  const qint64 removedLast = std::max<qint64>(deltaLength(*removed) - 1, 0);
  // The insertion clamps as well, but the caret is computed from this value, so it must already be
  // the offset really used.
  target = int(std::clamp<qint64>(target, 0, removedLast));
  return NotesEditorMovedImage{notesEditorDeltaWithInsertedEmbedAtOffset(*removed, embed, target), target + 1};
}
