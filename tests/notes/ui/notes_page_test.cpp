/*
 * Drives the notes page with synthetic keys, drops and clipboard data inside a real shell on a
 * seeded data root, then checks the widgets, the editor's delta and the bytes on disk. An edit
 * starts the page's draft timer; the timer, a note switch or a flush then hands the note to the
 * write queue, and settle() waits for that queue, so note files are read back after it. Most
 * typing tests first raise the timer delay to an hour, which leaves the moment of writing to the
 * test. The paste fixture and AppClipboard add clipboard state on top of the same page.
 */
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/desktop/desktop_shell.h"
#include "app/platform/note_clipboard_writer.h"
#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "features/notes/clipboard/note_image_source.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "features/notes/presentation/notes_page.h"
#include "features/notes/presentation/notes_ui_state.h"
#include "model/notes/delta.h"
#include "model/notes/note_embeds.h"
#include "notes/delta_json.h"
#include "notes/ui/notes_shell_support.h"
#include "notes/ui/wait_support.h"
#include "support/data_root_fixture.h"
#include "support/local_http_server.h"
#include "support/test_images.h"

namespace {

// A note id is its path relative to the data root, so the same string opens the note through
// show() and finds it on disk through file().
const QString kWelcome = QStringLiteral("notes/收集箱/从这里开始.note");

// A note of one paragraph holding the delta.
QString noteWithDelta(const Json& delta) {
  // Tests compare this string with the whole stored file to prove that nothing was rewritten, so
  // the block id is a constant instead of a generated value.
  Json block = Json::object();
  block["id"] = "b1";
  block["type"] = "paragraph";
  block["delta"] = delta;
  Json document = Json::object();
  document["format"] = "blocks_v1";
  document["version"] = 1;
  document["blocks"] = Json::array({block});
  return QString::fromStdString(dumpJson(document));
}

// The delta of a paragraph ends in a newline, which is added here, so "second" becomes the insert
// "second\n" and the editor's document is 7 characters long.
QString noteText(const QString& line) {
  return noteWithDelta(Json::array({Json{{"insert", (line + "\n").toStdString()}}}));
}

// A seeded data root with two notes of our own in the root folder, shown in a real shell on
// the notes route.
class NotesPageTest : public DataRootTest {
 protected:
  // The notes are written between load() and refreshNotes(): the controller must have its state
  // first, and the refresh is what makes it see files added behind its back. The shell comes last
  // so that its page starts with both notes listed.
  void SetUp() override {
    await(controller.load());
    writeFileText(file("notes/会议.note"), noteText(QStringLiteral("会议 meeting at 10_30")));
    writeFileText(file("notes/second.note"), noteText(QStringLiteral("second")));
    await(NotesActions(controller).refreshNotes());
    shell = showShellOnNotes(controller, window);
    page = qobject_cast<NotesPage*>(shell->pageFor(WorkspaceRoute::notes));
    // A fatal failure in SetUp keeps the test body from running, so the tests use page without
    // checking it. TearDown still runs.
    ASSERT_NE(page, nullptr);
  }
  // The shell goes first because its destruction can itself write a pending draft; settle() then
  // waits for that write. A test that deletes the shell itself must set the pointer to null, which
  // turns this delete into a no-op.
  void TearDown() override {
    delete shell;
    settle();
  }
  // Processing events lets the page react to the new selection before the editor is looked at. The
  // assertion demands the rich editor, so views without one, such as the overlong note, have to be
  // opened without this helper.
  void show(const QString& noteId) {
    NotesActions(controller).toggleNote(noteId);
    QApplication::processEvents();
    ASSERT_NE(page->editor(), nullptr);
  }
  // Looked up again on each call, because showing another note changes the page's editor. A
  // pointer kept across show() could belong to the previous note.
  QTextEdit* edit() const { return page->editor()->textEdit(); }
  void settle() { await(WriteQueue::waitForWritesUnder(root())); }
  // textCursor() returns a copy, so the moved cursor has to be set back to take effect. An embed
  // takes up one position: in "ab", image, "cd" the offset 2 is before the image and 3 is right
  // behind it.
  void caret(int offset) {
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(offset);
    edit()->setTextCursor(cursor);
  }
  QString plainTextOf(const QString& noteId) {
    return QString::fromUtf8(readFileBytes(file(noteId)));
  }
  // What the desktop delivers for a drop: the drag entering, then the drop.
  void dropOnEditor(QMimeData& data) {
    // Both events go to the viewport, which is the widget that receives drags in a scroll area.
    // sendEvent() returns after delivery, so the events and the caller's data may live on the
    // stack.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit()->viewport(), &drop);
  }
  // With the delay at 0 a pending timer fires as soon as the wait lets the event loop run. The
  // delay then goes back to an hour, so that later edits wait for the next call, and settle() lets
  // the queued write reach the disk before the caller reads the file.
  void runDraftTimerNow() {
    page->setDraftDelayForTests(0);
    QTRY_EQ(page->draftTimer()->isActive(), false);
    page->setDraftDelayForTests(60 * 60 * 1000);
    settle();
  }

