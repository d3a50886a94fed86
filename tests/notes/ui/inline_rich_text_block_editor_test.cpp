/*
 * Drives the inline rich text editor with simulated keys, clicks, menus, drops and accessible
 * actions, then compares the delta it returns, the caret and the clipboard writes with expected
 * values. Most tests call open() to build a fresh widget for a delta, act on it through select()
 * and key(), and read editor->delta() back. FakeClipboard replaces the process-wide clipboard
 * writer for as long as it lives, so it has to exist before the copy or cut it should record.
 * Clipboard writes and drops run as coroutines, which is why their results are awaited with QTRY_
 * macros. The last two tables call plain functions and need no widget.
 */
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "model/notes/delta.h"
#include "notes/delta_json.h"
#include "notes/ui/wait_support.h"
#include "support/test_support.h"

namespace {

const std::string kImageA = R"({"image":"a.png"})";
// The same kind of embed in attachment form, with JSON held as text inside JSON text twice over:
// the value of custom is a string holding an object, whose image_attachment is again a string
// holding the object with path and embedId. The backslashes follow that depth, so a change to the
// inner object must be escaped for both layers.
const std::string kImageB =
    R"({"custom":"{\"image_attachment\":\"{\\\"kind\\\":\\\"image\\\",\\\"path\\\":\\\"n.assets/b.png\\\",\\\"embedId\\\":\\\"e1\\\"}\"}"})";

// The system clipboard as the tests script it: every write is recorded and answers `ok`.
struct FakeClipboard {
  QStringList writes;
  // Read when a write happens, so a test can set it to false after construction and the writes
  // that follow still get recorded but answer as failed.
  bool ok = true;
  FakeClipboard() {
    // The writer keeps a pointer to this object, so the object must stay where it was built until
    // the destructor has taken the writer out.
    setNotesEditorClipboardWriterForTests([this](QString text) -> QCoro::Task<bool> {
      writes << text;
      co_return ok;
    });
    // Both slots belong to the process, not to an editor. Emptying them here keeps one table case
    // from passing on what the case before it copied.
    notesEditorLastCopiedSelection().reset();
    notesEditorLastCopiedEmbed().reset();
  }
  // An empty function takes the scripted writer away; left in place, it would write into a list
  // that no longer exists.
  ~FakeClipboard() { setNotesEditorClipboardWriterForTests({}); }
};

// Fixture around one editor at a time. A test may call open() repeatedly, but the recorded changes
// and drops add up over those calls, because open() does not reset them.
class EditorTest : public ::testing::Test {
 protected:
  // The new editor is built before reset() destroys the old one. Pointers taken from the earlier
  // editor, its buttons or its document dangle once this returns.
  InlineRichTextBlockEditor* open(const std::string& delta, bool readOnly = false) {
    InlineRichTextBlockEditorConfig config;
    config.initialDelta = deltaFromJson(delta);
    config.readOnly = readOnly;
    config.onChanged = [this] { ++changes; };
    config.onDropFiles = [this](QStringList paths) -> QCoro::Task<void> {
      dropped << paths;
      co_return;
    };
    editor.reset(new InlineRichTextBlockEditor(std::move(config)));
    editor->resize(520, 320);
    editor->show();
    // setFocus() gives the keyboard focus at once only inside the active window, so activation has
    // to come first.
    QApplication::setActiveWindow(editor.get());
    editor->textEdit()->setFocus();
    return editor.get();
  }
  QTextEdit* edit() const { return editor->textEdit(); }
  void select(int anchor, int position) {
    // A cursor made on the document is separate from the widget's own; nothing moves on screen
    // until setTextCursor() hands it over. The first setPosition() moves both ends, the second
    // just the caret end, so equal arguments give a bare caret.
    QTextCursor cursor(edit()->document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    edit()->setTextCursor(cursor);
  }
  void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(edit(), Qt::Key(key), modifiers);
    // Runs what the key press left in the event queue before the caller looks at the result. Work
    // that needs longer still has to be awaited.
    QApplication::processEvents();
  }
  // A point of the viewport over the character at the offset.
  QPoint pointOver(int offset) const {
    QTextCursor cursor(edit()->document());
    cursor.setPosition(offset);
    const QRect caret = edit()->cursorRect(cursor);
    // cursorRect() describes the thin caret in front of the character, in viewport coordinates;
    // six pixels to the right lies on the character itself.
    return caret.center() + QPoint(6, 0);
  }
  QStringList menuRows(QPoint point) {
    // The event goes to the viewport, since that is the widget under the pointer, with the same
    // point given both locally and in screen coordinates. The menu is then looked up by object
    // name, so it has to be open still when sendEvent() returns.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, edit()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(edit()->viewport(), &event);
    auto* menu = editor->findChild<QMenu*>(QStringLiteral("noteEditorContextMenu"));
    QStringList rows;
    // Without a menu the list stays empty, so the caller's comparison fails with a readable
    // difference and not with a crash.
    if (menu) {
      for (QAction* action : menu->actions()) {
        rows << action->text();
      }
    }
    return rows;
  }
  // Needs a menuRows() call first, because it searches the menu that call opened. The ASSERT
  // inside leaves just this helper; the calling test runs on.
  void triggerMenuRow(const QString& row) {
    auto* menu = editor->findChild<QMenu*>(QStringLiteral("noteEditorContextMenu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == row) {
        action->trigger();
        // Leaves at once, so the loop does not touch the menu again after the action has run, and
        // FAIL is reached just when no row matched.
        return;
      }
    }
    FAIL() << "no row " << row.toStdString();
  }

