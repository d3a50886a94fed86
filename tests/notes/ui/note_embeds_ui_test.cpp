/*
 * Runs the editor over a temporary note folder with a real picture in it and checks how image
 * embeds are shown, selected, resized, dragged, zoomed and pasted. SetUp writes the picture and
 * clears the process-wide selection and copy slots; open() then builds the editor and waits until
 * its images have boxes, which the mouse helpers address by index. A new width is checked in the
 * delta and in the drawn box separately, because the box eases towards it. Image moves are merely
 * reported to the fixture, so the tests apply them to a delta themselves. Copy and paste go
 * through the application's clipboard.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/editor/note_embed_object.h"
#include "features/notes/presentation/editor/note_image_selection.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "features/notes/presentation/note_image_interaction.h"
#include "model/notes/delta.h"
#include "model/notes/note_embeds.h"
#include "notes/ui/wait_support.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

Json attachment(const QString& path, const QString& id, double width) {
  return notesEditorImageAttachmentInsertMap(path, id, width);
}

// Turns each value into one insert operation: a JSON string becomes text, an object becomes an
// embed. Attributes cannot be given this way, and the caller supplies the closing newline.
RichTextDelta document(std::initializer_list<Json> inserts) {
  RichTextDelta delta;
  for (const Json& insert : inserts) {
    delta.push_back(Json{{"insert", insert}});
  }
  return delta;
}

// The payloads of the image attachments of a delta, in order.
std::vector<Json> imagePayloads(const RichTextDelta& delta) {
  std::vector<Json> payloads;
  for (const Json& operation : delta) {
    // Text and plain images yield no custom embed and are passed over, so an index into the result
    // counts attachments and not operations.
    if (const auto custom = NoteCustomEmbed::fromInsertMap(operation.value("insert", Json()))) {
      payloads.push_back(custom->payload());
    }
  }
  return payloads;
}

// An editor over a note folder that holds one 640 × 480 picture, n.assets/a.png.
class EmbedEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(folder.path()).mkpath("n.assets"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(70, 140, 90));
    // Saved before an editor opens, since a picture found missing is not looked for again straight
    // away.
    ASSERT_TRUE(picture.save(folder.filePath("n.assets/a.png")));
    // The selected image is shared by the whole process, so a selection left by an earlier test
    // would show up in this one.
    notesEditorSelectedImageEmbedId().set(std::nullopt);
    notesEditorLastCopiedEmbed().reset();
    notesEditorLastCopiedSelection().reset();
  }
  void TearDown() override {
    // The duration is static. Restoring it here also covers a test that stops at a failed ASSERT
    // while the long transition is set.
    NoteEmbedObject::setTransitionMs(NoteEmbedObject::defaultTransitionMs);
    editor.reset();
    notesEditorSelectedImageEmbedId().set(std::nullopt);
  }

  InlineRichTextBlockEditor* open(const RichTextDelta& delta, bool readOnly = false) {
    InlineRichTextBlockEditorConfig config;
    config.initialDelta = delta;
    config.blockId = QStringLiteral("b1");
    config.assetBaseDirectory = folder.path();
    config.readOnly = readOnly;
    // Records the bytes and answers with a fixed path, without writing a file. An empty list
    // therefore proves that a paste handed nothing over for storage.
    config.onImportImage = [this](QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
      imported << bytes;
      co_return QStringLiteral("n.assets/pasted-image-1.png");
    };
    // Notes the request and leaves the document as it was; tests that look at the outcome compute
    // it from the recorded image and offset.
    config.onMoveInlineImage = [this](DraggedInlineImage image, int offset) { moves.push_back({image, offset}); };
    editor.reset(new InlineRichTextBlockEditor(std::move(config)));
    editor->resize(760, 700);
    editor->show();
    QApplication::setActiveWindow(editor.get());
    editor->textEdit()->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    // Boxes appear once the images have been laid out. Without this wait, boxes().at(i) in the
    // helpers could throw on a list that is still short.
    QTRY_EQ(boxes().size(), imagePayloads(delta).size() + plainImages(delta));
    return editor.get();
  }
  static size_t plainImages(const RichTextDelta& delta) {
    size_t count = 0;
    for (const Json& operation : delta) {
      // Adds the bool as 0 or 1. Attachments have their data under custom, so they are not counted
      // here a second time.
      count += operation["insert"].is_object() && operation["insert"].contains("image");
    }
    return count;
  }
  QTextEdit* edit() const { return editor->textEdit(); }
  std::vector<NoteEmbedObject::ImageBox> boxes() const {
    // Answers with an empty list while there is no editor or no embed object, so it can be polled
    // at any time.
    return editor && editor->embedObject() ? editor->embedObject()->imageBoxes() : std::vector<NoteEmbedObject::ImageBox>{};
  }
  // The middle of the i-th image in viewport coordinates.
  QPoint imageCentre(size_t i) const {
    // Image boxes are in document coordinates while mouse events count from the viewport, so the
    // scroll position is taken off.
    const QPointF scroll(edit()->horizontalScrollBar()->value(), edit()->verticalScrollBar()->value());
    return (boxes().at(i).imageRect.center() - scroll).toPoint();
  }
  double shownWidth(size_t i) const { return boxes().at(i).imageRect.width(); }
  // Direction 1 means the right edge and -1 the left; top picks the upper corner of that edge.
  // Returns null when no such handle exists, as in a read-only editor.
  NoteImageResizeHandle* handle(int direction, bool top) const {
    for (NoteImageResizeHandle* h : editor->resizeHandles()) {
      if (h->direction() == direction && h->top() == top) {
        return h;
      }
    }
    return nullptr;
  }
  // Presses a handle, moves it by dx in one step and lets go.
  void dragHandle(NoteImageResizeHandle* h, int dx) {
    // Positions are relative to the handle. Press and release are exactly dx apart, so the
    // expected width is the old one plus or minus dx.
    const QPoint centre(NoteImageResizeHandle::size / 2, NoteImageResizeHandle::size / 2);
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(h, centre + QPoint(dx, 0));
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, centre + QPoint(dx, 0));
    QApplication::processEvents();
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(edit(), Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  void caret(int offset) {
    QTextCursor cursor(edit()->document());
    cursor.setPosition(offset);
    edit()->setTextCursor(cursor);
  }

  QTemporaryDir folder;
  std::unique_ptr<InlineRichTextBlockEditor> editor;
  QList<QByteArray> imported;
  std::vector<std::pair<DraggedInlineImage, int>> moves;
};

TEST_F(EmbedEditorTest, ARightHandleResizesAndTheWidthIsWrittenAtRelease) {
  open(document({Json("before "), attachment("n.assets/a.png", "e1", 320), Json(" after\n")}));
  EXPECT_DOUBLE_EQ(shownWidth(0), 320);
  // 640 × 480 shown 320 wide gives a height of 240.
  EXPECT_EQ(boxes()[0].imageRect.height(), 240) << "the picture keeps its proportions";
  for (NoteImageResizeHandle* h : editor->resizeHandles()) {
    EXPECT_FALSE(h->isVisible());
  }
  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(0));
  // Asserted before the value is dereferenced. The id selected is not the bare embed id but has
  // the editor's identity and a colon in front, hence the check on the ending.
  ASSERT_TRUE(notesEditorSelectedImageEmbedId().value());
  EXPECT_TRUE(notesEditorSelectedImageEmbedId().value()->endsWith(":e1"));
  ASSERT_EQ(editor->resizeHandles().size(), 4);
  for (NoteImageResizeHandle* h : editor->resizeHandles()) {
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->accessibleName(), QStringLiteral("调整宽度"));
  }
  // The handles sit centred on the picture's corners.
  const QPointF scroll(edit()->horizontalScrollBar()->value(), edit()->verticalScrollBar()->value());
  const QPoint corner = (boxes()[0].imageRect.bottomRight() - scroll).toPoint();
  // Rounding to whole pixels can shift both centre and corner, so a distance of up to 2 is
  // allowed.
  EXPECT_LE((handle(1, false)->geometry().center() - corner).manhattanLength(), 2);

  dragHandle(handle(1, true), -50);
  // The stored width is 320 - 50 = 270 as soon as the button is released; the drawn width eases
  // there and is awaited separately.
  EXPECT_EQ(imagePayloads(editor->delta()).at(0)["width"], 270);
  EXPECT_EQ(imagePayloads(editor->delta()).at(0)["embedId"], "e1");
  QTRY_EQ(shownWidth(0), 270.0);

  // 270 - 250 would be 20, so the width stops at the minimum of 120.
  dragHandle(handle(1, true), -250);
  EXPECT_EQ(imagePayloads(editor->delta()).at(0)["width"], 120);
  QTRY_EQ(shownWidth(0), 120.0);

  // A left handle widens when moved left.
  dragHandle(handle(-1, false), -30);
  // The 30 px to the left count as growth on this side: 120 + 30 = 150.
  EXPECT_EQ(imagePayloads(editor->delta()).at(0)["width"], 150);
}

TEST_F(EmbedEditorTest, TwoAttachmentsOfOnePathResizeApartAndAPlainImageGetsAnId) {
  QImage other(300, 100, QImage::Format_RGB32);
  other.fill(Qt::darkCyan);
  ASSERT_TRUE(other.save(folder.filePath("n.assets/b.png")));
  open(document({attachment("n.assets/a.png", "e1", 320), Json("\n"), attachment("n.assets/a.png", "e2", 320),
                 Json("\n"), Json{{"image", "n.assets/b.png"}}, Json("\n")}));
  // Both attachments share one path, so a resize that looked the image up by path would change the
  // first as well. Just the second may go from 320 to 300.
  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(1));
  dragHandle(handle(1, false), -20);
  std::vector<Json> payloads = imagePayloads(editor->delta());
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0]["width"], 320);
  EXPECT_EQ(payloads[1]["width"], 300);

  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(2));
  // Ends at 220 after a pull of 100, so the plain image was shown 320 wide, not at the 300 of its
  // file. Having no place for a width, it has to become an attachment to store one.
  dragHandle(handle(1, false), -100);
  payloads = imagePayloads(editor->delta());
  ASSERT_EQ(payloads.size(), 3u) << "the plain image became an image attachment";
  EXPECT_EQ(payloads[0]["width"], 320);
  EXPECT_EQ(payloads[1]["width"], 300);
  EXPECT_EQ(payloads[2]["path"], "n.assets/b.png");
  EXPECT_EQ(payloads[2]["width"], 220);
  // The id is generated, so just its prefix can be checked. The selection has to switch to it, or
  // the handles would belong to an id that is no longer in the document.
  const QString newId = QString::fromStdString(payloads[2]["embedId"]);
  EXPECT_TRUE(newId.startsWith("image_"));
  EXPECT_TRUE(notesEditorSelectedImageEmbedId().value()->endsWith(":" + newId)) << "the selection follows the new id";
}

TEST_F(EmbedEditorTest, ReadOnlyShowsNoHandlesButADoubleClickZooms) {
  open(document({attachment("n.assets/a.png", "e1", 320), Json("\n")}), true);
  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(0));
  EXPECT_FALSE(notesEditorSelectedImageEmbedId().value().has_value());
  EXPECT_TRUE(editor->resizeHandles().isEmpty());
  // Stronger than the line before: no handle widget exists anywhere below the editor, not even a
  // hidden one.
  EXPECT_TRUE(editor->findChildren<NoteImageResizeHandle*>().isEmpty());

  QTest::mouseDClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(0));
  auto* zoom = editor->findChild<NoteImageZoomDialog*>();
  ASSERT_NE(zoom, nullptr);
  EXPECT_TRUE(zoom->isModal());
  ASSERT_NE(zoom->view(), nullptr);
  // Both factors are far out of range on purpose, so the scale has to stop at the upper and then
  // at the lower limit.
  zoom->zoomBy(100);
  EXPECT_DOUBLE_EQ(zoom->zoom(), NoteImageZoomDialog::maximumScale);
  zoom->zoomBy(0.0001);
  EXPECT_DOUBLE_EQ(zoom->zoom(), NoteImageZoomDialog::minimumScale);
  EXPECT_EQ(zoom->closeButton()->accessibleName(), QStringLiteral("关闭"));
  QTest::mouseClick(zoom->closeButton(), Qt::LeftButton);
  // Closing must also delete the dialog, which may take a turn of the event loop, so the test
  // waits until the editor no longer has such a child.
  QTRY_EQ(editor->findChild<NoteImageZoomDialog*>(), nullptr);
}

TEST_F(EmbedEditorTest, AMissingPictureKeepsItsBoxAndLayoutsFollowTheEditor) {
  open(document({Json("x"), attachment("n.assets/gone.png", "g1", 300), attachment("n.assets/a.png", "e1", 200),
                 Json("\n")}));
  EXPECT_DOUBLE_EQ(shownWidth(0), 300);
  // The width still comes from the attachment, but without a picture there are no proportions to
  // derive a height from, so a fixed one is used.
  EXPECT_EQ(boxes()[0].imageRect.height(), NoteEmbedObject::missingImageHeight);
  const quintptr identity = editor->controllerIdentity();
  QTRY_EQ(notesEditorInlineImageLayouts().size(), 2);
  // Layouts are kept in one table for all editors, under the editor's identity and the embed id.
  // The missing picture takes offset 1 behind x, which puts this one at 2.
  const auto layout = notesEditorInlineImageLayouts().value(QString::number(identity) + ":e1");
  EXPECT_EQ(layout.documentOffset, 2);
  EXPECT_EQ(layout.controllerIdentity, identity);
  editor.reset();
  EXPECT_TRUE(notesEditorInlineImageLayouts().isEmpty()) << "a closed editor leaves no layouts behind";
}

TEST_F(EmbedEditorTest, AMissingPictureThatAppearsLaterIsShownOnceLookedForAgain) {
  // Set up before the editor opens, so that the first failed lookup is already timed by the clock
  // the test controls.
  FakeClock clock;
  open(document({Json("x"), attachment("n.assets/late.png", "g1", 300), Json("\n")}));
  EXPECT_EQ(boxes()[0].imageRect.height(), NoteEmbedObject::missingImageHeight);
  QImage picture(600, 300, QImage::Format_RGB32);
  picture.fill(QColor(20, 40, 160));
  ASSERT_TRUE(picture.save(folder.filePath("n.assets/late.png")));
  // Just found missing: layouts in the meantime (each keystroke's) do not look for it again.
  key(Qt::Key_End);
  EXPECT_EQ(boxes()[0].imageRect.height(), NoteEmbedObject::missingImageHeight);
  // Moving the clock lays nothing out by itself; the key press that follows causes the layout
  // which looks for the file again.
  clock.advance(std::chrono::microseconds(NoteEmbedObject::missingImageRecheckMicros));
  key(Qt::Key_A);
  // The new picture is 600 × 300, so at the stored width of 300 it is 150 high.
  EXPECT_DOUBLE_EQ(boxes()[0].imageRect.height(), 150);
  EXPECT_DOUBLE_EQ(shownWidth(0), 300);
}

TEST_F(EmbedEditorTest, AnImageDraggedOntoTheRightOfItselfAsksToMoveItThere) {
  open(document({Json("ab"), attachment("n.assets/a.png", "e1", 200), Json("cd\n")}));
  const std::optional<DraggedInlineImage> dragged = editor->draggedImageAt(imageCentre(0));
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->documentOffset, 2);
  EXPECT_EQ(dragged->embedId, QStringLiteral("e1"));
  EXPECT_EQ(dragged->sourceBlockId, "b1");
  QMimeData data;
  data.setData(InlineRichTextBlockEditor::draggedImageMimeType, QByteArray::fromStdString(dragged->toJson().dump()));
  // The image is 200 wide, so 40 px right of its centre is still on it, in its right half. A drop
  // there means behind the image: offset 2 + 1 = 3.
  const QPoint rightHalf = imageCentre(0) + QPoint(40, 0);
  QDragEnterEvent enter(rightHalf, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit()->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(rightHalf), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit()->viewport(), &drop);
  // Checked without waiting, since the move is reported while the drop event is being handled.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].second, 3);
  EXPECT_EQ(moves[0].first.insertMap, dragged->insertMap);
  const auto moved = notesEditorMoveDraggedImageInDelta(editor->delta(), moves[0].first, moves[0].second);
  ASSERT_TRUE(moved);
  // Moving the image from 2 to the place right behind itself still gives a result, but one that
  // equals the document as it was.
  EXPECT_TRUE(sameDocumentDelta(moved->delta, editor->delta()));
}

TEST_F(EmbedEditorTest, AnEmbedCopiedAndPastedComesBackWithItsId) {
  open(document({attachment("n.assets/a.png", "e1", 250), Json("\n")}));
  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(0));
  key(Qt::Key_C, Qt::ControlModifier);
  // The write is asynchronous, so the paste must not start before the clipboard holds the path.
  QTRY_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("n.assets/a.png"));
  caret(1);
  key(Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(imagePayloads(editor->delta()).size(), 2u);
  const std::vector<Json> payloads = imagePayloads(editor->delta());
  // The whole payload is compared, width included. A copy that had been rebuilt from the path on
  // the clipboard would have lost it.
  EXPECT_EQ(payloads[1], payloads[0]);
  EXPECT_EQ(payloads[1]["embedId"], "e1");
}

TEST_F(EmbedEditorTest, BoldStaysBoldInTheAppWhileTheClipboardHoldsPlainText) {
  open(RichTextDelta{Json{{"insert", "bold"}, {"attributes", Json{{"bold", true}}}}, Json{{"insert", " plain\n"}}});
  QTextCursor cursor(edit()->document());
  cursor.setPosition(0);
  cursor.setPosition(4, QTextCursor::KeepAnchor);
  edit()->setTextCursor(cursor);
  key(Qt::Key_C, Qt::ControlModifier);
  QTRY_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bold"));
  // Without HTML on the clipboard, the bold of the pasted text can come just from what the app
  // kept of the copy.
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
  // "bold plain" is 10 characters long, so the caret stands at the end of the text.
  caret(10);
  key(Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("bold plainbold"));
  const Delta delta = Delta::fromOperations(editor->delta());
  ASSERT_GE(delta.operations().size(), 3u);
  int boldRuns = 0;
  for (const DeltaOperation& operation : delta.operations()) {
    // Counts runs whose text is exactly "bold". A pasted run that lost its format would merge into
    // " plain" and not be counted.
    boldRuns += operation.text == QStringLiteral("bold") && operation.attributes.is_object() &&
                operation.attributes.value("bold", false);
  }
  EXPECT_EQ(boldRuns, 2);

  // Text copied in another program afterwards is pasted as that text.
  QGuiApplication::clipboard()->setText(QStringLiteral("other"));
  key(Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("bold plainboldother"));
}

TEST_F(EmbedEditorTest, HtmlOnlyClipboardsPasteTheirTextAndLocalFilesAreNeverTaken) {
  open(document({Json("\n")}));
  // Allocated without a matching delete, because setMimeData() hands the object over to the
  // clipboard.
  auto* html = new QMimeData;
  html->setHtml(QStringLiteral("<ul><li>one</li><li>two</li></ul><table><tr><td>a</td><td>b</td></tr></table>"
                               "<p></p><p></p><p>end &amp; more</p>"));
  QGuiApplication::clipboard()->setMimeData(html);
  key(Qt::Key_V, Qt::ControlModifier);
  // List items get a dash, table cells are parted by a tab, and blocks by one blank line. The two
  // empty paragraphs add no further blank lines, and the entity is turned back into its character.
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("- one\n- two\n\na\tb\n\nend & more"));

  // A page naming a local file that is no picture: nothing is stored, the text is pasted.
  const QString secret = folder.filePath("secret.txt");
  {
    // The block around the file closes it before the paste, so the text is on disk by the time the
    // page refers to it.
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("password=hunter2\n");
  }
  open(document({Json("\n")}));
  auto* page = new QMimeData;
  page->setHtml("<p>see</p><img src=\"" + QUrl::fromLocalFile(secret).toString() + "\">");
  page->setText(QStringLiteral("see"));
  QGuiApplication::clipboard()->setMimeData(page);
  key(Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("see"));
  EXPECT_TRUE(imported.isEmpty());
  EXPECT_TRUE(imagePayloads(editor->delta()).empty());
}

TEST_F(EmbedEditorTest, AnImageDraggedWithTheMouseMovesWithThePrivateType) {
  // Far enough above the picture's row that a drop there lands in the text, not beside it.
  const std::string gap(8, '\n');
  open(document({Json("top" + gap + "ab"), attachment("n.assets/a.png", "e1", 200), Json("cd\n")}));
  // The platform here runs no drag: the runner delivers what a drop behind "top" would.
  QTextCursor end(edit()->document());
  // Offset 3 is right behind "top", with the empty lines between it and the image.
  end.setPosition(3);
  const QPoint target = edit()->cursorRect(end).center();
  std::optional<QString> faintWhileDragged;
  QByteArray carried;
  // Stands in for running the drag and is called in the middle of the mouse move below. It
  // captures the test's locals by reference, so the image must not be dragged after they are gone.
  editor->setImageDragRunner([&](QDrag& drag) {
    // Has to be read here, because the mark on the dragged image is cleared as soon as the runner
    // returns.
    faintWhileDragged = editor->embedObject()->draggedImage();
    carried = drag.mimeData()->data(InlineRichTextBlockEditor::draggedImageMimeType);
    QDragEnterEvent enter(target, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &enter);
    QDragMoveEvent move(target, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &move);
    QDropEvent drop(QPointF(target), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &drop);
    // Returned as the outcome of the drag, as a real one would report whether the target took the
    // drop.
    return drop.isAccepted() ? Qt::MoveAction : Qt::IgnoreAction;
  });
  const QPoint start = imageCentre(0);
  QTest::mousePress(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  // A drag starts once the pointer has moved past the start distance; four pixels more leave no
  // doubt.
  QTest::mouseMove(edit()->viewport(), start + QPoint(0, QApplication::startDragDistance() + 4));
  QTest::mouseRelease(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 12));

  // Empty data would mean that the runner was not called or that the private type was not set.
  ASSERT_FALSE(carried.isEmpty());
  const std::optional<Json> payload = parseJson(carried);
  ASSERT_TRUE(payload);
  EXPECT_EQ((*payload)["embedId"], "e1");
  ASSERT_TRUE(faintWhileDragged);
  EXPECT_TRUE(faintWhileDragged->endsWith(":e1"));
  EXPECT_FALSE(editor->embedObject()->draggedImage()) << "drawn in full again after the drag";
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].second, 3);
  const auto moved = notesEditorMoveDraggedImageInDelta(editor->delta(), moves[0].first, moves[0].second);
  ASSERT_TRUE(moved);
  // The image leaves offset 13, behind "top", eight newlines and "ab", and lands at 3. The text on
  // both sides of its old place closes up to "abcd".
  EXPECT_TRUE(sameDocumentDelta(moved->delta, document({Json("top"), attachment("n.assets/a.png", "e1", 200),
                                                          Json(gap + "abcd\n")})));
}

TEST_F(EmbedEditorTest, WidthAndFrameChangesEaseIn) {
  open(document({attachment("n.assets/a.png", "e1", 320), Json("\n")}));
  EXPECT_DOUBLE_EQ(shownWidth(0), 320) << "the first layout is not animated";
  // A long transition keeps the in-between visible whatever the machine's speed.
  NoteEmbedObject::setTransitionMs(600000);
  // repaint() draws at once and not on a later event, so the frame's state is current before the
  // click and again when its opacity is read.
  edit()->viewport()->repaint();
  QTest::mouseClick(edit()->viewport(), Qt::LeftButton, Qt::NoModifier, imageCentre(0));
  // Copied out of the selection, because the key is needed again after the selection has been
  // cleared.
  const QString key = *notesEditorSelectedImageEmbedId().value();
  edit()->viewport()->repaint();
  const qreal frame = editor->embedObject()->frameOpacity(key);
  EXPECT_LT(frame, 1.0) << "the frame fades in";
  dragHandle(handle(1, true), -50);
  EXPECT_EQ(imagePayloads(editor->delta()).at(0)["width"], 270) << "the stored width does not wait";
  // The drawn width has barely left 320, so it must be above the target of 270 and no more than
  // the start.
  EXPECT_GT(shownWidth(0), 270);
  EXPECT_LE(shownWidth(0), 320);

  // At the normal pace both arrive.
  NoteEmbedObject::setTransitionMs(NoteEmbedObject::defaultTransitionMs);
  // The pull counts from the stored 270, giving 240.
  dragHandle(handle(1, true), -30);
  QTRY_EQ(shownWidth(0), 240.0);
  notesEditorSelectedImageEmbedId().set(std::nullopt);
  edit()->viewport()->repaint();
  QTRY_EQ(editor->embedObject()->frameOpacity(key), 0.0);
  notesEditorSelectedImageEmbedId().set(key);
  edit()->viewport()->repaint();
  QTRY_EQ(editor->embedObject()->frameOpacity(key), 1.0);
}

TEST_F(EmbedEditorTest, ASelectionCopiedInTheAppPastesItsImagesWithoutCopyingFiles) {
  open(document({Json("x"), attachment("n.assets/a.png", "e1", 200), Json("y\n")}));
  QTextCursor cursor(edit()->document());
  cursor.setPosition(0);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  edit()->setTextCursor(cursor);
  key(Qt::Key_C, Qt::ControlModifier);
  QTRY_TRUE(notesEditorLastCopiedSelection().has_value());
  // Waits until the clipboard text and the remembered selection agree, so that the paste can
  // recognise the copy as the app's own.
  QTRY_EQ(QGuiApplication::clipboard()->text(), notesEditorLastCopiedSelection()->plainText);
  caret(4);
  key(Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(imagePayloads(editor->delta()).size(), 2u);
  // The importer was not called, so the pasted image points at the file that is already there.
  EXPECT_TRUE(imported.isEmpty());
  EXPECT_EQ(imagePayloads(editor->delta())[1]["path"], "n.assets/a.png");
}

}  // namespace
