/*
 * Checks how file content becomes a note document and is written back. The reader takes two JSON
 * forms, the storage form with fields directly on each block and the record form with fields under
 * "data", and falls back to one paragraph of plain text when the content is neither. Most tests
 * send text through the reader, compare the blocks in record form, then serialize and compare
 * again. Others follow the editor's path of document, delta, document and file, or cover nesting
 * limits, new ids and plain text extraction.
 */
#include <gtest/gtest.h>

#include "model/notes/note_editor_delta.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_entry.h"
#include "model/notes/note_file_format.h"
#include "model/notes/note_json_fields.h"
#include "model/notes/note_plain_text.h"

namespace {

// Malformed text throws here, so a typing error in an expected value ends the test instead of
// comparing as some default.
Json parse(const char* text) { return Json::parse(text); }
Json parse(const QString& text) { return Json::parse(text.toStdString()); }

// Puts a block list into the envelope that selects the storage form. The argument has to be the
// complete JSON list, brackets included, since it goes in as raw text.
QString storageText(const char* blocks) {
  return QStringLiteral(R"({"format":"blocks_v1","version":1,"blocks":%1})").arg(QString::fromUtf8(blocks));
}

// Pins the exact text of a new note, indentation and key order included, not just its JSON value.
TEST(NoteFile, NewNoteIsTheFifteenLineForm) {
  const QString expected = QStringLiteral(R"({
  "format": "blocks_v1",
  "version": 1,
  "blocks": [
    {
      "id": "b1",
      "type": "paragraph",
      "delta": [
        {
          "insert": "\n"
        }
      ]
    }
  ]
})");
  EXPECT_EQ(newNoteText().toUtf8(), expected.toUtf8());
  // The text does not end in a line break, so 14 breaks make 15 lines.
  EXPECT_EQ(newNoteText().count(u'\n') + 1, 15);
  // Reading and saving an untouched new note must not change the file.
  EXPECT_EQ(serializeNoteDocument(noteDocumentFromText(newNoteText())), newNoteText());
}

TEST(NoteFile, WritesNonAsciiAsItIsAndEmptyListsInline) {
  NoteDocument document;
  HeadingBlock heading;
  heading.id = QStringLiteral("h");
  heading.text = QStringLiteral("会议 记录 ✓");
  BulletListBlock list;
  list.id = QStringLiteral("l");
  // The list block has no items, which gives the empty list looked for below.
  document.blocks = {makeNoteBlock(heading), makeNoteBlock(list)};
  const QString text = serializeNoteDocument(document);
  EXPECT_TRUE(text.contains(QStringLiteral("\"text\": \"会议 记录 ✓\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\"items\": []"))) << text.toStdString();
  EXPECT_FALSE(text.endsWith(u'\n'));
}

// Keeps the three stages of one round trip together, so a row shows both what reading fills in and
// what writing leaves out.
struct StorageCase {
  const char* name;
  const char* stored;    // one storage-form block map
  const char* record;    // the block read, in the record form
  const char* written;   // the map written back; nullptr: the stored map itself
};