  // Members are destroyed in reverse order, so the window goes before the controller. The shell
  // uses both and is therefore deleted earlier, in TearDown.
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  NotesPage* page = nullptr;
};

TEST(NotesPageRules, WordsAndLinesBreadcrumbsAndImportedEmbeds) {
  struct Count {
    QString text;
    int words;
    int lines;
  };
  // CJK characters count one by one and ASCII runs count as one word, with the underscore inside a
  // run and the hyphen between two: 会, 议, meeting, at, 10_30 give 5, and a, b, c, 中, 文 give 5.
  // Accented letters, emoji and full-width letters add nothing. Empty text has 0 lines, while a
  // blank line in the middle counts, hence 3.
  const Count counts[] = {{"", 0, 0},
                          {"会议 meeting at 10_30", 5, 1},
                          {"a-b c\n\n中文", 5, 3},
                          {"éé 😀 ＡＢ", 0, 1}};
  for (const Count& c : counts) {
    EXPECT_EQ(noteWordCount(c.text), c.words) << c.text.toStdString();
    EXPECT_EQ(noteLineCount(c.text), c.lines) << c.text.toStdString();
  }
  // The label of the root folder adds no segment of its own, and the title is trimmed.
  EXPECT_EQ(noteBreadcrumb("笔记根目录", "  t "), "全部笔记 / t");
  // The folder label is trimmed and keeps its two levels; an empty title falls back to the
  // placeholder name. An empty folder label, as in the next check, leaves just the root and the
  // title.
  EXPECT_EQ(noteBreadcrumb(" 项目 / 版本规划 ", ""), "全部笔记 / 项目 / 版本规划 / 未命名笔记");
  EXPECT_EQ(noteBreadcrumb("", "x"), "全部笔记 / x");

  struct Embed {
    QString path;
    std::string type;  // the insert key or the custom type
    std::string kind;
    std::string extension;
  };
  // The kind follows the file extension without regard to case, as a.PNG shows. A name without an
  // extension becomes a plain file with an empty extension instead of being refused.
  const Embed embeds[] = {{"n.assets/a.PNG", "image_attachment", "image", ""},
                          {"n.assets/v.webm", "video", "", ""},
                          {"n.assets/s.flac", "audio_file", "audio", ".flac"},
                          {"n.assets/r.pdf", "file_attachment", "file", ".pdf"},
                          {"n.assets/README", "file_attachment", "file", ""}};
  for (const Embed& e : embeds) {
    SCOPED_TRACE(e.path.toStdString());
    const Json insert = inlineEmbedObjectForImportedPath(e.path);
    // A video is a plain insert with the path under "video", not a custom embed, so
    // fromInsertMap() and the payload checks below do not apply to it.
    if (e.type == "video") {
      EXPECT_EQ(insert, Json({{"video", e.path.toStdString()}}));
      continue;
    }
    const std::optional<NoteCustomEmbed> custom = NoteCustomEmbed::fromInsertMap(insert);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->type.toStdString(), e.type);
    const Json payload = custom->payload();
    EXPECT_EQ(payload["kind"], e.kind);
    EXPECT_EQ(payload["path"], e.path.toStdString());
    EXPECT_EQ(payload["name"], lastPathSegment(e.path).toStdString());
    if (e.type == "image_attachment") {
      // An image gets an id of its own, so that one particular embed can be told from another with
      // the same path. No width is stored at import.
      EXPECT_TRUE(payload.contains("embedId"));
      EXPECT_FALSE(payload.contains("width"));
    } else {
      EXPECT_EQ(payload["extension"], e.extension);
      // The order of the keys is checked as well as their values, because the payload is
      // serialized into the note and another order would change the stored text.
      const std::vector<std::string> keys{"kind", "path", "name", "extension"};
      std::vector<std::string> order;
      for (auto it = payload.begin(); it != payload.end(); ++it) order.push_back(it.key());
      EXPECT_EQ(order, keys);
    }
  }
}

TEST_F(NotesPageTest, HeaderShowsBreadcrumbTimeCountsAndStar) {
  show(QStringLiteral("notes/会议.note"));
  EXPECT_EQ(page->breadcrumbLabel()->text(), QStringLiteral("全部笔记 / 会议"));
  EXPECT_EQ(page->countsLabel()->text(), QStringLiteral("5 字 / 1 行"));
  EXPECT_TRUE(page->updatedLabel()->text().startsWith(QStringLiteral("更新于 ")));
  // isVisibleTo() asks whether the button would show if the page did, so the answer does not
  // depend on the window being on screen.
  EXPECT_TRUE(page->addContentButton()->isVisibleTo(page));
  EXPECT_EQ(page->starButton()->accessibleName(), QStringLiteral("加入星标"));
  page->starButton()->click();
  // The star is stored through the controller, so the button takes its new name when the page
  // handles the change, not inside click().
  QApplication::processEvents();
  EXPECT_EQ(page->starButton()->accessibleName(), QStringLiteral("取消星标"));
  EXPECT_EQ(page->starButton()->toolTip(), QStringLiteral("取消星标"));

  show(kWelcome);
  EXPECT_EQ(page->breadcrumbLabel()->text(), QStringLiteral("全部笔记 / 收集箱 / 从这里开始"));
  EXPECT_FALSE(page->readOnlyLabel()->isVisibleTo(page));

  // QStringList equality covers order and count, so adding, removing or moving a menu entry means
  // changing this list too.
  QStringList entries;
  for (QAction* action : page->addContentButton()->menu()->actions()) {
    entries << action->text();
  }
  EXPECT_EQ(entries, (QStringList{"文本块", "标题块", "无序列表", "有序列表", "清单", "提示块", "引用", "图片", "文件",
                                  "音频", "视频", "链接卡片", "分隔线"}));
}

