#include <gtest/gtest.h>

#include "model/notes/note_document.h"
#include "model/notes/note_json_fields.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

struct RecordCase {
  const char* name;
  const char* input;
  const char* expected;  // nullptr: written back exactly as read
  NoteBlockType type;
};

// Every block type written in full, then blocks read with missing or null fields.
const RecordCase kRecordCases[] = {
    {"paragraph",
     R"({"id":"p1","type":"paragraph","data":{"delta":[{"insert":"Hi","attributes":{"bold":true}},{"insert":"\n","x":1}]}})",
     nullptr, NoteBlockType::paragraph},
    {"heading keeps any level", R"({"id":"h1","type":"heading","data":{"level":9,"text":"标题"}})", nullptr,
     NoteBlockType::heading},
    {"bullet list", R"({"id":"b","type":"bullet_list","data":{"items":[{"delta":[{"insert":"a\n"}]},{"delta":[]}]}})",
     nullptr, NoteBlockType::bulletList},
    {"numbered list", R"({"id":"n","type":"numbered_list","data":{"items":[{"delta":[{"insert":"one"}]}]}})", nullptr,
     NoteBlockType::numberedList},
    {"check list",
     R"({"id":"c","type":"check_list","data":{"items":[{"checked":true,"delta":[{"insert":"done"}]},{"checked":false,"delta":[]}]}})",
     nullptr, NoteBlockType::checkList},
    {"quote", R"({"id":"q","type":"quote","data":{"delta":[{"insert":"said\n"}]}})", nullptr, NoteBlockType::quote},
    {"divider", R"({"id":"d","type":"divider","data":{}})", nullptr, NoteBlockType::divider},
    {"image",
     R"({"id":"i","type":"image","data":{"attachment":{"path":"n.assets/p.png","name":"p.png","mime":"image/png","size":1234},"caption":"猫","width":320,"height":null}})",
     nullptr, NoteBlockType::image},
    {"file",
     R"({"id":"f","type":"file","data":{"attachment":{"path":"/tmp/a.pdf","name":"a.pdf","mime":"application/pdf","size":null}}})",
     nullptr, NoteBlockType::file},
    {"link card",
     R"({"id":"l","type":"link_card","data":{"url":"https://e.org","title":"E","description":"d","icon":"link","coverPath":null}})",
     nullptr, NoteBlockType::linkCard},
    {"callout", R"({"id":"co","type":"callout","data":{"icon":"star","tone":"warn","delta":[{"insert":"note\n"}]}})",
     nullptr, NoteBlockType::callout},
    {"audio",
     R"({"id":"a","type":"audio","data":{"attachment":{"path":"s.mp3","name":"s.mp3","mime":"audio/*","size":9},"title":"Song","durationMs":5000}})",
     nullptr, NoteBlockType::audio},
    {"video",
     R"({"id":"v","type":"video","data":{"attachment":{"path":"m.mp4","name":"m.mp4","mime":"video/*","size":null},"posterPath":"m.jpg","durationMs":null}})",
     nullptr, NoteBlockType::video},
    {"code block", R"({"id":"k","type":"code_block","data":{"code":"int x;\n","language":"cpp"}})", nullptr,
     NoteBlockType::codeBlock},
    {"table", R"({"id":"t","type":"table","data":{"rows":[{"b":"1","a":2},{"a":null}]}})", nullptr,
     NoteBlockType::table},
    {"bookmark", R"({"id":"bm","type":"bookmark_embed","data":{"url":"https://e.org","title":"E"}})", nullptr,
     NoteBlockType::bookmarkEmbed},
    {"unknown type keeps its text and data exactly",
     R"({"id":"x","type":"Heading","data":{"z":1,"a":[1.5,"x",{"q":null}],"nested":{"b":true}}})", nullptr,
     NoteBlockType::unknown},
    // Defaults filled in on reading.
    {"callout defaults", R"({"type":"callout"})",
     R"({"id":"","type":"callout","data":{"icon":"lightbulb","tone":"info","delta":[]}})", NoteBlockType::callout},
    {"heading defaults with null data", R"({"id":"h","type":"heading","data":null})",
     R"({"id":"h","type":"heading","data":{"level":1,"text":""}})", NoteBlockType::heading},
    {"attachment defaults", R"({"id":"i","type":"image","data":{"attachment":{"path":"p.png"},"width":null}})",
     R"({"id":"i","type":"image","data":{"attachment":{"path":"p.png","name":"","mime":"application/octet-stream","size":null},"caption":"","width":null,"height":null}})",
     NoteBlockType::image},
    {"link card defaults", R"({"id":"l","type":"link_card","data":{}})",
     R"({"id":"l","type":"link_card","data":{"url":"","title":"","description":"","icon":"globe","coverPath":null}})",
     NoteBlockType::linkCard},
    {"video defaults", R"({"id":"v","type":"video"})",
     R"({"id":"v","type":"video","data":{"attachment":{"path":"","name":"","mime":"application/octet-stream","size":null},"posterPath":null,"durationMs":null}})",
     NoteBlockType::video},
    {"no type is unknown", R"({"id":"u"})", R"({"id":"u","type":"unknown","data":{}})", NoteBlockType::unknown},
    {"divider ignores its data", R"({"id":"d","type":"divider","data":[1]})", R"({"id":"d","type":"divider","data":{}})",
     NoteBlockType::divider},
    {"list items: only objects, checked defaults to false, a text delta is empty",
     R"({"id":"c","type":"check_list","data":{"items":[{"delta":"text"},3,{"checked":null}]}})",
     R"({"id":"c","type":"check_list","data":{"items":[{"checked":false,"delta":[]},{"checked":false,"delta":[]}]}})",
     NoteBlockType::checkList},
    {"non-list items and rows read as empty", R"({"id":"b","type":"bullet_list","data":{"items":{"delta":[]}}})",
     R"({"id":"b","type":"bullet_list","data":{"items":[]}})", NoteBlockType::bulletList},
    {"delta keeps only its object elements", R"({"id":"p","type":"paragraph","data":{"delta":[1,{"insert":"a"},"b"]}})",
     R"({"id":"p","type":"paragraph","data":{"delta":[{"insert":"a"}]}})", NoteBlockType::paragraph},
};

TEST(NoteBlockRecordForm, EveryBlockTypeRoundTrips) {
  for (const RecordCase& c : kRecordCases) {
    const NoteBlockPtr block = NoteBlock::fromJson(parse(c.input));
    EXPECT_EQ(block->type(), c.type) << c.name;
    const Json expected = parse(c.expected ? c.expected : c.input);
    EXPECT_EQ(block->toJson().dump(), expected.dump()) << c.name;
    EXPECT_EQ(NoteBlock::fromJson(block->toJson())->toJson().dump(), expected.dump()) << c.name << ": second pass";
  }
}

TEST(NoteBlockRecordForm, TypeNamesAreExactAndInOrder) {
  const char* names[] = {"paragraph", "heading", "bullet_list", "numbered_list", "check_list",
                         "quote",     "divider", "image",       "file",          "link_card",
                         "callout",   "audio",   "video",       "code_block",    "table",
                         "bookmark_embed", "unknown"};
  for (int i = 0; i < 17; ++i) {
    const auto type = static_cast<NoteBlockType>(i);
    EXPECT_EQ(toStorageName(type), QString::fromLatin1(names[i]));
    EXPECT_EQ(noteBlockTypeFromStorageName(QString::fromLatin1(names[i])), type);
  }
  for (const char* other : {"Heading", "bulletList", " paragraph", ""}) {
    EXPECT_EQ(noteBlockTypeFromStorageName(QString::fromLatin1(other)), NoteBlockType::unknown) << other;
  }
}

TEST(NoteDocumentRecordForm, ReadsWritesAndCopies) {
  const NoteDocument empty = NoteDocument::fromJson(parse(R"({"blocks":[]})"));
  EXPECT_EQ(empty.schemaVersion, 1);
  EXPECT_TRUE(empty.blocks.empty());

  const Json source = parse(
      R"({"schemaVersion":3,"blocks":[{"id":"a","type":"divider","data":{}},{"id":"b","type":"heading","data":{"level":2,"text":"T"}}]})");
  const NoteDocument document = NoteDocument::fromJson(parse(
      R"({"schemaVersion":3,"blocks":[{"id":"a","type":"divider"},7,{"id":"b","type":"heading","data":{"level":2,"text":"T"}}]})"));
  EXPECT_EQ(document.toJson().dump(), source.dump());

  const NoteDocument copy = document.copyWith({document.blocks[1]});
  EXPECT_EQ(copy.schemaVersion, 3);
  ASSERT_EQ(copy.blocks.size(), 1u);
  EXPECT_EQ(copy.blocks[0]->id, QStringLiteral("b"));
}

TEST(NoteDocumentRecordForm, WrongJsonTypesFailTheRead) {
  const char* cases[] = {
      R"({"schemaVersion":"1","blocks":[]})",
      R"({"schemaVersion":1.5,"blocks":[]})",
      R"({"blocks":{}})",
      R"({"blocks":[{"id":5,"type":"paragraph"}]})",
      R"({"blocks":[{"id":"a","type":7}]})",
      R"({"blocks":[{"id":"a","type":"paragraph","data":[1]}]})",
      R"({"blocks":[{"id":"a","type":"image","data":{"width":320.5}}]})",
      R"({"blocks":[{"id":"a","type":"image","data":{"attachment":"p.png"}}]})",
      R"({"blocks":[{"id":"a","type":"image","data":{"attachment":{"size":"12"}}}]})",
      R"({"blocks":[{"id":"a","type":"heading","data":{"level":"2"}}]})",
      R"({"blocks":[{"id":"a","type":"check_list","data":{"items":[{"checked":"yes"}]}}]})",
      R"({"blocks":[{"id":"a","type":"Strange","data":"x"}]})",
  };
  for (const char* text : cases) {
    EXPECT_THROW(NoteDocument::fromJson(parse(text)), NoteDocumentTypeError) << text;
  }
  const NoteDocument image =
      NoteDocument::fromJson(parse(R"({"blocks":[{"id":"a","type":"image","data":{"width":320}}]})"));
  EXPECT_EQ(static_cast<const ImageBlock&>(*image.blocks[0]).width, 320);
}

}  // namespace
