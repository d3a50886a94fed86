/*
 * Reads and writes the text of a note. Reading tries the content as JSON in readNoteDocument,
 * which chooses between the storage form and NoteDocument::fromJson; content that fails becomes
 * one paragraph through legacyNoteDocument. Saving goes through serializeNoteDocument, which
 * writes a format marker, a version and one JSON object per block. noteBlockFromStorageJson and
 * noteBlockToStorageJson are counterparts, so a key or type name changed in one must change in the
 * other.
 */
#include "model/notes/note_file_format.h"

#include "base/unique_clock.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_json_fields.h"
#include "model/notes/note_plain_text.h"

namespace {

// Written when saving and compared when loading, so a new value here also changes which saved
// texts are recognised by their marker.
const QString kStorageFormat = QStringLiteral("blocks_v1");

QString text(const Json& map, const char* key, const QString& fallback = QString()) {
  return noteTextField(map, key).value_or(fallback);
}

// "delta", or, when that gives nothing, "text" as one plain insert.
RichTextDelta deltaOrText(const Json& map) {
  const Json* delta = jsonField(map, "delta");
  RichTextDelta result = delta ? parseRichTextDelta(*delta) : RichTextDelta();
  // plainTextDelta turns even an empty text into a lone line break, so the result has at least one
  // operation.
  return result.empty() ? plainTextDelta(text(map, "text")) : result;
}

// Shared by the list blocks; Item needs a static fromJson. Without an "items" list the block
// simply has no items.
template <typename Item>
std::vector<Item> storedItems(const Json& map) {
  std::vector<Item> items;
  if (const Json* list = noteListField(map, "items")) {
    for (const Json* element : noteObjectElements(*list)) {
      items.push_back(Item::fromJson(*element));
    }
  }
  return items;
}

// Starting from Json::array() makes an empty list come out as [] and not as null.
template <typename Items>
Json storedItemsJson(const Items& items) {
  Json list = Json::array();
  for (const auto& item : items) {
    list.push_back(item.toJson());
  }
  return list;
}

// Sets the id last, for whichever block type was filled in, and moves the block into its pointer;
// callers must not use theirs afterwards.
template <typename Block>
NoteBlockPtr finish(Block block, const QString& id) {
  block.id = id;
  return makeNoteBlock(std::move(block));
}

}  // namespace

QString nextNoteBlockId() { return makeTimeId(QStringLiteral("block-")); }

RichTextDelta plainTextDelta(const QString& text) {
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Adds a line break only where one is lacking: "a\r\nb" becomes "a\nb\n", "a\n" stays as it is
  // and an empty text becomes "\n".
  if (!normalized.endsWith(u'\n')) {
    normalized += u'\n';
  }
  Json operation = Json::object();
  operation["insert"] = toJson(normalized);
  return RichTextDelta{operation};
}

AttachmentRef attachmentFromInput(const QString& mime, const QString& fallbackName, const QString& path) {
  AttachmentRef attachment;
  attachment.path = path.trimmed();
  // The path is trimmed before it is split. " pics/a.png " gives path "pics/a.png" and name
  // "a.png"; an empty path or one ending in a separator has no last segment and takes
  // fallbackName.
  const QString segment = lastPathSegment(attachment.path).trimmed();
  attachment.name = segment.isEmpty() ? fallbackName : segment;
  attachment.mime = mime;
  return attachment;
}

// Blank space around the whole text is dropped, line breaks included, so "\n a \n" ends up as
// "a\n". The block id is made anew on each call, so the result should be kept if the id matters.
NoteDocument legacyNoteDocument(const QString& content) {
  QString normalized = content;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ParagraphBlock paragraph;
  paragraph.id = nextNoteBlockId();
  paragraph.delta = plainTextDelta(normalized.trimmed());
  NoteDocument document;
  document.blocks.push_back(makeNoteBlock(std::move(paragraph)));
  return document;
}