TEST_F(NotesPageTest, KeystrokesWithinTheDelayGiveOneWriteAfterTheLast) {
  show(QStringLiteral("notes/second.note"));
  // An hour is longer than any test run, so a write seen later comes from runDraftTimerNow() and
  // not from the clock.
  page->setDraftDelayForTests(60 * 60 * 1000);
  // Created after the note is shown, so that notifications from opening it are not counted.
  QSignalSpy notifications(&controller, &WorkspaceController::changed);
  caret(6);
  QTest::keyClicks(edit(), QStringLiteral("abc"));
  EXPECT_TRUE(page->draftTimer()->isActive());
  // Without this wait, an unchanged file could just mean that a write was still queued. After it,
  // the old text and the count of 0 prove that the keystrokes wrote nothing.
  settle();
  EXPECT_EQ(plainTextOf(QStringLiteral("notes/second.note")), noteText(QStringLiteral("second")));
  EXPECT_EQ(notifications.size(), 0);
  runDraftTimerNow();
  EXPECT_EQ(notifications.size(), 1) << "one write for three keystrokes";
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("secondabc")));
  // "secondabc" is one unbroken ASCII run, hence one word.
  EXPECT_EQ(page->countsLabel()->text(), QStringLiteral("1 字 / 1 行"));
}

TEST_F(NotesPageTest, SwitchingNotesWritesTheEditedOneFirst) {
  show(QStringLiteral("notes/second.note"));
  page->setDraftDelayForTests(60 * 60 * 1000);
  caret(0);
  QTest::keyClicks(edit(), QStringLiteral("new "));
  // The timer is an hour away, so it is the switch that must save the old note. The checks below
  // also make sure that the draft went to the old note and did not leak into the newly shown one.
  show(QStringLiteral("notes/会议.note"));
  settle();
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("new second")));
  EXPECT_EQ(page->editor()->objectName(), QStringLiteral("note-editor-notes/会议.note"));
  // A timer left running would fire for a note the user has not touched.
  EXPECT_FALSE(page->draftTimer()->isActive());
  EXPECT_EQ(deltaJson(page->editor()->delta()), R"([{"insert":"会议 meeting at 10_30\n"}])");
}

TEST_F(NotesPageTest, MovingTheCaretInTheSeededWelcomeNoteWritesNothing) {
  show(kWelcome);
  settle();
  const QByteArray bytes = readFileBytes(file(kWelcome));
  const QByteArray sidecar = readFileBytes(file(kWelcome + ".meta.json"));
  // Rewriting the file with identical bytes would pass the byte comparison, so the stamp is
  // compared too.
  const FileStamp stamp = fileStamp(file(kWelcome));
  const QString updatedAt = currentNote(controller.state())->updatedAt;
  page->setDraftDelayForTests(60 * 60 * 1000);
  caret(3);
  QTest::keyClick(edit(), Qt::Key_Down);
  QTest::keyClick(edit(), Qt::Key_End);
  // The timer runs although nothing changed, so the page has to find out that the content is the
  // same when the timer fires, not when it starts.
  EXPECT_TRUE(page->draftTimer()->isActive()) << "a caret move restarts the timer";
  runDraftTimerNow();
  // The explicit flush is a second way to a write and must notice the unchanged content as well.
  NotesUiState::of(shell->services()).flushNoteDraft();
  settle();
  EXPECT_EQ(readFileBytes(file(kWelcome)), bytes);
  EXPECT_EQ(readFileBytes(file(kWelcome + ".meta.json")), sidecar);
  EXPECT_EQ(fileStamp(file(kWelcome)), stamp);
  EXPECT_EQ(currentNote(controller.state())->updatedAt, updatedAt);
}

TEST_F(NotesPageTest, DividerIsAppendedAtTheEndAndTheCaretStays) {
  show(QStringLiteral("notes/second.note"));
  caret(2);
  // The entry is found by its text, so the test does not depend on its place in the menu.
  for (QAction* action : page->addContentButton()->menu()->actions()) {
    if (action->text() == QStringLiteral("分隔线")) {
      action->trigger();
    }
  }
  // "second" and its newline are 7 characters, the divider is 8 line characters and its own
  // newline makes 16.
  QTRY_EQ(page->editor()->documentLength(), 16);
  EXPECT_EQ(deltaJson(page->editor()->delta()),
            "[{\"insert\":\"second\\n" + QString(8, QChar(0x2500)).toStdString() + "\\n\"}]");
  // The divider goes in behind the caret, so position 2 still lies between the same two letters.
  EXPECT_EQ(edit()->textCursor().position(), 2);
  EXPECT_TRUE(page->draftTimer()->isActive());
}