// Rows with nullptr are already complete and come back as they were; the others show what reading
// adds. An image path is trimmed and its last segment becomes the name, "photo.png"; "a/b/" has no
// last segment, so the name falls back to "image". The attachment's name and size exist in the
// record form but are not written to the file. Text stands in for a missing or empty delta and
// gains a line break: "said" becomes "said\n". A code block is read as a paragraph, so its type is
// lost on saving.
const StorageCase kStorageCases[] = {
    {"paragraph", R"({"id":"p","type":"paragraph","delta":[{"insert":"a","attributes":{"bold":true}},{"insert":"\n"}]})",
     R"({"id":"p","type":"paragraph","data":{"delta":[{"insert":"a","attributes":{"bold":true}},{"insert":"\n"}]}})",
     nullptr},
    {"heading", R"({"id":"h","type":"heading","level":2,"text":"T"})",
     R"({"id":"h","type":"heading","data":{"level":2,"text":"T"}})", nullptr},
    {"bullet list", R"({"id":"b","type":"bullet_list","items":[{"delta":[{"insert":"x"}]}]})",
     R"({"id":"b","type":"bullet_list","data":{"items":[{"delta":[{"insert":"x"}]}]}})", nullptr},
    {"numbered list", R"({"id":"n","type":"numbered_list","items":[]})",
     R"({"id":"n","type":"numbered_list","data":{"items":[]}})", nullptr},
    {"check list", R"({"id":"c","type":"check_list","items":[{"checked":true,"delta":[]},{"delta":[]}]})",
     R"({"id":"c","type":"check_list","data":{"items":[{"checked":true,"delta":[]},{"checked":false,"delta":[]}]}})",
     R"({"id":"c","type":"check_list","items":[{"checked":true,"delta":[]},{"checked":false,"delta":[]}]})"},
    {"quote from text", R"({"id":"q","type":"quote","text":"said"})",
     R"({"id":"q","type":"quote","data":{"delta":[{"insert":"said\n"}]}})",
     R"({"id":"q","type":"quote","delta":[{"insert":"said\n"}]})"},
    {"divider", R"({"id":"d","type":"divider"})", R"({"id":"d","type":"divider","data":{}})", nullptr},
    {"image", R"({"id":"i","type":"image","path":"  a/b/photo.png ","caption":"c","width":320,"height":null})",
     R"({"id":"i","type":"image","data":{"attachment":{"path":"a/b/photo.png","name":"photo.png","mime":"image/*","size":null},"caption":"c","width":320,"height":null}})",
     R"({"id":"i","type":"image","path":"a/b/photo.png","caption":"c","width":320,"height":null})"},
    {"image path ending in a slash", R"({"id":"i","type":"image","path":"a/b/"})",
     R"({"id":"i","type":"image","data":{"attachment":{"path":"a/b/","name":"image","mime":"image/*","size":null},"caption":"","width":null,"height":null}})",
     R"({"id":"i","type":"image","path":"a/b/","caption":"","width":null,"height":null})"},
    {"file", R"({"id":"f","type":"file","path":"x\\y.pdf","mime":"application/pdf"})",
     R"({"id":"f","type":"file","data":{"attachment":{"path":"x\\y.pdf","name":"y.pdf","mime":"application/pdf","size":null}}})",
     nullptr},
    {"file without mime", R"({"id":"f","type":"file"})",
     R"({"id":"f","type":"file","data":{"attachment":{"path":"","name":"file","mime":"application/octet-stream","size":null}}})",
     R"({"id":"f","type":"file","path":"","mime":"application/octet-stream"})"},
    {"audio", R"({"id":"a","type":"audio","path":"s.mp3","title":"Song","durationMs":5000})",
     R"({"id":"a","type":"audio","data":{"attachment":{"path":"s.mp3","name":"s.mp3","mime":"audio/*","size":null},"title":"Song","durationMs":5000}})",
     nullptr},
    {"video", R"({"id":"v","type":"video","path":"m.mp4","posterPath":"m.jpg","durationMs":null})",
     R"({"id":"v","type":"video","data":{"attachment":{"path":"m.mp4","name":"m.mp4","mime":"video/*","size":null},"posterPath":"m.jpg","durationMs":null}})",
     nullptr},
    {"link card", R"({"id":"l","type":"link_card","url":"https://e.org"})",
     R"({"id":"l","type":"link_card","data":{"url":"https://e.org","title":"","description":"","icon":"globe","coverPath":null}})",
     R"({"id":"l","type":"link_card","url":"https://e.org","title":"","description":"","icon":"globe","coverPath":null})"},
    {"callout", R"({"id":"co","type":"callout","delta":[],"text":"hint"})",
     R"({"id":"co","type":"callout","data":{"icon":"lightbulb","tone":"info","delta":[{"insert":"hint\n"}]}})",
     R"({"id":"co","type":"callout","icon":"lightbulb","tone":"info","delta":[{"insert":"hint\n"}]})"},
    {"code block reads as a paragraph", R"({"id":"k","type":"code_block","text":"x = 1"})",
     R"({"id":"k","type":"paragraph","data":{"delta":[{"insert":"x = 1\n"}]}})",
     R"({"id":"k","type":"paragraph","delta":[{"insert":"x = 1\n"}]})"},
    {"no type is a paragraph", R"({"id":"p"})", R"({"id":"p","type":"paragraph","data":{"delta":[{"insert":"\n"}]}})",
     R"({"id":"p","type":"paragraph","delta":[{"insert":"\n"}]})"},
};

// Three checks per row: the block as read, the block as written, and a second round trip.
TEST(NoteFile, EveryStoredBlockTypeReadsAndWritesBack) {
  for (const StorageCase& c : kStorageCases) {
    // The reader takes whole files, so the single block map is first made into a list of one.
    const NoteDocument document = noteDocumentFromText(storageText((std::string("[") + c.stored + "]").c_str()));
    ASSERT_EQ(document.blocks.size(), 1u) << c.name;
    EXPECT_EQ(document.blocks[0]->toJson().dump(), parse(c.record).dump()) << c.name;
    const Json written = parse(serializeNoteDocument(document));
    EXPECT_EQ(written["blocks"][0].dump(), parse(c.written ? c.written : c.stored).dump()) << c.name;
    // The first save may differ from the stored text because defaults were filled in. From then on
    // the text must stay the same, or a note would change each time it is opened and saved.
    EXPECT_EQ(serializeNoteDocument(noteDocumentFromText(serializeNoteDocument(document))),
              serializeNoteDocument(document))
        << c.name << ": stable";
  }
}

// Code blocks, tables, bookmarks and unknown types are turned into paragraphs on writing. They
// keep their id and their readable text, while details such as the language or the unknown block's
// data are dropped.
TEST(NoteFile, BlocksTheFileCannotHoldAreWrittenAsTheirText) {
  const NoteDocument document = NoteDocument::fromJson(parse(R"({"blocks":[
      {"id":"k","type":"code_block","data":{"code":"  int x;\n","language":"cpp"}},
      {"id":"t","type":"table","data":{"rows":[{"a":"1","b":2},{"a":"x"}]}},
      {"id":"bm","type":"bookmark_embed","data":{"url":"https://e.org","title":"E"}},
      {"id":"u","type":"Widget","data":{"k":1}}]})"));
  const Json written = parse(serializeNoteDocument(document));
  // These paragraphs carry "text" in place of a delta. The code is trimmed to "int x;", table
  // cells are joined by a blank and rows by a line break, the bookmark gives its title and then
  // its url, and the unknown block gives just its type name.
  EXPECT_EQ(written["blocks"].dump(), parse(R"([
      {"id":"k","type":"paragraph","text":"int x;"},
      {"id":"t","type":"paragraph","text":"1 2\nx"},
      {"id":"bm","type":"paragraph","text":"E\nhttps://e.org"},
      {"id":"u","type":"paragraph","text":"Widget"}])").dump());
}

// The reader is chosen by the keys of the root object, not by the look of the blocks.
TEST(NoteFile, FormAndVersionChooseTheReader) {
  // Record form: no "format", no "version".
  const NoteDocument record =
      noteDocumentFromText(QStringLiteral(R"({"blocks":[{"id":"h","type":"heading","data":{"level":3,"text":"R"}}]})"));
  EXPECT_EQ(record.blocks[0]->toJson().dump(), parse(R"({"id":"h","type":"heading","data":{"level":3,"text":"R"}})").dump());
  // A version alone selects the storage form, and the version is written back.
  const NoteDocument stored = noteDocumentFromText(QStringLiteral(R"({"version":2,"blocks":[{"id":"h","type":"heading","level":3,"text":"S"}]})"));
  // The version from the file is kept as the schema version, so saving does not reset it to 1.
  EXPECT_EQ(stored.schemaVersion, 2);
  // The heading's text lies directly on the stored block, with no "data" map around it.
  EXPECT_EQ(static_cast<const HeadingBlock&>(*stored.blocks[0]).text, QStringLiteral("S"));
  EXPECT_EQ(parse(serializeNoteDocument(stored))["version"], 2);
  // No blocks: a lone line break in the editor, saved as one paragraph with a new id.
  const NoteDocument empty = noteDocumentFromText(QStringLiteral(R"({"format": "blocks_v1", "version": 1, "blocks": []})"));
  // The reader adds no placeholder block; the single line comes from the conversion to a delta.
  EXPECT_TRUE(empty.blocks.empty());
  const RichTextDelta delta = documentEditorDelta(empty);
  EXPECT_EQ(richTextDeltaToJson(delta).dump(), parse(R"([{"insert":"\n"}])").dump());
  const Json saved = parse(serializeNoteDocument(noteDocumentFromEditorDelta(empty, delta)));
  ASSERT_EQ(saved["blocks"].size(), 1u);
  // There is no first block to take an id from, so a new one is made.
  EXPECT_TRUE(saved["blocks"][0]["id"].get<std::string>().starts_with("block-"));
  EXPECT_EQ(saved["blocks"][0]["delta"].dump(), parse(R"([{"insert":"\n"}])").dump());
}

// The same JSON text is stored in entries of different kinds. A text file that happens to contain
// a note's JSON must be shown as that text, not turned into a heading.
TEST(NoteFile, OnlyNativeNotesAreReadAsDocuments) {
  const QString stored = storageText(R"([{"id":"h","type":"heading","level":2,"text":"T"}])");
  const struct {
    NoteEntryKind kind;
    NoteBlockType type;
  } cases[] = {{NoteEntryKind::nativeNote, NoteBlockType::heading},
               {NoteEntryKind::textFile, NoteBlockType::paragraph},
               {NoteEntryKind::binaryFile, NoteBlockType::paragraph}};
  for (const auto& c : cases) {
    NoteEntry entry;
    entry.kind = c.kind;
    // The blank in front and the CRLF behind must not keep a native note from being recognised as
    // JSON.
    entry.content = QStringLiteral(" ") + stored + QStringLiteral("\r\n");
    const NoteDocument document = noteDocumentFor(entry);
    ASSERT_EQ(document.blocks.size(), 1u) << toStorageName(c.kind).toStdString();
    ASSERT_EQ(document.blocks[0]->type(), c.type) << toStorageName(c.kind).toStdString();
    if (c.type == NoteBlockType::paragraph) {
      // The other kinds keep the JSON as text, but still trimmed and closed with one line break,
      // so the added blank and CRLF come out as a single "\n".
      EXPECT_EQ(deltaToPlainText(static_cast<const ParagraphBlock&>(*document.blocks[0]).delta), stored + u'\n');
    }
  }
}

// A missing id and a null id are treated alike.
TEST(NoteFile, StoredBlocksWithoutIdGetNewIds) {
  const NoteDocument document = noteDocumentFromText(storageText(R"([{"type":"divider"},{"type":"divider","id":null}])"));
  ASSERT_EQ(document.blocks.size(), 2u);
  for (const NoteBlockPtr& block : document.blocks) {
    EXPECT_TRUE(block->id.startsWith(QStringLiteral("block-"))) << block->id.toStdString();
    bool numeric = false;
    // Skips the six characters of "block-"; the whole rest has to be a number that fits 64 bits.
    block->id.mid(6).toLongLong(&numeric);
    EXPECT_TRUE(numeric);
  }
  // Both ids are made during one read, so the number must differ even between blocks created right
  // after each other.
  EXPECT_NE(document.blocks[0]->id, document.blocks[1]->id);
}

// The content is file text as it lies on disk, and the paragraph is what remains of it for the
// user to see.
struct FallbackCase {
  const char* name;
  const char* content;
  const char* paragraph;  // the one paragraph's text
};

// Content is never lost or refused: it is trimmed, CRLF becomes LF, and one line break closes it,
// so "  one\r\ntwo\r\n" reads as "one\ntwo\n". A wrong type in one field, such as a level given as
// text, sends the whole content down this path instead of dropping the field or the block. The
// "\n" stands outside the raw strings because inside them it would be a backslash and an n.
TEST(NoteFile, ContentThatIsNoDocumentReadsAsOneParagraph) {
  const FallbackCase cases[] = {
      {"blank", "  \n\t \r\n", "\n"},
      {"plain text", "hello", "hello\n"},
      {"line endings", "  one\r\ntwo\r\n", "one\ntwo\n"},
      {"broken JSON", R"({"format":"blocks_v1","blocks":[)", R"({"format":"blocks_v1","blocks":[)" "\n"},
      {"JSON list", " [1, 2] ", "[1, 2]\n"},
      {"JSON text", R"("note")", R"("note")" "\n"},
      {"JSON number", "42", "42\n"},
      {"object without blocks", R"({"title":"x"})", R"({"title":"x"})" "\n"},
      {"blocks not a list", R"({"blocks":{"a":1}})", R"({"blocks":{"a":1}})" "\n"},
      {"version as text", R"({"format":"blocks_v1","version":"1","blocks":[]})",
       R"({"format":"blocks_v1","version":"1","blocks":[]})" "\n"},
      {"level as text", R"({"version":1,"blocks":[{"type":"heading","level":"2"}]})",
       R"({"version":1,"blocks":[{"type":"heading","level":"2"}]})" "\n"},
      {"items as object", R"({"version":1,"blocks":[{"type":"bullet_list","items":{}}]})",
       R"({"version":1,"blocks":[{"type":"bullet_list","items":{}}]})" "\n"},
      {"fractional width", R"({"version":1,"blocks":[{"type":"image","width":1.5}]})",
       R"({"version":1,"blocks":[{"type":"image","width":1.5}]})" "\n"},
      {"record form type error", R"({"blocks":[{"type":"paragraph","data":[1]}]})",
       R"({"blocks":[{"type":"paragraph","data":[1]}]})" "\n"},
  };
  for (const FallbackCase& c : cases) {
    NoteDocument document;
    // Parse and type errors have to be handled inside the reader; callers get a document in each
    // of these cases.
    ASSERT_NO_THROW(document = noteDocumentFromText(QString::fromUtf8(c.content))) << c.name;
    // The version is 1 even where the content names none or gives it as text.
    EXPECT_EQ(document.schemaVersion, 1) << c.name;
    ASSERT_EQ(document.blocks.size(), 1u) << c.name;
    ASSERT_EQ(document.blocks[0]->type(), NoteBlockType::paragraph) << c.name;
    EXPECT_TRUE(document.blocks[0]->id.startsWith(QStringLiteral("block-"))) << c.name;
    // Built as a JSON value, not as text, so that the quotes inside the paragraphs are escaped
    // properly.
    Json expected = Json::array();
    expected.push_back(Json{{"insert", c.paragraph}});
    EXPECT_EQ(richTextDeltaToJson(static_cast<const ParagraphBlock&>(*document.blocks[0]).delta).dump(), expected.dump())
        << c.name;
  }
}

// Builds balanced lists around an inner value: nested(2, "1") gives [[1]], and without an inner
// value nested(2) gives [[]].
std::string nested(int depth, const std::string& inner = std::string()) {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

// Nesting far beyond any note would exhaust the stack when the value is copied or written:
// such content is unreadable and falls back like any other.
TEST(NoteFile, OverDeepContentReadsAsOneParagraph) {
  // The same deep value is used bare, inside the attributes of a stored paragraph, and inside an
  // unknown block of the record form, so that both readers meet it.
  const std::string deep = nested(200000);
  // The last case nests just one level beyond the limit.
  const std::string cases[] = {
      deep,
      R"({"format":"blocks_v1","version":1,"blocks":[{"id":"p","type":"paragraph","delta":[{"insert":"x","attributes":{"a":)" +
          deep + "}}]}]}",
      R"({"blocks":[{"id":"u","type":"Widget","data":{"a":)" + deep + "}}]}",
      R"({"format":"blocks_v1","blocks":[{"id":"p","type":"paragraph","delta":[{"insert":{"custom":"x"},"attributes":)" +
          nested(kMaxNoteJsonDepth) + "}]}]}",
  };
  for (const std::string& content : cases) {
    NoteDocument document;
    // The content runs to hundreds of thousands of characters, so messages show only the first 60.
    ASSERT_NO_THROW(document = noteDocumentFromText(QString::fromStdString(content))) << content.substr(0, 60);
    ASSERT_EQ(document.blocks.size(), 1u);
    const auto& paragraph = static_cast<const ParagraphBlock&>(*document.blocks[0]);
    // The content has no outer blanks to trim, so the paragraph is the full text plus the closing
    // line break.
    EXPECT_EQ(deltaToPlainText(paragraph.delta), QString::fromStdString(content + "\n")) << content.substr(0, 60);
    // The fallback holds the deep JSON as one long string, not as nested values, so it can go
    // through the editor and be saved like other text.
    EXPECT_FALSE(serializeNoteDocument(noteDocumentFromEditorDelta(document, documentEditorDelta(document))).isEmpty());
  }
}

// The counterpart to the test above: a limit that is too strict would turn readable notes into
// plain text.
TEST(NoteFile, NestingUpToTheLimitStillReads) {
  // Root object, blocks, block, data: the unknown block's value may nest to the limit.
  const std::string value = nested(kMaxNoteJsonDepth - 4, R"("]]]{{{")");
  const std::string content = R"({"blocks":[{"id":"u","type":"Widget","data":{"a":)" + value + "}}]}";
  const NoteDocument document = noteDocumentFromText(QString::fromStdString(content));
  ASSERT_EQ(document.blocks.size(), 1u);
  // An unknown block proves that the document was read; the fallback would have given a paragraph.
  ASSERT_EQ(document.blocks[0]->type(), NoteBlockType::unknown);
  EXPECT_EQ(document.blocks[0]->toJson()["data"]["a"].dump(), parse(value.c_str()).dump());
}

// Embed payloads are JSON texts of their own inside the delta. They are parsed separately from the
// file, so they need their own guard against deep nesting.
TEST(NoteFile, OverDeepEmbedPayloadReadsAsEmpty) {
  // Built directly, without the wrapper, so that only the reading of the payload is tested.
  const NoteCustomEmbed deep{QStringLiteral("file_attachment"),
                             QString::fromStdString("{\"a\":" + nested(100000) + "}")};
  // The result is an empty object and not an exception, so code that looks up keys in it simply
  // finds none.
  EXPECT_EQ(deep.payload(), Json::object());
  Json insert = Json::object();
  // Here the nesting is in the wrapper text itself, which has to be refused before an embed exists
  // at all.
  insert["custom"] = "{\"file_attachment\":" + nested(100000, "\"x\"") + "}";
  EXPECT_FALSE(NoteCustomEmbed::fromInsertMap(insert).has_value());
}

// The custom value has to be carried along as an opaque string. Parsing and dumping it again would
// keep its meaning but change its spacing.
TEST(NoteFile, CustomEmbedPayloadsSurviveByteForByte) {
  // A payload as another writer may have laid it out: spaces, key order, escapes, non-ASCII.
  const std::string custom =
      R"({"image_attachment": "{\"path\" : \"图片/a b.png\", \"kind\":\"image\", \"width\": 320.0, \"q\":\"\\\"x\\\"\"}"})";
  Json operations = Json::array();
  operations.push_back(Json{{"insert", Json{{"custom", custom}}}});
  operations.push_back(Json{{"insert", "\n"}});
  Json stored = parse(storageText("[]").toUtf8().constData());
  // Built from values, so dump() adds the outer layer of escaping that the custom text needs
  // inside the file.
  stored["blocks"].push_back(Json{{"id", "p"}, {"type", "paragraph"}, {"delta", operations}});

  // Follows a note through its whole life: read from the file, shown in the editor, turned back
  // into a document, saved and read again.
  const NoteDocument read = noteDocumentFromText(QString::fromStdString(stored.dump()));
  const NoteDocument shown = noteDocumentFromEditorDelta(read, documentEditorDelta(read));
  const NoteDocument reread = noteDocumentFromText(serializeNoteDocument(shown));
  const RichTextDelta& delta = static_cast<const ParagraphBlock&>(*reread.blocks[0]).delta;
  // The embed and the line break after it must still be two operations, since the next line reads
  // the first one.
  ASSERT_EQ(delta.size(), 2u);
  EXPECT_EQ(delta[0]["insert"]["custom"].get<std::string>(), custom);
  EXPECT_EQ(reread.blocks[0]->id, QStringLiteral("p"));
}

// Each block gives its text, and the blocks are joined by line breaks. Embeds inside a paragraph
// add nothing, so "A " and "bold" meet as "A bold".
TEST(NoteFile, PlainTextOfAMixedDocument) {
  const NoteDocument document = NoteDocument::fromJson(parse(R"({"blocks":[
      {"id":"1","type":"heading","data":{"level":1,"text":"  Title "}},
      {"id":"2","type":"paragraph","data":{"delta":[{"insert":"A "},{"insert":{"image":"x.png"}},{"insert":"bold","attributes":{"bold":true}},{"insert":"\n"}]}},
      {"id":"3","type":"divider","data":{}},
      {"id":"4","type":"image","data":{"attachment":{"path":"p.png","name":"p.png"},"caption":""}},
      {"id":"5","type":"check_list","data":{"items":[{"checked":true,"delta":[{"insert":"done\n"}]},{"delta":[{"insert":" open "}]}]}},
      {"id":"6","type":"audio","data":{"attachment":{"name":"s.mp3"},"title":"Song"}},
      {"id":"7","type":"link_card","data":{"url":"https://e.org","title":"E","description":""}},
      {"id":"8","type":"table","data":{"rows":[{"a":" 1","b":true}]}},
      {"id":"9","type":"Widget","data":{}},
      {"id":"10","type":"callout","data":{"delta":[{"insert":"tip\n"}]}},
      {"id":"11","type":"divider","data":{}}]})"));
  // Empty parts keep their line. After "A bold" come the divider's empty line and the image's
  // empty caption, hence three breaks before "p.png"; the link card's empty description leaves a
  // gap between "E" and its url. The table cell keeps its leading blank. The last divider leaves
  // no trace, because the end of the whole text is trimmed.
  EXPECT_EQ(noteDocumentPlainText(document),
            QStringLiteral("Title\nA bold\n\n\np.png\ndone\nopen\nSong\ns.mp3\nE\n\nhttps://e.org\n 1 true\nWidget\ntip"));

  const NoteDocument dividerBetween = NoteDocument::fromJson(parse(R"({"blocks":[
      {"id":"a","type":"paragraph","data":{"delta":[{"insert":"A\n"}]}},
      {"id":"d","type":"divider"},
      {"id":"b","type":"paragraph","data":{"delta":[{"insert":"B\n"}]}}]})"));
  // Each paragraph loses its own line break before joining: "A", an empty line for the divider and
  // "B" give two breaks, not three.
  EXPECT_EQ(noteDocumentPlainText(dividerBetween), QStringLiteral("A\n\nB"));
}

// Sets the two extractions side by side on one delta. The CR and the LF lie in different
// operations, so they form a pair only once the texts are joined.
TEST(NoteFile, EditorPlainText) {
  const RichTextDelta delta = parseRichTextDelta(parse(R"([{"insert":"a\r"},{"insert":"\nb"},{"insert":{"image":"i"}},{"insert":"\n"}])"));
  // The text for the editor has LF line ends and no closing break.
  EXPECT_EQ(editorPlainText(delta), QStringLiteral("a\nb"));
  // The plain form leaves the joined text as it is, with the CR and the last line break; the image
  // adds nothing in either.
  EXPECT_EQ(deltaToPlainText(delta), QStringLiteral("a\r\nb\n"));
}

}  // namespace