  std::unique_ptr<InlineRichTextBlockEditor> editor;
  int changes = 0;
  QStringList dropped;
};

TEST_F(EditorTest, ToolbarHasTheTenButtonsInOrderAndReadOnlyHasNone) {
  open(R"([{"insert":"\n"}])");
  QStringList names;
  for (QToolButton* button : editor->findChildren<QToolButton*>()) {
    // isVisibleTo() asks whether the button would show if the editor did, so buttons hidden on
    // purpose are left out whether or not the window has been exposed yet.
    if (button->isVisibleTo(editor.get())) {
      names << button->accessibleName();
    }
  }
  // Other tests press toolbarButtons() by index in this order: 0 undo, 1 redo, 2 bold, 3 italic, 4
  // underline, 8 check list. Moving a button means changing those indexes too.
  EXPECT_EQ(names, (QStringList{"撤销", "重做", "粗体", "斜体", "下划线", "删除线", "编号列表", "项目符号列表",
                                "清单", "链接"}));
  for (QToolButton* button : editor->toolbarButtons()) {
    EXPECT_EQ(button->toolTip(), button->accessibleName());
  }
  EXPECT_EQ(edit()->placeholderText(), QStringLiteral("输入正文..."));

  open(R"([{"insert":"x\n"}])", true);
  EXPECT_TRUE(editor->findChildren<QToolButton*>().isEmpty());
  EXPECT_TRUE(edit()->isReadOnly());
  // The keys are really sent to the read-only editor; the unchanged delta below shows that they
  // had no effect.
  key(Qt::Key_End);
  QTest::keyClicks(edit(), QStringLiteral("typed"));
  EXPECT_EQ(deltaJson(editor->delta()), R"([{"insert":"x\n"}])");
}

TEST_F(EditorTest, ToolbarButtonsFormatTheSelectionAndTheLines) {
  open(R"([{"insert":"one\ntwo\n"}])");
  select(0, 3);
  editor->toolbarButtons()[2]->click();  // bold
  // "one" takes offsets 0 to 2 and its newline 3, so 4 is the start of "two". A bare caret is
  // enough, because a list format belongs to the line and not to selected characters.
  select(4, 4);
  editor->toolbarButtons()[8]->click();  // check list
  EXPECT_TRUE(editor->toolbarButtons()[8]->isChecked());
  // A delta keeps a line's format on the newline that ends it. The list attribute therefore sits
  // on the last newline, while "two" stays joined to the newline before it as plain text.
  EXPECT_TRUE(sameDocumentDelta(editor->delta(),
                                deltaFromJson(R"([{"insert":"one","attributes":{"bold":true}},{"insert":"\ntwo"},)"
                                              R"({"insert":"\n","attributes":{"list":"unchecked"}}])")))
      << deltaJson(editor->delta());
  // Bold and check list are separate undo steps, so one undo drops the list and leaves the bold in
  // place.
  editor->toolbarButtons()[0]->click();  // undo
  EXPECT_TRUE(sameDocumentDelta(editor->delta(),
                                deltaFromJson(R"([{"insert":"one","attributes":{"bold":true}},{"insert":"\ntwo\n"}])")))
      << deltaJson(editor->delta());
}