TEST_F(NotesPageTest, ADroppedFolderBecomesEmbedsOfCopiesInTheAttachmentFolder) {
  show(QStringLiteral("notes/second.note"));
  TempRoot outside;
  const QString folder = outside.file("drop");
  QDir().mkpath(folder + "/inner");
  QImage(4, 4, QImage::Format_ARGB32).save(folder + "/a.png");
  writeFileText(folder + "/inner/b.txt", "text");
  // A link back up the tree: followed, the walk would never end.
  ASSERT_TRUE(QFile::link(folder, folder + "/inner/loop"));
  // The folder is expanded recursively into its files; neither the folders nor the link appear in
  // the result.
  EXPECT_EQ(NotesPage::droppableFilePaths({folder}), (QStringList{folder + "/a.png", folder + "/inner/b.txt"}));
  caret(6);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder)});
  dropOnEditor(data);
  // The files are copied before they are inserted, so the result is waited for: 6 letters, 2
  // embeds of one position each and the newline make 9.
  QTRY_EQ(page->editor()->documentLength(), 9);

  const Delta delta = Delta::fromOperations(page->editor()->delta());
  std::vector<NoteCustomEmbed> embeds;
  for (const DeltaOperation& operation : delta.operations()) {
    if (operation.kind == DeltaOperation::Kind::insertEmbed) {
      embeds.push_back(*NoteCustomEmbed::fromInsertMap(operation.embed));
    }
  }
  ASSERT_EQ(embeds.size(), 2u);
  EXPECT_EQ(embeds[0].type, QStringLiteral("image_attachment"));
  EXPECT_EQ(embeds[1].type, QStringLiteral("file_attachment"));
  const QString imagePath = fromJsonString(embeds[0].payload()["path"]);
  const QString filePath = fromJsonString(embeds[1].payload()["path"]);
  // Stored paths are relative to the folder of the note, which is why "notes/" is put in front to
  // find the files. The subfolder is not kept: inner/b.txt lands directly in the attachment folder
  // as b.txt.
  EXPECT_EQ(imagePath, QStringLiteral("second.note.assets/a.png"));
  EXPECT_EQ(filePath, QStringLiteral("second.note.assets/b.txt"));
  EXPECT_TRUE(QFileInfo::exists(file("notes/" + imagePath)));
  EXPECT_EQ(readFileBytes(file("notes/" + filePath)), QByteArray("text"));
  // The caret was at 6 and moves past two embeds.
  EXPECT_EQ(edit()->textCursor().position(), 8) << "the caret follows the inserted embeds";

  // Nothing usable: the toast, nothing inserted.
  QMimeData empty;
  empty.setUrls({QUrl::fromLocalFile(outside.file("missing.png"))});
  dropOnEditor(empty);
  QTRY_EQ(shell->services().toast().text(), QStringLiteral("当前拖拽内容里没有可插入笔记的文件。"));
  EXPECT_EQ(page->editor()->documentLength(), 9);
  QFile::remove(folder + "/inner/loop");
}

TEST_F(NotesPageTest, TheTrashShowsItsNoteReadOnly) {
  NotesUiState& ui = NotesUiState::of(shell->services());
  ui.setTrashMode(true);
  QApplication::processEvents();
  // Trash mode has a selection of its own, so the note open in the normal list does not carry
  // over.
  EXPECT_EQ(page->editor(), nullptr) << "no trash note is selected";
  bool emptyShown = false;
  for (QLabel* label : page->findChildren<QLabel*>()) {
    emptyShown = emptyShown || (label->text() == QStringLiteral("垃圾桶为空。") && label->isVisibleTo(page));
  }
  EXPECT_TRUE(emptyShown);

  ui.setTrashMode(false);
  await(NotesActions(controller).deleteNote(QStringLiteral("notes/second.note")));
  ASSERT_FALSE(listItems(controller.state().trashNotes).empty());
  // The id is read from the state because a note in the trash need not have the id it had before
  // it was deleted.
  const QString trashed = listItems(controller.state().trashNotes).front().id;
  ui.setTrashMode(true);
  ui.setActiveTrashNoteId(trashed);
  QApplication::processEvents();
  ASSERT_NE(page->editor(), nullptr);
  EXPECT_TRUE(page->editor()->readOnly());
  EXPECT_TRUE(page->editor()->toolbarButtons().isEmpty());
  EXPECT_TRUE(page->readOnlyLabel()->isVisibleTo(page));
  EXPECT_FALSE(page->addContentButton()->isVisibleTo(page));
  EXPECT_FALSE(page->starButton()->isVisibleTo(page));
  EXPECT_TRUE(page->breadcrumbLabel()->text().startsWith(QStringLiteral("全部笔记 / 垃圾桶")));
  // Typing is tried as well as reading the flag, because a started timer would mean that a trashed
  // note could be written.
  QTest::keyClicks(edit(), QStringLiteral("nope"));
  EXPECT_FALSE(page->draftTimer()->isActive());
}

TEST_F(NotesPageTest, TheQuitDrainWritesWhatWasJustTyped) {
  show(QStringLiteral("notes/second.note"));
  page->setDraftDelayForTests(60 * 60 * 1000);
  caret(6);
  QTest::keyClicks(edit(), QStringLiteral(" typed"));
  // The timer is still an hour away here, so the typed text can reach the disk only through this
  // flush.
  await(shell->services().flushForQuit());
  settle();
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("second typed")));
  EXPECT_FALSE(page->draftTimer()->isActive());
}

TEST_F(NotesPageTest, TheShellGoingAwayWritesWhatWasJustTyped) {
  show(QStringLiteral("notes/second.note"));
  page->setDraftDelayForTests(60 * 60 * 1000);
  caret(0);
  QTest::keyClicks(edit(), QStringLiteral("kept "));
  delete shell;
  // Keeps TearDown from deleting the shell twice. page went with the shell, so from here on
  // neither page nor edit() may be used.
  shell = nullptr;
  settle();
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("kept second")));
}


