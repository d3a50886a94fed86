/*
 * Converts note blocks to and from their JSON record form. Reading starts in NoteBlock::fromJson,
 * which matches the "type" text against a name table and hands the whole block map to the reader
 * of the matching type; that reader takes the id from the top level and its own fields from
 * "data". Writing goes the other way: NoteBlock::toJson builds the common frame and asks the
 * virtual typeText and dataJson for the rest. The helpers in the anonymous namespace carry the
 * shapes that several types share, a single delta or a list of items.
 */
#include "model/notes/note_block.h"

#include <array>

#include "model/notes/note_json_fields.h"

namespace {

// Indexed by the numeric value of NoteBlockType, so the order must match the enum exactly:
// bulletList is 2 and finds "bullet_list" here. A new type needs its name at the same position and
// a larger array size. These strings are in stored notes, so changing one makes existing blocks of
// that type read as unknown.
constexpr std::array<const char*, 17> kStorageNames = {
    "paragraph", "heading", "bullet_list", "numbered_list", "check_list", "quote", "divider",        "image",  "file",
    "link_card", "callout", "audio",       "video",         "code_block", "table", "bookmark_embed", "unknown"};

// A block without an id gets an empty one; no id is generated while reading.
QString readId(const Json& block) { return noteTextField(block, "id").value_or(QString()); }

QString readText(const Json& data, const char* key, const QString& fallback = QString()) {
  return noteTextField(data, key).value_or(fallback);
}

// Starts from a default-constructed block, so every field the caller does not set keeps its member
// initializer. Readers such as LinkCardBlock's depend on this when they pass the current value as
// the fallback.
template <typename Block>
Block withId(const Json& block) {
  Block result;
  result.id = readId(block);
  return result;
}

// Works for any type with a static fromJson(const Json&). Item order is kept, and an exception
// from one item abandons the whole list.
template <typename Item>
std::vector<Item> readItems(const Json& value) {
  std::vector<Item> items;
  for (const Json* element : noteObjectElements(value)) {
    items.push_back(Item::fromJson(*element));
  }
  return items;
}

template <typename Item>
Json itemsJson(const std::vector<Item>& items) {
  Json list = Json::array();
  for (const Item& item : items) {
    list.push_back(item.toJson());
  }
  return list;
}

// Returns a reference into data, or to a shared static null when the key is missing, so callers
// can pass the result on without a null check. The reference must not outlive data.
const Json& fieldOrNull(const Json& data, const char* key) {
  static const Json kNull;
  const Json* value = jsonField(data, key);
  return value ? *value : kNull;
}

Json deltaData(const RichTextDelta& delta) {
  Json data = Json::object();
  data["delta"] = richTextDeltaToJson(delta);
  return data;
}

// Shared by the blocks whose only content is a delta. The delta is parsed within the same full
// expression that fetches "data", so the reference from fieldOrNull stays valid even if that
// object is a temporary.
template <typename Block>
Block readDeltaBlock(const Json& block) {
  auto result = withId<Block>(block);
  result.delta = parseRichTextDelta(fieldOrNull(noteObjectField(block, "data"), "delta"));
  return result;
}

template <typename Item>
Json itemsData(const std::vector<Item>& items) {
  Json data = Json::object();
  data["items"] = itemsJson(items);
  return data;
}

// The item type is taken from the block's own items vector, so bulleted and numbered lists read
// NoteListItem while check lists read NoteChecklistItem, with no extra template argument.
template <typename Block>
Block readListBlock(const Json& block) {
  auto result = withId<Block>(block);
  using Item = typename decltype(result.items)::value_type;
  result.items = readItems<Item>(fieldOrNull(noteObjectField(block, "data"), "items"));
  return result;
}

}  // namespace

// The cast value is used as an index without a range check, so type must be one of the declared
// enumerators.
QString toStorageName(NoteBlockType type) { return QString::fromLatin1(kStorageNames[static_cast<std::size_t>(type)]); }

