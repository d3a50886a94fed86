/*
 * Loads rich-text deltas into a QTextDocument, reads them back and compares the two, so that
 * opening and saving a note does not alter it. Most inputs are JSON operation lists parsed by
 * deltaFromJson. Offsets mean the same on both sides: UTF-16 units, with an embed and a line break
 * counting as one each. The later tests look at the list structure Qt builds, at slices between
 * offsets and at edits made through a QTextCursor.
 */
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "model/notes/delta.h"
#include "notes/delta_json.h"

namespace {

// Attribute order does not matter; everything else does.
bool sameDelta(const RichTextDelta& a, const RichTextDelta& b) {
  return Delta::fromOperations(a) == Delta::fromOperations(b);
}

const char* kImage = R"({"image":"assets/a.png"})";
// JSON nested three deep: the value of "custom" is a string of JSON, whose "file_attachment" is
// again a string of JSON. Each level escapes the quotes of the one inside it, hence \" and then
// \\\". The round trip has to preserve these strings as they are.
const char* kFile = R"({"custom":"{\"file_attachment\":\"{\\\"kind\\\":\\\"file\\\",\\\"path\\\":\\\"x.assets/r.pdf\\\"}\"}"})";

struct RoundTrip {
  const char* name;
  std::string input;
  std::string expected;  // empty: the input is canonical and comes back as it is
  int length;            // UTF-16 units including the final line break
  // Offsets that hold an embed. The test also checks that the remaining offsets hold none.
  std::vector<int> embedOffsets;
};

// Lengths can be checked by hand. In the list case, the lines take 4, 4, 6, 5, 5 and 6 units with
// their breaks, and the empty bullet line takes 1, giving 31. In the surrogate case, the emoji and
// the rare ideograph take two units each, giving 17.
std::vector<RoundTrip> roundTrips() {
  const std::string image = kImage;
  const std::string file = kFile;
  // Attributes the editor does not know, or known ones with odd values such as "header":9 or
  // "bold":"yes", must come back untouched, or saving would lose what another program wrote. The
  // non-canonical case shows the repairs: a null attribute is dropped, header moves from the text
  // to its line break, bold stays on the text only, and the missing final break is added.
  return {
      {"plain", R"([{"insert":"abc\n"}])", "", 4, {}},
      {"formatted runs",
       R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true,"italic":true}},)"
       R"({"insert":"c","attributes":{"underline":true,"strike":true}},)"
       R"({"insert":"d","attributes":{"link":"https://example.org"}},{"insert":"\n"}])",
       "", 5, {}},
      {"list kinds and a heading",
       R"([{"insert":"one"},{"insert":"\n","attributes":{"list":"bullet"}},)"
       R"({"insert":"two"},{"insert":"\n","attributes":{"list":"ordered"}},)"
       R"({"insert":"three"},{"insert":"\n","attributes":{"list":"ordered"}},)"
       R"({"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},)"
       R"({"insert":"open"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
       R"({"insert":"Title"},{"insert":"\n","attributes":{"header":2}},)"
       R"({"insert":"\n","attributes":{"list":"bullet"}}])",
       "", 31, {}},
      {"embed alone", "[{\"insert\":" + image + "},{\"insert\":\"\\n\"}]", "", 2, {0}},
      {"adjacent embeds",
       "[{\"insert\":" + image + "},{\"insert\":" + image + "},{\"insert\":" + file + "},{\"insert\":\"\\n\"}]", "", 4,
       {0, 1, 2}},
      {"embed amid text", "[{\"insert\":\"ab\"},{\"insert\":" + file + "},{\"insert\":\"cd\\n\"}]", "", 6, {2}},
      {"embed with an attribute and on a list line",
       "[{\"insert\":" + image + ",\"attributes\":{\"bold\":true}},{\"insert\":\"\\n\",\"attributes\":{\"list\":\"bullet\"}}]",
       "", 2, {0}},
      {"unknown attributes",
       R"([{"insert":"red","attributes":{"color":"#ff0000","bold":true}},)"
       R"({"insert":"\n","attributes":{"align":"center"}},)"
       R"({"insert":"q"},{"insert":"\n","attributes":{"blockquote":true}},)"
       R"({"insert":"c"},{"insert":"\n","attributes":{"code-block":true}},)"
       R"({"insert":"n"},{"insert":"\n","attributes":{"list":"bullet","indent":1}},)"
       R"({"insert":"w"},{"insert":"\n","attributes":{"list":"weird"}},)"
       R"({"insert":"h"},{"insert":"\n","attributes":{"header":9}},)"
       R"({"insert":"s","attributes":{"bold":"yes","script":"sub"}},{"insert":"\n"}])",
       "", 16, {}},
      {"CJK and surrogate pairs", "[{\"insert\":\"会议 \xF0\x9F\x98\x80 \xF0\xA0\x80\x80 meeting\\n\"}]", "", 17, {}},
      {"not canonical: no final line break, null and misplaced attributes",
       R"([{"insert":"a","attributes":{"bold":null}},{"insert":"b\nc","attributes":{"bold":true,"header":1}}])",
       R"([{"insert":"a"},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"header":1}},)"
       R"({"insert":"c","attributes":{"bold":true}},{"insert":"\n"}])",
       5, {}},
      {"empty", "[]", R"([{"insert":"\n"}])", 1, {}},
  };
}