// Pastes a clipboard of HTML (and plain text) into the shown note's editor with Ctrl+V.
class NotesPagePasteTest : public NotesPageTest {
 protected:
  void paste(const QString& html, const QString& plain) {
    // setMimeData() takes ownership, so the data is allocated on the heap and not deleted here.
    auto* data = new QMimeData;
    data->setHtml(html);
    if (!plain.isEmpty()) {
      data->setText(plain);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
  }
  QStringList pastedImages() const {
    return QDir(file("notes/second.note.assets")).entryList({QStringLiteral("pasted-image-*.png")}, QDir::Files);
  }
  // The path of the first custom embed of the shown document.
  QString storedImagePath() const {
    for (const Json& operation : page->editor()->delta()) {
      if (const auto custom = NoteCustomEmbed::fromInsertMap(operation.value("insert", Json()))) {
        return QString::fromStdString(custom->payload().value("path", ""));
      }
    }
    return QString();
  }
};

TEST_F(NotesPagePasteTest, FirstImageOfPastedHtmlIsStoredByteForByteAsAPastedPng) {
  const QByteArray png = encodedTestImage("PNG", QSize(30, 20));
  const QByteArray jpeg = encodedTestImage("JPG", QSize(30, 20));
  // The server delivers JPEG bytes, yet the stored name ends in .png: the bytes are kept as
  // received and not converted.
  LocalHttpServer server(jpeg);
  struct Case {
    const char* name;
    QString source;
    QByteArray bytes;
  } cases[] = {
      {"data address", "data:image/png;base64," + QString::fromLatin1(png.toBase64()), png},
      {"test server", server.url(), jpeg},
  };
  // The second number is optional, so both pasted-image-17.png and pasted-image-17 2.png match.
  const QRegularExpression name(QStringLiteral("^second\\.note\\.assets/pasted-image-\\d+( \\d+)?\\.png$"));
  show(QStringLiteral("notes/second.note"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A lone newline is an empty document. Without this reset the second round would find the
    // embed of the first one and stop waiting at once.
    page->editor()->replaceDelta(RichTextDelta{Json{{"insert", "\n"}}});
    paste("<p>around</p><img src=\"" + c.source + "\"><p>text</p>", QStringLiteral("around text"));
    QTRY_EQ(storedImagePath().isEmpty(), false);
    EXPECT_TRUE(name.match(storedImagePath()).hasMatch()) << storedImagePath().toStdString();
    EXPECT_EQ(readFileBytes(file(QStringLiteral("notes/") + storedImagePath())), c.bytes);
    EXPECT_FALSE(edit()->toPlainText().contains(QStringLiteral("around"))) << "only the image is pasted";
  }
  // Replacing the document removed the first embed but not its file, so both pastes are still in
  // the folder.
  EXPECT_EQ(pastedImages().size(), 2);
}

TEST_F(NotesPagePasteTest, AStallingServerEndsThePasteAtTheLimitWithItsText) {
  // The limits are shared by the whole process and are put back on the last line. A return added
  // in between would leave the 200 ms timeout to the tests that follow.
  const NotesImageFetchLimits saved = notesImageFetchLimits();
  notesImageFetchLimits().timeout = std::chrono::milliseconds(200);
  LocalHttpServer stalling(QByteArray(), 200, true);
  show(QStringLiteral("notes/second.note"));
  page->editor()->replaceDelta(RichTextDelta{Json{{"insert", "\n"}}});
  paste("<img src=\"" + stalling.url() + "\">", QStringLiteral("caption"));
  // The image cannot be fetched, so the paste falls back to the plain text of the clipboard. The
  // single request below shows that the fetch is not repeated.
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("caption"));
  EXPECT_EQ(stalling.requests().size(), 1);
  EXPECT_TRUE(pastedImages().isEmpty());
  notesImageFetchLimits() = saved;
}

TEST_F(NotesPagePasteTest, FilesOnTheClipboardAreInsertedLikeDroppedFiles) {
  QTemporaryDir outside;
  const QString report = outside.filePath(QStringLiteral("report.pdf"));
  writeFileText(report, QStringLiteral("%PDF-1.4"));
  ASSERT_TRUE(QDir(outside.path()).mkpath(QStringLiteral("folder")));
  show(QStringLiteral("notes/second.note"));
  page->editor()->replaceDelta(RichTextDelta{Json{{"insert", "\n"}}});
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(report), QUrl::fromLocalFile(outside.filePath(QStringLiteral("folder")))});
  // File managers often offer the path as text next to the URLs. The URLs must win, or the path
  // would end up in the note as words.
  data->setText(report);
  QGuiApplication::clipboard()->setMimeData(data);
  QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
  QTRY_EQ(storedImagePath().isEmpty(), false);
  EXPECT_EQ(storedImagePath(), QStringLiteral("second.note.assets/report.pdf"));
  EXPECT_EQ(readFileBytes(file(QStringLiteral("notes/second.note.assets/report.pdf"))), QByteArray("%PDF-1.4"));
  EXPECT_FALSE(edit()->toPlainText().contains(QStringLiteral("report"))) << "the path is not pasted as text";
}

