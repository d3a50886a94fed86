/*
 * Checks how note blocks become the editor's delta and how an edited delta becomes a note document
 * again. Blocks are parsed from record-form JSON, turned into a delta one by one or as a whole
 * document, and compared as dumped JSON text. The way back folds the delta into a single
 * paragraph, which is then written to file text and read once more. Further tests cover the
 * helpers on that path: ensuring the last line break, normalising, appending, and wrapping
 * attachments as custom embeds.
 */
#include <gtest/gtest.h>

#include "model/notes/note_editor_delta.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_file_format.h"
#include "notes/delta_json.h"
#include "support/json_text.h"

namespace {

// One row feeds two tests: the conversion of the block alone, and the round trip through a saved
// file. A new row therefore has to hold for both.
struct BlockDeltaCase {
  const char* name;
  const char* block;  // record form
  const char* delta;  // the block's editor delta
};

// Line formats sit on the line break, not on the text, so a list item "two\nthree\n" gives two
// bullet lines, and the break at its end adds no third. Quotes and list items lose outer blanks
// and inline formats: " one " in bold becomes plain "one". Heading levels are held to 1 to 6, so 0
// gives 1 and 9 gives 6. An empty list still gives one formatted line. Attachment payloads are
// JSON inside JSON text, so their key order and escaping count in the comparison; the image's
// height of 200 is left out of its payload.
const BlockDeltaCase kBlockDeltaCases[] = {
    {"paragraph normalised", R"({"id":"p","type":"paragraph","data":{"delta":[{"insert":"a"},{"insert":"b","attributes":{}}]}})",
     R"([{"insert":"ab\n"}])"},
    {"heading level clamped up", R"({"id":"h","type":"heading","data":{"level":0,"text":"T"}})",
     R"([{"insert":"T"},{"insert":"\n","attributes":{"header":1}}])"},
    {"heading level clamped down", R"({"id":"h","type":"heading","data":{"level":9,"text":"T"}})",
     R"([{"insert":"T"},{"insert":"\n","attributes":{"header":6}}])"},
    {"bullet list: plain text of items, one line per item line",
     R"({"id":"b","type":"bullet_list","data":{"items":[{"delta":[{"insert":" one ","attributes":{"bold":true}}]},{"delta":[{"insert":"two\nthree\n"}]}]}})",
     R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"two"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"three"},{"insert":"\n","attributes":{"list":"bullet"}}])"},
    {"bullet item with an empty delta", R"({"id":"b","type":"bullet_list","data":{"items":[{"delta":[]}]}})",
     R"([{"insert":"\n","attributes":{"list":"bullet"}}])"},
    {"numbered list", R"({"id":"n","type":"numbered_list","data":{"items":[{"delta":[{"insert":"x"}]}]}})",
     R"([{"insert":"x"},{"insert":"\n","attributes":{"list":"ordered"}}])"},
    {"check list", R"({"id":"c","type":"check_list","data":{"items":[{"checked":true,"delta":[{"insert":"a"}]},{"checked":false,"delta":[{"insert":"b"}]}]}})",
     R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"checked"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"unchecked"}}])"},
    {"check list without items", R"({"id":"c","type":"check_list","data":{"items":[]}})",
     R"([{"insert":"\n","attributes":{"list":"unchecked"}}])"},
    {"quote", R"({"id":"q","type":"quote","data":{"delta":[{"insert":"  said ","attributes":{"italic":true}}]}})",
     R"([{"insert":"said"},{"insert":"\n","attributes":{"blockquote":true}}])"},
    {"callout", R"({"id":"co","type":"callout","data":{"icon":"star","delta":[{"insert":"a\nb"}]}})",
     R"([{"insert":"a"},{"insert":"\n","attributes":{"blockquote":true}},{"insert":"b"},{"insert":"\n","attributes":{"blockquote":true}}])"},
    {"divider", R"({"id":"d","type":"divider","data":{}})", R"([{"insert":"────────\n"}])"},
    {"image with blank caption",
     R"({"id":"img1","type":"image","data":{"attachment":{"path":"n.assets/猫.png"},"caption":"  ","width":320,"height":200}})",
     R"([{"insert":{"custom":"{\"image_attachment\":\"{\\\"kind\\\":\\\"image\\\",\\\"path\\\":\\\"n.assets/猫.png\\\",\\\"name\\\":\\\"猫.png\\\",\\\"embedId\\\":\\\"img1\\\",\\\"width\\\":320}\"}"}},{"insert":"\n"}])"},
    {"image with caption, no width",
     R"({"id":"img2","type":"image","data":{"attachment":{"path":"C:\\pics\\a.png"},"caption":" Cap "}})",
     R"([{"insert":{"custom":"{\"image_attachment\":\"{\\\"kind\\\":\\\"image\\\",\\\"path\\\":\\\"C:\\\\\\\\pics\\\\\\\\a.png\\\",\\\"name\\\":\\\"a.png\\\",\\\"embedId\\\":\\\"img2\\\"}\"}"}},{"insert":"\nCap\n"}])"},
    {"file", R"({"id":"f","type":"file","data":{"attachment":{"path":"n.assets/Report.PDF","name":"报告"}}})",
     R"([{"insert":{"custom":"{\"file_attachment\":\"{\\\"kind\\\":\\\"file\\\",\\\"path\\\":\\\"n.assets/Report.PDF\\\",\\\"name\\\":\\\"报告\\\",\\\"extension\\\":\\\".pdf\\\"}\"}"}},{"insert":"\n"}])"},
    {"audio with blank title uses the attachment's name",
     R"({"id":"a","type":"audio","data":{"attachment":{"path":"s/voice","name":"voice"},"title":" "}})",
     R"([{"insert":{"custom":"{\"audio_file\":\"{\\\"kind\\\":\\\"audio\\\",\\\"path\\\":\\\"s/voice\\\",\\\"name\\\":\\\"voice\\\",\\\"extension\\\":\\\"\\\"}\"}"}},{"insert":"\n"}])"},
    {"audio with title", R"({"id":"a","type":"audio","data":{"attachment":{"path":"s.mp3","name":"s.mp3"},"title":" Song "}})",
     R"([{"insert":{"custom":"{\"audio_file\":\"{\\\"kind\\\":\\\"audio\\\",\\\"path\\\":\\\"s.mp3\\\",\\\"name\\\":\\\"Song\\\",\\\"extension\\\":\\\".mp3\\\"}\"}"}},{"insert":"\n"}])"},
    {"video", R"({"id":"v","type":"video","data":{"attachment":{"path":"m.mp4"},"posterPath":"m.jpg"}})",
     R"([{"insert":{"video":"m.mp4"}},{"insert":"\n"}])"},
    {"link card with only a url", R"({"id":"l","type":"link_card","data":{"url":" https://e.org "}})",
     R"([{"insert":"https://e.org","attributes":{"link":"https://e.org"}},{"insert":"\n"}])"},
    {"link card in full", R"({"id":"l","type":"link_card","data":{"url":"u","title":"T","description":"D"}})",
     R"([{"insert":"T\nD\n"},{"insert":"u","attributes":{"link":"u"}},{"insert":"\n"}])"},
    {"empty link card", R"({"id":"l","type":"link_card","data":{}})", R"([{"insert":"\n"}])"},
    {"bookmark", R"({"id":"bm","type":"bookmark_embed","data":{"url":"u","title":"T"}})",
     R"([{"insert":"T\n"},{"insert":"u","attributes":{"link":"u"}},{"insert":"\n"}])"},
    {"code block", R"({"id":"k","type":"code_block","data":{"code":"x\r\ny\n","language":"py"}})",
     R"([{"insert":"x"},{"insert":"\n","attributes":{"code-block":true}},{"insert":"y"},{"insert":"\n","attributes":{"code-block":true}}])"},
    {"table", R"({"id":"t","type":"table","data":{"rows":[{"a":"1","b":2},{"a":"x"}]}})",
     R"([{"insert":"1 | 2\nx\n"}])"},
    {"unknown", R"({"id":"u","type":"Widget","data":{"k":1}})", R"([{"insert":"[Widget]\n"}])"},
};