namespace {

// Gives nullopt for whatever cannot be read as a document. noteDocumentFromText and
// noteTextIsDamaged both rest on it, so they agree on which texts are readable.
std::optional<NoteDocument> readNoteDocument(const QString& content) {
  const QString trimmed = content.trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  const std::optional<Json> parsed = parseNoteJson(trimmed.toUtf8());
  if (!parsed || !parsed->is_object()) {
    return std::nullopt;
  }
  // An object without a "blocks" list is rejected here, because noteDocumentFromStorageJson would
  // accept it as a document with no blocks.
  const Json* blocks = jsonField(*parsed, "blocks");
  if (!blocks || !blocks->is_array()) {
    return std::nullopt;
  }
  // An exception from either reader discards the whole document, so no half-read note is returned.
  try {
    const Json* format = jsonField(*parsed, "format");
    const Json* version = jsonField(*parsed, "version");
    // Either sign is enough for the storage form: {"version":2,"blocks":[]} qualifies without a
    // marker. A null version does not count.
    const bool storageForm = (format && format->is_string() && fromJsonString(*format) == kStorageFormat) ||
                             (version && !version->is_null());
    return storageForm ? noteDocumentFromStorageJson(*parsed) : NoteDocument::fromJson(*parsed);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

NoteDocument noteDocumentFromText(const QString& content) {
  std::optional<NoteDocument> document = readNoteDocument(content);
  // The fallback gets the untouched content, so JSON that could not be read appears as its own raw
  // text in a paragraph.
  return document ? std::move(*document) : legacyNoteDocument(content);
}

// Blank content is a legitimately empty note and not damaged, though readNoteDocument gives
// nullopt for it too. Other text that is no document counts as damaged, plain prose such as
// "hello" included.
bool noteTextIsDamaged(const QString& content) {
  return !content.trimmed().isEmpty() && !readNoteDocument(content).has_value();
}

NoteDocument noteDocumentFromStorageJson(const Json& object) {
  NoteDocument document;
  // The version read is kept in the document and written back on saving; 1 stands in when the
  // field gives no integer.
  document.schemaVersion = noteIntegerField(object, "version").value_or(1);
  if (const Json* blocks = noteListField(object, "blocks")) {
    document.blocks.reserve(blocks->size());
    for (const Json* block : noteObjectElements(*blocks)) {
      document.blocks.push_back(noteBlockFromStorageJson(*block));
    }
  }
  return document;
}

// Each branch fills one block type and returns at once; a type matching none of them falls through
// to the paragraph at the end, so an unfamiliar block still yields its delta or text.
NoteBlockPtr noteBlockFromStorageJson(const Json& map) {
  const std::optional<QString> storedId = noteTextField(map, "id");
  // A stored id is kept, so a block keeps its identity over loading and saving.
  const QString blockId = storedId ? *storedId : nextNoteBlockId();
  const QString type = text(map, "type", QStringLiteral("paragraph"));
  if (type == u"heading") {
    HeadingBlock block;
    block.level = noteIntegerField(map, "level").value_or(1);
    block.text = text(map, "text");
    return finish(std::move(block), blockId);
  }
  if (type == u"bullet_list") {
    BulletListBlock block;
    block.items = storedItems<NoteListItem>(map);
    return finish(std::move(block), blockId);
  }
  if (type == u"numbered_list") {
    NumberedListBlock block;
    block.items = storedItems<NoteListItem>(map);
    return finish(std::move(block), blockId);
  }
  if (type == u"check_list") {
    CheckListBlock block;
    block.items = storedItems<NoteChecklistItem>(map);
    return finish(std::move(block), blockId);
  }
  if (type == u"callout") {
    CalloutBlock block;
    block.delta = deltaOrText(map);
    // The block's own initial value serves as the fallback, so a missing icon or tone leaves the
    // type's default in place.
    block.icon = text(map, "icon", block.icon);
    block.tone = text(map, "tone", block.tone);
    return finish(std::move(block), blockId);
  }
  if (type == u"quote") {
    QuoteBlock block;
    block.delta = deltaOrText(map);
    return finish(std::move(block), blockId);
  }
  if (type == u"divider") {
    return finish(DividerBlock(), blockId);
  }
  if (type == u"image") {
    ImageBlock block;
    // The storage form of an image holds neither mime nor name: the mime is fixed here and the
    // name is worked out from the path. Audio and video do the same with their own values.
    block.attachment = attachmentFromInput(QStringLiteral("image/*"), QStringLiteral("image"), text(map, "path"));
    block.caption = text(map, "caption");
    block.width = noteIntegerField(map, "width");
    block.height = noteIntegerField(map, "height");
    return finish(std::move(block), blockId);
  }
  if (type == u"file") {
    FileBlock block;
    // Unlike the media blocks, a file stores its mime, since the block type does not imply one.
    block.attachment = attachmentFromInput(text(map, "mime", QStringLiteral("application/octet-stream")),
                                           QStringLiteral("file"), text(map, "path"));
    return finish(std::move(block), blockId);
  }
  if (type == u"audio") {
    AudioBlock block;
    block.attachment = attachmentFromInput(QStringLiteral("audio/*"), QStringLiteral("audio"), text(map, "path"));
    block.title = text(map, "title");
    block.durationMs = noteIntegerField(map, "durationMs");
    return finish(std::move(block), blockId);
  }
  if (type == u"video") {
    VideoBlock block;
    block.attachment = attachmentFromInput(QStringLiteral("video/*"), QStringLiteral("video"), text(map, "path"));
    block.posterPath = noteTextField(map, "posterPath");
    block.durationMs = noteIntegerField(map, "durationMs");
    return finish(std::move(block), blockId);
  }
  if (type == u"link_card") {
    LinkCardBlock block;
    block.url = text(map, "url");
    block.title = text(map, "title");
    block.description = text(map, "description");
    block.icon = text(map, "icon", block.icon);
    block.coverPath = noteTextField(map, "coverPath");
    return finish(std::move(block), blockId);
  }
  // Blocks saved from types without a storage form also arrive here: they carry "text" and no
  // "delta", which deltaOrText turns into one plain insert.
  ParagraphBlock block;
  block.delta = deltaOrText(map);
  return finish(std::move(block), blockId);
}

Json noteBlockToStorageJson(const NoteBlock& block) {
  Json map = Json::object();
  map["id"] = toJson(block.id);
  // type() alone decides the static_cast in each case, so it must agree with the block's real
  // class; a mismatch would be undefined behaviour.
  switch (block.type()) {
    case NoteBlockType::paragraph:
      map["type"] = "paragraph";
      map["delta"] = richTextDeltaToJson(static_cast<const ParagraphBlock&>(block).delta);
      break;
    case NoteBlockType::quote:
      map["type"] = "quote";
      map["delta"] = richTextDeltaToJson(static_cast<const QuoteBlock&>(block).delta);
      break;
    case NoteBlockType::heading: {
      const auto& heading = static_cast<const HeadingBlock&>(block);
      map["type"] = "heading";
      map["level"] = heading.level;
      map["text"] = toJson(heading.text);
      break;
    }
    case NoteBlockType::bulletList:
      map["type"] = "bullet_list";
      map["items"] = storedItemsJson(static_cast<const BulletListBlock&>(block).items);
      break;
    case NoteBlockType::numberedList:
      map["type"] = "numbered_list";
      map["items"] = storedItemsJson(static_cast<const NumberedListBlock&>(block).items);
      break;
    case NoteBlockType::checkList:
      map["type"] = "check_list";
      map["items"] = storedItemsJson(static_cast<const CheckListBlock&>(block).items);
      break;
    case NoteBlockType::divider:
      map["type"] = "divider";
      break;
    case NoteBlockType::image: {
      const auto& image = static_cast<const ImageBlock&>(block);
      map["type"] = "image";
      // Only the path is written for the attachment; its name is derived again on loading.
      map["path"] = toJson(image.attachment.path);
      map["caption"] = toJson(image.caption);
      map["width"] = noteOptionalJson(image.width);
      map["height"] = noteOptionalJson(image.height);
      break;
    }
    case NoteBlockType::file: {
      const auto& file = static_cast<const FileBlock&>(block);
      map["type"] = "file";
      map["path"] = toJson(file.attachment.path);
      map["mime"] = toJson(file.attachment.mime);
      break;
    }
    case NoteBlockType::audio: {
      const auto& audio = static_cast<const AudioBlock&>(block);
      map["type"] = "audio";
      map["path"] = toJson(audio.attachment.path);
      map["title"] = toJson(audio.title);
      map["durationMs"] = noteOptionalJson(audio.durationMs);
      break;
    }
    case NoteBlockType::video: {
      const auto& video = static_cast<const VideoBlock&>(block);
      map["type"] = "video";
      map["path"] = toJson(video.attachment.path);
      map["posterPath"] = noteOptionalJson(video.posterPath);
      map["durationMs"] = noteOptionalJson(video.durationMs);
      break;
    }
    case NoteBlockType::linkCard: {
      const auto& card = static_cast<const LinkCardBlock&>(block);
      map["type"] = "link_card";
      map["url"] = toJson(card.url);
      map["title"] = toJson(card.title);
      map["description"] = toJson(card.description);
      map["icon"] = toJson(card.icon);
      map["coverPath"] = noteOptionalJson(card.coverPath);
      break;
    }
    case NoteBlockType::callout: {
      const auto& callout = static_cast<const CalloutBlock&>(block);
      map["type"] = "callout";
      map["icon"] = toJson(callout.icon);
      map["tone"] = toJson(callout.tone);
      map["delta"] = richTextDeltaToJson(callout.delta);
      break;
    }
    // These types have no storage form and are saved as a paragraph of their plain text. A block
    // whose plain text is "x = 1" is read back under the same id as a paragraph with the insert "x
    // = 1\n"; its former type is not restored.
    case NoteBlockType::codeBlock:
    case NoteBlockType::table:
    case NoteBlockType::bookmarkEmbed:
    case NoteBlockType::unknown:
      map["type"] = "paragraph";
      map["text"] = toJson(noteBlockPlainText(block));
      break;
  }
  return map;
}

QString serializeNoteDocument(const NoteDocument& document) {
  Json object = Json::object();
  // Marker and version are both written, and either one makes readNoteDocument take the storage
  // form again.
  object["format"] = toJson(kStorageFormat);
  object["version"] = document.schemaVersion;
  Json blocks = Json::array();
  for (const NoteBlockPtr& block : document.blocks) {
    // Each pointer is dereferenced unchecked, so a document must not hold a null block.
    blocks.push_back(noteBlockToStorageJson(*block));
  }
  object["blocks"] = std::move(blocks);
  return dumpJsonText(object);
}

NoteDocument newNoteDocument() {
  ParagraphBlock paragraph;
  // A fixed id keeps the starting text from varying between calls; it is therefore shared by new
  // notes and does not identify a block across documents.
  paragraph.id = QStringLiteral("b1");
  // The empty text gives a lone line break, so a new note starts with one empty line and not with
  // an empty delta.
  paragraph.delta = plainTextDelta(QString());
  NoteDocument document;
  document.blocks.push_back(makeNoteBlock(std::move(paragraph)));
  return document;
}

QString newNoteText() { return serializeNoteDocument(newNoteDocument()); }
