// Every page shows the names people give things as they typed them: markup in a name is text,
// never bold type or a picture read from the disk.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "kernel/ui/shell/shell_test_support.h"
#include "model/workspace/route_meta.h"
#include "support/fake_clock.h"
#include "support/records.h"
#include "support/shell_window.h"

namespace {

// The text holds a tag and an image with quotes, which Qt's rich text detection takes for markup.
// The test searches for it whole, so a page that escapes, strips or shortens it no longer matches.
const QString kHostile = QStringLiteral("<b>x</b><img src=\"/tmp/y.png\">");

// Every module's records, each name, title and description the hostile text.
WorkspaceState hostileState(WorkspaceState state) {
  const QString& h = kHostile;
  // Ids stay plain throughout and only the shown texts are hostile, so the active ids set below
  // still find their records.
  state.workspaces = makeSharedList<TaskWorkspace>({makeSpace(
      QStringLiteral("ws"), h, {makeBoard(QStringLiteral("board"), h, {makeTask(QStringLiteral("t"), h, h)})})});
  state.activeWorkspaceId = QStringLiteral("ws");
  state.activeBoardId = QStringLiteral("board");

  // The link's id extends its category's id, which extends its space's id: navigation/S, then
  // navigation/S/C, then navigation/S/C/L.txt. Keep the three in step when renaming one.
  NavItem link;
  link.id = QStringLiteral("navigation/S/C/L.txt");
  link.title = h;
  link.url = QStringLiteral("https://example.com/");
  link.description = h;
  // The two spaces differ in shape: the first has an empty third field and lists a category, the
  // second has the hostile text there and no category.
  state.navSpaces = makeSharedList<NavSpace>(
      {NavSpace{QStringLiteral("navigation/S"), h, QString(), {QStringLiteral("navigation/S/C")}},
       NavSpace{QStringLiteral("navigation/T"), h, h, {}}});
  state.navCategories = makeSharedList<NavCategory>({NavCategory{QStringLiteral("navigation/S/C"), h, h, {link}}});
  state.activeNavSpaceId = QStringLiteral("navigation/S");

  NoteFolder folder = makeFolder(QStringLiteral("notes/f"));
  folder.name = h;
  NoteEntry note = makeNote(QStringLiteral("notes/f/n.note"), folder.id);
  note.title = h;
  state.folders = makeSharedList<NoteFolder>({folder});
  state.notes = makeSharedList<NoteEntry>({note});
  state.activeFolderId = folder.id;
  state.openFolders = makeSharedList<QString>({folder.id});

  // The date equals the day of the fake clock in the test, so the event falls on the current day.
  ScheduleEvent event = makeEvent(QStringLiteral("e"), QStringLiteral("2026-03-21"));
  event.title = h;
  state.events = makeSharedList<ScheduleEvent>({event});
  // A category is one string, the name and the colour joined by "::", so the hostile text is only
  // the part in front.
  state.scheduleCategories = makeSharedList<QString>({h + QStringLiteral("::#FF0000")});

  PasswordVault vault;
  vault.id = QStringLiteral("v");
  vault.name = h;
  vault.description = h;
  state.passwordVaults = makeSharedList<PasswordVault>({vault});
  state.activePasswordVaultId = vault.id;

  CanvasFile canvas;
  canvas.id = QStringLiteral("cf");
  canvas.name = h;
  canvas.fileName = QStringLiteral("c.excalidraw");
  CanvasWorkspace canvasSpace;
  canvasSpace.id = QStringLiteral("cw");
  canvasSpace.name = h;
  canvasSpace.description = h;
  canvasSpace.canvases = {canvas};
  canvasSpace.canvasOrder = {canvas.id};
  state.canvasWorkspaces = makeSharedList<CanvasWorkspace>({canvasSpace});
  state.activeCanvasWorkspaceId = canvasSpace.id;

  StickyNote sticky;
  sticky.id = QStringLiteral("s");
  sticky.title = h;
  sticky.text = h;
  state.stickyNotes = makeSharedList<StickyNote>({sticky});

  ResourceNamespace space;
  space.id = QStringLiteral("ns");
  space.name = h;
  ResourceHost host;
  host.id = QStringLiteral("host");
  // The host names its namespace by the name, not by the id "ns", so this must equal space.name
  // above.
  host.namespaceName = h;
  host.name = h;
  host.note = h;
  state.resourceNamespaces = makeSharedList<ResourceNamespace>({space});
  state.resourceHosts = makeSharedList<ResourceHost>({host});
  return state;
}

// Puts the hostile records in before the shell is built, then visits each listed route and
// inspects the widgets of the one window.
TEST(PlainTextPages, NamesWithMarkupShowAsTyped) {
  TempHome home;
  FakeClock clock(QDateTime(QDate(2026, 3, 21), QTime(9, 0)));
  WorkspaceController controller;
  controller.replaceState(hostileState(controller.state()));
  // Declared after the controller, so the window and the shell in it are destroyed first.
  QMainWindow window;
  DesktopShell* shell = showShell(controller, window, {.size = {1400, 900}});
  ASSERT_NE(shell, nullptr);
  const WorkspaceRoute routes[] = {WorkspaceRoute::overview,  WorkspaceRoute::boards,    WorkspaceRoute::notes,
                                   WorkspaceRoute::stickies,  WorkspaceRoute::schedule,  WorkspaceRoute::navigator,
                                   WorkspaceRoute::itTools,   WorkspaceRoute::passwords, WorkspaceRoute::canvases,
                                   WorkspaceRoute::resources, WorkspaceRoute::settings};
  // Where the names are listed, at least one label shows one, as typed.
  const QList<WorkspaceRoute> listing = {WorkspaceRoute::boards, WorkspaceRoute::navigator, WorkspaceRoute::canvases};
  for (const WorkspaceRoute route : routes) {
    SCOPED_TRACE(toStorageName(route).toStdString());
    controller.setRoute(route);
    QApplication::processEvents();
    int shown = 0;
    for (QLabel* label : window.findChildren<QLabel*>()) {
      // Labels hidden within the window are skipped, so a page that is not on show cannot count
      // for this route.
      if (!label->isVisibleTo(&window) || !label->text().contains(kHostile)) continue;
      // The format is checked because text() returns the raw string however it is drawn. A label
      // left on Qt's default, AutoText, would render this one as markup.
      EXPECT_EQ(label->textFormat(), Qt::PlainText)
          << label->objectName().toStdString() << ": " << label->text().toStdString();
      ++shown;
    }
    // Unlike the labels, hidden widgets are checked too. A tooltip with the name escaped passes,
    // since it no longer contains the raw text.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      // A tooltip guesses its format: the raw text in one would be drawn as markup.
      EXPECT_FALSE(widget->toolTip().contains(kHostile)) << widget->objectName().toStdString();
    }
    // Without this a page that shows no name at all would pass, as the loops above would have
    // nothing to reject.
    if (listing.contains(route)) {
      EXPECT_GT(shown, 0);
    }
  }
}

}  // namespace