// The position of the match is the enum value: "heading" is found at index 1 and becomes
// NoteBlockType::heading. The comparison is case-sensitive, so "Heading" gives unknown.
NoteBlockType noteBlockTypeFromStorageName(const QString& text) {
  for (std::size_t i = 0; i < kStorageNames.size(); ++i) {
    if (text == QLatin1String(kStorageNames[i])) {
      return static_cast<NoteBlockType>(i);
    }
  }
  return NoteBlockType::unknown;
}

Json NoteListItem::toJson() const {
  Json map = Json::object();
  map["delta"] = richTextDeltaToJson(delta);
  return map;
}

// A missing "delta" is parsed as null, the same as one stored as null.
NoteListItem NoteListItem::fromJson(const Json& map) {
  return NoteListItem{parseRichTextDelta(fieldOrNull(map, "delta"))};
}

Json NoteChecklistItem::toJson() const {
  Json map = Json::object();
  map["checked"] = checked;
  map["delta"] = richTextDeltaToJson(delta);
  return map;
}

NoteChecklistItem NoteChecklistItem::fromJson(const Json& map) {
  // An item without a "checked" value reads as unchecked.
  return NoteChecklistItem{noteBoolField(map, "checked").value_or(false),
                           parseRichTextDelta(fieldOrNull(map, "delta"))};
}

Json NoteBlock::toJson() const {
  Json map = Json::object();
  // The leading :: is required: inside the class, the member toJson hides the free function that
  // converts a QString.
  map["id"] = ::toJson(id);
  // Uses the virtual typeText rather than toStorageName(type()), so that an UnknownBlock writes
  // back the type text it was read with instead of "unknown".
  map["type"] = ::toJson(typeText());
  map["data"] = dataJson();
  return map;
}

// A missing type is treated as "unknown". Each case passes the complete block map, not just
// "data", because the readers also need the id. A new enumerator needs a case here, or its blocks
// fall through to UnknownBlock even though the name table recognises them.
NoteBlockPtr NoteBlock::fromJson(const Json& block) {
  const QString typeText = noteTextField(block, "type").value_or(QStringLiteral("unknown"));
  switch (noteBlockTypeFromStorageName(typeText)) {
    case NoteBlockType::paragraph:
      return makeNoteBlock(ParagraphBlock::fromJson(block));
    case NoteBlockType::heading:
      return makeNoteBlock(HeadingBlock::fromJson(block));
    case NoteBlockType::bulletList:
      return makeNoteBlock(BulletListBlock::fromJson(block));
    case NoteBlockType::numberedList:
      return makeNoteBlock(NumberedListBlock::fromJson(block));
    case NoteBlockType::checkList:
      return makeNoteBlock(CheckListBlock::fromJson(block));
    case NoteBlockType::quote:
      return makeNoteBlock(QuoteBlock::fromJson(block));
    case NoteBlockType::divider:
      return makeNoteBlock(DividerBlock::fromJson(block));
    case NoteBlockType::image:
      return makeNoteBlock(ImageBlock::fromJson(block));
    case NoteBlockType::file:
      return makeNoteBlock(FileBlock::fromJson(block));
    case NoteBlockType::linkCard:
      return makeNoteBlock(LinkCardBlock::fromJson(block));
    case NoteBlockType::callout:
      return makeNoteBlock(CalloutBlock::fromJson(block));
    case NoteBlockType::audio:
      return makeNoteBlock(AudioBlock::fromJson(block));
    case NoteBlockType::video:
      return makeNoteBlock(VideoBlock::fromJson(block));
    case NoteBlockType::codeBlock:
      return makeNoteBlock(CodeBlock::fromJson(block));
    case NoteBlockType::table:
      return makeNoteBlock(TableBlock::fromJson(block));
    case NoteBlockType::bookmarkEmbed:
      return makeNoteBlock(BookmarkEmbedBlock::fromJson(block));
    // Reached both for names missing from the table and for the literal text "unknown"; the return
    // after the switch handles them together.
    case NoteBlockType::unknown:
      break;
  }
  return makeNoteBlock(UnknownBlock::fromJson(block));
}