TEST(DeltaTextDocument, RoundTripsComeBackCanonicalWithTheSameOffsets) {
  for (const RoundTrip& c : roundTrips()) {
    SCOPED_TRACE(c.name);
    const RichTextDelta input = deltaFromJson(c.input.c_str());
    const RichTextDelta expected = c.expected.empty() ? input : deltaFromJson(c.expected.c_str());
    QTextDocument document;
    loadDeltaIntoDocument(document, input);
    const RichTextDelta back = deltaFromDocument(document);
    EXPECT_TRUE(sameDelta(back, expected)) << deltaJson(back) << "\n  expected " << deltaJson(expected);
    // Qt counts the closing paragraph separator as a character, so even an empty document has
    // length 1, which matches the final line break of the delta.
    EXPECT_EQ(document.characterCount(), c.length);
    EXPECT_EQ(Delta::fromOperations(back).length(), c.length);
    // Walks through the offsets one by one, so an embed that shifted by one fails twice: where it
    // is missing and where it turned up.
    for (int offset = 0; offset < c.length; ++offset) {
      const bool embed = std::find(c.embedOffsets.begin(), c.embedOffsets.end(), offset) != c.embedOffsets.end();
      EXPECT_EQ(embedInsertMapAt(document, offset).has_value(), embed) << "offset " << offset;
    }
    // Loading what came back changes nothing: the form is stable.
    QTextDocument again;
    loadDeltaIntoDocument(again, back);
    // Compares the serialized text, without the allowance for attribute order made above.
    EXPECT_EQ(deltaJson(deltaFromDocument(again)), deltaJson(back));
    // Loading must leave no undo step, or the user's first undo could take away the note's text.
    EXPECT_EQ(document.isUndoAvailable(), false);
  }
}