TEST_F(EditorTest, ToolbarButtonsFormatThroughTheirAccessibleActions) {
  open(R"([{"insert":"one two\n"}])");
  // Presses a button as assistive technology would, through the first action its accessible
  // interface offers. A failed ASSERT returns from the lambda before a null interface is used, and
  // the test goes on to its own checks.
  const auto act = [](QWidget* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    const QStringList names = face->actionInterface()->actionNames();
    ASSERT_FALSE(names.isEmpty()) << face->text(QAccessible::Name).toStdString();
    face->actionInterface()->doAction(names.front());
    QApplication::processEvents();
  };
  select(0, 3);
  act(editor->toolbarButtons()[2]);  // bold
  select(4, 7);
  act(editor->toolbarButtons()[3]);  // italic
  EXPECT_TRUE(editor->toolbarButtons()[3]->isChecked());
  EXPECT_TRUE(sameDocumentDelta(editor->delta(),
                                deltaFromJson(R"([{"insert":"one","attributes":{"bold":true}},{"insert":" "},)"
                                              R"({"insert":"two","attributes":{"italic":true}},{"insert":"\n"}])")))
      << deltaJson(editor->delta());
  act(editor->toolbarButtons()[0]);  // undo
  // With italic gone nothing separates the space from "two", so they are expected as the one run "
  // two".
  EXPECT_TRUE(sameDocumentDelta(editor->delta(),
                                deltaFromJson(R"([{"insert":"one","attributes":{"bold":true}},{"insert":" two\n"}])")))
      << deltaJson(editor->delta());
  act(editor->toolbarButtons()[1]);  // redo
  EXPECT_TRUE(deltaJson(editor->delta()).find("italic") != std::string::npos) << deltaJson(editor->delta());
}

TEST_F(EditorTest, FormatKeysActAsTheToolbarAndCtrlYRedoes) {
  open(R"([{"insert":"one\n"}])");
  select(0, 3);
  key(Qt::Key_B, Qt::ControlModifier);
  key(Qt::Key_I, Qt::ControlModifier);
  key(Qt::Key_U, Qt::ControlModifier);
  // Three attributes over the same range make one run that carries them all, whatever the order of
  // the keys.
  const RichTextDelta formatted =
      deltaFromJson(R"([{"insert":"one","attributes":{"bold":true,"italic":true,"underline":true}},{"insert":"\n"}])");
  EXPECT_TRUE(sameDocumentDelta(editor->delta(), formatted)) << deltaJson(editor->delta());
  EXPECT_TRUE(editor->toolbarButtons()[2]->isChecked() && editor->toolbarButtons()[3]->isChecked() &&
              editor->toolbarButtons()[4]->isChecked());
  // Underline toggles: this press takes it off, Ctrl+Z brings it back, and Ctrl+Y takes it off
  // again. Bold and italic must survive all three steps.
  key(Qt::Key_U, Qt::ControlModifier);
  EXPECT_FALSE(editor->toolbarButtons()[4]->isChecked());
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(sameDocumentDelta(editor->delta(), formatted)) << deltaJson(editor->delta());
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(sameDocumentDelta(
      editor->delta(), deltaFromJson(R"([{"insert":"one","attributes":{"bold":true,"italic":true}},{"insert":"\n"}])")))
      << deltaJson(editor->delta());
}

