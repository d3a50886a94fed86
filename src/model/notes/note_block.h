#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "base/json_value.h"
#include "model/notes/attachment_ref.h"
#include "model/notes/rich_text_delta.h"

// The block types of a note document, in their fixed order.
enum class NoteBlockType {
  paragraph,
  heading,
  bulletList,
  numberedList,
  checkList,
  quote,
  divider,
  image,
  file,
  linkCard,
  callout,
  audio,
  video,
  codeBlock,
  table,
  bookmarkEmbed,
  unknown,
};

// The stored name of a type: "paragraph", "bullet_list", "code_block", ...
QString toStorageName(NoteBlockType type);
// The type whose stored name equals the text exactly; unknown when none does.
NoteBlockType noteBlockTypeFromStorageName(const QString& text);

// One item of a bulleted or numbered list.
struct NoteListItem {
  RichTextDelta delta;

  Json toJson() const;
  static NoteListItem fromJson(const Json& map);
};

// One item of a check list.
struct NoteChecklistItem {
  bool checked = false;
  RichTextDelta delta;

  Json toJson() const;
  // Throws NoteDocumentTypeError when "checked" is neither a boolean nor null.
  static NoteChecklistItem fromJson(const Json& map);
};

struct NoteBlock;
using NoteBlockPtr = std::shared_ptr<const NoteBlock>;

// One block of a note document; the subclasses below add the fields of their type. Blocks
// are immutable once shared: a change builds a new block.
//
// Record form: {"id", "type", "data": {the type's fields}}, absent optional values as null.
// The readers accept only the JSON types of each field (absent and null read as the
// default) and throw NoteDocumentTypeError otherwise.
struct NoteBlock {
  QString id;

  virtual ~NoteBlock() = default;
  virtual NoteBlockType type() const = 0;
  // The "type" text written for this block.
  virtual QString typeText() const { return toStorageName(type()); }
  // The block's "data" object.
  virtual Json dataJson() const = 0;

  Json toJson() const;
  // The block of the map's "type": a block of every type the program knows, else an
  // UnknownBlock that keeps the type text and the data as read.
  static NoteBlockPtr fromJson(const Json& block);

 protected:
  NoteBlock() = default;
  NoteBlock(const NoteBlock&) = default;
  NoteBlock& operator=(const NoteBlock&) = default;
};

template <typename Block>
NoteBlockPtr makeNoteBlock(Block block) {
  return std::make_shared<const Block>(std::move(block));
}

struct ParagraphBlock final : NoteBlock {
  RichTextDelta delta;
  NoteBlockType type() const override { return NoteBlockType::paragraph; }
  Json dataJson() const override;
  static ParagraphBlock fromJson(const Json& block);
};

struct HeadingBlock final : NoteBlock {
  qint64 level = 1;  // kept as read; the editor clamps it to 1..6
  QString text;
  NoteBlockType type() const override { return NoteBlockType::heading; }
  Json dataJson() const override;
  static HeadingBlock fromJson(const Json& block);
};

struct BulletListBlock final : NoteBlock {
  std::vector<NoteListItem> items;
  NoteBlockType type() const override { return NoteBlockType::bulletList; }
  Json dataJson() const override;
  static BulletListBlock fromJson(const Json& block);
};

struct NumberedListBlock final : NoteBlock {
  std::vector<NoteListItem> items;
  NoteBlockType type() const override { return NoteBlockType::numberedList; }
  Json dataJson() const override;
  static NumberedListBlock fromJson(const Json& block);
};

struct CheckListBlock final : NoteBlock {
  std::vector<NoteChecklistItem> items;
  NoteBlockType type() const override { return NoteBlockType::checkList; }
  Json dataJson() const override;
  static CheckListBlock fromJson(const Json& block);
};

struct QuoteBlock final : NoteBlock {
  RichTextDelta delta;
  NoteBlockType type() const override { return NoteBlockType::quote; }
  Json dataJson() const override;
  static QuoteBlock fromJson(const Json& block);
};

struct DividerBlock final : NoteBlock {
  NoteBlockType type() const override { return NoteBlockType::divider; }
  Json dataJson() const override;
  // Reads only the id: whatever "data" holds is ignored.
  static DividerBlock fromJson(const Json& block);
};

struct ImageBlock final : NoteBlock {
  AttachmentRef attachment;
  QString caption;
  std::optional<qint64> width;
  std::optional<qint64> height;
  NoteBlockType type() const override { return NoteBlockType::image; }
  Json dataJson() const override;
  static ImageBlock fromJson(const Json& block);
};

struct FileBlock final : NoteBlock {
  AttachmentRef attachment;
  NoteBlockType type() const override { return NoteBlockType::file; }
  Json dataJson() const override;
  static FileBlock fromJson(const Json& block);
};

struct LinkCardBlock final : NoteBlock {
  QString url;
  QString title;
  QString description;
  QString icon = QStringLiteral("globe");
  std::optional<QString> coverPath;
  NoteBlockType type() const override { return NoteBlockType::linkCard; }
  Json dataJson() const override;
  static LinkCardBlock fromJson(const Json& block);
};

struct CalloutBlock final : NoteBlock {
  QString icon = QStringLiteral("lightbulb");
  QString tone = QStringLiteral("info");
  RichTextDelta delta;
  NoteBlockType type() const override { return NoteBlockType::callout; }
  Json dataJson() const override;
  static CalloutBlock fromJson(const Json& block);
};

struct AudioBlock final : NoteBlock {
  AttachmentRef attachment;
  QString title;
  std::optional<qint64> durationMs;
  NoteBlockType type() const override { return NoteBlockType::audio; }
  Json dataJson() const override;
  static AudioBlock fromJson(const Json& block);
};

struct VideoBlock final : NoteBlock {
  AttachmentRef attachment;
  std::optional<QString> posterPath;
  std::optional<qint64> durationMs;
  NoteBlockType type() const override { return NoteBlockType::video; }
  Json dataJson() const override;
  static VideoBlock fromJson(const Json& block);
};

struct CodeBlock final : NoteBlock {
  QString code;
  QString language;
  NoteBlockType type() const override { return NoteBlockType::codeBlock; }
  Json dataJson() const override;
  static CodeBlock fromJson(const Json& block);
};

struct TableBlock final : NoteBlock {
  std::vector<Json> rows;  // one object per row: column key -> cell value
  NoteBlockType type() const override { return NoteBlockType::table; }
  Json dataJson() const override;
  static TableBlock fromJson(const Json& block);
};

struct BookmarkEmbedBlock final : NoteBlock {
  QString url;
  QString title;
  NoteBlockType type() const override { return NoteBlockType::bookmarkEmbed; }
  Json dataJson() const override;
  static BookmarkEmbedBlock fromJson(const Json& block);
};

// A block of a type this program does not know: its type text and data are kept exactly
// and written back unchanged.
struct UnknownBlock final : NoteBlock {
  QString rawType = QStringLiteral("unknown");
  Json data = Json::object();
  NoteBlockType type() const override { return NoteBlockType::unknown; }
  QString typeText() const override { return rawType; }
  Json dataJson() const override { return data; }
  static UnknownBlock fromJson(const Json& block);
};