TEST_F(NotesPageTest, ADraggedImageMovesWithinTheNoteAndTheNoteIsWritten) {
  show(QStringLiteral("notes/second.note"));
  page->setDraftDelayForTests(60 * 60 * 1000);
  const Json image = notesEditorImageAttachmentInsertMap(QStringLiteral("second.note.assets/a.png"), QStringLiteral("e1"), 200);
  page->editor()->replaceDelta(RichTextDelta{Json{{"insert", "ab"}}, Json{{"insert", image}}, Json{{"insert", "cd\n"}}});
  // The offsets are a 0, b 1, image 2, c 3, d 4. The drag names the source block and the image's
  // offset, so the move can take the image out of its old place.
  const DraggedInlineImage dragged{QStringLiteral("second.note.assets/a.png"), page->editor()->blockId(), image, 2,
                                   QStringLiteral("e1"), 200.0};
  // Offset 3 is the gap right behind the image. Taking the image out and putting it back there
  // gives the same document.
  page->moveDraggedInlineImageToBlock(dragged, 3);
  EXPECT_EQ(deltaJson(page->editor()->delta()),
            deltaJson(RichTextDelta{Json{{"insert", "ab"}}, Json{{"insert", image}}, Json{{"insert", "cd\n"}}}))
      << "dropped right behind itself: unchanged";
  page->moveDraggedInlineImageToBlock(dragged, 0);
  EXPECT_EQ(deltaJson(page->editor()->delta()),
            deltaJson(RichTextDelta{Json{{"insert", image}}, Json{{"insert", "abcd\n"}}}));
  // The image now takes position 0, and the caret sits right behind it.
  EXPECT_EQ(edit()->textCursor().position(), 1);
  // A copy of the same drag with just the block id changed, so a refusal cannot come from a
  // different path or image.
  DraggedInlineImage elsewhere = dragged;
  elsewhere.sourceBlockId = QStringLiteral("another");
  page->moveDraggedInlineImageToBlock(elsewhere, 4);
  EXPECT_EQ(deltaJson(page->editor()->delta()),
            deltaJson(RichTextDelta{Json{{"insert", image}}, Json{{"insert", "abcd\n"}}}))
      << "an image of another block is not taken";
  runDraftTimerNow();
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("e1")));
}

// The editor's clipboard writes land on the application's clipboard, where its paste reads
// them back; nothing copied before the test is held.
struct AppClipboard {
  AppClipboard() {
    // The text is taken by value because the coroutine frame then owns its copy. The lambda
    // captures nothing, as captures would live in the lambda object and not in the frame.
    setNotesEditorClipboardWriterForTests([](QString text) -> QCoro::Task<bool> {
      QGuiApplication::clipboard()->setText(text);
      co_return true;
    });
    forget();
  }
  ~AppClipboard() { setNotesEditorClipboardWriterForTests({}); }
  // A copied image can be held in three places, and all are cleared, since a remaining one could
  // still feed a paste or keep an attachment from being cleaned up.
  void forget() {
    notesEditorLastCopiedSelection().reset();
    notesEditorLastCopiedEmbed().reset();
    QGuiApplication::clipboard()->clear();
  }
};

TEST_F(NotesPageTest, AnImageCutOrDeletedAndBroughtBackKeepsItsFile) {
  AppClipboard clipboard;
  const QString note = QStringLiteral("notes/pics.note");
  const QString asset = QStringLiteral("notes/pics.note.assets/a.png");
  QDir().mkpath(QFileInfo(file(asset)).absolutePath());
  QFile png(file(asset));
  ASSERT_TRUE(png.open(QIODevice::WriteOnly));
  png.write(encodedTestImage("PNG"));
  png.close();
  // The path has no "notes/" prefix because it is relative to the note, while asset above is
  // relative to the data root.
  const Json image =
      notesEditorImageAttachmentInsertMap(QStringLiteral("pics.note.assets/a.png"), QStringLiteral("e1"), 200);
  writeFileText(
      file(note),
      noteWithDelta(Json::array({Json{{"insert", "ab"}}, Json{{"insert", image}}, Json{{"insert", "cd\n"}}})));
  await(NotesActions(controller).refreshNotes());
  show(note);
  page->setDraftDelayForTests(60 * 60 * 1000);
  // Asks the page for its editor on each call, so it stays valid after another note is shown and
  // after the shell is replaced.
  const auto hasImage = [this] { return embedInsertMapAt(*edit()->document(), 2).has_value(); };
  const auto stored = [&] { return plainTextOf(note).contains(QStringLiteral("e1")); };

  // Cut, written without it, pasted back.
  caret(3);
  // Nothing is selected, so the cut takes the embed right before the caret. The clipboard write is
  // a coroutine, which is why the removal is waited for.
  QTest::keyClick(edit(), Qt::Key_X, Qt::ControlModifier);
  QTRY_TRUE(!hasImage());
  // This write stores the note without the image, the point at which a cleanup going by the stored
  // note alone would delete a file that the next paste needs.
  runDraftTimerNow();
  EXPECT_FALSE(stored());
  EXPECT_TRUE(QFileInfo::exists(file(asset))) << "after the cut";
  caret(2);
  QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
  QTRY_TRUE(hasImage());
  runDraftTimerNow();
  EXPECT_TRUE(stored());
  EXPECT_TRUE(QFileInfo::exists(file(asset))) << "after the paste";

  // Deleted, written without it, undone.
  clipboard.forget();
  caret(3);
  // The clipboard is empty by now, so undo is what can bring the image back, and its file has to
  // outlast the write in between.
  QTest::keyClick(edit(), Qt::Key_Backspace);
  ASSERT_FALSE(hasImage());
  runDraftTimerNow();
  EXPECT_FALSE(stored());
  EXPECT_TRUE(QFileInfo::exists(file(asset))) << "after the delete";
  QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
  QTRY_TRUE(hasImage());
  runDraftTimerNow();
  EXPECT_TRUE(stored());
  EXPECT_TRUE(QFileInfo::exists(file(asset))) << "after the undo";

  // Cut and the note closed: the clipboard still holds it, so it stays for a paste.
  caret(3);
  QTest::keyClick(edit(), Qt::Key_X, Qt::ControlModifier);
  QTRY_TRUE(!hasImage());
  runDraftTimerNow();
  show(QStringLiteral("notes/second.note"));
  settle();
  EXPECT_TRUE(QFileInfo::exists(file(asset))) << "held by the clipboard";
  show(note);
  caret(2);
  QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
  QTRY_TRUE(hasImage());
  // Writes the pasted image into the note before the shell goes; otherwise the restarted page
  // would load a note without it.
  await(shell->services().flushForQuit());
  settle();

  // After a restart the note shows its image from the file.
  delete shell;
  shell = nullptr;
  settle();
  await(NotesActions(controller).refreshNotes());
  shell = showShellOnNotes(controller, window);
  // The old page was destroyed with the old shell, so the pointer must be fetched again before any
  // helper is used.
  page = qobject_cast<NotesPage*>(shell->pageFor(WorkspaceRoute::notes));
  show(note);
  ASSERT_TRUE(hasImage());
  // Decoding the file proves that its content survived, where a check for existence would accept
  // an empty file.
  EXPECT_FALSE(QImage(file(asset)).isNull());

  // Deleted with nothing holding it: it goes once the note is closed, not before.
  clipboard.forget();
  caret(3);
  QTest::keyClick(edit(), Qt::Key_Backspace);
  runDraftTimerNow();
  EXPECT_TRUE(QFileInfo::exists(file(asset)));
  // Leaving the note ends the chance to undo, and with the clipboard emptied nothing needs the
  // file any more.
  show(QStringLiteral("notes/second.note"));
  settle();
  EXPECT_FALSE(QFileInfo::exists(file(asset)));
}