TEST_F(EditorTest, TickedLinesAreDrawnStruckThroughInGrey) {
  open(R"([{"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},)"
       R"({"insert":"open"},{"insert":"\n","attributes":{"list":"unchecked"}}])");
  // The style the user sees on each line: what the layout draws over the text.
  auto struck = [this](int line) {
    const QTextBlock block = edit()->document()->findBlockByNumber(line);
    // layout()->formats() holds formatting laid over the text for drawing, which is not part of
    // the document. That is how the line can look struck through while the delta at the end
    // carries no strike attribute.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
      // block.length() counts the paragraph separator as well. For "done" it is 5, so the range
      // has to start at 0 and be 4 long; a range that covers part of the line does not count.
      if (range.start == 0 && range.length == block.length() - 1 && range.format.fontStrikeOut() &&
          range.format.foreground().color() == QColor::fromRgba(InlineRichTextBlockEditor::tickedLineColor)) {
        return true;
      }
    }
    return false;
  };
  QTRY_EQ(struck(0), true);
  EXPECT_FALSE(struck(1));
  // Ticking the open line by its box strikes it too; typing into it keeps the whole line struck.
  QTextCursor cursor(edit()->document()->findBlockByNumber(1));
  // setBlockFormat() replaces the whole block format, so the change starts from a copy of the
  // current one; a fresh format would lose the line's other properties.
  QTextBlockFormat ticked = cursor.blockFormat();
  ticked.setMarker(QTextBlockFormat::MarkerType::Checked);
  cursor.setBlockFormat(ticked);
  // "done" and its newline take offsets 0 to 4, so 5 is the start of the second line. The drawn
  // range then has to grow from 4 to 6 characters to cover "lyopen".
  select(5, 5);
  QTest::keyClicks(edit(), QStringLiteral("ly"));  // at the line's start
  QTRY_EQ(struck(1), true);
  EXPECT_TRUE(struck(0));
  EXPECT_EQ(deltaJson(editor->delta()), R"([{"insert":"done"},{"insert":"\n","attributes":{"list":"checked"}},)"
                                        R"({"insert":"lyopen"},{"insert":"\n","attributes":{"list":"checked"}}])");
}

TEST_F(EditorTest, BackspaceOnAnEmptyCheckListLineMakesItAPlainLine) {
  struct Case {
    const char* name;
    std::string delta;
    int caret;
    std::string after;  // the document after one Backspace
    int caretAfter;
  };
  // A list marker on an empty or blank line goes first, with the caret still at 2 and the two
  // spaces of the blank line kept. In "a\nb" as plain lines the newline at offset 1 is deleted
  // instead, giving "ab" and caret 1. At offset 3 the letter b goes, the caret drops to 2, and the
  // line stays a ticked one although it is now empty.
  const Case cases[] = {
      {"empty ticked line", R"([{"insert":"a\n"},{"insert":"\n","attributes":{"list":"checked"}}])", 2,
       R"([{"insert":"a\n\n"}])", 2},
      {"empty open line", R"([{"insert":"a\n"},{"insert":"\n","attributes":{"list":"unchecked"}}])", 2,
       R"([{"insert":"a\n\n"}])", 2},
      {"blank open line", R"([{"insert":"a\n  "},{"insert":"\n","attributes":{"list":"unchecked"}}])", 2,
       R"([{"insert":"a\n  \n"}])", 2},
      {"start of a filled check line: the editor's own Backspace", R"([{"insert":"a\nb"},{"insert":"\n","attributes":{"list":"unchecked"}}])",
       2, R"([{"insert":"a\nb\n"}])", 2},
      {"start of a plain line: the usual join", R"([{"insert":"a\nb\n"}])", 2, R"([{"insert":"ab\n"}])", 1},
      {"not at the line's start", R"([{"insert":"a\nb"},{"insert":"\n","attributes":{"list":"checked"}}])", 3,
       R"([{"insert":"a\n"},{"insert":"\n","attributes":{"list":"checked"}}])", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.delta);
    select(c.caret, c.caret);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(sameDocumentDelta(editor->delta(), deltaFromJson(c.after))) << deltaJson(editor->delta());
    EXPECT_EQ(edit()->textCursor().position(), c.caretAfter);
  }
  // An empty bullet line is not the rule's: the editor's own Backspace handles it.
  open(R"([{"insert":"a\n"},{"insert":"\n","attributes":{"list":"bullet"}}])");
  select(2, 2);
  // The handler is called directly, since after a normal key press the document would not tell
  // whether the rule or the editor's own Backspace had acted. False means the key is left to the
  // editor.
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  EXPECT_FALSE(editor->handleChecklistEmptyLineBackspace(&backspace));
}