// Converts each block by itself, so a mismatch points to one block type and not to the joining of
// blocks.
TEST(NoteEditorDelta, EveryBlockTypeHasItsDelta) {
  for (const BlockDeltaCase& c : kBlockDeltaCases) {
    const NoteBlockPtr block = NoteBlock::fromJson(parseJsonText(c.block));
    // The expected text is parsed and dumped again, so its layout in the table does not matter,
    // while the order of operations does.
    EXPECT_EQ(deltaJson(editorDeltaForBlock(*block)), parseJsonText(c.delta).dump()) << c.name;
  }
}

// A document shown in the editor and saved is one paragraph that holds the editor's delta;
// reading that file again shows the very same delta and keeps the first block's id.
TEST(NoteEditorDelta, EveryBlockTypeSurvivesShowingAndSaving) {
  for (const BlockDeltaCase& c : kBlockDeltaCases) {
    NoteDocument document;
    // The block is the document's only one, so its id is the one the saved paragraph has to take
    // over.
    document.blocks.push_back(NoteBlock::fromJson(parseJsonText(c.block)));
    const RichTextDelta shown = documentEditorDelta(document);
    const NoteDocument kept = noteDocumentFromEditorDelta(document, shown);
    // Stops here on a wrong count, because the next lines index the first block.
    ASSERT_EQ(kept.blocks.size(), 1u) << c.name;
    EXPECT_EQ(kept.blocks[0]->type(), NoteBlockType::paragraph) << c.name;
    EXPECT_EQ(kept.blocks[0]->id, document.blocks[0]->id) << c.name;

    // Goes through real file text, so anything the storage form drops or reshapes would show up as
    // a different delta.
    const NoteDocument reread = noteDocumentFromText(serializeNoteDocument(kept));
    EXPECT_EQ(deltaJson(documentEditorDelta(reread)), deltaJson(shown)) << c.name;
    // Equal deltas alone could hide a changed id or type; comparing the whole block covers these
    // too.
    EXPECT_EQ(reread.blocks[0]->toJson().dump(), kept.blocks[0]->toJson().dump()) << c.name;
  }
}