// Cut in one note, pasted in another, the program quit and started again: the note the image
// came from cleans up its own folder, and the other still shows the image from its own copy.
TEST_F(NotesPageTest, AnImageMovedToAnotherNoteSurvivesTheFirstNotesCleanUp) {
  AppClipboard clipboard;
  const QString from = QStringLiteral("notes/pics.note");
  const QString into = QStringLiteral("notes/second.note");
  const QString asset = QStringLiteral("notes/pics.note.assets/a.png");
  QDir().mkpath(QFileInfo(file(asset)).absolutePath());
  QFile png(file(asset));
  ASSERT_TRUE(png.open(QIODevice::WriteOnly));
  png.write(encodedTestImage("PNG"));
  png.close();
  const Json image =
      notesEditorImageAttachmentInsertMap(QStringLiteral("pics.note.assets/a.png"), QStringLiteral("e1"), 200);
  writeFileText(
      file(from),
      noteWithDelta(Json::array({Json{{"insert", "ab"}}, Json{{"insert", image}}, Json{{"insert", "cd\n"}}})));
  await(NotesActions(controller).refreshNotes());
  show(from);
  caret(3);
  QTest::keyClick(edit(), Qt::Key_X, Qt::ControlModifier);
  // Position 2 held the image, so an empty result there means the cut is complete and the other
  // note may be opened.
  QTRY_TRUE(!embedInsertMapAt(*edit()->document(), 2).has_value());
  show(into);
  caret(0);
  QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
  QTRY_TRUE(embedInsertMapAt(*edit()->document(), 0).has_value());
  await(shell->services().flushForQuit());
  settle();
  const QString stored = plainTextOf(into);
  // The paste must copy the file into the second note's own folder. A path still pointing into the
  // first note's folder would break once that folder is cleaned.
  EXPECT_TRUE(stored.contains(QStringLiteral("second.note.assets/"))) << stored.toStdString();
  EXPECT_FALSE(stored.contains(QStringLiteral("pics.note.assets/"))) << stored.toStdString();

  // A new start: nothing on the clipboard; the first note is opened and left again.
  delete shell;
  shell = nullptr;
  settle();
  clipboard.forget();
  await(NotesActions(controller).refreshNotes());
  shell = showShellOnNotes(controller, window);
  page = qobject_cast<NotesPage*>(shell->pageFor(WorkspaceRoute::notes));
  // Opening the first note and leaving it again triggers its cleanup, now with no clipboard or
  // undo history from the earlier run.
  show(from);
  show(into);
  settle();
  EXPECT_FALSE(QFileInfo::exists(file(asset))) << "the first note's own folder is cleaned up";
  const std::optional<Json> shown = embedInsertMapAt(*edit()->document(), 0);
  ASSERT_TRUE(shown.has_value());
  // The path is taken from the presentation, the form used for display, so the check follows the
  // file that the embed would show.
  const QString source = notesEmbedPresentation(*shown, Json::object(), QString()).source;
  EXPECT_FALSE(QImage(file(QStringLiteral("notes/") + source)).isNull()) << source.toStdString();
}

