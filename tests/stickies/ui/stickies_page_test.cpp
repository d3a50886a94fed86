/*
 * Drives the sticky notes page inside a real shell window: notes and a viewport go into the
 * workspace controller, the page is worked by mouse, wheel, keys and accessible actions, and the
 * cards, the controller's state and the saved file are compared with what is expected. An edit
 * travels in steps: typed text or a pan shows on the page at once, reaches the controller after a
 * pause or a flush, and is in the file once persisting is idle. Many checks look between two of
 * those steps, so the order of calls matters. Tests that must see text still waiting set the pause
 * to an hour, and tests that wait for it set some milliseconds. The image helpers near the end
 * compare what the board paints from its caches or fields with a second way of painting the same
 * thing.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "app/desktop/desktop_shell.h"
#include "app/desktop/quit_drain.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/stickies/domain/sticky_board_rules.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/presentation/sticky_board_view.h"
#include "features/stickies/presentation/sticky_card_item.h"
#include "features/stickies/presentation/sticky_toolbar.h"
#include "features/stickies/presentation/stickies_page.h"
#include "features/stickies/stickies_actions.h"
#include "support/data_root_fixture.h"
#include "support/typing.h"

namespace {

StickyNote sticky(const QString& id, double x, double y, qint64 z = 1, const QString& text = {}) {
  StickyNote n;
  n.id = id;
  n.text = text;
  n.x = x;
  n.y = y;
  n.zIndex = z;
  n.createdAt = "2026-01-01 08:00";
  n.updatedAt = n.createdAt;
  return n;
}

// The accessible child of a view with that name (and role), or null.
QAccessibleInterface* accessiblePart(QWidget* view, const QString& name, QAccessible::Role role, int skip = 0) {
  // A view without an accessible interface gives a null parent; the loop condition then fails at
  // once and the result is null, which callers check.
  QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(view);
  for (int i = 0; parent && i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    // A card's buttons carry the note's title after their name.
    const QString shown = child ? child->text(QAccessible::Name) : QString();
    // The full-width colon is part of the prefix, so "完成" finds "完成：Shopping" but not a longer
    // word that merely starts the same way.
    const bool named = shown == name || shown.startsWith(name + QStringLiteral("："));
    // The decrement comes last in the condition, so skip counts down on full matches and not on
    // other children. With two cards, skip 1 passes over the first card's title field and returns
    // the second's.
    if (child && child->role() == role && named && skip-- == 0) return child;
  }
  return nullptr;
}

// The ASSERT_ macros return from the function they stand in, which therefore must be void. A
// failed one ends this helper and marks the test failed, but the calling test runs on.
void pressAccessible(QAccessibleInterface* part, const QString& action = QAccessibleActionInterface::pressAction()) {
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->actionInterface(), nullptr);
  part->actionInterface()->doAction(action);
}

// Delivers one event synchronously, so a test can look at the card between press, move and
// release. The buttons argument is what is held once the event has happened: the left button for a
// press or a move, none for a release.
void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

class StickiesPageTest : public DataRootTest {
 protected:
  void SetUp() override {
    // The clock is set before the load and before the page exists, so whatever reads the time
    // during the test starts from the same fixed moment.
    setClock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
    await(controller.load());
    window.resize(1400, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, &window);
    window.setCentralWidget(shell);
    window.show();
    // Focus checks need an active window: a widget's hasFocus is false while its window is
    // inactive, and many tests below ask for it.
    QApplication::setActiveWindow(&window);
    controller.setRoute(WorkspaceRoute::stickies);
    QApplication::processEvents();
    page = qobject_cast<StickiesPage*>(shell->pageFor(WorkspaceRoute::stickies));
    ASSERT_NE(page, nullptr);
    // The viewport needs a real size before a test starts, because the tests map card positions to
    // view points and click there.
    QTRY_TRUE(page->isVisible() && !page->boardView()->viewport()->size().isEmpty());
  }
  // Lets a write that is still under way finish before the controller and the window are
  // destroyed.
  void TearDown() override { await(controller.waitForPersistIdle()); }

  // Replaces the whole note list, so notes from an earlier call are gone. The viewport is scale,
  // offset x, offset y; with the default, board and view coordinates are equal. Waiting for the
  // write here keeps it out of what a test counts or reads afterwards.
  void setNotes(std::vector<StickyNote> notes, StickyViewport viewport = {1, 0, 0}) {
    controller.replaceState(
        controller.state().copyWith({.stickyNotes = makeSharedList(std::move(notes)), .stickyViewport = viewport}));
    controller.notifyAndPersist();
    await(controller.waitForPersistIdle());
  }
  // Returns a pointer into the list of the current state, or null for an unknown id. Look the note
  // up again after an action that may replace the state instead of keeping the pointer.
  const StickyNote* stored(const QString& id) const {
    for (const StickyNote& n : listItems(controller.state().stickyNotes)) {
      if (n.id == id) return &n;
    }
    return nullptr;
  }
  QString storedText(const QString& id) const { return stored(id) ? stored(id)->text : QStringLiteral("<none>"); }
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    // The text counts only while the toast is visible, so a message left over from an earlier
    // toast reads as empty.
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  // Mouse and wheel events go to the viewport, which is where a graphics view receives them, while
  // typed keys go to the view itself.
  QWidget* board() const { return page->boardView()->viewport(); }
  // The view point of a point on a card.
  QPointF onCard(const QString& id, QPointF local) const {
    // Goes from card to scene to view, so scale, pan and the card's present place are all
    // included. Work the point out again after the card has moved. The card must be on the board:
    // cardFor gives null while a note is open large.
    StickyCardItem* card = page->cardFor(id);
    return page->boardView()->mapFromScene(card->mapToScene(local));
  }
  // Puts the caret into the body of a note and types there.
  void typeInto(const QString& id, const QString& text) {
    StickyCardItem* card = page->cardFor(id);
    ASSERT_NE(card, nullptr);
    // The click enters the body field, which makes its editor, and like other presses on a card it
    // raises the note. An empty text therefore means "enter the field and type nothing".
    QTest::mouseClick(board(), Qt::LeftButton, {}, onCard(id, {40, 60}).toPoint());
    ASSERT_TRUE(card->bodyEditor()->hasFocus());
    // 1 << 20 is 1048576, far past the end of the short notes and exactly the end of the megabyte
    // note, so typing is appended in both cases.
    card->bodyEditor()->setCaret(1 << 20);
    typeText(page->boardView(), text);
  }
  QDialog* dialogNamed(const char* name) {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor([&] {
      // A dialog answered earlier can still be a child of the window under the same name, so a
      // hidden one is passed over. The wait turns the event loop until one is visible; on timeout
      // the result is null.
      for (QDialog* dialog : window.findChildren<QDialog*>(QString::fromLatin1(name))) {
        if (dialog->isVisible()) found = dialog;
      }
      return found != nullptr;
    });
    return found;
  }
  QString dialogMessage(QDialog* dialog) const {
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("confirmationMessage"));
    return label ? label->text() : QString();
  }
  void answer(QDialog* dialog, const QString& button) {
    for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
      if (candidate->text() == button) {
        QTest::mouseClick(candidate, Qt::LeftButton);
        // Leaves at once, because the click may close the dialog and the remaining pointers in the
        // list need not outlive that.
        return;
      }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
  }

  // Members are destroyed in reverse order: the window goes first and takes the shell, its child,
  // with it, and the controller they use goes last.
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  StickiesPage* page = nullptr;
};

TEST_F(StickiesPageTest, AnEmptyBoardShowsTheHintACountOfNoneAndNoClear) {
  StickyToolbar* toolbar = page->toolbar();
  EXPECT_EQ(toolbar->countLabel()->text(), "0 张便签");
  EXPECT_FALSE(toolbar->clearButton()->isEnabled());
  EXPECT_TRUE(page->boardView()->board()->emptyHintShown());
  // Every control answers to its text or tooltip.
  const QStringList names{"新建", "清空", "缩小", "放大", "100%", "居中"};
  for (const QString& name : names) {
    bool found = false;
    for (QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
      found = found || button->accessibleName() == name;
    }
    EXPECT_TRUE(found) << name.toStdString();
  }
  setNotes({sticky("a", 10, 10)});
  EXPECT_EQ(toolbar->countLabel()->text(), "1 张便签");
  EXPECT_TRUE(toolbar->clearButton()->isEnabled());
  EXPECT_FALSE(page->boardView()->board()->emptyHintShown());
}

TEST_F(StickiesPageTest, CentreThenCreateWritesTheNoteInTheMiddleOfTheView) {
  // "100%" on a view of 1200 x 800 shows the board's centre at scale 1.
  const QSize around = window.size() - page->boardView()->viewport()->size();
  // The space around the viewport stays the same when the window grows, so adding it to 1200 x 800
  // gives the viewport exactly that size. The numbers below depend on it.
  window.resize(QSize(1200, 800) + around);
  QTRY_EQ(page->boardView()->viewport()->size(), QSize(1200, 800));
  pressAccessible(QAccessible::queryAccessibleInterface(page->toolbar()->resetButton()));
  // A button's press action clicks it after its short animation.
  QTRY_EQ(controller.state().stickyViewport.offsetX, -1200.0);
  // The view's middle is (600, 400), and a board point is (view point - offset) / scale. With
  // offset (-1200, -800) the middle shows board point (1800, 1200), the centre of a 3600 x 2400
  // board.
  EXPECT_EQ(controller.state().stickyViewport.scale, 1.0);
  EXPECT_EQ(controller.state().stickyViewport.offsetY, -800.0);

  // "放大" acts at once and keeps the board's centre in the middle; "居中" keeps the scale.
  QTest::mouseClick(page->toolbar()->zoomInButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(controller.state().stickyViewport.scale, 1.1);
  EXPECT_NEAR(stickyBoardPoint(controller.state().stickyViewport, {600, 400}).x(), 1800, 1e-6);
  QTest::mouseClick(page->toolbar()->resetButton(), Qt::LeftButton);
  QTest::mouseClick(page->toolbar()->centerButton(), Qt::LeftButton);
  QTest::mouseClick(page->toolbar()->createButton(), Qt::LeftButton);
  await(controller.waitForPersistIdle());

  // Reading the file and not the state shows that the note went all the way to disk. The new card
  // is 240 x 180 and is centred on board point (1800, 1200), so its corner is at 1800 - 120 = 1680
  // and 1200 - 90 = 1110.
  const Json file = readJsonFile(StickiesModuleStorage::stateFile(root()));
  EXPECT_EQ(file["viewport"]["scale"], 1.0);
  ASSERT_EQ(file["notes"].size(), 1u);
  EXPECT_EQ(file["notes"][0]["x"], 1680.0);
  EXPECT_EQ(file["notes"][0]["y"], 1110.0);
  EXPECT_EQ(file["notes"][0]["zIndex"], 1);
  EXPECT_EQ(page->toolbar()->countLabel()->text(), "1 张便签");
}

TEST_F(StickiesPageTest, ADoubleClickCreatesAtThePointClampedToTheBoard) {
  const QSizeF view = page->boardView()->viewport()->size();
  // The offset is chosen so that board point (3590, 2390), ten units from the far corner, lies in
  // the middle of the view and can be clicked.
  setNotes({}, {1, view.width() / 2 - 3590, view.height() / 2 - 2390});
  const QPoint at = page->boardView()->viewPointOf({3590, 2390}).toPoint();
  QTest::mouseDClick(board(), Qt::LeftButton, {}, at);
  ASSERT_EQ(listItems(controller.state().stickyNotes).size(), 1u);
  const StickyNote& created = listItems(controller.state().stickyNotes)[0];
  // A card of 240 x 180 must end inside 3600 x 2400, so its corner stops at 3600 - 240 = 3360 and
  // 2400 - 180 = 2220.
  EXPECT_EQ(created.x, 3360);
  EXPECT_EQ(created.y, 2220);

  // A double click on a card does not create another.
  QTest::mouseDClick(board(), Qt::LeftButton, {}, onCard(created.id, {60, 100}).toPoint());
  EXPECT_EQ(listItems(controller.state().stickyNotes).size(), 1u);
}

TEST_F(StickiesPageTest, QuickTypingHandsTheTextOnOnceAfterThePause) {
  page->setSaveDelaysForTests(40, 40);
  setNotes({sticky("a", 20, 20), sticky("b", 300, 20, 2)});
  // Entering the field before the spy exists keeps changes caused by the click, such as raising
  // the note, out of the count.
  typeInto("b", QString());
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  typeText(page->boardView(), "xyz");
  // Three keystrokes without a pause: nothing handed on yet.
  EXPECT_EQ(storedText("b"), "");
  QTRY_EQ(storedText("b"), "xyz");
  EXPECT_EQ(changed.count(), 1);

  // Two notes by turns: both are handed on.
  typeInto("a", "1");
  typeInto("b", "2");
  QTRY_EQ(storedText("a"), "1");
  QTRY_EQ(storedText("b"), "xyz2");
}

// A note of one line a megabyte long (minified data, Base64): the card lays out only what it
// can show, the editor wraps it anywhere, and a keystroke reaches the store after the usual pause.
TEST_F(StickiesPageTest, AMegabyteOnOneLineIsShownAndEditedLikeAShortNote) {
  page->setSaveDelaysForTests(40, 40);
  const QString line(1 << 20, u'x');
  setNotes({sticky("a", 20, 20, 1, line)});
  StickyCardItem* card = page->cardFor("a");
  ASSERT_NE(card, nullptr);
  (void)page->boardView()->viewport()->grab();  // paints the card
  StickyFieldItem* body = card->bodyField();
  EXPECT_EQ(body->text(), line);
  EXPECT_GT(body->laidOutLength(), 0);
  // Far below the line's length: no more than the whole card could show.
  EXPECT_LE(body->laidOutLength(), stickyShownCharacterBound(card->boundingRect().size(), 21, false));
  EXPECT_LE(card->titleField()->laidOutLength(), stickyShownCharacterBound(card->boundingRect().size(), 21, true));

  typeInto("a", "z");
  ASSERT_NE(card->bodyEditor(), nullptr);
  EXPECT_EQ(card->bodyEditor()->document()->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
  // The editor holds over a million characters on one line, so the wait is up to a minute instead
  // of the default few seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return storedText("a") == line + "z"; }, 60000));

  // Text with blanks wraps at words as ever.
  EXPECT_EQ(StickyTextItem::bodyWrapMode(QStringLiteral("two words")), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(StickiesPageTest, LeavingThePageRightAfterTypingStillStoresTheText) {
  // With a pause of an hour, the typed text can reach the store within the test only because
  // leaving the page hands it on.
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 1, "start")});
  typeInto("a", " more");
  EXPECT_EQ(storedText("a"), "start");
  controller.setRoute(WorkspaceRoute::overview);
  QTRY_EQ(storedText("a"), "start more");
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readJsonFile(StickiesModuleStorage::stateFile(root()))["notes"][0]["text"], "start more");
}

TEST_F(StickiesPageTest, QuittingRightAfterTypingStoresTheTextTitleAndPan) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 1, "body")});
  typeInto("a", "!");
  // Moving from body to title leaves the typed "!" waiting, so three separate edits are pending at
  // the quit: a body, a title and a pan.
  page->cardFor("a")->titleField()->pressPart();
  StickyTextItem* title = page->cardFor("a")->titleEditor();
  ASSERT_NE(title, nullptr);
  title->setCaret(100);
  typeText(page->boardView(), "T");
  page->boardView()->onPan(QPointF(-30, -10), false);

  // The first function hands the page's pending edits to the controller; the entry after it
  // reports and awaits the controller's writing. Flushing has to come first, or the drain could
  // find the controller idle while the edits are still on the page.
  QuitDrain drain([this] { return shell->services().flushForQuit(); },
                  {{[this] { return controller.isPersistIdle() ? QStringList() : QStringList{"persist"}; },
                    [this] { return controller.waitForPersistIdle(); }, true}});
  QSignalSpy finished(&drain, &QuitDrain::finished);
  drain.start();
  QTRY_EQ(finished.count(), 1);
  const Json file = readJsonFile(StickiesModuleStorage::stateFile(root()));
  EXPECT_EQ(file["notes"][0]["text"], "body!");
  // The note had no title, so the field was showing the first line of its text. The stored text
  // was still "body" when the title was entered, hence "bodyT" without the "!".
  EXPECT_EQ(file["notes"][0]["title"], "bodyT");
  EXPECT_EQ(file["viewport"]["offsetX"], -30.0);
  EXPECT_EQ(file["viewport"]["offsetY"], -10.0);
}

TEST_F(StickiesPageTest, AHeaderDragMovesTheNoteOnceAtRelease) {
  // The scale of 2 tells view distances from board distances: code that forgot to divide by the
  // scale would move the card twice as far.
  setNotes({sticky("a", 100, 100), sticky("b", 600, 600, 5)}, {2, 0, 0});
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  QPointF at = onCard("a", {120, 17});
  sendMouse(board(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  // The press raised the note above "b".
  EXPECT_EQ(stored("a")->zIndex, 6);
  const int afterPress = changed.count();
  for (int step = 0; step < 4; ++step) {
    at += QPointF(20, 10);
    sendMouse(board(), QEvent::MouseMove, at, Qt::LeftButton);
  }
  // At scale 2 the card moved half the pointer's way; the state has not changed yet.
  EXPECT_EQ(page->cardFor("a")->pos(), QPointF(140, 120));
  EXPECT_EQ(stored("a")->x, 100);
  EXPECT_EQ(changed.count(), afterPress);
  sendMouse(board(), QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_EQ(changed.count(), afterPress + 1);
  EXPECT_EQ(stored("a")->x, 140);
  EXPECT_EQ(stored("a")->y, 120);

  // Dragged far right, a note stops at the board's edge.
  at = onCard("a", {120, 17});
  sendMouse(board(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(board(), QEvent::MouseMove, at + QPointF(20000, 0), Qt::LeftButton);
  sendMouse(board(), QEvent::MouseButtonRelease, at + QPointF(20000, 0), Qt::NoButton);
  // 20000 view pixels are 10000 board units, far past the edge. The corner stops at 3360, where a
  // card 240 wide still fits on a board 3600 wide.
  EXPECT_EQ(stored("a")->x, 3360);
}

TEST_F(StickiesPageTest, TheGripResizesWithinTheBoard) {
  // An offset of -3000 brings the card at 3400 to view x 400, so that its grip can be reached with
  // the mouse.
  setNotes({sticky("a", 3400, 100)}, {1, -3000, 0});
  StickyCardItem* card = page->cardFor("a");
  QPointF at = onCard("a", {card->cardSize().width() - 10, card->cardSize().height() - 10});
  sendMouse(board(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(board(), QEvent::MouseMove, at + QPointF(300, 50), Qt::LeftButton);
  // The pointer went 300 to the right, but from x 3400 only 3600 - 3400 = 200 remain, so the card
  // ends narrower than the usual 240. The height has room and follows the pointer: 180 + 50 = 230.
  EXPECT_EQ(card->cardSize(), QSizeF(200, 230));
  sendMouse(board(), QEvent::MouseButtonRelease, at + QPointF(300, 50), Qt::NoButton);
  EXPECT_EQ(stored("a")->width, 200);
  EXPECT_EQ(stored("a")->height, 230);
}

TEST_F(StickiesPageTest, TypingKeepsFocusAndCaretWhileAnotherNoteChanges) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 3), sticky("b", 400, 20, 1, "other")});
  typeInto("a", "hello");
  StickyCardItem* card = page->cardFor("a");
  StickyTextItem* body = card->bodyEditor();
  body->setCaret(2);
  // While "b" changes, the store still has an empty text for "a", because "hello" is waiting for
  // an hour. Bringing the cards up to date must not put that older text back, remake the card, or
  // move focus or caret.
  StickiesActions(controller).updateStickyText("b", "changed elsewhere");
  StickiesActions(controller).moveStickyNote("b", 500, 40);
  EXPECT_EQ(page->cardFor("a"), card);
  EXPECT_TRUE(body->hasFocus());
  EXPECT_EQ(body->caret(), 2);
  EXPECT_EQ(body->document()->toPlainText(), "hello");
  EXPECT_EQ(page->cardFor("b")->bodyField()->text(), "changed elsewhere");
  typeText(page->boardView(), "X");
  EXPECT_EQ(body->document()->toPlainText(), "heXllo");
}

TEST_F(StickiesPageTest, ATickMutesTheCardAndAnEmptyTitleShowsTheBody) {
  setNotes({sticky("a", 20, 20, 1, "  first   line  \nsecond")});
  StickyCardItem* card = page->cardFor("a");
  // An empty title is filled from the first line of the text, with its ends trimmed and runs of
  // blanks reduced to one.
  EXPECT_EQ(card->titleField()->text(), "first line");
  EXPECT_FALSE(card->bodyField()->font().strikeOut());

  pressAccessible(accessiblePart(page->boardView(), "完成", QAccessible::CheckBox),
                  QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(stored("a")->checked);
  EXPECT_TRUE(card->bodyField()->font().strikeOut());
  EXPECT_TRUE(card->titleField()->font().strikeOut());
  EXPECT_EQ(card->bodyField()->textColor(), QColor("#6C7885"));
  EXPECT_EQ(card->titleField()->textColor(), QColor("#687686"));
  EXPECT_EQ(card->headerColor(), QColor("#F1F3F6"));
  EXPECT_EQ(card->bodyColor(), QColor("#EFF4FA"));
  // The editor made when the body is entered shows the same look.
  typeInto("a", QString());
  ASSERT_NE(card->bodyEditor(), nullptr);
  EXPECT_TRUE(card->bodyEditor()->font().strikeOut());
  EXPECT_EQ(card->bodyEditor()->defaultTextColor(), QColor("#6C7885"));

  QTest::mouseClick(board(), Qt::LeftButton, {}, page->boardView()->mapFromScene(card->tickBox()->sceneBoundingRect().center()));
  EXPECT_FALSE(stored("a")->checked);
  EXPECT_FALSE(card->bodyField()->font().strikeOut());
  EXPECT_EQ(card->bodyField()->textColor(), QColor("#1C2530"));
  EXPECT_EQ(card->headerColor(), QColor("#FFF7D6"));
  // The click on the tick box may take the focus from the body, and an editor without focus is
  // dropped. Its look is checked only if it is still there.
  if (card->bodyEditor()) {
    EXPECT_FALSE(card->bodyEditor()->font().strikeOut());
  }
}

TEST_F(StickiesPageTest, DeleteAndClearAskFirstThenToast) {
  setNotes({sticky("a", 20, 20), sticky("b", 400, 20)});
  pressAccessible(accessiblePart(page->boardView(), "删除便签", QAccessible::PushButton));
  QDialog* dialog = dialogNamed("stickyDeleteDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialogMessage(dialog), "删除这张便签？删除后无法恢复。");
  answer(dialog, "取消");
  // Waiting for the cancelled dialog to hide matters for the second round, where a dialog of the
  // same name is looked up by being visible.
  QTRY_TRUE(!dialog->isVisible());
  EXPECT_EQ(listItems(controller.state().stickyNotes).size(), 2u);

  pressAccessible(accessiblePart(page->boardView(), "删除便签", QAccessible::PushButton));
  answer(dialogNamed("stickyDeleteDialog"), "删除");
  QTRY_EQ(listItems(controller.state().stickyNotes).size(), 1u);
  QTRY_EQ(toast(), "便签已删除。");

  setNotes({sticky("a", 20, 20), sticky("b", 400, 20)});
  QTest::mouseClick(page->toolbar()->clearButton(), Qt::LeftButton);
  dialog = dialogNamed("stickyClearDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialogMessage(dialog), "删除当前全部 2 张便签？删除后无法恢复。");
  answer(dialog, "清空");
  QTRY_TRUE(listItems(controller.state().stickyNotes).empty());
  QTRY_EQ(toast(), "便签已清空。");
  EXPECT_FALSE(page->toolbar()->clearButton()->isEnabled());
}

TEST_F(StickiesPageTest, ANoteOpensLargeAndClosesWithEscape) {
  setNotes({sticky("a", 20, 20, 1, "body"), sticky("b", 400, 20)});
  pressAccessible(accessiblePart(page->boardView(), "放大编辑", QAccessible::PushButton));
  ASSERT_NE(page->largeCard(), nullptr);
  EXPECT_EQ(page->largeCard()->noteId(), "a");
  // A note is shown in one place at a time: while it is open large it has no card on the board,
  // and closing it brings the card back.
  EXPECT_EQ(page->cardFor("a"), nullptr);
  EXPECT_TRUE(page->largeView()->isVisible());
  EXPECT_EQ(page->largeCard()->grip(), nullptr);
  EXPECT_NE(accessiblePart(page->largeView(), "收起", QAccessible::PushButton), nullptr);
  EXPECT_EQ(accessiblePart(page->largeView(), "放大编辑", QAccessible::PushButton), nullptr);
  // The large card fills the board area but for its margins.
  EXPECT_EQ(page->largeCard()->cardSize().width(), page->largeView()->viewport()->width() - 36);

  // Typing there is the same note's text.
  page->setSaveDelaysForTests(10, 10);
  // No click comes first. The text ends up as "body!", so opening a note large puts the caret at
  // the end of its body.
  typeText(page->largeView(), "!");
  QTRY_EQ(storedText("a"), "body!");

  QTest::keyClick(page->largeView(), Qt::Key_Escape);
  EXPECT_EQ(page->largeCard(), nullptr);
  EXPECT_FALSE(page->largeView()->isVisible());
  ASSERT_NE(page->cardFor("a"), nullptr);
  EXPECT_EQ(page->cardFor("a")->bodyField()->text(), "body!");

  // Deleting from the large card closes it before asking.
  page->focusSticky("b");
  pressAccessible(accessiblePart(page->largeView(), "删除便签", QAccessible::PushButton));
  EXPECT_EQ(page->largeCard(), nullptr);
  answer(dialogNamed("stickyDeleteDialog"), "删除");
  QTRY_TRUE(stored("b") == nullptr);
}

TEST_F(StickiesPageTest, APanIsSavedAfterItsPauseAndTheViewStaysPut) {
  page->setSaveDelaysForTests(20, 20);
  setNotes({sticky("a", 20, 20)}, {1, 0, 0});
  QWheelEvent wheel(QPointF(300, 300), board()->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(board(), &wheel);
  // One wheel notch is an angle delta of 120 and pans 60 pixels. The view moves at once while the
  // state keeps the old offset until the pause is over; no events are processed between these two
  // checks.
  EXPECT_EQ(page->boardView()->currentViewport().offsetY, -60);
  EXPECT_EQ(controller.state().stickyViewport.offsetY, 0);
  QTRY_EQ(controller.state().stickyViewport.offsetY, -60.0);
  // The state change comes back to the view that caused it, and must not pan the board a second
  // time.
  EXPECT_EQ(page->boardView()->currentViewport().offsetY, -60);
}

}  // namespace

namespace {

// The board as painted with no part kept in a cache, for comparing with what the caches show.
QImage stickyBoardPaintedDirectly(QGraphicsView* view) {
  // Remembers each item's cache mode, since items differ in it, and puts it back after the grab so
  // that the test goes on with caching as the page set it up.
  QHash<QGraphicsItem*, QGraphicsItem::CacheMode> modes;
  for (QGraphicsItem* item : view->scene()->items()) {
    modes.insert(item, item->cacheMode());
    item->setCacheMode(QGraphicsItem::NoCache);
  }
  const QImage image = view->viewport()->grab().toImage();
  for (auto it = modes.begin(); it != modes.end(); ++it) it.key()->setCacheMode(it.value());
  return image;
}

// The largest colour difference inside a rect of two images, leaving out one rect (a caret).
int stickyDifferenceInside(const QImage& a, const QImage& b, const QRect& area, const QRect& leftOut = {}) {
  // Compares red, green and blue separately and keeps the largest step: (250, 240, 230) against
  // (250, 236, 231) gives 4. An empty area gives 0. The area must lie inside both images, and the
  // default rect to leave out contains no point.
  int worst = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (leftOut.contains(x, y)) continue;
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return worst;
}

// A cached part is blended once into its pixmap and once onto the board: antialiased edges may
// round one or two steps apart from painting directly, nothing more.
int stickyLargestColourDifference(const QImage& a, const QImage& b) {
  // 255 is the largest difference a channel can have, so images of different sizes fail whatever
  // small tolerance the caller allows.
  if (a.size() != b.size()) return 255;
  return stickyDifferenceInside(a, b, a.rect());
}

TEST_F(StickiesPageTest, CardsPaintedFromTheirCachesAfterAPanShowWhatIsTypedAndTicked) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 2, "first"), sticky("b", 400, 20, 1, "second")}, {1, 0, 0});
  const QImage before = board()->grab().toImage();
  // Pans 60 pixels one way and back, with a paint after each step, so the cards have been drawn at
  // another place and the board should look as it did before. The later comparisons would reveal a
  // cache that was not renewed after typing or ticking.
  for (const int dy : {-120, 120}) {
    QWheelEvent wheel(QPointF(300, 300), board()->mapToGlobal(QPointF(300, 300)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(board(), &wheel);
    (void)board()->grab();
  }
  EXPECT_NE(page->cardFor("a")->cacheMode(), QGraphicsItem::NoCache);
  EXPECT_LE(stickyLargestColourDifference(board()->grab().toImage(), before), 2);

  typeInto("a", "XYZ");
  EXPECT_EQ(page->cardFor("a")->bodyEditor()->document()->toPlainText(), "firstXYZ");
  EXPECT_LE(stickyLargestColourDifference(board()->grab().toImage(), stickyBoardPaintedDirectly(page->boardView())), 2);
  const QPointF tick = page->cardFor("b")->tickBox()->sceneBoundingRect().center();
  QTest::mouseClick(board(), Qt::LeftButton, {}, page->boardView()->mapFromScene(tick));
  ASSERT_TRUE(stored("b")->checked);
  EXPECT_LE(stickyLargestColourDifference(board()->grab().toImage(), stickyBoardPaintedDirectly(page->boardView())), 2);
}

}  // namespace

namespace {

TEST_F(StickiesPageTest, CardsHaveNoEditorsUntilAFieldIsEnteredByMouse) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 1, "hello world"), sticky("b", 400, 20, 2, "other")});
  for (const QString id : {"a", "b"}) {
    EXPECT_EQ(page->cardFor(id)->titleEditor(), nullptr);
    EXPECT_EQ(page->cardFor(id)->bodyEditor(), nullptr);
  }
  StickyCardItem* card = page->cardFor("a");
  // A press inside the text puts the caret where it went down, and a drag selects.
  const QRectF box = card->bodyField()->boundingRect();
  const double afterHello = QFontMetricsF(card->bodyField()->font()).horizontalAdvance("hello");
  // The text starts 12 to the right of the field's edge. One pixel more lies in the left half of
  // the first letter, so the caret goes before it; the end point is the measured width of "hello".
  const QPointF start = onCard("a", {box.left() + 12 + 1, box.top() + 10});
  const QPointF end = onCard("a", {box.left() + 12 + afterHello, box.top() + 10});
  sendMouse(board(), QEvent::MouseButtonPress, start, Qt::LeftButton);
  ASSERT_NE(card->bodyEditor(), nullptr);
  EXPECT_TRUE(card->bodyEditor()->hasFocus());
  sendMouse(board(), QEvent::MouseMove, end, Qt::LeftButton);
  sendMouse(board(), QEvent::MouseButtonRelease, end, Qt::NoButton);
  EXPECT_EQ(card->bodyEditor()->textCursor().selectedText(), "hello");
  // The press raised the note, as any tap on a card does.
  EXPECT_EQ(stored("a")->zIndex, 3);

  // "hello" is still selected, so the typed letters replace it: "hello world" becomes "HEY world",
  // 9 characters, which is the end position checked next.
  typeText(page->boardView(), "HEY");
  EXPECT_EQ(card->bodyField()->text(), "HEY world");
  // Below the text a press puts the caret at its end.
  QTest::mouseClick(board(), Qt::LeftButton, {}, onCard("a", {box.left() + 40, box.bottom() - 4}).toPoint());
  EXPECT_EQ(card->bodyEditor()->caret(), 9);
  // Entering the other note's title lets the first editor go; its text stays shown.
  StickyCardItem* other = page->cardFor("b");
  QTest::mouseClick(board(), Qt::LeftButton, {}, onCard("b", other->titleField()->boundingRect().topLeft() + QPointF(4, 17)).toPoint());
  ASSERT_NE(other->titleEditor(), nullptr);
  EXPECT_TRUE(other->titleEditor()->hasFocus());
  // An editor is let go in a later turn of the event loop, not inside the click, so its absence
  // has to be waited for.
  QTRY_EQ(card->bodyEditor(), static_cast<StickyTextItem*>(nullptr));
  EXPECT_EQ(card->bodyField()->text(), "HEY world");
  // The field shows the new text while the store has the old one: dropping the editor does not
  // hand the text on, and it must survive until the flush.
  EXPECT_EQ(storedText("a"), "hello world");
  page->flushPendingSaves();
  EXPECT_EQ(storedText("a"), "HEY world");

  // Beyond its text a title's press is the header's: it drags, it does not enter the title.
  QTest::mouseClick(board(), Qt::LeftButton, {}, page->boardView()->mapFromScene(page->boardView()->board()->mapToScene(10, 10)));
  QTRY_EQ(other->titleEditor(), static_cast<StickyTextItem*>(nullptr));
  const QRectF title = card->titleField()->boundingRect();
  const QPointF header = onCard("a", {title.right() - 4, 17});
  sendMouse(board(), QEvent::MouseButtonPress, header, Qt::LeftButton);
  sendMouse(board(), QEvent::MouseMove, header + QPointF(30, 0), Qt::LeftButton);
  sendMouse(board(), QEvent::MouseButtonRelease, header + QPointF(30, 0), Qt::NoButton);
  EXPECT_EQ(card->titleEditor(), nullptr);
  // At scale 1 the pointer's 30 pixels are 30 board units, so the card goes from 20 to 50.
  EXPECT_EQ(stored("a")->x, 50);
}

TEST_F(StickiesPageTest, TabEntersTheFieldsInTurnAndLeavesTheBoardAfterTheLast) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("low", 20, 20, 1, "first"), sticky("high", 400, 20, 2, "second")});
  // Puts the focus outside the board first, so that the view's setFocus below is a real entry with
  // the Tab reason.
  page->toolbar()->createButton()->setFocus(Qt::OtherFocusReason);
  QWidget* view = page->boardView();
  view->setFocus(Qt::TabFocusReason);
  // Into the board: the bottom card's title, then its body, then the next card.
  StickyCardItem* low = page->cardFor("low");
  StickyCardItem* high = page->cardFor("high");
  ASSERT_NE(low->titleEditor(), nullptr);
  EXPECT_TRUE(low->titleEditor()->hasFocus());
  QTest::keyClick(view, Qt::Key_Tab);
  ASSERT_NE(low->bodyEditor(), nullptr);
  EXPECT_TRUE(low->bodyEditor()->hasFocus());
  typeText(view, "!");
  EXPECT_EQ(low->bodyField()->text(), "first!");
  QTest::keyClick(view, Qt::Key_Tab);
  ASSERT_NE(high->titleEditor(), nullptr);
  EXPECT_TRUE(high->titleEditor()->hasFocus());
  QTRY_EQ(low->bodyEditor(), static_cast<StickyTextItem*>(nullptr));
  // Tab moves without raising cards, so the order stays.
  EXPECT_EQ(stored("low")->zIndex, 1);
  // Goes back one field to a body whose editor has already been dropped, so the editor must be
  // made again. The two tabs after it lead through the title of "high" to its body, the last
  // field.
  QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_NE(low->bodyEditor(), nullptr);
  EXPECT_TRUE(low->bodyEditor()->hasFocus());
  QTest::keyClick(view, Qt::Key_Tab);
  QTest::keyClick(view, Qt::Key_Tab);
  ASSERT_NE(high->bodyEditor(), nullptr);
  EXPECT_TRUE(high->bodyEditor()->hasFocus());
  // Past the last field the focus leaves the board, and the editors go.
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_FALSE(view->hasFocus());
  QTRY_EQ(high->bodyEditor(), static_cast<StickyTextItem*>(nullptr));
  EXPECT_EQ(high->titleEditor(), nullptr);
  page->flushPendingSaves();
  EXPECT_EQ(storedText("low"), "first!");
}

TEST_F(StickiesPageTest, AFieldWithoutEditorSpeaksItsTextAndItsFocusActionEntersIt) {
  page->setSaveDelaysForTests(3600000, 3600000);
  setNotes({sticky("a", 20, 20, 1, "read me")});
  StickyCardItem* card = page->cardFor("a");
  QAccessibleInterface* body = accessiblePart(page->boardView(), "临时记一笔...", QAccessible::EditableText);
  QAccessibleInterface* title = accessiblePart(page->boardView(), "标题", QAccessible::EditableText);
  ASSERT_NE(body, nullptr);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(body->text(QAccessible::Value), "read me");
  // The note has no title of its own, so the title field speaks the first line of the body.
  EXPECT_EQ(title->text(QAccessible::Value), "read me");
  EXPECT_FALSE(body->state().focused);
  EXPECT_EQ(card->bodyEditor(), nullptr);

  pressAccessible(body, QAccessibleActionInterface::setFocusAction());
  ASSERT_NE(card->bodyEditor(), nullptr);
  EXPECT_TRUE(card->bodyEditor()->hasFocus());
  EXPECT_TRUE(body->state().focused);
  card->bodyEditor()->setCaret(1 << 20);
  typeText(page->boardView(), "!");
  // The same interface pointer is used before and after the editor exists: a reader that holds it
  // goes on getting the current text.
  EXPECT_EQ(body->text(QAccessible::Value), "read me!");

  pressAccessible(title, QAccessibleActionInterface::setFocusAction());
  ASSERT_NE(card->titleEditor(), nullptr);
  EXPECT_TRUE(title->state().focused);
  QTRY_EQ(card->bodyEditor(), static_cast<StickyTextItem*>(nullptr));
  EXPECT_EQ(body->text(QAccessible::Value), "read me!");
}

// A reader reads a field through the text interface, tells the cards' buttons apart by the
// note's title, and a field's focus action moves the keyboard there from wherever it was.
TEST_F(StickiesPageTest, ReadersReadTheFieldsTellTheCardsApartAndFocusTakesTheKeys) {
  page->setSaveDelaysForTests(10, 10);
  setNotes({sticky("a", 20, 20, 1, "Shopping\nmilk"), sticky("b", 400, 20, 2, "Work\nreport")});
  // Skipping one match gives the title of "b": the card with the lower zIndex comes first among
  // the accessible children.
  QAccessibleInterface* title = accessiblePart(page->boardView(), "标题", QAccessible::EditableText, 1);
  ASSERT_NE(title, nullptr);
  QAccessibleTextInterface* text = title->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), page->cardFor("b")->titleField()->text());
  EXPECT_EQ(page->cardFor("b")->titleField()->text(), "Work");

  QStringList names;
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(page->boardView());
  for (int i = 0; i < view->childCount(); ++i) {
    if (view->child(i)->role() != QAccessible::EditableText) names << view->child(i)->text(QAccessible::Name);
  }
  for (const char* name : {"完成：Shopping", "放大编辑：Shopping", "删除便签：Shopping", "完成：Work",
                              "放大编辑：Work", "删除便签：Work"}) {
    EXPECT_TRUE(names.contains(name)) << name << " in " << names.join(", ").toStdString();
  }

  // The keyboard is elsewhere: the focus action still brings the typed keys to the field.
  page->toolbar()->clearButton()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(page->toolbar()->clearButton()->hasFocus());
  QAccessibleInterface* body = accessiblePart(page->boardView(), "临时记一笔...", QAccessible::EditableText, 1);
  ASSERT_NE(body, nullptr);
  pressAccessible(body, QAccessibleActionInterface::setFocusAction());
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), page->boardView());
  ASSERT_NE(page->cardFor("b")->bodyEditor(), nullptr);
  page->cardFor("b")->bodyEditor()->setCaret(1 << 20);
  typeText(QApplication::focusWidget(), "!");
  QTRY_EQ(storedText("b"), "Work\nreport!");
}

TEST_F(StickiesPageTest, AnEditorKeepsItsCompositionWhenTheFocusLeaves) {
  setNotes({sticky("a", 20, 20, 1, "abc"), sticky("b", 400, 20, 2)});
  typeInto("a", QString());
  StickyTextItem* editor = page->cardFor("a")->bodyEditor();
  // An input method event with preedit text and no commit string is a composition under way: "ni"
  // is shown but is not yet part of the text.
  QInputMethodEvent composing(QStringLiteral("ni"), {});
  QApplication::sendEvent(page->boardView(), &composing);
  ASSERT_TRUE(editor->composing());
  editor->clearFocus();
  // One turn of the event loop lets a field that is not composing drop its editor.
  QApplication::processEvents();
  EXPECT_EQ(page->cardFor("a")->bodyEditor(), editor);

  editor->setFocus(Qt::OtherFocusReason);
  // This event's preedit text is empty, so committing "你" also ends the composition. After that
  // the editor may go when the focus leaves.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你"));
  QApplication::sendEvent(page->boardView(), &commit);
  EXPECT_EQ(page->cardFor("a")->bodyField()->text(), "abc你");
  editor->clearFocus();
  QTRY_EQ(page->cardFor("a")->bodyEditor(), static_cast<StickyTextItem*>(nullptr));
}

TEST_F(StickiesPageTest, AFieldPaintsItsTextAsItsEditorDoes) {
  page->setSaveDelaysForTests(3600000, 3600000);
  // Brings together what could be laid out differently by the two ways of painting: a wrapped
  // line, an empty line, Chinese characters and a tab. The ticked note adds the strike-through and
  // the muted colours.
  const QString text = QStringLiteral("A first line long enough to wrap across the card\n\nthird 段落 with\ttab");
  StickyNote ticked = sticky("t", 300, 20, 2, text);
  ticked.checked = true;
  ticked.title = QStringLiteral("A title");
  setNotes({sticky("a", 20, 20, 1, text), ticked});
  struct Case {
    const char* id;
    bool title;
  };
  for (const Case& c : {Case{"a", false}, Case{"t", false}, Case{"a", true}, Case{"t", true}}) {
    SCOPED_TRACE(std::string(c.id) + (c.title ? " title" : " body"));
    StickyCardItem* card = page->cardFor(c.id);
    StickyFieldItem* field = c.title ? card->titleField() : card->bodyField();
    // One pixel is taken off each side, so the field's outer edge, which may look different when
    // it has the focus, is not compared.
    const QRect area = page->boardView()->mapFromScene(field->sceneBoundingRect()).boundingRect().adjusted(1, 1, -1, -1);
    const QImage painted = board()->grab().toImage();
    StickyTextItem* editor = field->enter(Qt::OtherFocusReason);
    ASSERT_NE(editor, nullptr);
    editor->setCaret(0);
    const QImage edited = board()->grab().toImage();
    // The caret was set to position 0, so this strip at the editor's top left covers it. The
    // painted field has no caret and would differ there.
    const QRect caret = page->boardView()->mapFromScene(editor->mapToScene(QRectF(-3, 0, 6, 24))).boundingRect();
    // The same glyphs at the same places; a strike-through at a fractional height may blend a
    // few steps apart.
    EXPECT_LE(stickyDifferenceInside(painted, edited, area, caret), 4);
    editor->clearFocus();
    // The next case needs a board without editors for its painted image, so this one must be gone
    // first.
    QTRY_TRUE(field->editor() == nullptr);
  }
}

}  // namespace
