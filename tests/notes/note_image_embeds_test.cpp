/*
 * Checks the functions that turn a note's embed inserts into something to show, and those that
 * edit such embeds inside a delta. Inputs are built as JSON in the nested shape the code under
 * test reads, and results are compared as values, so no test needs an editor or a file on disk.
 * The early tests settle which width, card or payload an insert map gives. The later ones find,
 * resize, move and remove embeds in a RichTextDelta, where an edit that finds no target answers
 * with an empty optional instead of an unchanged delta.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/notes/note_embeds.h"
#include "model/notes/note_image_embeds.h"

namespace {

using Kind = NoteEmbedPresentation::Kind;

// Encodes twice: the payload becomes text under its type key, and that wrapper becomes text again
// under "custom". A payload {"path":"b.png"} therefore sits two parses deep, and passing a nested
// object instead of text would test a different shape.
Json attachment(const Json& payload, const std::string& type = "image_attachment") {
  Json wrapper = Json::object();
  wrapper[type] = payload.dump();
  return Json{{"custom", wrapper.dump()}};
}

// Dereferences the parse result without a check, so it may only be given inserts already known to
// be readable custom embeds.
Json payloadOf(const Json& insertMap) { return NoteCustomEmbed::fromInsertMap(insertMap)->payload(); }

// Gives each op an "insert" and nothing else; a test that needs attributes adds them to the op
// afterwards.
RichTextDelta ops(std::initializer_list<Json> inserts) {
  RichTextDelta delta;
  for (const Json& insert : inserts) {
    delta.push_back(Json{{"insert", insert}});
  }
  return delta;
}

// A dragged width wins over a stored one, which wins over 320. The result is then cut to the line
// and raised to at least 120, and the minimum is the stronger bound: a line of 100 still gives
// 120. Without a usable line the upper bound is 640, so a stored 2000 shows as 640.
TEST(InlineImageWidth, StoredDraggedOrDefaultClampedToTheLine) {
  // Both NaN and 0 have to count as a line whose width is not known yet, as the last two rows
  // check.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double available;
    std::optional<double> drag;
    std::optional<double> stored;
    double shown;
  } cases[] = {
      {"wide line, no width", 900, {}, {}, 320},
      {"narrow line", 200, {}, {}, 200},
      {"line below the minimum", 100, {}, {}, 120},
      {"stored wider than the line", 900, {}, 2000, 900},
      {"stored", 900, {}, 300.6, 300.6},
      {"drag wins over stored", 900, 270, 500, 270},
      {"drag below the minimum", 900, 50, {}, 120},
      {"unknown line", nan, {}, {}, 320},
      {"unknown line, stored", 0, {}, 2000, 640},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(notesEditorDisplayedImageWidth(c.available, c.drag, c.stored), c.shown) << c.name;
  }
  // The property name is found in any letter case and behind other declarations. A width attribute
  // may be text, a style is read when there is no width attribute, and null attributes give no
  // width at all, leaving the default to the caller.
  EXPECT_EQ(notesEditorWidthFromStyle(QStringLiteral("border:0; WIDTH: 240px")), 240);
  EXPECT_EQ(notesEditorImageWidthFromAttributes(Json{{"width", "180"}}), 180);
  EXPECT_EQ(notesEditorImageWidthFromAttributes(Json{{"style", "width:99px"}}), 99);
  EXPECT_EQ(notesEditorImageWidthFromAttributes(Json()), std::nullopt);
}

TEST(EmbedPresentation, PayloadsBecomeImagesCardsOrNothing) {
  // Relative paths are joined to this folder for the subtitle, so x/report.pdf becomes
  // /data/notes/work/x/report.pdf, while /abs/a.bin stays as it is.
  const QString folder = QStringLiteral("/data/notes/work");
  const Json report{{"kind", "file"}, {"path", "x/report.pdf"}, {"name", "report.pdf"}, {"extension", ".pdf"}};
  struct Case {
    const char* name;
    Json insertMap;
    Kind kind;
    QString title;
    QString subtitle;
  } cards[] = {
      {"file card", attachment(report, "file_attachment"), Kind::fileCard, "report.pdf",
       ".pdf · /data/notes/work/x/report.pdf"},
      {"no extension", attachment(Json{{"kind", "file"}, {"path", "x/report.pdf"}, {"name", "report.pdf"}}, "file_attachment"),
       Kind::fileCard, "report.pdf", "/data/notes/work/x/report.pdf"},
      {"nameless", attachment(Json{{"kind", "file"}, {"path", "/abs/a.bin"}}, "file_attachment"), Kind::fileCard,
       "attachment", "/abs/a.bin"},
      {"audio", attachment(Json{{"kind", "audio"}, {"path", "a.mp3"}, {"name", "a.mp3"}}, "audio_file"),
       Kind::audioCard, "a.mp3", "/data/notes/work/a.mp3"},
      {"audio without a kind is a file", attachment(Json{{"path", "a.mp3"}, {"name", "a.mp3"}}, "audio_file"),
       Kind::fileCard, "a.mp3", "/data/notes/work/a.mp3"},
      {"video", Json{{"video", "clips/v.mp4"}}, Kind::videoCard, "", "/data/notes/work/clips/v.mp4"},
  };
  // The payload's "kind" chooses the card, not the type key: an audio_file without a kind becomes
  // a file card. A file without a name gets the title "attachment", a video an empty one.
  for (const Case& c : cards) {
    const NoteEmbedPresentation view = notesEmbedPresentation(c.insertMap, Json(), folder);
    EXPECT_EQ(view.kind, c.kind) << c.name;
    EXPECT_EQ(view.title, c.title) << c.name;
    EXPECT_EQ(view.subtitle, c.subtitle) << c.name;
  }

  // Unlike a card's subtitle, an image's source stays as written and is not joined to the folder.
  // The stored width keeps its fraction here.
  const NoteEmbedPresentation image = notesEmbedPresentation(
      attachment(Json{{"kind", "image"}, {"path", "a.png"}, {"embedId", "e1"}, {"width", 300.6}}), Json(), folder);
  EXPECT_EQ(image.kind, Kind::image);
  EXPECT_EQ(image.source, "a.png");
  EXPECT_EQ(image.width, 300.6);
  EXPECT_EQ(image.embedId, QStringLiteral("e1"));
  // An image attachment without a kind is an image.
  EXPECT_EQ(notesEmbedPresentation(attachment(Json{{"path", "b.png"}}), Json(), folder).kind, Kind::image);
  // A plain image takes its width from its attributes.
  EXPECT_EQ(notesEmbedPresentation(Json{{"image", "c.png"}}, Json{{"width", 222}}, folder).width, 222);

  // A payload that cannot be decoded must give Kind::empty and must not throw. The width "300" as
  // text is refused here, although a width attribute may be text.
  struct Broken {
    const char* name;
    Json insertMap;
  } broken[] = {
      {"payload is no JSON", Json{{"custom", R"({"image_attachment":"not json"})"}}},
      {"width is text", attachment(Json{{"kind", "image"}, {"path", "a.png"}, {"width", "300"}})},
      {"name is a number", attachment(Json{{"kind", "file"}, {"path", "a"}, {"name", 3}}, "file_attachment")},
      {"object without any known key", attachment(Json{{"a", 1}, {"b", 2}})},
  };
  for (const Broken& c : broken) {
    EXPECT_EQ(notesEmbedPresentation(c.insertMap, Json(), folder).kind, Kind::empty) << c.name;
  }

  // An unknown type is not the same as a damaged one: it gives a fallback that keeps the type's
  // name. For an insert without "custom" that name is the insert's own key, here "formula".
  const NoteEmbedPresentation unknown = notesEmbedPresentation(attachment(Json{{"x", 1}}, "sketch"), Json(), folder);
  EXPECT_EQ(unknown.kind, Kind::fallback);
  EXPECT_EQ(unknown.type, "sketch");
  EXPECT_EQ(notesEmbedPresentation(Json{{"formula", "x"}}, Json(), folder).type, "formula");
}

// The reader accepts the payload itself or one wrapper around it. The two-key inner object comes
// back unchanged, the single-key wrapper is opened, and a wrapper whose text holds an array is
// refused because a payload has to be an object.
TEST(EmbedPayload, WrapperRuleReadsATwiceWrappedPayload) {
  const Json inner{{"kind", "image"}, {"path", "b.png"}};
  const QString wrapped = QString::fromStdString(Json{{"image_attachment", inner.dump()}}.dump());
  EXPECT_EQ(notesCustomEmbedPayloadFromNodeData(wrapped), inner);
  EXPECT_EQ(notesCustomEmbedPayloadFromNodeData(QString::fromStdString(inner.dump())), inner);
  EXPECT_EQ(notesCustomEmbedPayloadFromNodeData(QStringLiteral("[1]")), std::nullopt);
  EXPECT_EQ(notesCustomEmbedPayloadFromNodeData(QStringLiteral("{\"a\":\"[]\"}")), std::nullopt);
  EXPECT_EQ(notesCustomEmbedPayloadFromNodeData(QStringLiteral("no json")), std::nullopt);
}

TEST(ImageWidthRewrite, WritesEveryMatchAndTurnsPlainImagesIntoAttachments) {
  // Both images share the path a.png, so only the id can tell them apart.
  const Json first = notesEditorImageAttachmentInsertMap(QStringLiteral("a.png"), QStringLiteral("e1"), 320);
  const Json second = notesEditorImageAttachmentInsertMap(QStringLiteral("a.png"), QStringLiteral("e2"), 320);
  RichTextDelta delta = ops({first, Json("text"), second, Json("\n")});
  delta[0]["attributes"] = Json{{"bold", true}};

  // With an id given, a matching path is not enough: e1 keeps 320 and its op keeps its attributes,
  // while e2 gets 270.4 rounded to 270.
  const std::optional<RichTextDelta> byId =
      notesEditorRewriteImageEmbedWidthInDelta(delta, QStringLiteral("e2"), QStringLiteral("a.png"), 270.4);
  ASSERT_TRUE(byId);
  EXPECT_EQ(payloadOf((*byId)[0]["insert"])["width"], 320);
  EXPECT_TRUE((*byId)[0].contains("attributes"));
  EXPECT_EQ(payloadOf((*byId)[2]["insert"])["width"], 270);
  EXPECT_EQ(payloadOf((*byId)[2]["insert"])["embedId"], "e2");

  const RichTextDelta plain = ops({Json{{"image", "p.png"}}, Json{{"image", "p.png"}}, Json{{"image", "q.png"}}, Json("\n")});
  // Without an id the path decides, and both p.png ops are rewritten. A plain image becomes an
  // attachment with a new id starting with "image_".
  const std::optional<RichTextDelta> both = notesEditorRewriteImageEmbedWidthInDelta(plain, {}, "p.png", 200);
  ASSERT_TRUE(both);
  for (int i : {0, 1}) {
    const Json payload = payloadOf((*both)[i]["insert"]);
    EXPECT_EQ(payload["kind"], "image");
    EXPECT_EQ(payload["path"], "p.png");
    EXPECT_EQ(payload["width"], 200);
    EXPECT_TRUE(QString::fromStdString(payload["embedId"]).startsWith("image_"));
  }
  // The parentheses around the braces matter: the preprocessor would otherwise split the macro's
  // arguments at the comma inside them.
  EXPECT_EQ((*both)[2]["insert"], Json({{"image", "q.png"}}));

  EXPECT_EQ(notesEditorRewriteImageEmbedWidthInDelta(plain, {}, "none.png", 200), std::nullopt);
  // A custom embed that cannot be parsed is passed over, so one damaged op does not make the whole
  // rewrite throw.
  const RichTextDelta damaged = ops({Json{{"custom", "{oops"}}, Json("\n")});
  EXPECT_EQ(notesEditorRewriteImageEmbedWidthInDelta(damaged, {}, "a.png", 200), std::nullopt);
}

TEST(ImageEmbedOffset, CountsTextInUtf16AndEveryOtherEmbedAsOne) {
  // The first two characters take one UTF-16 unit each and the third a surrogate pair, so the text
  // is 4 long. The unreadable custom embed stands at 4, the video at 5, e1 at 6 and b.png at 7.
  const RichTextDelta delta = ops({Json("日本𝄞"), Json{{"custom", "{bad"}}, Json{{"video", "v.mp4"}},
                                   notesEditorImageAttachmentInsertMap("a.png", QStringLiteral("e1")),
                                   Json{{"image", "b.png"}}, Json("\n")});
  EXPECT_EQ(notesEditorImageEmbedOffsetInDelta(delta, QStringLiteral("e1"), "ignored"), 6);
  EXPECT_EQ(notesEditorImageEmbedOffsetInDelta(delta, {}, "a.png"), 6);
  EXPECT_EQ(notesEditorImageEmbedOffsetInDelta(delta, {}, "b.png"), 7);
  // An id that is not found does not fall back to the source, even though a.png is there.
  EXPECT_EQ(notesEditorImageEmbedOffsetInDelta(delta, QStringLiteral("e9"), "a.png"), std::nullopt);
}

TEST(DraggedImageMove, DroppingBehindItselfChangesNothingAndMovesElsewhere) {
  const Json image = notesEditorImageAttachmentInsertMap("a.png", QStringLiteral("e1"), 300);
  // The text "ab" takes offsets 0 and 1, the image 2, and "cd" with its newline 3 to 5. Drop
  // offsets are counted with the image still in place.
  const RichTextDelta delta = ops({Json("ab"), image, Json("cd\n")});
  DraggedInlineImage dragged{"a.png", "b1", image, 2, QStringLiteral("e1"), 300};

  // Offset 3 is right behind the image. Taking the image out shifts that target to 2, where it
  // goes back in, and the caret ends behind it at 3.
  const auto behind = notesEditorMoveDraggedImageInDelta(delta, dragged, 3);
  ASSERT_TRUE(behind);
  EXPECT_EQ(Json(behind->delta).dump(), Json(ops({Json("ab"), image, Json("cd\n")})).dump());
  EXPECT_EQ(behind->caret, 3);

  const auto toStart = notesEditorMoveDraggedImageInDelta(delta, dragged, 0);
  ASSERT_TRUE(toStart);
  EXPECT_EQ(Json(toStart->delta).dump(), Json(ops({image, Json("ab"), Json("cd\n")})).dump());

  // Target 5 becomes 4 once the image is out, which is just before the newline, so the text op has
  // to be split in two.
  const auto toEnd = notesEditorMoveDraggedImageInDelta(delta, dragged, 5);
  ASSERT_TRUE(toEnd);
  EXPECT_EQ(Json(toEnd->delta).dump(), Json(ops({Json("ab"), Json("cd"), image, Json("\n")})).dump());

  // A stale offset is looked up by id.
  dragged.documentOffset = 99;
  const auto stale = notesEditorMoveDraggedImageInDelta(delta, dragged, 0);
  ASSERT_TRUE(stale);
  EXPECT_EQ(Json(stale->delta).dump(), Json(ops({image, Json("ab"), Json("cd\n")})).dump());
  // With neither the offset nor the id leading to the image the move is refused, although the
  // source a.png would still match.
  dragged.embedId = QStringLiteral("gone");
  EXPECT_EQ(notesEditorMoveDraggedImageInDelta(delta, dragged, 0), std::nullopt);

  // Removal needs an embed exactly at the offset: 5 is the newline and -1 lies before the
  // document.
  EXPECT_EQ(notesEditorDeltaAfterRemovingEmbedAtOffset(delta, 5), std::nullopt);
  EXPECT_EQ(notesEditorDeltaAfterRemovingEmbedAtOffset(delta, -1), std::nullopt);
}

TEST(DraggedImagePayload, SurvivesItsMimeText) {
  const DraggedInlineImage image{"a.png", "b1", Json{{"image", "a.png"}}, 4, std::nullopt, 250};
  // Goes through text and back, so a missing id has to come back as missing and not as an empty
  // string.
  const std::optional<DraggedInlineImage> back = DraggedInlineImage::fromJson(Json::parse(image.toJson().dump()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->source, "a.png");
  EXPECT_EQ(back->sourceBlockId, "b1");
  EXPECT_EQ(back->insertMap, image.insertMap);
  EXPECT_EQ(back->documentOffset, 4);
  EXPECT_EQ(back->embedId, std::nullopt);
  EXPECT_EQ(back->width, 250);
  // A payload that does not fit gives no image and does not throw.
  EXPECT_EQ(DraggedInlineImage::fromJson(Json{{"source", 1}}), std::nullopt);
}

TEST(EmbedObjectFromInsertMap, OnlyWhatTheEditorCanShow) {
  EXPECT_EQ(notesEditorEmbedObjectFromInsertMap(Json{{"image", "a.png"}}), Json({{"image", "a.png"}}));
  // For images and videos the result is rebuilt with its one known key, so the extra "x" is
  // dropped. A custom embed passes whole, but only if its text can be read as one.
  EXPECT_EQ(notesEditorEmbedObjectFromInsertMap(Json{{"video", "v.mp4"}, {"x", 1}}), Json({{"video", "v.mp4"}}));
  const Json custom = notesEditorImageAttachmentInsertMap("a.png", QStringLiteral("e1"));
  EXPECT_EQ(notesEditorEmbedObjectFromInsertMap(custom), custom);
  EXPECT_EQ(notesEditorEmbedObjectFromInsertMap(Json{{"custom", "[]"}}), std::nullopt);
  EXPECT_EQ(notesEditorEmbedObjectFromInsertMap(Json{{"image", 3}}), std::nullopt);
}

}  // namespace