Json ParagraphBlock::dataJson() const { return deltaData(delta); }

ParagraphBlock ParagraphBlock::fromJson(const Json& block) { return readDeltaBlock<ParagraphBlock>(block); }

Json HeadingBlock::dataJson() const {
  Json data = Json::object();
  data["level"] = level;
  data["text"] = ::toJson(text);
  return data;
}

HeadingBlock HeadingBlock::fromJson(const Json& block) {
  auto result = withId<HeadingBlock>(block);
  const Json data = noteObjectField(block, "data");
  // The level is not limited here, so a stored 9 is written back as 9; only a missing level
  // becomes 1.
  result.level = noteIntegerField(data, "level").value_or(1);
  result.text = readText(data, "text");
  return result;
}

Json BulletListBlock::dataJson() const { return itemsData(items); }

BulletListBlock BulletListBlock::fromJson(const Json& block) { return readListBlock<BulletListBlock>(block); }

Json NumberedListBlock::dataJson() const { return itemsData(items); }

NumberedListBlock NumberedListBlock::fromJson(const Json& block) { return readListBlock<NumberedListBlock>(block); }

Json CheckListBlock::dataJson() const { return itemsData(items); }

CheckListBlock CheckListBlock::fromJson(const Json& block) { return readListBlock<CheckListBlock>(block); }

Json QuoteBlock::dataJson() const { return deltaData(delta); }

QuoteBlock QuoteBlock::fromJson(const Json& block) { return readDeltaBlock<QuoteBlock>(block); }

// Writes an empty object, so the record still has its "data" key.
Json DividerBlock::dataJson() const { return Json::object(); }

DividerBlock DividerBlock::fromJson(const Json& block) { return withId<DividerBlock>(block); }

Json ImageBlock::dataJson() const {
  Json data = Json::object();
  data["attachment"] = attachment.toJson();
  data["caption"] = ::toJson(caption);
  // Both size keys are written even when the optionals are empty, which keeps the set of keys in
  // the record constant.
  data["width"] = noteOptionalJson(width);
  data["height"] = noteOptionalJson(height);
  return data;
}

ImageBlock ImageBlock::fromJson(const Json& block) {
  auto result = withId<ImageBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.attachment = AttachmentRef::fromJson(noteObjectField(data, "attachment"));
  result.caption = readText(data, "caption");
  // Left as optionals rather than defaulted to 0, so a missing size stays distinct from a stored
  // zero and is written back as null.
  result.width = noteIntegerField(data, "width");
  result.height = noteIntegerField(data, "height");
  return result;
}

Json FileBlock::dataJson() const {
  Json data = Json::object();
  data["attachment"] = attachment.toJson();
  return data;
}

FileBlock FileBlock::fromJson(const Json& block) {
  auto result = withId<FileBlock>(block);
  // The attachment is nested two levels down, in "data" and then "attachment".
  result.attachment = AttachmentRef::fromJson(noteObjectField(noteObjectField(block, "data"), "attachment"));
  return result;
}

Json LinkCardBlock::dataJson() const {
  Json data = Json::object();
  data["url"] = ::toJson(url);
  data["title"] = ::toJson(title);
  data["description"] = ::toJson(description);
  data["icon"] = ::toJson(icon);
  data["coverPath"] = noteOptionalJson(coverPath);
  return data;
}

LinkCardBlock LinkCardBlock::fromJson(const Json& block) {
  auto result = withId<LinkCardBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.url = readText(data, "url");
  result.title = readText(data, "title");
  result.description = readText(data, "description");
  // result.icon still holds its default "globe" at this point and serves as its own fallback. The
  // other texts fall back to empty.
  result.icon = readText(data, "icon", result.icon);
  // No fallback is applied, so a card without a cover keeps an empty optional instead of an empty
  // path.
  result.coverPath = noteTextField(data, "coverPath");
  return result;
}