// Joining is more than placing deltas side by side: neighbouring text operations with equal
// attributes have to become one.
TEST(NoteEditorDelta, WholeDocumentJoinsBlocksIntoOneCanonicalDelta) {
  const NoteDocument document = NoteDocument::fromJson(parseJsonText(R"({"schemaVersion":4,"blocks":[
      {"id":"h","type":"heading","data":{"level":2,"text":"T"}},
      {"id":"p","type":"paragraph","data":{"delta":[{"insert":"body"}]}},
      {"id":"v","type":"video","data":{"attachment":{"path":"m.mp4"}}},
      {"id":"d","type":"divider","data":{}}]})"));
  const RichTextDelta delta = documentEditorDelta(document);
  // The video block ends with a plain "\n" and the divider is the plain "────────\n", so the two
  // merge into "\n────────\n". "body\n" stays apart from the line break before it, because that
  // one carries the header attribute.
  EXPECT_EQ(deltaJson(delta),
            parseJsonText(R"([{"insert":"T"},{"insert":"\n","attributes":{"header":2}},{"insert":"body\n"},)"
                          R"({"insert":{"video":"m.mp4"}},{"insert":"\n────────\n"}])")
                .dump());
  // The old document supplies what a delta cannot carry: the schema version, here 4, and the id of
  // the first block, "h", even though that block was a heading and is now a paragraph.
  const NoteDocument kept = noteDocumentFromEditorDelta(document, delta);
  EXPECT_EQ(kept.schemaVersion, 4);
  EXPECT_EQ(kept.blocks[0]->id, QStringLiteral("h"));
  // A document without blocks still gives the editor one line to show.
  EXPECT_EQ(deltaJson(documentEditorDelta(NoteDocument())), parseJsonText(R"([{"insert":"\n"}])").dump());
}

// Where the line break goes depends on the last operation. Text such as bold "abc" is extended in
// place to bold "abc\n", while an embed, a retain or an empty list gets a new plain "\n"
// operation. Text that already ends in a break is unchanged.
TEST(NoteEditorDelta, TrailingLineBreakIsEnsured) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"[]", R"([{"insert":"\n"}])"},
      {R"([{"insert":"abc","attributes":{"bold":true}}])", R"([{"insert":"abc\n","attributes":{"bold":true}}])"},
      {R"([{"insert":"abc\n"}])", R"([{"insert":"abc\n"}])"},
      {R"([{"insert":"a"},{"insert":{"image":"x"}}])", R"([{"insert":"a"},{"insert":{"image":"x"}},{"insert":"\n"}])"},
      {R"([{"retain":2}])", R"([{"retain":2},{"insert":"\n"}])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deltaJson(ensureEditorDeltaTrailingNewline(parseRichTextDelta(parseJsonText(c.input)))),
              parseJsonText(c.expected).dump())
        << c.input;
  }
}

// Merging is done only for a delta that describes a document, meaning one made of inserts.
TEST(NoteEditorDelta, NormalisingKeepsWhatTheEditorCannotLoad) {
  // A delete makes no document: only the trailing line break is added.
  const RichTextDelta odd = parseRichTextDelta(parseJsonText(R"([{"insert":"a"},{"insert":"b"},{"delete":1}])"));
  // "a" and "b" stay two operations here, which shows that the merge step was skipped as a whole,
  // not just around the delete.
  EXPECT_EQ(deltaJson(normalizeEditorDelta(odd)),
            parseJsonText(R"([{"insert":"a"},{"insert":"b"},{"delete":1},{"insert":"\n"}])").dump());
  // The same two inserts without the delete do merge, and the line break joins them: "ab\n".
  EXPECT_EQ(deltaJson(normalizeEditorDelta(parseRichTextDelta(parseJsonText(R"([{"insert":"a"},{"insert":"b"}])")))),
            parseJsonText(R"([{"insert":"ab\n"}])").dump());
}