TEST(DeltaTextDocument, ListLinesBecomeTextListsAndTickedLinesCarryTheirMarker) {
  QTextDocument document;
  loadDeltaIntoDocument(document, deltaFromJson(R"([{"insert":"a"},{"insert":"\n","attributes":{"list":"ordered"}},)"
                                                R"({"insert":"b"},{"insert":"\n","attributes":{"list":"ordered"}},)"
                                                R"({"insert":"x"},{"insert":"\n","attributes":{"list":"checked"}},)"
                                                R"({"insert":"y"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
                                                R"({"insert":"p\n"}])"));
  // One block per line of the delta, numbered from 0, so the plain last line is block 4.
  const QTextBlock a = document.findBlockByNumber(0);
  const QTextBlock b = document.findBlockByNumber(1);
  const QTextBlock x = document.findBlockByNumber(2);
  const QTextBlock y = document.findBlockByNumber(3);
  // Has to stop the test on null, as the list is dereferenced below.
  ASSERT_NE(a.textList(), nullptr);
  EXPECT_EQ(a.textList(), b.textList()) << "consecutive ordered lines form one numbered list";
  EXPECT_EQ(a.textList()->format().style(), QTextListFormat::ListDecimal);
  // Shows that the numbering runs on from the line before, where two separate lists would both
  // start at 1.
  EXPECT_EQ(b.textList()->itemText(b), QStringLiteral("2."));
  ASSERT_NE(x.textList(), nullptr);
  EXPECT_EQ(x.textList(), y.textList()) << "ticked and open items share their check list";
  // Both items share one list format, so the ticked state has to sit on the block of the single
  // line.
  EXPECT_EQ(x.blockFormat().marker(), QTextBlockFormat::MarkerType::Checked);
  EXPECT_EQ(y.blockFormat().marker(), QTextBlockFormat::MarkerType::Unchecked);
  EXPECT_EQ(document.findBlockByNumber(4).textList(), nullptr);
}

TEST(DeltaTextDocument, SlicesAndTextBetweenOffsetsCountEmbedsAsOne) {
  const std::string input = std::string("[{\"insert\":\"\xE4\xBC\x9A\xF0\x9F\x98\x80\"},{\"insert\":") + kImage +
                            R"(},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"next\n"}])";
  QTextDocument document;
  loadDeltaIntoDocument(document, deltaFromJson(input.c_str()));
  // 会 (1) 😀 (2) image (1) b (1) \n (1) next (4) \n
  EXPECT_EQ(documentTextBetween(document, 0, 10), QStringLiteral("会😀\uFFFCb\nnext").left(10));
  EXPECT_EQ(documentTextBetween(document, 3, 4), QString(QChar::ObjectReplacementCharacter));
  // The bounds are given in reverse, as in a selection dragged backwards, and mean the range from
  // 3 up to but not including 7: image, b, line break and the n of "next". The break keeps its
  // bullet attribute, while the cut last line gets no break added.
  const RichTextDelta slice = deltaSliceFromDocument(document, 7, 3);
  const RichTextDelta expected = deltaFromJson(
      (std::string("[{\"insert\":") + kImage +
       R"(},{"insert":"b","attributes":{"bold":true}},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"n"}])")
          .c_str());
  EXPECT_TRUE(sameDelta(slice, expected)) << deltaJson(slice);
}

TEST(DeltaTextDocument, EditsReadBackCanonical) {
  QTextDocument document;
  loadDeltaIntoDocument(
      document, deltaFromJson(R"([{"insert":"ab"},{"insert":"\n","attributes":{"header":1}},{"insert":"cd\n"}])"));
  QTextCursor cursor(&document);
  // Offset 4 lies between c and d in "ab\ncd\n". This edit comes before the one at offset 1, so
  // neither insertion has to allow for the other.
  cursor.setPosition(4);
  cursor.insertText(QStringLiteral("X"));
  cursor.setPosition(1);
  insertEmbedAtCursor(cursor, Json::parse(kImage));
  EXPECT_EQ(cursor.position(), 2) << "the caret goes after the embed";
  // After both insertions the units are a, embed, b, break, c, X, d, break, so 5 to 7 selects
  // "Xd". Inserted text and older text become bold together and have to come back as a single run.
  cursor.setPosition(5);
  cursor.setPosition(7, QTextCursor::KeepAnchor);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  cursor.mergeCharFormat(bold);
  const RichTextDelta expected =
      deltaFromJson((std::string(R"([{"insert":"a"},{"insert":)") + kImage +
                     R"(},{"insert":"b"},{"insert":"\n","attributes":{"header":1}},)"
                     R"({"insert":"c"},{"insert":"Xd","attributes":{"bold":true}},{"insert":"\n"}])")
                        .c_str());
  const RichTextDelta back = deltaFromDocument(document);
  EXPECT_TRUE(sameDelta(back, expected)) << deltaJson(back);
}

}  // namespace
