/*
 * Runs the desktop shell in a shown window and checks what follows from a route change: the page,
 * the middle pane, the header, the rail and the focus. In most tests the workspace controller
 * holds the route, the shell answers its notifications, and events are processed before anything
 * is read. Test pages enter through the route registry, with overrides that put the registered
 * views back. The tests at the end start from a data root on disk through the bootstrap, which
 * adds loading the saved state and writing the route back.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <algorithm>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/shell_page.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/workspace_header.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "app/state/workspace_store.h"
#include "features/notes/presentation/notes_ui_state.h"
#include "kernel/ui/shell/shell_test_support.h"
#include "model/workspace/route_meta.h"
#include "support/fake_clock.h"
#include "support/shell_window.h"

namespace {

// A module page as the registry builds it: counts its syncs.
class CountingPage : public ShellPage {
 public:
  // Counts through a pointer owned by the test, so the number can still be read after the page is
  // gone.
  explicit CountingPage(int* created) { ++*created; }
  void sync(const WorkspaceState& state) override {
    ++syncs;
    lastRoute = state.route;
  }
  int syncs = 0;
  WorkspaceRoute lastRoute = WorkspaceRoute::overview;
};

// The comparison is by list object and not by content. The same list taken twice gives true and
// then false, while a new list with equal entries gives true again and becomes the drawn one.
TEST(DrawnList, OnlyAnotherListObjectCountsAsAChange) {
  DrawnList<QString> drawn;
  const SharedList<QString> first = makeSharedList<QString>({QStringLiteral("a")});
  EXPECT_TRUE(drawn.take(first)) << "the first list is always drawn";
  EXPECT_FALSE(drawn.take(first));
  const SharedList<QString> equalButNew = makeSharedList<QString>({QStringLiteral("a")});
  EXPECT_TRUE(drawn.take(equalButNew));
  EXPECT_EQ(drawn.drawn(), equalButNew);
}

// The host answers the notification question over the session bus: the shell asks it once, after
// its first frame, never before.
TEST(DesktopShellStart, TheNotificationPermissionIsAskedOnceAfterTheFirstFrame) {
  TempHome home;
  int asked = 0;
  const QString channel = QStringLiteral("orvik.systemNotifications");
  // Every call is answered with true, but only the permission request is counted, so other calls
  // on this channel do not disturb the number.
  HostChannels::shared().setHostHandler(channel, [&asked](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    asked += call.method == QStringLiteral("requestPermission") ? 1 : 0;
    co_return HostAnswer::ofValue(true);
  });
  {
    WorkspaceController controller;
    QMainWindow window;
    DesktopShell* shell = putShell(controller, window);
    // Connected before the window is shown, so the first frame cannot slip past the spy.
    QSignalSpy frames(&shell->services(), &ShellServices::firstFramePresented);
    QApplication::processEvents();
    // The shell exists and events have run, but the window is not shown yet, so building the shell
    // must not be enough to ask.
    EXPECT_EQ(asked, 0) << "nothing drawn yet";
    showShellWindow(controller, window);
    QTRY_EQ(frames.count(), 1);
    QTRY_EQ(asked, 1);
    // A repaint and a route change bring more drawing; the count has to stay at 1.
    shell->repaint();
    controller.setRoute(WorkspaceRoute::settings);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
  }
  // The channels are shared by the whole process and the handler refers to a local counter, so it
  // is taken out before the test returns. The inner scope has ended the shell by then.
  HostChannels::shared().setHostHandler(channel, {});
}

// Shows a shell over a fresh home for each test. Members are destroyed in reverse order, so the
// window goes before the controller, and the controller before the temporary home.
class DesktopShellTest : public ::testing::Test {
 protected:
  void SetUp() override { shell = showShell(controller, window, {.size = {1280, 820}}); }
  // Events are processed after the change so that work the shell has queued for it is done when
  // this returns.
  void go(WorkspaceRoute route) {
    controller.setRoute(route);
    QApplication::processEvents();
  }
  QWidget* currentPage() const { return shell->pageFor(controller.state().route); }

  TempHome home;
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
};

// Walks through the routes one after another in the same shell, so each row also shows that
// nothing of the previous route's pane, divider or header is left over.
TEST_F(DesktopShellTest, EachRouteShowsItsPaneAtItsWidth) {
  struct Case {
    WorkspaceRoute route;
    int paneWidth;  // 0: no middle pane
    bool divider;
  };
  const Case cases[] = {
      {WorkspaceRoute::overview, 0, false},   {WorkspaceRoute::boards, 232, false},
      {WorkspaceRoute::notes, 248, true},     {WorkspaceRoute::stickies, 0, false},
      {WorkspaceRoute::schedule, 248, false}, {WorkspaceRoute::navigator, 248, false},
      {WorkspaceRoute::itTools, 272, false},  {WorkspaceRoute::passwords, 248, false},
      {WorkspaceRoute::canvases, 296, false}, {WorkspaceRoute::resources, 232, false},
      {WorkspaceRoute::settings, 0, false},
  };
  for (const Case& c : cases) {
    go(c.route);
    const std::string name = toStorageName(c.route).toStdString();
    EXPECT_EQ(shell->middlePaneBox()->isVisible(), c.paneWidth > 0) << name;
    // The width is compared only where a pane is expected; a hidden box may keep an old width.
    if (c.paneWidth > 0) {
      EXPECT_EQ(shell->middlePaneBox()->width(), c.paneWidth) << name;
    }
    EXPECT_EQ(shell->paneDivider()->isVisible(), c.divider) << name;
    const bool withHeader = c.route == WorkspaceRoute::overview || c.route == WorkspaceRoute::settings;
    EXPECT_EQ(shell->header()->isVisible(), withHeader) << name;
    // Routes whose modules are not built show their title and nothing else.
    const ShellRouteViews* views = shellRouteViews(c.route);
    // A route counts as not built when the registry has no entry for it or the entry has no page
    // factory; the shell then shows a placeholder with the route's title.
    if (!views || !views->page) {
      auto* title = currentPage()->findChild<QLabel*>("placeholderTitle");
      ASSERT_NE(title, nullptr) << name;
      EXPECT_EQ(title->text(), routeMetaFor(c.route).title);
    }
    EXPECT_TRUE(shell->rail()->buttonFor(c.route)->selected()) << name;
  }
}

// Follows one pane width through a drag with the mouse and then through direct calls. The notes
// pane starts at 248, and dragging 40 to the left gives 208.
TEST_F(DesktopShellTest, DraggingTheNotesDividerResizesTheSharedPaneWithinItsBounds) {
  go(WorkspaceRoute::notes);
  QWidget* divider = shell->paneDivider();
  const QPoint start = divider->rect().center();
  QTest::mousePress(divider, Qt::LeftButton, {}, start);
  // Built by hand so that the event says the left button is held during the move, which is what
  // makes it a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(-40, 0)), divider->mapToGlobal(QPointF(start + QPoint(-40, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(divider, &move);
  QTest::mouseRelease(divider, Qt::LeftButton, {}, start + QPoint(-40, 0));
  EXPECT_EQ(shell->middlePaneBox()->width(), 208);

  struct Case {
    double delta;
    double expected;
  };
  // The steps build on each other: 208 - 500 stops at the lower bound 160, 160 + 1000 stops at the
  // upper bound 480, and 480 - 30 gives 450.
  for (const Case c : {Case{-500, 160}, Case{1000, 480}, Case{-30, 450}}) {
    shell->dragMiddlePane(c.delta);
    EXPECT_EQ(shell->middlePaneWidth(), c.expected);
  }
  // Schedule also had 248 before and now shows 450, so it shares the width dragged on notes.
  // Boards keeps its own 232.
  go(WorkspaceRoute::schedule);
  EXPECT_EQ(shell->middlePaneBox()->width(), 450);
  go(WorkspaceRoute::boards);
  EXPECT_EQ(shell->middlePaneBox()->width(), 232);
}

// Ctrl+F acts only on the notes route: on boards it changes neither route nor focus. On notes it
// focuses the shared search field and selects its text, so that typing starts a new search.
TEST_F(DesktopShellTest, WindowShortcutsOpenSettingsAndFocusTheNotesSearch) {
  go(WorkspaceRoute::boards);
  QLineEdit* search = shell->services().searchField();
  search->setText(QStringLiteral("alpha"));
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::boards);
  EXPECT_FALSE(search->hasFocus());

  go(WorkspaceRoute::notes);
  // The field belongs to the shell's services; placing it on the visible page lets it take the
  // focus.
  search->setParent(currentPage());
  search->show();
  QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::notes);
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(search->selectedText(), QStringLiteral("alpha"));

  // While this flag is set, Ctrl+comma must not leave the route. The same key is pressed again
  // after clearing it, which shows that the flag alone made the difference.
  shell->services().setDataRootDialogOpen(true);
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::notes) << "no shortcut while the switch dialog is open";
  shell->services().setDataRootDialogOpen(false);
  QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(controller.state().route, WorkspaceRoute::settings);
}

TEST_F(DesktopShellTest, TheSharedSearchTextIsTrimmed) {
  QSignalSpy changes(&shell->services(), &ShellServices::searchQueryChanged);
  // The field keeps its leading blanks and only the query is trimmed, so the two texts differ from
  // here on.
  QTest::keyClicks(shell->services().searchField(), QStringLiteral("  redis"));
  EXPECT_EQ(shell->searchQuery(), QStringLiteral("redis"));
  const int before = changes.count();
  // While the field's text has blanks around it, every notification counts as a change.
  shell->services().searchField()->setCursorPosition(1);
  EXPECT_EQ(changes.count(), before + 1);
  EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("redis"));
}

// Puts test views in for a route and the registered ones back when it goes.
class RouteViewsOverride {
 public:
  RouteViewsOverride(WorkspaceRoute route, ShellRouteViews views) : route_(route) {
    // Copies the registered views before they are replaced. Where the route has none, saved_ stays
    // empty and the destructor registers an empty entry.
    if (const ShellRouteViews* registered = shellRouteViews(route)) saved_ = *registered;
    setShellRouteViews(route, std::move(views));
  }
  ~RouteViewsOverride() { setShellRouteViews(route_, saved_); }

 private:
  WorkspaceRoute route_;
  ShellRouteViews saved_;
};

// Visiting a route again reuses the page and the pane built on the first visit. Three of the four
// calls below name boards and the page ends with 3 syncs, so leaving for notes and coming back
// does not build it anew.
TEST_F(DesktopShellTest, RegisteredPagesAreBuiltOnceAndSyncedWithEachChange) {
  int pagesCreated = 0;
  int panesCreated = 0;
  CountingPage* page = nullptr;
  {
    // The factory also stores the page in a local pointer so that the test can look at it. The
    // override ends with this scope while the page it built stays in the shell.
    const RouteViewsOverride boards(WorkspaceRoute::boards,
                                    {[&](ShellServices&) { return page = new CountingPage(&pagesCreated); },
                                     [&](ShellServices&) { return new CountingPage(&panesCreated); }});
    go(WorkspaceRoute::boards);
    go(WorkspaceRoute::boards);
    go(WorkspaceRoute::notes);
    go(WorkspaceRoute::boards);
  }
  EXPECT_EQ(pagesCreated, 1);
  EXPECT_EQ(panesCreated, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->syncs, 3);
  EXPECT_EQ(currentPage(), page);
  EXPECT_TRUE(page->isVisible());
}

// A page that hands its last change to the controller while it goes away.
class NotifyingOnTeardownPage : public CountingPage {
 public:
  NotifyingOnTeardownPage(int* created, WorkspaceController& controller) : CountingPage(created), controller_(controller) {}
  // Runs in the middle of the shell's own destruction, the moment at which a notification must no
  // longer start a rebuild. The controller is held by reference and has to outlive the page.
  ~NotifyingOnTeardownPage() override { controller_.notify(); }

 private:
  WorkspaceController& controller_;
};

TEST_F(DesktopShellTest, TeardownIgnoresNotificationsFromPagesThatAreGoing) {
  int created = 0;
  // The boards page is freed first; the notes page notifies after it while the route still
  // names boards, so a rebuild would reach the freed page.
  {
    const RouteViewsOverride boards(WorkspaceRoute::boards,
                                    {[&](ShellServices&) { return new CountingPage(&created); }, {}});
    const RouteViewsOverride notes(
        WorkspaceRoute::notes, {[&](ShellServices&) { return new NotifyingOnTeardownPage(&created, controller); }, {}});
    // The order matters: notes is visited first so that its page exists, and boards last so that
    // it is the current route during teardown.
    go(WorkspaceRoute::notes);
    go(WorkspaceRoute::boards);
  }
  ASSERT_EQ(created, 2);
  // The spy is an object of its own and keeps its count after the shell it watched is deleted.
  QSignalSpy rebuilt(shell, &DesktopShell::rebuilt);
  delete shell;
  // The fixture's pointer would otherwise dangle.
  shell = nullptr;
  EXPECT_EQ(rebuilt.count(), 0);
  controller.notify();  // the controller outlives the shell and no longer reaches it
}

// Only a change from another route to notes raises the request for focus. Neither the route the
// shell opened with nor the move to boards does.
TEST_F(DesktopShellTest, ArrivingAtNotesFromAnotherRouteAsksForTheEditorFocus) {
  EXPECT_FALSE(NotesUiState::of(shell->services()).focusNoteEditorPending())
      << "the first route never counts as an arrival";
  go(WorkspaceRoute::boards);
  EXPECT_FALSE(NotesUiState::of(shell->services()).focusNoteEditorPending());
  go(WorkspaceRoute::notes);
  EXPECT_TRUE(NotesUiState::of(shell->services()).focusNoteEditorPending());
}

TEST_F(DesktopShellTest, VisitingSettingsMarksAnUnseenUpdateAfterOneFrame) {
  bool unread = true;
  int marks = 0;
  ShellServices& services = shell->services();
  // The first callback tells whether an update is unread and the second marks it as seen. The
  // signal in the second makes the shell ask the first again, and that takes the dot away.
  services.setUpdateBadge([&] { return unread; },
                          [&] {
                            ++marks;
                            unread = false;
                            Q_EMIT services.updateStatusChanged();
                          });
  QWidget* dot = shell->rail()->findChild<QWidget*>("settings-update-badge");
  ASSERT_NE(dot, nullptr);
  EXPECT_TRUE(dot->isVisible());
  // Set directly and not through go(), which processes events and could let the frame pass before
  // the next check.
  controller.setRoute(WorkspaceRoute::settings);
  EXPECT_TRUE(dot->isVisible()) << "the dot stays for the settings page's first frame";
  ASSERT_TRUE(waitUntil([&] { return marks == 1; }));
  EXPECT_FALSE(dot->isVisible());
}

TEST_F(DesktopShellTest, QuickCreateIsOfferedOnceTheOverviewModuleProvidesIt) {
  go(WorkspaceRoute::overview);
  // The overview page offers its own sheet; without any handler there is no button.
  shell->services().setQuickCreateHandler({});
  EXPECT_EQ(findButton(shell, QStringLiteral("快速创建")), nullptr);
  int opened = 0;
  // Setting a handler while the page is on show brings the button in at once; no route change is
  // needed.
  shell->services().setQuickCreateHandler([&] { ++opened; });
  QAbstractButton* button = findButton(shell, QStringLiteral("快速创建"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  go(WorkspaceRoute::settings);
  EXPECT_EQ(findButton(shell, QStringLiteral("快速创建")), nullptr);
  EXPECT_EQ(shell->header()->titleLabel()->text(), QStringLiteral("设置"));
}

// The fake clock stands still, so the time sent with the first tick can be compared exactly. The
// tick itself comes with real time, hence the wait of up to 10 seconds.
TEST_F(DesktopShellTest, TheClockTicksEverySecond) {
  const FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(10, 58)));
  QSignalSpy ticks(&shell->services(), &ShellServices::clockTicked);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ticks.isEmpty(); }, 10000));
  EXPECT_EQ(ticks.first().first().toDateTime(), clock.now());
  EXPECT_EQ(shell->services().clockNow(), clock.now());
}

// Starts the shell the way the program does, over a root folder, so these tests also cover reading
// and writing the saved state.
class ShellThroughBootstrapTest : public ::testing::Test {
 protected:
  OrvikBootstrap* startOn(const QString& root) {
    // The root has to be configured before the bootstrap is created, since the bootstrap loads
    // from it.
    await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
    window.resize(1280, 820);
    auto* bootstrap = new OrvikBootstrap(&window);
    window.setCentralWidget(bootstrap);
    window.show();
    // An ASSERT cannot be used in a function that returns a value, so a failed start is reported
    // here and the callers check the shell for null.
    EXPECT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }));
    return bootstrap;
  }
  TempHome home;
  FakeDirectoryPicker picker;
  QMainWindow window;
};

// The page changes at once, while the route reaches the disk later, so only the file is waited
// for.
TEST_F(ShellThroughBootstrapTest, ClickingARailEntryChangesThePageAndRecordsTheRoute) {
  const QString root = home.path("root");
  DesktopShell* shell = startOn(root)->shell();
  ASSERT_NE(shell, nullptr);
  QTest::mouseClick(shell->rail()->buttonFor(WorkspaceRoute::notes), Qt::LeftButton);
  QWidget* page = shell->pageFor(WorkspaceRoute::notes);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->objectName(), QStringLiteral("notesPage"));
  const QString uiState = root + "/settings/ui_state.json";
  EXPECT_TRUE(waitUntil([&] {
    // The file may not exist yet on the first polls, so its existence is tested before it is read.
    return QFile::exists(uiState) && readJsonString(readJsonFile(uiState), "route") == QStringLiteral("notes");
  }));
}

TEST_F(ShellThroughBootstrapTest, HiddenRoutesStayOutOfTheRail) {
  const QString root = home.path("root");
  // Creates the root's folders first, as the state file is written into settings before the
  // program has ever started on this root.
  await(WorkspaceStore::ensureRootStructure(root));
  writeFileText(root + "/settings/ui_state.json",
                QStringLiteral(R"({"route": "boards", "hiddenPrimaryRoutes": ["notes", "canvases"]})"));
  DesktopShell* shell = startOn(root)->shell();
  ASSERT_NE(shell, nullptr);
  // The order counts as well as the content. Settings is not among routes() though it has a
  // button, which is why it is looked up separately below.
  const std::vector<WorkspaceRoute> expected{WorkspaceRoute::overview, WorkspaceRoute::boards,
                                             WorkspaceRoute::stickies, WorkspaceRoute::schedule,
                                             WorkspaceRoute::navigator, WorkspaceRoute::itTools,
                                             WorkspaceRoute::passwords, WorkspaceRoute::resources};
  EXPECT_EQ(shell->rail()->routes(), expected);
  EXPECT_EQ(shell->rail()->buttonFor(WorkspaceRoute::notes), nullptr);
  EXPECT_EQ(shell->rail()->buttonFor(WorkspaceRoute::canvases), nullptr);
  EXPECT_NE(shell->rail()->buttonFor(WorkspaceRoute::settings), nullptr);
  EXPECT_TRUE(shell->rail()->buttonFor(WorkspaceRoute::boards)->selected());
}

// Which part of the frame a widget lies in: 0 the rail, 1 the middle pane, 2 the header, 3 the page.
int framePart(DesktopShell* shell, WorkspaceRoute route, const QWidget* widget) {
  // The position in this list is the number returned. A part that does not exist is skipped, and
  // -1 means that the widget lies in none of the four.
  const QList<const QWidget*> parts = {shell->rail(), shell->middlePaneBox(), shell->header(), shell->pageFor(route)};
  for (int i = 0; i < parts.size(); ++i) {
    if (parts[i] && parts[i]->isAncestorOf(widget)) return i;
  }
  return -1;
}

// What Tab (or Shift+Tab) reaches from the rail's first button until it comes round; a field
// that keeps Tab as text (the note editor) is left with Ctrl+Tab.
QList<QWidget*> tabWalk(DesktopShell* shell, bool forward) {
  QWidget* start = shell->rail()->buttonFor(shell->rail()->routes().front());
  QApplication::setActiveWindow(shell->window());
  start->setFocus(Qt::TabFocusReason);
  // Reports a failure but goes on, as this function returns a list.
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == start; }));
  QList<QWidget*> walked{start};
  // The limit keeps a focus chain that never returns to its start from looping forever.
  for (int step = 0; step < 400; ++step) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    // The focus did not move, so the field took the key as text. Ctrl+Z takes that input back
    // before Ctrl+Tab, or Ctrl+Shift+Tab on the way back, leaves the field.
    if (QApplication::focusWidget() == focus) {
      QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
      QTest::keyClick(focus, Qt::Key_Tab, forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
    }
    QWidget* next = QApplication::focusWidget();
    // Ends when the walk has come round, or when the focus is stuck even after Ctrl+Tab. The start
    // is therefore listed once, at the front.
    if (next == start || next == focus) break;
    walked << next;
  }
  return walked;
}

// Tab goes down the rail, settings last, then through the middle pane, the header and the page,
// each part in one run, and comes round; Shift+Tab walks the same way back.
TEST_F(ShellThroughBootstrapTest, TabWalksTheRailThenThePaneHeaderAndPageInOrder) {
  const QString root = home.path("root");
  DesktopShell* shell = startOn(root)->shell();
  ASSERT_NE(shell, nullptr);
  for (const WorkspaceRoute route : {WorkspaceRoute::overview, WorkspaceRoute::notes, WorkspaceRoute::navigator}) {
    SCOPED_TRACE(toStorageName(route).toStdString());
    QTest::mouseClick(shell->rail()->buttonFor(route), Qt::LeftButton);
    // A page may exist before the shell has caught up with the click, so both the synced route and
    // the page are waited for.
    ASSERT_TRUE(waitUntil([&] { return shell->lastSyncedRoute() == route && shell->pageFor(route); }));
    QList<QWidget*> forward = tabWalk(shell, true);
    // The walk is a ring: read it from where the rail's run begins (its scroll area, say).
    for (int i = 0; i < forward.size(); ++i) {
      // The widget before i, wrapping at the front: with 5 widgets, i = 0 looks at index 4.
      const int before = framePart(shell, route, forward[(i + forward.size() - 1) % forward.size()]);
      if (framePart(shell, route, forward[i]) == 0 && before != 0) {
        // For example, parts 0 0 1 3 0, where the rail's scroll area comes last, become 0 0 0 1 3.
        // Without the rotation, that trailing 0 would break the order check below.
        std::rotate(forward.begin(), forward.begin() + i, forward.end());
        break;
      }
    }
    QList<int> parts;
    QList<QWidget*> railButtons;
    QStringList names;
    for (QWidget* widget : forward) {
      parts << framePart(shell, route, widget);
      names << widget->accessibleName();
      // Other stops in the rail, such as its scroll area, are left out, so the list can be
      // compared with the buttons alone.
      if (qobject_cast<RailButton*>(widget)) railButtons << widget;
    }
    const std::string walk = names.join(" > ").toStdString();
    // Sorted part numbers prove two things together: rail, pane, header and page come in this
    // order, and none of them is entered twice.
    EXPECT_TRUE(std::is_sorted(parts.begin(), parts.end())) << walk;
    EXPECT_FALSE(parts.contains(-1)) << walk;
    EXPECT_TRUE(parts.contains(3)) << "the page is reached: " << walk;
    QList<QWidget*> expectedRail;
    for (const WorkspaceRoute shown : shell->rail()->routes()) expectedRail << shell->rail()->buttonFor(shown);
    expectedRail << shell->rail()->buttonFor(WorkspaceRoute::settings);
    EXPECT_EQ(railButtons, expectedRail) << walk;
    // The overview has no middle pane, so a button expected in its tab order is looked for there
    // instead.
    if (route == WorkspaceRoute::overview) {
      EXPECT_TRUE(names.contains(QStringLiteral("快速创建"))) << walk;
    } else {
      EXPECT_TRUE(parts.contains(1)) << "the middle pane is reached: " << walk;
    }

    QList<QWidget*> backward = tabWalk(shell, false);
    std::reverse(backward.begin(), backward.end());
    // Walked again because the first list may have been rotated, and the backward walk starts at
    // the first rail button.
    QList<QWidget*> forwardFromStart = tabWalk(shell, true);
    ASSERT_FALSE(backward.isEmpty());
    // Forward gives S A B C and backward S C B A. Reversed, the latter is A B C S, and moving the
    // last entry to the front makes it S A B C.
    backward.prepend(backward.takeLast());
    EXPECT_EQ(backward, forwardFromStart) << "Shift+Tab walks back the same way";
  }
}

}  // namespace