TEST_F(EditorTest, CopyKeysCopyASelectionOrTheEmbedAtTheCaret) {
  // An embed counts as one character: the first image is at offset 0, the second at 1, and the
  // closing newline at 2.
  const std::string twoImages = "[{\"insert\":" + kImageA + "},{\"insert\":" + kImageB + "},{\"insert\":\"\\n\"}]";
  struct Case {
    const char* name;
    int anchor;
    int position;
    QString clipboard;   // empty: nothing written
    bool selectionSlot;  // else the embed slot
  };
  // A lone image is copied as an embed, by selection or by caret. The caret prefers the image
  // after it and falls back to the one before, as at offset 2, where just the newline follows. Two
  // images have no single path, so the text written is two object replacement characters.
  const Case cases[] = {
      {"two images selected: a selection", 0, 2, QStringLiteral("\uFFFC\uFFFC"), true},
      {"one image selected: the embed", 0, 1, QStringLiteral("a.png"), false},
      {"caret before the first image", 0, 0, QStringLiteral("a.png"), false},
      {"caret between the images: the one after", 1, 1, QStringLiteral("n.assets/b.png"), false},
      {"caret after the last image", 2, 2, QStringLiteral("n.assets/b.png"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the list of writes and both copy slots start out empty.
    FakeClipboard clipboard;
    open(twoImages);
    select(c.anchor, c.position);
    key(Qt::Key_C, Qt::ControlModifier);
    QTRY_EQ(clipboard.writes.size(), 1);
    EXPECT_EQ(clipboard.writes.front(), c.clipboard);
    // Exactly one of the two slots may be filled; a leftover in the other would leave a later
    // paste with two answers.
    EXPECT_EQ(notesEditorLastCopiedSelection().has_value(), c.selectionSlot);
    EXPECT_EQ(notesEditorLastCopiedEmbed().has_value(), !c.selectionSlot);
    if (c.selectionSlot) {
      EXPECT_EQ(notesEditorLastCopiedSelection()->length, 2);
      EXPECT_EQ(deltaJson(notesEditorLastCopiedSelection()->delta),
                "[{\"insert\":" + kImageA + "},{\"insert\":" + kImageB + "}]");
    }
    EXPECT_EQ(Delta::fromOperations(editor->delta()).length(), 3) << "copying removes nothing";
  }
  FakeClipboard clipboard;
  open(R"([{"insert":"abc\n"}])");
  select(1, 1);
  key(Qt::Key_C, Qt::ControlModifier);
  // A write that must not happen gives nothing to wait for, so the queued events are run before
  // the absence is checked.
  QApplication::processEvents();
  EXPECT_TRUE(clipboard.writes.isEmpty()) << "a caret beside no embed copies nothing";
  EXPECT_FALSE(notesEditorLastCopiedSelection().has_value());
  EXPECT_FALSE(notesEditorLastCopiedEmbed().has_value());
}

TEST_F(EditorTest, CutRemovesAnEmbedOnlyOnceTheClipboardHoldsIt) {
  const std::string doc = "[{\"insert\":\"x\"},{\"insert\":" + kImageB + "},{\"insert\":\"y\\n\"}]";
  {
    FakeClipboard clipboard;
    open(doc);
    // The image is at offset 1, so the caret stands right behind it with y following. The cut has
    // to take the embed before the caret.
    select(2, 2);
    key(Qt::Key_X, Qt::ControlModifier);
    // Waits for the document, not for the write, because the image is removed after the write has
    // answered.
    QTRY_EQ(deltaJson(editor->delta()), R"([{"insert":"xy\n"}])");
    EXPECT_EQ(clipboard.writes, QStringList{QStringLiteral("n.assets/b.png")});
    // The clipboard gets just the path; the slot keeps the whole insert map, so id and attachment
    // form are not lost.
    EXPECT_EQ(notesEditorLastCopiedEmbed()->insertMap, Json::parse(kImageB));
    EXPECT_EQ(edit()->textCursor().position(), 1);
  }
  {
    FakeClipboard clipboard;
    clipboard.ok = false;
    open(doc);
    select(2, 2);
    key(Qt::Key_X, Qt::ControlModifier);
    QTRY_EQ(clipboard.writes.size(), 1);
    // The write is recorded before its answer reaches the editor. This gives the cut the chance to
    // carry on, so that an unwanted removal would show below.
    QApplication::processEvents();
    // Three operations remain, x, the image and y with its newline, with the image still at offset
    // 1.
    EXPECT_TRUE(editor->delta().size() == 3 && embedInsertMapAt(*edit()->document(), 1).has_value())
        << "a failed clipboard write keeps the image: " << deltaJson(editor->delta());
  }
  {
    FakeClipboard clipboard;
    clipboard.ok = false;
    open(R"([{"insert":"hello\n"}])");
    // Selected text follows the same rule as an embed: a failed write leaves "hello" where it was.
    select(0, 5);
    key(Qt::Key_X, Qt::ControlModifier);
    QTRY_EQ(clipboard.writes.size(), 1);
    QApplication::processEvents();
    EXPECT_EQ(deltaJson(editor->delta()), R"([{"insert":"hello\n"}])");
  }
}

// An image cut in one note and pasted into another gets a file of its own there: the first
// note's clean-up can then never take what the second one shows.
TEST(EditorPasteAcrossNotes, AnImageFromAnotherNotesFolderIsCopiedIntoThisNotesOwn) {
  const std::string plainImage = R"({"image":"A.note.assets/x.png"})";
  const std::string attachedImage =
      R"({"custom":"{\"image_attachment\":\"{\\\"kind\\\":\\\"image\\\",\\\"path\\\":\\\"A.note.assets/x.png\\\",\\\"embedId\\\":\\\"e1\\\"}\"}"})";
  struct Case {
    const char* name;
    std::string insert;
    // The document is a, the image, b, at offsets 0, 1 and 2. Equal values put a caret in front of
    // the image; 0 to 3 selects all three.
    int anchor, position;  // what is cut in the first note
    bool sameNote;         // pasted back into the note it came from
  };
  const Case cases[] = {
      {"a plain image cut as an embed", plainImage, 1, 1, false},
      {"an attached image inside a cut selection", attachedImage, 0, 3, false},
      {"pasted back into its own note", plainImage, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString folderA = root.filePath("notes");
    // The second folder lies inside the first, and "A.note.assets/x.png" read from it names no
    // file. The paste therefore has to resolve the path against the folder it was cut in.
    const QString folderB = root.filePath("notes/sub");
    QDir().mkpath(folderA + "/A.note.assets");
    QDir().mkpath(folderB);
    writeFileText(folderA + "/A.note.assets/x.png", "img");
    FakeClipboard clipboard;
    QStringList imported;
    const auto configFor = [&](const QString& folder, const QString& own, const std::string& delta) {
      InlineRichTextBlockEditorConfig config;
      config.initialDelta = deltaFromJson(delta);
      config.assetBaseDirectory = folder;
      config.ownAssetsDirectory = own;
      // The folder names are copied into the closure because it runs long after configFor() has
      // returned. The import list is captured by reference and is declared before the editors, so
      // it outlives them.
      config.onImportAttachment = [&imported, folder, own](QString path) -> QCoro::Task<std::optional<QString>> {
        imported << path;
        // QFile::copy() creates no directories, so the target folder has to be made first.
        QDir().mkpath(own);
        QFile::copy(path, own + "/x.png");
        co_return QDir(folder).relativeFilePath(own + "/x.png");
      };
      return config;
    };
    // Built here and not through the fixture, because in the cases between two notes both editors
    // are alive together.
    auto from = std::make_unique<InlineRichTextBlockEditor>(
        configFor(folderA, folderA + "/A.note.assets",
                  "[{\"insert\":\"a\"},{\"insert\":" + c.insert + "},{\"insert\":\"b\\n\"}]"));
    from->show();
    QTextCursor cut(from->textEdit()->document());
    cut.setPosition(c.anchor);
    cut.setPosition(c.position, QTextCursor::KeepAnchor);
    from->textEdit()->setTextCursor(cut);
    QApplication::setActiveWindow(from.get());
    from->textEdit()->setFocus();
    QTest::keyClick(from->textEdit(), Qt::Key_X, Qt::ControlModifier);
    QTRY_EQ(clipboard.writes.size(), 1);
    // The scripted writer leaves the system clipboard untouched, so its text is put there by hand
    // for the paste to read.
    QGuiApplication::clipboard()->setText(clipboard.writes.front());

    std::unique_ptr<InlineRichTextBlockEditor> into;
    if (c.sameNote) {
      into = std::move(from);
    } else {
      into = std::make_unique<InlineRichTextBlockEditor>(
          configFor(folderB, folderB + "/B.note.assets", R"([{"insert":"\n"}])"));
      into->show();
    }
    const int before = int(Delta::fromOperations(into->delta()).length());
    QApplication::setActiveWindow(into.get());
    into->textEdit()->setFocus();
    QTest::keyClick(into->textEdit(), Qt::Key_V, Qt::ControlModifier);
    // The paste finishes some time after the key press; growth of the document is the sign that it
    // has arrived.
    QTRY_TRUE(int(Delta::fromOperations(into->delta()).length()) > before);
    const std::string pasted = deltaJson(into->delta());
    if (c.sameNote) {
      // Within its own note the picture is already in the right folder, so it is neither imported
      // nor given a new path.
      EXPECT_TRUE(imported.isEmpty());
      EXPECT_NE(pasted.find("A.note.assets/x.png"), std::string::npos) << pasted;
    } else {
      // The importer has to receive the absolute path of the first note's file, and what it
      // returns, relative to the second folder, is what the delta must hold.
      EXPECT_EQ(imported, QStringList{folderA + "/A.note.assets/x.png"});
      EXPECT_EQ(pasted.find("A.note.assets"), std::string::npos) << pasted;
      EXPECT_NE(pasted.find("B.note.assets/x.png"), std::string::npos) << pasted;
      EXPECT_EQ(readFileText(folderB + "/B.note.assets/x.png"), "img");
    }
  }
}

TEST_F(EditorTest, RightClickMenuOffersTheRowsOfWhatIsUnderThePointer) {
  // "hello " takes offsets 0 to 5, the image 6, and the text goes on from 7. Selecting 9 to 14
  // covers "orld ", and offset 16 lies in the text beyond it.
  const std::string doc = "[{\"insert\":\"hello \"},{\"insert\":" + kImageA + "},{\"insert\":\" world and more text\\n\"}]";
  struct Case {
    const char* name;
    bool readOnly;
    bool overImage;
    bool withSelection;
    QStringList rows;
  };
  // Copying needs an image under the pointer or a selection, and a read-only editor loses cut and
  // paste. The selection's rows are expected even though the pointer is beside it, at offset 16.
  const Case cases[] = {
      {"image under the pointer wins over a selection", false, true, true, {"复制", "剪切", "粘贴", "全选"}},
      {"selection", false, false, true, {"复制", "剪切", "粘贴", "全选"}},
      {"nothing", false, false, false, {"粘贴", "全选"}},
      {"read-only image", true, true, false, {"复制", "全选"}},
      {"read-only selection", true, false, true, {"复制", "全选"}},
      {"read-only nothing", true, false, false, {"全选"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(doc, c.readOnly);
    if (c.withSelection) {
      select(9, 14);
    }
    EXPECT_EQ(menuRows(c.overImage ? pointOver(6) : pointOver(16)), c.rows);
  }

  // The image's cut, chosen with text selected, takes the image and leaves the text.
  FakeClipboard clipboard;
  open(doc);
  select(9, 14);
  // Called to open the menu that the next line searches; the rows themselves were checked above.
  menuRows(pointOver(6));
  triggerMenuRow(QStringLiteral("剪切"));
  // Two spaces remain, one from each side of the removed image, and the selected text is
  // untouched.
  QTRY_EQ(deltaJson(editor->delta()), R"([{"insert":"hello  world and more text\n"}])");
  EXPECT_EQ(clipboard.writes, QStringList{QStringLiteral("a.png")});

  menuRows(pointOver(16));
  triggerMenuRow(QStringLiteral("全选"));
  EXPECT_EQ(edit()->textCursor().selectionStart(), 0);
  // documentLength() counts the closing newline, behind which no caret can stand, so the selection
  // ends one short of it.
  EXPECT_EQ(edit()->textCursor().selectionEnd(), editor->documentLength() - 1);
}

TEST_F(EditorTest, DesktopFileDropsGoToTheDropHandler) {
  open(R"([{"insert":"x\n"}])");
  TempRoot folder;
  writeFileText(folder.file("a.txt"), "a");
  QMimeData data;
  // A file and a folder together: both are passed on as paths, in the order they were dropped.
  data.setUrls({QUrl::fromLocalFile(folder.file("a.txt")), QUrl::fromLocalFile(folder.path())});
  const QPoint at = pointOver(0);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit()->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(edit()->viewport(), &drop);
  QTRY_EQ(dropped, (QStringList{folder.file("a.txt"), folder.path()}));
  EXPECT_EQ(deltaJson(editor->delta()), R"([{"insert":"x\n"}])") << "the editor inserts nothing itself";
}

TEST_F(EditorTest, ADocumentFromOutsideReplacesTheOneShownAndKeepsTheSelectionClamped) {
  open(R"([{"insert":"hello world\n"}])");
  select(3, 9);
  // The identity is a plain number, so it can still be compared after the replacement. An
  // unchanged value shows that the equal document was not loaded again.
  const quintptr before = editor->controllerIdentity();
  editor->replaceDelta(deltaFromJson(R"([{"insert":"hello world\n"}])"));
  EXPECT_EQ(editor->controllerIdentity(), before) << "an equal document changes nothing";
  editor->replaceDelta(deltaFromJson(R"([{"insert":"hey\n"}])"));
  EXPECT_NE(editor->controllerIdentity(), before);
  // In "hey" the last caret position is 3, in front of the closing newline. The anchor at 3 still
  // fits and the caret at 9 is pulled back to 3, which leaves nothing selected.
  EXPECT_EQ(edit()->textCursor().anchor(), 3);
  EXPECT_EQ(edit()->textCursor().position(), 3);
}

TEST(DropOffsetAmongInlineImages, BeforeOrAfterTheImageUnderThePointer) {
  QHash<QString, NotesEditorInlineImageLayout> layouts;
  // One row: images at x 100..200 (offset 4) and 260..360 (offset 5), y 50..150; one row
  // below (offset 9); one image of another editor on the first row.
  layouts.insert("1:a", {QRectF(100, 50, 100, 100), 4, 1});
  layouts.insert("1:b", {QRectF(260, 50, 100, 100), 5, 1});
  layouts.insert("1:c", {QRectF(100, 400, 100, 20), 9, 1});
  // Lies in the gap between the two images of editor 1, right under the point of the gap case, so
  // that case fails if layouts of other editors are not left out.
  layouts.insert("2:a", {QRectF(210, 50, 40, 100), 7, 2});
  struct Case {
    const char* name;
    QPointF point;
    std::optional<int> offset;
  };
  // An image's middle divides before from after: the first spans 100 to 200, so x 140 gives 4 and
  // x 170 gives 5. Above a row, half the image's height still counts, so y 0 is within 50 of the
  // top at 50. For the 20 px image that would be 10, yet 382 is accepted 18 px above its top, so
  // small images get a larger margin; 380.5 is beyond it.
  const Case cases[] = {
      {"left of the first image", {40, 100}, 4},
      {"left half of an image", {140, 100}, 4},
      {"right half of an image", {170, 100}, 5},
      {"gap between two images", {230, 100}, 5},
      {"left half of the second", {300, 100}, 5},
      {"right of the last", {500, 100}, 6},
      {"half a height above the row", {140, 0}, 4},
      {"18 px above a 20 px image", {140, 382}, 9},
      {"19 px above a 20 px image", {140, 380.5}, std::nullopt},
      {"no image row", {140, 250}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notesEditorDropOffsetFromInlineImageLayouts(1, c.point, layouts), c.offset);
  }
  // An editor without layouts gets no offset, even at a point that lies on another editor's image.
  EXPECT_EQ(notesEditorDropOffsetFromInlineImageLayouts(3, {140, 100}, layouts), std::nullopt);
}

TEST(ClipboardSignature, NamesWhatTheEmbedPointsAt) {
  // The payload goes in as a string and dump() escapes it, which gives the same text within text
  // that stored attachments have.
  auto custom = [](const std::string& type, const std::string& payload) {
    Json wrapper = Json::object();
    wrapper[type] = payload;
    return Json{{"custom", wrapper.dump()}};
  };
  struct Case {
    const char* name;
    Json map;
    QString signature;
  };
  // For an attachment the path comes first, then the name, then the payload text as it stands. A
  // path that is not text does not fall through to these: the whole custom text is used, as for a
  // payload that cannot be parsed. Maps of another kind are written out whole.
  const Case cases[] = {
      {"image", Json{{"image", "p/a.png"}}, "p/a.png"},
      {"video", Json{{"video", "v.mp4"}}, "v.mp4"},
      {"attachment path", custom("image_attachment", R"({"kind":"image","path":"n.assets/a.png","name":"a.png"})"),
       "n.assets/a.png"},
      {"name without path", custom("file_attachment", R"({"kind":"file","name":"r.pdf"})"), "r.pdf"},
      {"neither", custom("file_attachment", R"({"kind":"file"})"), R"({"kind":"file"})"},
      {"path not a text", custom("file_attachment", R"({"path":3})"), R"({"file_attachment":"{\"path\":3}"})"},
      {"payload not JSON", custom("file_attachment", "nope"), R"({"file_attachment":"nope"})"},
      {"custom not JSON", Json{{"custom", "plain"}}, "plain"},
      {"other map", Json{{"formula", "x"}}, R"({"formula":"x"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(notesEditorClipboardSignatureForEmbedInsertMap(c.map), c.signature);
  }
}

}  // namespace