Json CalloutBlock::dataJson() const {
  Json data = Json::object();
  data["icon"] = ::toJson(icon);
  data["tone"] = ::toJson(tone);
  data["delta"] = richTextDeltaToJson(delta);
  return data;
}

CalloutBlock CalloutBlock::fromJson(const Json& block) {
  auto result = withId<CalloutBlock>(block);
  const Json data = noteObjectField(block, "data");
  // The defaults "lightbulb" and "info" come from the member initializers, so they are defined in
  // one place only.
  result.icon = readText(data, "icon", result.icon);
  result.tone = readText(data, "tone", result.tone);
  result.delta = parseRichTextDelta(fieldOrNull(data, "delta"));
  return result;
}

Json AudioBlock::dataJson() const {
  Json data = Json::object();
  data["attachment"] = attachment.toJson();
  data["title"] = ::toJson(title);
  data["durationMs"] = noteOptionalJson(durationMs);
  return data;
}

AudioBlock AudioBlock::fromJson(const Json& block) {
  auto result = withId<AudioBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.attachment = AttachmentRef::fromJson(noteObjectField(data, "attachment"));
  result.title = readText(data, "title");
  // An absent duration stays empty, so it cannot be mistaken for a length of 0 ms.
  result.durationMs = noteIntegerField(data, "durationMs");
  return result;
}

Json VideoBlock::dataJson() const {
  Json data = Json::object();
  data["attachment"] = attachment.toJson();
  data["posterPath"] = noteOptionalJson(posterPath);
  data["durationMs"] = noteOptionalJson(durationMs);
  return data;
}

VideoBlock VideoBlock::fromJson(const Json& block) {
  auto result = withId<VideoBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.attachment = AttachmentRef::fromJson(noteObjectField(data, "attachment"));
  result.posterPath = noteTextField(data, "posterPath");
  result.durationMs = noteIntegerField(data, "durationMs");
  return result;
}

Json CodeBlock::dataJson() const {
  Json data = Json::object();
  data["code"] = ::toJson(code);
  data["language"] = ::toJson(language);
  return data;
}

CodeBlock CodeBlock::fromJson(const Json& block) {
  auto result = withId<CodeBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.code = readText(data, "code");
  result.language = readText(data, "language");
  return result;
}

// Rows are a plain list of JSON values, the same representation as a delta, so the delta
// converters are reused for them. A change to those converters therefore also affects how tables
// are stored.
Json TableBlock::dataJson() const {
  Json data = Json::object();
  data["rows"] = richTextDeltaToJson(rows);
  return data;
}

TableBlock TableBlock::fromJson(const Json& block) {
  auto result = withId<TableBlock>(block);
  result.rows = parseRichTextDelta(fieldOrNull(noteObjectField(block, "data"), "rows"));
  return result;
}

Json BookmarkEmbedBlock::dataJson() const {
  Json data = Json::object();
  data["url"] = ::toJson(url);
  data["title"] = ::toJson(title);
  return data;
}

BookmarkEmbedBlock BookmarkEmbedBlock::fromJson(const Json& block) {
  auto result = withId<BookmarkEmbedBlock>(block);
  const Json data = noteObjectField(block, "data");
  result.url = readText(data, "url");
  result.title = readText(data, "title");
  return result;
}

// Keeps the type text and the entire "data" object, so toJson can reproduce them. A block of type
// "poll" is written as "poll" again. Top-level keys other than id, type and data are not held.
UnknownBlock UnknownBlock::fromJson(const Json& block) {
  auto result = withId<UnknownBlock>(block);
  result.rawType = noteTextField(block, "type").value_or(result.rawType);
  result.data = noteObjectField(block, "data");
  return result;
}
