/*
 * Drives the note viewers through real Qt widgets and compares what they show with files written
 * moments earlier. The first group puts a PDF preview alone in a window. The second builds a data
 * root on disk, loads it into a controller and shows it in a full shell, so an opened note travels
 * from controller state to the page and its viewer. Loading, large previews and disk writes finish
 * later than the call that starts them, so checks on them first spin the event loop or await the
 * write queue. Viewer pointers are fetched from the page after events have run, since a change of
 * state can give the page another viewer.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <memory>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/external_text_file_editor.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "features/notes/presentation/note_file_viewers.h"
#include "features/notes/presentation/note_pdf_preview.h"
#include "features/notes/presentation/notes_page.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_ui_state.h"
#include "notes/ui/notes_shell_support.h"
#include "notes/ui/wait_support.h"
#include "support/data_root_fixture.h"
#include "support/test_images.h"

namespace {

// Writes one line of text per page, numbered from 1, so a test can tell the pages apart. At 72
// dots per inch a painter unit equals one PDF point, which puts the text baseline 40 points from
// the left and 60 from the top. The painter is declared after the writer, so it is destroyed first
// and finishes the document while the writer still exists.
void writePdf(const QString& path, int pages) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A5));
  writer.setResolution(72);
  QPainter painter(&writer);
  QFont font = painter.font();
  font.setPixelSize(20);
  painter.setFont(font);
  for (int page = 1; page <= pages; ++page) {
    // Starting the painter already opens the first page, so a break comes before each later page.
    // With 3 pages, newPage() runs twice.
    if (page > 1) {
      writer.newPage();
    }
    painter.drawText(QPointF(40, 60), QStringLiteral("Page %1 of the notes").arg(page));
  }
}

// A one-page PDF whose standard security handler wants a password nobody has.
void writeEncryptedPdf(const QString& path) {
  // The file is put together by hand because its cross-reference table needs the byte position of
  // each object. The header is 9 bytes long, so object 1 starts at offset 9.
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  // 32 filler bytes become 64 hex digits, the length the /O and /U password entries need at
  // revision 2.
  const QByteArray hex32 = QByteArray(32, '\x5a').toHex();
  const QByteArray objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
      "<< /Filter /Standard /V 1 /R 2 /O <" + hex32 + "> /U <" + hex32 + "> /P -4 >>",
  };
  // The offset is noted before the object is appended, so it points at the object's number. Array
  // index 0 becomes object 1, which is what references such as "2 0 R" count on.
  for (int i = 0; i < 4; ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // The table covers 5 entries: the free entry for object 0 and the four objects above. Each entry
  // must be exactly 20 bytes, so the space before the newline is part of the format.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) {
    // Zero-padding to 10 digits keeps the entry at 20 bytes: offset 9 becomes 0000000009, followed
    // by 10 more characters.
    pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  }
  const QByteArray id = QByteArray(16, '\x11').toHex();
  // /Encrypt points at object 4, which makes a reader ask for a password before it shows the page.
  // The number after startxref is where the table begins, taken before the table was appended.
  pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  // A failed assertion returns from this helper alone; the calling test goes on. On success the
  // file is flushed and closed when it leaves scope.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
}

// Holds a temporary directory and one window for previews shown without the notes page. Tests
// write a file under path() and then hand it to show().
class NotePdfPreviewTest : public ::testing::Test {
 protected:
  // The window takes ownership of the preview, and a later call replaces and disposes of the
  // earlier one. A pointer from a previous show() must not be used afterwards. It returns without
  // waiting for the document to load.
  NotePdfPreview* show(const QString& path) {
    window.resize(700, 600);
    auto* preview = new NotePdfPreview(path);
    window.setCentralWidget(preview);
    window.show();
    return preview;
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  // Members are destroyed in reverse order, so the window and its preview go before the directory
  // holding the open PDF is removed.
  QTemporaryDir dir;
  QMainWindow window;
};

TEST_F(NotePdfPreviewTest, OnePageHasBothButtonsOffAndReadsUntilReady) {
  writePdf(path("one.pdf"), 1);
  NotePdfPreview* preview = show(path("one.pdf"));
  // Checked before the event loop is spun by a wait, while the document is still being read. Both
  // buttons are off here because no page count is known, and off again after loading because page
  // 1 of 1 has no neighbour.
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("正在读取..."));
  EXPECT_FALSE(preview->previousButton()->isEnabled());
  EXPECT_FALSE(preview->nextButton()->isEnabled());
  QTRY_EQ(preview->pageLabel()->text(), QStringLiteral("1 / 1"));
  EXPECT_FALSE(preview->previousButton()->isEnabled());
  EXPECT_FALSE(preview->nextButton()->isEnabled());
  EXPECT_EQ(preview->previousButton()->accessibleName(), QStringLiteral("上一页"));
  EXPECT_EQ(preview->reloadButton()->accessibleName(), QStringLiteral("重新加载"));
  // A reload reads the file again from the start.
  const int generation = preview->generation();
  QTest::mouseClick(preview->reloadButton(), Qt::LeftButton);
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("正在读取..."));
  // One click raises the generation by exactly one, and the label falls back to the reading text
  // at once, before the new load completes.
  EXPECT_EQ(preview->generation(), generation + 1);
  QTRY_EQ(preview->pageLabel()->text(), QStringLiteral("1 / 1"));
}

TEST_F(NotePdfPreviewTest, PagesFollowTheButtonsAndTheScrolling) {
  writePdf(path("ten.pdf"), 10);
  NotePdfPreview* preview = show(path("ten.pdf"));
  QTRY_EQ(preview->pageLabel()->text(), QStringLiteral("1 / 10"));
  // Nine clicks lead from page 1 to page 10. There is no wait between them or after them, so the
  // label has to follow each click directly.
  for (int i = 0; i < 9; ++i) {
    QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
  }
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("10 / 10"));
  EXPECT_FALSE(preview->nextButton()->isEnabled());
  EXPECT_TRUE(preview->previousButton()->isEnabled());
  QTest::mouseClick(preview->previousButton(), Qt::LeftButton);
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("9 / 10"));
  // Scrolling to the top shows page 1 again.
  preview->view()->verticalScrollBar()->setValue(0);
  EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("1 / 10"));
  // Pages are laid out where the preview thinks they are: white on the grey-blue margin.
  const QRect page = preview->pageRectInViewport(0);
  ASSERT_TRUE(page.isValid());
  // This holds because the view was just scrolled to the top; at another scroll position the page
  // would start elsewhere in the viewport.
  EXPECT_EQ(page.top(), NotePdfPreview::pageMargin);
  // Page images are drawn some time after the layout is known, so the grab is repeated until both
  // colours match. The first point lies 3 pixels inside the page corner, well away from the text,
  // and the second 3 pixels to its left, in the margin.
  QTRY_TRUE([&] {
    const QImage shot = preview->view()->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    // Widget coordinates are scaled to image pixels. On a screen with ratio 2, the point (10, 20)
    // is read from pixel (20, 40).
    const auto at = [&](int x, int y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
    return at(page.left() + 3, page.top() + 3) == QColor(Qt::white) &&
           at(page.left() - 3, page.top() + 3) == QColor::fromRgba(NotePdfPreview::background);
  }());
}

TEST_F(NotePdfPreviewTest, ZoomSelectionAndCopy) {
  writePdf(path("text.pdf"), 2);
  NotePdfPreview* preview = show(path("text.pdf"));
  QTRY_EQ(preview->pageCount(), 2);
  const qreal zoom = preview->zoomFactor();
  // An angle delta of 120 is one notch of an ordinary mouse wheel. With Ctrl held it must zoom by
  // a factor of 1.1.
  QWheelEvent wheel(QPointF(50, 50), preview->view()->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(preview->view()->viewport(), &wheel);
  EXPECT_NEAR(preview->zoomFactor(), zoom * 1.1, 1e-6);
  // Drag over the line of text on the first page, from its first letter to its last.
  const QRect page = preview->pageRectInViewport(0);
  // Pixels per PDF point, measured after the zoom because zooming changes the page rectangle. A
  // page 420 points wide drawn 840 pixels wide gives 2, so a point 40 from the page's left edge
  // lies 80 pixels from it on screen.
  const qreal factor = page.width() / preview->document()->pagePointSize(0).width();
  // "Page 1 of the notes" has 19 characters, so this selection covers the whole line. Its
  // rectangle is in page points and gives the drag its ends without guessing at font metrics.
  const QRectF line = preview->document()->getSelectionAtIndex(0, 0, 19).boundingRectangle();
  const auto toViewport = [&](qreal x, qreal y) {
    return QPoint(int(page.left() + x * factor), int(page.top() + y * factor));
  };
  // The ends are moved one point inwards, so the press and the release fall on the first and last
  // letters and not just beside them.
  const QPoint from = toViewport(line.left() + 1, line.center().y());
  const QPoint to = toViewport(line.right() - 1, line.center().y());
  QWidget* viewport = preview->view()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
  // Built by hand so that the left button counts as held during the move, which makes it a drag.
  // The changed button is NoButton, as for any mouse move.
  QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_TRUE(preview->selectedText().contains(QStringLiteral("Page 1 of the notes")))
      << preview->selectedText().toStdString();
  // The key goes to the view, while the mouse events above went to its viewport.
  QTest::keyClick(preview->view(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Page 1 of the notes")));
}

// Covers a locked file, a file that is no PDF and a path where no file was created. Each needs its
// own title or message, so the three causes stay distinguishable to the user.
TEST_F(NotePdfPreviewTest, FilesThatCannotBeShownSayWhy) {
  writeEncryptedPdf(path("locked.pdf"));
  QFile fake(path("fake.pdf"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("just some text, not a PDF at all\n");
  fake.close();
  struct Case {
    QString file;
    QString title;
    QString message;
  };
  const Case cases[] = {
      {QStringLiteral("locked.pdf"), QStringLiteral("无法预览 PDF"),
       QStringLiteral("该 PDF 可能受密码保护，当前无法直接预览。")},
      {QStringLiteral("fake.pdf"), QStringLiteral("无法预览 PDF"), QStringLiteral("文件格式无效或 PDF 已损坏。")},
      {QStringLiteral("gone.pdf"), QStringLiteral("PDF 文件不存在"),
       QStringLiteral("文件可能已被移动、重命名或删除。")},
  };
  for (const Case& c : cases) {
    NotePdfPreview* preview = show(path(c.file));
    // Failure is also reported later than show(), so the message is awaited before its labels are
    // read.
    QTRY_TRUE(preview->shownMessage() != nullptr);
    EXPECT_EQ(preview->shownMessage()->titleLabel()->text(), c.title) << c.file.toStdString();
    EXPECT_EQ(preview->shownMessage()->messageLabel()->text(), c.message) << c.file.toStdString();
    // The label keeps its reading text after a failure, since no page count was ever obtained.
    EXPECT_EQ(preview->pageLabel()->text(), QStringLiteral("正在读取..."));
  }
  // "重试" reads again: a file that turned into a PDF now shows.
  NotePdfPreview* preview = show(path("fake.pdf"));
  QTRY_TRUE(preview->shownMessage() != nullptr);
  // The path stays the same while the content changes, so success after the click proves that the
  // retry reads the disk again.
  QFile::remove(path("fake.pdf"));
  writePdf(path("fake.pdf"), 3);
  auto* retry = preview->findChild<QPushButton*>(QStringLiteral("notePdfRetry"));
  ASSERT_NE(retry, nullptr);
  QTest::mouseClick(retry, Qt::LeftButton);
  QTRY_EQ(preview->pageLabel()->text(), QStringLiteral("1 / 3"));
  // A successful load must also take the earlier message away, not just fill in the page label.
  EXPECT_EQ(preview->shownMessage(), nullptr);
}

// A data root with a folder 资料 holding a PDF, a CSV, a Markdown and an image, and an empty
// folder, shown in a real shell on the notes route.
class NoteFileViewersTest : public DataRootTest {
 protected:
  // The order matters. The controller is loaded first, the notes folder is then rebuilt on disk,
  // and refreshNotes() brings the new files into the state before the shell is shown. Without that
  // refresh the state would still describe the folder as it was loaded.
  void SetUp() override {
    await(controller.load());
    QDir(file("notes")).removeRecursively();
    QDir().mkpath(file("notes/资料"));
    QDir().mkpath(file("notes/空目录"));
    writePdf(file("notes/资料/三页.pdf"), 3);
    // The upper-case and mixed-case extensions here and in the next file check that a viewer is
    // chosen without regard to case.
    writeFileText(file("notes/资料/data.CSV"), QStringLiteral("name, age\nAnn,30\n"));
    writeFileText(file("notes/资料/readme.Md"), QStringLiteral("# Title\n\n[link](https://example.com)\n"));
    writeFileText(file("notes/资料/page.htm"), QStringLiteral("<b>x</b>"));
    writeFileText(file("notes/资料/plain.txt"), QStringLiteral("plain"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(file("notes/资料/pic.png"));
    await(NotesActions(controller).refreshNotes());
    shell = showShellOnNotes(controller, window);
    page = qobject_cast<NotesPage*>(shell->pageFor(WorkspaceRoute::notes));
    pane = qobject_cast<NotesPane*>(shell->middlePaneFor(WorkspaceRoute::notes));
    ASSERT_NE(page, nullptr);
  }
  // The shell goes first, while the window and controller it uses still exist. Awaiting the queue
  // afterwards covers writes made up to that point. If SetUp stops early, shell may still be null,
  // and deleting null does nothing.
  void TearDown() override {
    delete shell;
    await(WriteQueue::waitForWritesUnder(root()));
  }
  // Changes the state and then lets pending events run, so the page can show the matching viewer
  // before the test asks for it.
  void open(const QString& id) {
    NotesActions(controller).toggleNote(id);
    QApplication::processEvents();
  }

  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  NotesPage* page = nullptr;
  NotesPane* pane = nullptr;
};

TEST_F(NoteFileViewersTest, APdfFileOpensInThePdfViewerUntilItIsGone) {
  open(QStringLiteral("notes/资料/三页.pdf"));
  NotePdfFileViewer* viewer = page->pdfFileViewer();
  ASSERT_NE(viewer, nullptr);
  QTRY_EQ(viewer->preview()->pageLabel()->text(), QStringLiteral("1 / 3"));
  // The text is matched up to the first two digits of the year, because the file's time differs
  // from run to run.
  EXPECT_TRUE(viewer->findChild<QLabel*>(QStringLiteral("notePdfFilePlace"))
                  ->accessibleName()
                  .startsWith(QStringLiteral("目录 资料 · 更新于 20")));
  QStringList tips;
  for (QToolButton* button : viewer->findChildren<QToolButton*>()) {
    tips << button->accessibleName();
  }
  EXPECT_TRUE(tips.contains(QStringLiteral("使用系统阅读器打开")));
  EXPECT_TRUE(tips.contains(QStringLiteral("在文件夹中显示")));
  QFile::remove(file("notes/资料/三页.pdf"));
  // The state is unchanged, so the page has to look at the disk to find that the file is gone. The
  // message must be there as soon as sync() returns, in the same viewer.
  page->sync(controller.state());
  ASSERT_NE(viewer->preview()->shownMessage(), nullptr);
  EXPECT_EQ(viewer->preview()->shownMessage()->titleLabel()->text(), QStringLiteral("PDF 文件不存在"));
}

TEST_F(NoteFileViewersTest, ACsvFileIsEditedInPlaceAndPreviewedWithItsEdits) {
  open(QStringLiteral("notes/资料/data.CSV"));
  ExternalTextFileEditor* editor = page->textFileEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->previewSwitch(), nullptr);
  // The extension keeps the case of the file name. The count of 4 fits name, age, Ann and 30, and
  // the count of 3 includes the empty line after the last newline.
  EXPECT_EQ(editor->tagTexts(), (QStringList{"外部文本文件", ".CSV", "目录 资料",
                                             QStringLiteral("更新于 ") + editor->note().updatedAt, "4 字", "3 行"}));
  QPlainTextEdit* source = editor->sourceEditor();
  source->setFocus();
  // The text ends in a newline, so typing at the end starts a new row and does not extend
  // "Ann,30".
  source->moveCursor(QTextCursor::End);
  QTest::keyClicks(source, QStringLiteral("Bob,41"));
  // Typed text reaches the disk through the write queue, so the file is compared after the queue
  // has drained.
  await(WriteQueue::waitForWritesUnder(root()));
  EXPECT_EQ(readFileText(file("notes/资料/data.CSV")), QStringLiteral("name, age\nAnn,30\nBob,41"));
  QTest::mouseClick(editor->previewSwitch(), Qt::LeftButton);
  auto* table = qobject_cast<QTableView*>(editor->previewContent());
  ASSERT_NE(table, nullptr);
  const QAbstractItemModel* model = table->model();
  // The header cell is " age" in the file, so the space after the comma must be trimmed.
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("age"));
  // The first line serves as the header. Three lines of text therefore give two rows, Ann at 0 and
  // Bob at 1.
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Bob"));
  EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("41"));
  QTest::mouseClick(editor->sourceSwitch(), Qt::LeftButton);
  EXPECT_FALSE(editor->showsPreview());
}

TEST_F(NoteFileViewersTest, TheSourceAndPreviewSwitchWorkThroughTheirAccessibleActions) {
  open(QStringLiteral("notes/资料/data.CSV"));
  ExternalTextFileEditor* editor = page->textFileEditor();
  ASSERT_NE(editor, nullptr);
  // Presses a button the way assistive technology does, with no mouse event. It takes the first
  // action the button offers, so it depends on no action name. Its assertions leave just the
  // lambda, not the test.
  const auto act = [](QWidget* button) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    const QStringList names = face->actionInterface()->actionNames();
    ASSERT_FALSE(names.isEmpty());
    face->actionInterface()->doAction(names.front());
    QApplication::processEvents();
  };
  act(editor->previewSwitch());
  EXPECT_TRUE(editor->showsPreview());
  EXPECT_NE(qobject_cast<QTableView*>(editor->previewContent()), nullptr);
  act(editor->sourceSwitch());
  EXPECT_FALSE(editor->showsPreview());
  EXPECT_TRUE(editor->sourceSwitch()->isChecked());
}

TEST_F(NoteFileViewersTest, LargeJsonPreviewsAreBuiltAsideAndDeepNestingIsUnreadable) {
  // Builds an editor from an entry held in memory, with no page, controller or file behind it.
  const auto previewOf = [](const QString& content) {
    NoteEntry entry;
    entry.id = QStringLiteral("notes/big.json");
    entry.fileName = QStringLiteral("big.json");
    entry.extension = QStringLiteral(".json");
    entry.kind = NoteEntryKind::textFile;
    entry.content = content;
    return std::make_unique<ExternalTextFileEditor>(
        ExternalTextFileEditor::Config{entry, QStringLiteral("笔记根目录"), false, {}, {}});
  };
  // 200,000 nested arrays: answered as unreadable.
  const qsizetype depth = 200000;
  // This makes 400,000 characters of well-formed brackets. The depth is the problem, not the
  // syntax, and the preview must answer with its failure text instead of exhausting the stack.
  auto deep = previewOf(QString(depth, u'[') + QString(depth, u']'));
  deep->setShowPreview(true);
  // Another widget may be shown while the text is being parsed, so the cast is tested before the
  // label's text is read.
  QTRY_TRUE(qobject_cast<QLabel*>(deep->previewContent()) &&
            qobject_cast<QLabel*>(deep->previewContent())->text() == QStringLiteral("JSON 解析失败"));

  // A large readable file is re-indented aside and then shown.
  QStringList items;
  for (int i = 0; i < 40000; ++i) {
    items << QStringLiteral("{\"n\":%1}").arg(i);
  }
  const QString large = u'[' + items.join(u',') + u']';
  // The sample is 468,891 characters long: 428,890 in the objects, 39,999 commas and 2 brackets.
  // The assertion stops the test if the limit grows past that, because the path for large files
  // would no longer be exercised.
  ASSERT_GT(large.size(), ExternalTextFileEditor::largePreviewSize);
  auto big = previewOf(large);
  big->setShowPreview(true);
  // Waits for the text widget to replace whatever is shown during the work. A timeout ends the
  // test here, before the cast below could give null.
  ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<QPlainTextEdit*>(big->previewContent()) != nullptr; }));
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(big->previewContent())
                  ->toPlainText()
                  .startsWith(QStringLiteral("[\n  {\n    \"n\": 0\n  },")));
}

TEST_F(NoteFileViewersTest, PreviewSwitchGoesWithTheExtensionAndPreviewsFetchNothing) {
  for (const char* extension : {".htm", ".txt"}) {
    NoteEntry entry;
    entry.id = QStringLiteral("notes/x") + QString::fromLatin1(extension);
    // Drops the 6 characters of "notes/", so "notes/x.htm" becomes "x.htm".
    entry.fileName = entry.id.mid(6);
    entry.extension = QString::fromLatin1(extension);
    entry.kind = NoteEntryKind::textFile;
    ExternalTextFileEditor editor(ExternalTextFileEditor::Config{entry, QStringLiteral("笔记根目录"), false, {}, {}});
    EXPECT_EQ(editor.previewSwitch(), nullptr) << extension;
  }
  open(QStringLiteral("notes/资料/plain.txt"));
  ASSERT_NE(page->textFileEditor(), nullptr);
  EXPECT_EQ(page->textFileEditor()->previewSwitch(), nullptr);
  open(QStringLiteral("notes/资料/readme.Md"));
  ExternalTextFileEditor* editor = page->textFileEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->previewSwitch(), nullptr);
  // Switches by call and not by click; the rendered text then starts with "Title", without the
  // heading mark.
  editor->setShowPreview(true);
  auto* browser = qobject_cast<QTextBrowser*>(editor->previewContent());
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("Title")));
  EXPECT_FALSE(browser->openLinks());
  EXPECT_FALSE(browser->openExternalLinks());
  // The image exists on disk from SetUp, so an invalid result means that the browser declined to
  // load it.
  EXPECT_FALSE(
      browser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(file("notes/资料/pic.png"))).isValid());
}

TEST_F(NoteFileViewersTest, ATextFileInTheTrashIsReadOnlyAndNeverWritten) {
  await(NotesActions(controller).deleteNote(QStringLiteral("notes/资料/plain.txt")));
  QApplication::processEvents();
  QTest::mouseClick(pane->trashButton(), Qt::LeftButton);
  QApplication::processEvents();
  // One note was deleted, so the front entry is that note. Its id in the trash also serves as its
  // path under the data root, which the last check uses.
  const QString trashed = listItems(controller.state().trashNotes).front().id;
  NotesUiState::of(shell->services()).setActiveTrashNoteId(trashed);
  QApplication::processEvents();
  ExternalTextFileEditor* editor = page->textFileEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->tagTexts().contains(QStringLiteral("只读预览")));
  EXPECT_TRUE(editor->sourceEditor()->isReadOnly());
  editor->sourceEditor()->setFocus();
  QTest::keyClicks(editor->sourceEditor(), QStringLiteral("typed"));
  // Draining the queue first means that a write wrongly caused by the typing would show up in the
  // file comparison below.
  await(WriteQueue::waitForWritesUnder(root()));
  EXPECT_EQ(editor->sourceEditor()->toPlainText(), QStringLiteral("plain"));
  EXPECT_EQ(readFileText(file(trashed)), QStringLiteral("plain"));
}

TEST_F(NoteFileViewersTest, AnImageShowsWhileItsFileIsThere) {
  open(QStringLiteral("notes/资料/pic.png"));
  NoteFileViewer* viewer = page->fileViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->showsImage());
  const QString imageText = QStringLiteral("这是 notes 目录中的外部图片文件，当前版本支持预览，但不会修改原文件内容。");
  EXPECT_EQ(viewer->noticeLabel()->text(), imageText);
  QFile::remove(file("notes/资料/pic.png"));
  // As with the PDF, the state has not changed and the disk alone tells that the image is gone.
  // The notice text stays the same in both cases.
  page->sync(controller.state());
  EXPECT_FALSE(page->fileViewer()->showsImage());
  EXPECT_EQ(page->fileViewer()->noticeLabel()->text(), imageText);
}

TEST_F(NoteFileViewersTest, FolderOverviews) {
  // An active folder that names nothing shows the notes root.
  NotesActions(controller).setActiveFolder(QStringLiteral("notes/没有这个"));
  QApplication::processEvents();
  FolderOverviewPage* overview = page->folderOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->titleLabel()->text(), QStringLiteral("全部笔记"));
  EXPECT_EQ(overview->pathLabel()->accessibleName(), QStringLiteral("全部笔记"));
  EXPECT_TRUE(overview->locationLabel()->text().endsWith(QStringLiteral("/notes")));
  // The counts cover direct children. The root holds 资料 and 空目录, and the files inside 资料 do not
  // count towards it.
  EXPECT_EQ(overview->tagTexts(), (QStringList{"2 个目录", "0 个文件"}));
  // A click on a row opens that folder.
  const QModelIndex first = overview->model()->index(0);
  EXPECT_EQ(first.data().toString(), QStringLiteral("空目录"));
  // visualRect() answers in viewport coordinates, so the click has to go to the viewport and not
  // to the list itself.
  QTest::mouseClick(overview->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    overview->list()->visualRect(first).center());
  QApplication::processEvents();
  EXPECT_EQ(controller.state().activeFolderId, QStringLiteral("notes/空目录"));
  // The overview is fetched again because opening a folder may have given the page a new one.
  overview = page->folderOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->titleLabel()->text(), QStringLiteral("空目录"));
  // Just the two counts are compared; tags after them are left out of the check.
  EXPECT_EQ(overview->tagTexts().mid(0, 2), (QStringList{"0 个目录", "0 个文件"}));
  EXPECT_TRUE(overview->showsEmptyBox());
  EXPECT_EQ(overview->emptyBox()->text(), QStringLiteral("这个目录下当前没有直接子目录或文件。"));
}

TEST_F(NoteFileViewersTest, ATrashFolderShowsItsOverviewAndSelectsItsChildren) {
  await(NotesActions(controller).deleteFolderOnDisk(QStringLiteral("notes/资料")));
  QApplication::processEvents();
  QTest::mouseClick(pane->trashButton(), Qt::LeftButton);
  QApplication::processEvents();
  FolderOverviewPage* overview = page->folderOverview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->titleLabel()->text(), QStringLiteral("资料"));
  EXPECT_TRUE(overview->pathLabel()->accessibleName().startsWith(QStringLiteral("垃圾桶 / 删除于 20")));
  // The six files are the ones SetUp put into 资料, so deleting the folder must keep its contents
  // together in the trash.
  EXPECT_EQ(overview->tagTexts().mid(0, 2), (QStringList{"0 个目录", "6 个文件"}));
  // A child file is shown read-only, and the trash list keeps its own rows.
  int csvRow = -1;
  // The row is looked up by file name, so the test does not depend on how the children are sorted.
  // A value of -1 means not found and stops the test before the click.
  for (int row = 0; row < overview->model()->rowCount(); ++row) {
    if (overview->model()->index(row).data().toString() == QStringLiteral("data.CSV")) {
      csvRow = row;
    }
  }
  ASSERT_GE(csvRow, 0);
  QTest::mouseClick(overview->list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    overview->list()->visualRect(overview->model()->index(csvRow)).center());
  QApplication::processEvents();
  ASSERT_NE(page->textFileEditor(), nullptr);
  EXPECT_TRUE(page->textFileEditor()->readOnly());
  EXPECT_TRUE(page->textFileEditor()->tagTexts().contains(QStringLiteral("目录 垃圾桶 / 资料")));
}

}  // namespace