// Appending to a blank note must not leave an empty line above the new content. A note counts as
// blank when it has neither visible text nor an embed.
TEST(NoteEditorDelta, AppendingReplacesAnEffectivelyEmptyNote) {
  // Two operations: the text "H", then a line break that carries the header attribute.
  const RichTextDelta heading = lineDelta(QStringLiteral("H"), Json{{"header", 1}});
  const struct {
    const char* name;
    const char* first;
    const char* expected;
  } cases[] = {
      {"lone line break", R"([{"insert":"\n"}])", R"([{"insert":"H"},{"insert":"\n","attributes":{"header":1}}])"},
      {"only blanks", R"([{"insert":"  \n \n"}])", R"([{"insert":"H"},{"insert":"\n","attributes":{"header":1}}])"},
      {"an embed without text is kept", R"([{"insert":{"image":"x.png"}},{"insert":"\n"}])",
       R"([{"insert":{"image":"x.png"}},{"insert":"\nH"},{"insert":"\n","attributes":{"header":1}}])"},
      {"text is kept", R"([{"insert":"a"}])", R"([{"insert":"a\nH"},{"insert":"\n","attributes":{"header":1}}])"},
  };
  for (const auto& c : cases) {
    // When the first delta is kept, its last line is closed before the rest follows. "a" becomes
    // "a\n", and the plain "H" then merges into it as "a\nH"; without that break, "H" would run on
    // in the same line and the header would cover both.
    EXPECT_EQ(deltaJson(appendEditorDelta(parseRichTextDelta(parseJsonText(c.first)), heading)),
              parseJsonText(c.expected).dump())
        << c.name;
  }
  EXPECT_TRUE(isEffectivelyEmptyEditorDelta(parseRichTextDelta(parseJsonText(R"([{"insert":" \n"}])"))));
  // An embed has no text of its own, yet counting it as empty would make an append delete the
  // video.
  EXPECT_FALSE(isEffectivelyEmptyEditorDelta(parseRichTextDelta(parseJsonText(R"([{"insert":{"video":"v"}}])"))));
}

TEST(NoteEmbeds, ImagePayloadAndCustomWrapper) {
  // The path mixes both separators, and the name is what follows the last of either: "c.png". No
  // id is passed, so one has to be generated.
  const NoteCustomEmbed generated = notesEditorImageAttachmentCustomEmbed(QStringLiteral("a/b\\c.png"), std::nullopt, 99.5);
  const Json payload = generated.payload();
  EXPECT_EQ(generated.type, QStringLiteral("image_attachment"));
  EXPECT_EQ(payload["name"], "c.png");
  EXPECT_EQ(payload["width"], 100);
  // JSON numbers compare equal across integer and floating types, so the check above would also
  // accept 100.0. This one makes sure that 99.5 was rounded to a whole number and stored as such.
  EXPECT_TRUE(payload["width"].is_number_integer());
  const QString embedId = fromJsonString(payload["embedId"]);
  EXPECT_TRUE(embedId.startsWith(QStringLiteral("image_"))) << embedId.toStdString();
  // Three parts mean that two more pieces follow the "image" prefix, each set off by an
  // underscore.
  EXPECT_EQ(embedId.split(u'_').size(), 3);

  // NaN has no JSON number, so the width is left out altogether. An id that is passed in is used
  // as it is.
  const Json noWidth = notesEditorImageAttachmentCustomEmbed(QStringLiteral("p.png"), QStringLiteral("e1"), NAN).payload();
  EXPECT_FALSE(noWidth.contains("width"));
  EXPECT_EQ(noWidth["embedId"], "e1");

  // Wrapping and unwrapping must give back the data text itself, not just an equal payload.
  const std::optional<NoteCustomEmbed> unwrapped = NoteCustomEmbed::fromInsertMap(generated.toInsertMap());
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_EQ(unwrapped->type, generated.type);
  EXPECT_EQ(unwrapped->data, generated.data);
  // A wrapper is accepted only as JSON text with exactly one key whose value is a string. These
  // rows break that in turn: no "custom" key, two keys, a number as value, and text that is not
  // JSON.
  for (const char* bad : {R"({"image":"x"})", R"({"custom":"{\"a\":\"1\",\"b\":\"2\"}"})", R"({"custom":"{\"a\":1}"})",
                          R"({"custom":"nope"})"}) {
    EXPECT_FALSE(NoteCustomEmbed::fromInsertMap(parseJsonText(bad)).has_value()) << bad;
  }
  // Only the last dot of the file name counts, and the result is in lower case with its dot. The
  // dot in "dir.v2" belongs to a folder, so the README next to it has no extension.
  EXPECT_EQ(extensionOfPath(QStringLiteral("dir.v2/Read.Me.TXT")), QStringLiteral(".txt"));
  EXPECT_EQ(extensionOfPath(QStringLiteral("dir.v2/README")), QString());
}

}  // namespace