// One paragraph of two million characters: the note opens at once as read-only plain text with
// a line saying why, instead of a rich editor that would hold the window for minutes.
TEST_F(NotesPageTest, ANoteWithAnOverlongParagraphOpensAsReadOnlyPlainText) {
  const QString note = QStringLiteral("notes/long.note");
  QString paragraph;
  // The loop below adds whole pieces of 19 characters, so the paragraph ends at 2,000,016
  // characters, just over the target.
  paragraph.reserve(2'000'000);
  while (paragraph.size() < 2'000'000) paragraph += QStringLiteral("长段落 without breaks ");
  writeFileText(file(note), noteText(paragraph));
  await(NotesActions(controller).refreshNotes());
  // show() is avoided because it asserts an editor, and this note must open without one. The wait
  // of up to a minute leaves room for slow machines.
  NotesActions(controller).toggleNote(note);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page->findChild<QWidget*>(QStringLiteral("noteOverlongView")) != nullptr; }, 60000))
      << "the note opened in the rich editor";
  EXPECT_EQ(page->editor(), nullptr);
  auto* message = page->findChild<QLabel*>(QStringLiteral("noteOverlongMessage"));
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->isVisible());
  auto* text = page->findChild<QPlainTextEdit*>(QStringLiteral("noteOverlongText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  // Line breaks are removed before comparing, so the view may break or end the text as it likes;
  // the paragraph itself contains none.
  EXPECT_EQ(text->toPlainText().remove(u'\n'), paragraph);
  // Nothing was written over the note, and an ordinary note still opens in the editor.
  settle();
  EXPECT_EQ(plainTextOf(note), noteText(paragraph));
  show(QStringLiteral("notes/second.note"));
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("noteOverlongView")), nullptr);
}

TEST_F(NotesPageTest, TypingInADamagedNoteKeepsItsOriginalAndItsAttachments) {
  const QString note = QStringLiteral("notes/broken.note");
  const QString asset = QStringLiteral("notes/broken.note.assets/a.png");
  // The JSON stops in the middle of the delta, so it cannot be parsed, yet it still names the
  // attachment by path.
  const QByteArray damaged =
      R"({"blocks": [ {"type": "paragraph", "delta": [{"insert": {"image": "broken.note.assets/a.png"}})";
  writeFileText(file(note), QString::fromUtf8(damaged));
  writeFileText(file(asset), QStringLiteral("img"));
  await(NotesActions(controller).refreshNotes());
  show(note);
  page->setDraftDelayForTests(60 * 60 * 1000);
  caret(0);
  QTest::keyClicks(edit(), QStringLiteral("x"));
  // The first write over a damaged note must set its exact bytes aside in a separate file, as the
  // new content is not built from them.
  runDraftTimerNow();
  EXPECT_TRUE(plainTextOf(note).contains(QStringLiteral("\"blocks\"")));
  QStringList kept =
      QDir(file(QStringLiteral("notes"))).entryList({QStringLiteral("broken.note.corrupt-*")}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readFileBytes(file(QStringLiteral("notes/") + kept.front())), damaged);
  // Closing the note (and more writes) leave the attachments where they were.
  QTest::keyClicks(edit(), QStringLiteral("y"));
  runDraftTimerNow();
  show(QStringLiteral("notes/second.note"));
  await(shell->services().flushForQuit());
  settle();
  // The rewritten note no longer refers to the image, but the kept original does, so the usual
  // cleanup on closing must leave the file alone.
  EXPECT_TRUE(QFileInfo::exists(file(asset)));
  kept = QDir(file(QStringLiteral("notes"))).entryList({QStringLiteral("broken.note.corrupt-*")}, QDir::Files);
  EXPECT_EQ(kept.size(), 1) << "kept once";
}

TEST_F(NotesPageTest, AnotherProgramsChangeIsKeptBesideAndTheUserIsTold) {
  show(QStringLiteral("notes/second.note"));
  page->setDraftDelayForTests(60 * 60 * 1000);
  const QString theirs = noteText(QStringLiteral("edited elsewhere"));
  // Written after the note was opened, so the editor still holds the older text and its next write
  // meets a file it does not know.
  writeFileText(file("notes/second.note"), theirs);
  caret(6);
  QTest::keyClicks(edit(), QStringLiteral(" mine"));
  runDraftTimerNow();
  // The user's text takes the original name, and the other program's version moves to a new file,
  // so neither is lost.
  EXPECT_TRUE(plainTextOf(QStringLiteral("notes/second.note")).contains(QStringLiteral("second mine")));
  const QStringList kept =
      QDir(file(QStringLiteral("notes"))).entryList({QStringLiteral("second (冲突副本 *).note")}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(plainTextOf(QStringLiteral("notes/") + kept.front()), theirs);
  QTRY_EQ(shell->services().toast().text(),
          QStringLiteral("文件已被其他程序修改，那一版本已另存为“") + kept.front() + QStringLiteral("”。"));
  // The kept version shows in the tree.
  QTRY_TRUE(std::any_of(listItems(controller.state().notes).begin(), listItems(controller.state().notes).end(),
                          [&](const NoteEntry& n) { return n.fileName == kept.front(); }));
}

TEST_F(NotesPageTest, ANoteChangedElsewhereWithoutEditsHereIsShownAgainOnReturn) {
  show(QStringLiteral("notes/second.note"));
  show(QStringLiteral("notes/会议.note"));
  // Lets writes from the switch finish first, so that they cannot land on top of the outside
  // change.
  settle();
  writeFileText(file("notes/second.note"), noteText(QStringLiteral("from elsewhere")));
  show(QStringLiteral("notes/second.note"));
  // With no edits here there is nothing to protect: the disk version replaces the old text,
  // without a conflict copy. The reload may finish after show() returns, hence the wait.
  QTRY_EQ(edit()->toPlainText(), QStringLiteral("from elsewhere"));
  settle();
  EXPECT_EQ(plainTextOf(QStringLiteral("notes/second.note")), noteText(QStringLiteral("from elsewhere")))
      << "reloading writes nothing";
  EXPECT_TRUE(QDir(file(QStringLiteral("notes"))).entryList({QStringLiteral("second (冲突副本 *")}).isEmpty());
}

}  // namespace
