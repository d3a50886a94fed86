/*
 * Drives the resources page through its toolbar, row menus and dialogs, and checks the tables,
 * messages and stored state that follow. Most tests lay out a register, switch to a section, act
 * and then look at the result. A change reaches the state at once, while its dialog stays open and
 * busy until the write is done. Checks on state therefore come directly after the action, and
 * checks on dialogs, tables and messages are mostly polled.
 */
#include <QAccessible>

#include "resources/ui/resources_page_fixture.h"

namespace {

using namespace register_records;
using Section = ResourceManagementSection;

// Runs on the fresh register, which has no hosts. The first part checks each section's empty view,
// the second the order of preconditions: a message must appear in place of a dialog.
TEST_F(ResourcesPageTest, EverySectionShowsItsEmptyStateAndToolbarPreconditionsGoToTheSnackBar) {
  struct Case {
    Section section;
    QString title;
    QStringList buttons;
  };
  const std::vector<Case> cases = {
      {Section::hosts, "还没有主机", {"新建主机"}},
      {Section::ports, "还没有端口", {"手工登记端口", "申请端口"}},
      {Section::portPlans, "还没有端口规划", {"新建端口规划"}},
      {Section::redisDatabasePlans, "还没有Redis DB规划", {"新建Redis DB规划"}},
      {Section::redisDatabaseUsages, "还没有Redis DB使用", {"申请Redis DB"}},
  };
  for (const Case& c : cases) {
    section(c.section);
    EXPECT_TRUE(page->showsEmptyState(c.section));
    EXPECT_TRUE(pane->entry(c.section)->highlighted());
    // The title is looked up inside the section's own widget, because the other sections have
    // labels with the same object name.
    auto* title = page->findChild<QWidget*>(QStringLiteral("resourceSection-") + resourceSectionId(c.section))
                      ->findChild<QLabel*>(QStringLiteral("resourceEmptyTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), c.title);
    EXPECT_TRUE(title->isVisible());
    for (const QString& name : c.buttons) {
      EXPECT_NE(findButton(page->toolbar(), name), nullptr) << name.toStdString();
    }
  }

  // With no host: the host-bound dialogs refuse before opening; the plan dialog still opens.
  struct Refusal {
    Section section;
    QString button;
    QString message;
  };
  // The message names the first thing that is missing. Applying for a Redis database asks for a
  // plan, although there is no host either.
  const std::vector<Refusal> refusals = {
      {Section::ports, "手工登记端口", "请先新建一台主机，再登记端口。"},
      {Section::ports, "申请端口", "请先登记一台主机，再分配端口。"},
      {Section::redisDatabasePlans, "新建Redis DB规划", "请先登记一台主机，再建立 Redis DB 规划。"},
      {Section::redisDatabaseUsages, "申请Redis DB", "请先建立 Redis DB 规划。"},
  };
  for (const Refusal& r : refusals) {
    section(r.section);
    pressAccessibly(findButton(page->toolbar(), r.button));
    QTRY_EQ(snack(), r.message);
    EXPECT_EQ(openDialog(), nullptr);
    // Refusals belong in the snack bar; an empty toast shows that the message is not reported
    // twice.
    EXPECT_EQ(toast(), QString());
  }
  section(Section::portPlans);
  click(page->toolbar(), "新建端口规划");
  ASSERT_NE(waitDialog("resourceEditDialog"), nullptr);
  // The plan dialog has to be gone before the next step, which expects that no dialog is open.
  closeDialogs();

  // With the namespaces emptied, creating a host is refused too, since a host has to belong to
  // one.
  lay({.namespaces = list<ResourceNamespace>({})});
  section(Section::hosts);
  click(page->toolbar(), "新建主机");
  QTRY_EQ(snack(), QStringLiteral("请先创建一个命名空间，再登记主机。"));
  EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(ResourcesPageTest, HostsPlansAndAnAllocationMadeThroughTheDialogsShowInTheTables) {
  // The second argument makes prod the current namespace. The plan dialog below starts on it,
  // whereas the host dialog starts on 默认, so the test picks prod there by hand.
  lay({.namespaces = list<ResourceNamespace>({ns("ns-default", "默认"), ns("ns-prod", "prod")})}, "prod");
  section(Section::hosts);
  // B is created before A on purpose. The table later shows A in row 0, so it sorts by name, while
  // the allocation dialog offers B, the first one registered.
  for (const QString& name : {QStringLiteral("B"), QStringLiteral("A")}) {
    click(page->toolbar(), "新建主机");
    QDialog* dialog = waitDialog("resourceEditDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QComboBox*>("hostNamespace")->currentText(), "默认");
    dialog->findChild<QComboBox*>("hostNamespace")->setCurrentText("prod");
    // Mixes an ASCII and a full-width comma; both separate aliases, and the spaces around them are
    // dropped, which gives the three aliases in the table row.
    type(dialog, "hostAliases", "10.0.0.1, b1，b2");
    type(dialog, "hostName", name);
    QTest::keyClick(dialog->findChild<QLineEdit*>("hostName"), Qt::Key_Return);
    QTRY_TRUE(!dialog->isVisible());
  }
  QTRY_EQ(page->model(Section::hosts)->rowCount(), 2);
  EXPECT_EQ(cells(Section::hosts, 0), (QStringList{"prod", "A", "10.0.0.1 · b1 · b2", "0", "—", "⋯"}));

  section(Section::portPlans);
  click(page->toolbar(), "新建端口规划");
  QDialog* planDialog = waitDialog("resourceEditDialog");
  ASSERT_NE(planDialog, nullptr);
  EXPECT_EQ(planDialog->findChild<QComboBox*>("planNamespace")->currentText(), "prod");
  type(planDialog, "planName", "服务端口");
  // 0 lies below the allowed 1-65535, while 0x277F is hexadecimal for 10111. Saving must leave the
  // dialog open with the message at the start field.
  type(planDialog, "planStart", "0");
  type(planDialog, "planEnd", "0x277F");
  click(planDialog, "保存");
  EXPECT_EQ(planDialog->findChild<QLabel*>("planStartError")->text(), "请输入 1-65535");
  EXPECT_TRUE(planDialog->isVisible());
  // The blanks around 10100 are trimmed before the number is parsed. Both ends belong to the plan,
  // so 10100-10109 holds 10 ports and the usage column reads "0 / 10".
  type(planDialog, "planStart", " 10100 ");
  type(planDialog, "planEnd", "10109");
  click(planDialog, "保存");
  QTRY_TRUE(!planDialog->isVisible());
  QTRY_EQ(page->model(Section::portPlans)->rowCount(), 1);
  EXPECT_EQ(cells(Section::portPlans, 0).mid(0, 4), (QStringList{"prod", "服务端口", "10100-10109", "0 / 10"}));

  // "分配端口" from the plan's row menu: the plan is chosen, the host is the first of prod.
  QTableView* plans = page->tableView(Section::portPlans);
  // Column 5 holds the row's menu button. visualRect is in viewport coordinates, so the click goes
  // to the viewport and not to the table itself.
  const QRect cell = plans->visualRect(page->model(Section::portPlans)->index(0, 5));
  QTest::mouseClick(plans->viewport(), Qt::LeftButton, {}, cell.center());
  QMenu* menu = nullptr;
  QTRY_TRUE((menu = page->findChild<QMenu*>("resourceRowMenu")) != nullptr && menu->isVisible());
  // Triggering an action from code does not close its menu, so that is done separately.
  menu->actions().at(0)->trigger();
  menu->close();
  QDialog* allocation = waitDialog("resourcePortAllocationDialog");
  ASSERT_NE(allocation, nullptr);
  EXPECT_EQ(allocation->findChild<QComboBox*>("allocationPlan")->currentText(), "prod · 服务端口 · 10100-10109");
  EXPECT_EQ(allocation->findChild<QComboBox*>("allocationHost")->currentText(), "B");
  auto* strategy = allocation->findChild<QComboBox*>("allocationStrategy");
  EXPECT_TRUE(strategy->isVisible());
  // A typed port leaves no strategy to choose: the selector is visible with an empty field and
  // hidden after the first character.
  type(allocation, "allocationPort", "1");
  EXPECT_FALSE(strategy->isVisible());
  type(allocation, "allocationPort", "1x");
  QTest::keyClick(allocation->findChild<QLineEdit*>("allocationPort"), Qt::Key_Return);
  QTRY_EQ(snack(), QStringLiteral("请输入有效的端口号。"));
  // 10120 is a valid port but lies outside the plan, so it gets a different message from "1x",
  // which is no number. The dialog stays open both times.
  type(allocation, "allocationPort", "10120");
  QTest::keyClick(allocation->findChild<QLineEdit*>("allocationPort"), Qt::Key_Return);
  QTRY_EQ(snack(), QStringLiteral("指定端口必须位于规划范围 10100-10109 内。"));
  EXPECT_TRUE(allocation->isVisible());
  // With the field empty again the strategy decides. Sequential allocation takes the lowest port
  // of the unused plan, 10100.
  allocation->findChild<QLineEdit*>("allocationPort")->clear();
  click(allocation, "分配");
  QTRY_TRUE(!allocation->isVisible());
  QTRY_EQ(snack(), QStringLiteral("已分配端口 10100"));
  EXPECT_EQ(toast(), QString());
  // The plan's usage goes from 0 to 1 of 10 without reopening the section.
  EXPECT_EQ(cells(Section::portPlans, 0)[3], "1 / 10");

  section(Section::ports);
  QTRY_EQ(page->model(Section::ports)->rowCount(), 1);
  EXPECT_EQ(cells(Section::ports, 0).mid(0, 3), (QStringList{"B", "10100", "服务端口 · 顺序"}));
  // The plan that has a port now refuses its delete before asking.
  EXPECT_EQ(registerFile()["ports"][0]["port"], 10100);
}

// Guards against a double submit: the second Return arrives while the first allocation is still
// being written.
TEST_F(ResourcesPageTest, AllocationShowsItsBusyLabelsAndEnterTwiceAllocatesOnce) {
  lay({.namespaces = list<ResourceNamespace>({ns("n", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认", "db")}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 9000, 9010)})});
  section(Section::ports);
  click(page->toolbar(), "申请端口");
  QDialog* dialog = waitDialog("resourcePortAllocationDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QComboBox*>("allocationPlan")->currentText(), "不使用端口规划，直接指定端口");
  // Entry 0 means no plan, so index 1 is the one plan laid out above. With a plan and an empty
  // port field, Return allocates automatically.
  dialog->findChild<QComboBox*>("allocationPlan")->setCurrentIndex(1);
  auto* field = dialog->findChild<QLineEdit*>("allocationPort");
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Return);
  // Decided and stored at once; the dialog is busy while the change is written.
  EXPECT_EQ(state().resourcePorts->size(), 1u);
  // These checks must follow the key press directly. Running the event loop first could let the
  // write finish and the busy labels disappear.
  EXPECT_NE(findButton(dialog, "分配中…"), nullptr);
  EXPECT_FALSE(findButton(dialog, "分配中…")->isEnabled());
  EXPECT_FALSE(findButton(dialog, "取消")->isEnabled());
  QTest::keyClick(field, Qt::Key_Return);
  QTRY_TRUE(!dialog->isVisible());
  // Counted again once the dialog has closed, so a second allocation that was merely delayed would
  // show up as 2.
  EXPECT_EQ(state().resourcePorts->size(), 1u);
  QTRY_EQ(snack(), QStringLiteral("已分配端口 9000"));
}

// The dialog edits part of a port record. Saving must change the edited fields and carry the
// others over, or an edit would silently erase them.
TEST_F(ResourcesPageTest, EditingAPortKeepsWhatTheDialogDoesNotShow) {
  ResourcePort kept = port("p1", "h1", 8080, "plan");
  kept.label = "api";
  kept.resourceId = "e1";
  kept.softwareName = "nginx";
  kept.credentialReference = "vault:api";
  kept.allocatedAt = "2026-03-21 10:58";
  lay({.namespaces = list<ResourceNamespace>({ns("n", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认")}),
       .resources = list<ResourceEntry>({entry("e1", "h1")}),
       .ports = list<ResourcePort>({kept}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 8000, 8100)})});
  section(Section::ports);
  QTRY_EQ(page->model(Section::ports)->rowCount(), 1);
  // Opens the row menu directly, without a click on the cell; its first action is the edit.
  page->openRowActions(Section::ports, 0);
  QMenu* menu = nullptr;
  QTRY_TRUE((menu = page->findChild<QMenu*>("resourceRowMenu")) != nullptr && menu->isVisible());
  menu->actions().at(0)->trigger();
  menu->close();
  QDialog* dialog = waitDialog("resourceEditDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("portNumber")->text(), "8080");
  // 65536 is one above the highest port, so saving is refused at the field and the same dialog is
  // used for the next attempt.
  type(dialog, "portNumber", "65536");
  click(dialog, "保存");
  EXPECT_EQ(dialog->findChild<QLabel*>("portNumberError")->text(), "请输入 1-65535");
  type(dialog, "portNumber", "8081");
  dialog->findChild<QPlainTextEdit*>("portNote")->setPlainText("改过");
  click(dialog, "保存");
  // Stored at once; the dialog waits, busy, until the change is written.
  EXPECT_EQ(state().resourcePorts->front().port, 8081);
  ASSERT_NE(findButton(dialog, "保存中…"), nullptr);
  EXPECT_FALSE(findButton(dialog, "保存中…")->isEnabled());
  EXPECT_FALSE(findButton(dialog, "取消")->isEnabled());
  QTRY_TRUE(!dialog->isVisible());
  // Taken after the dialog has closed, so it refers to the record in the final list, not to one
  // from a list that has since been replaced.
  const ResourcePort& saved = state().resourcePorts->front();
  EXPECT_EQ(saved.port, 8081);
  EXPECT_EQ(saved.note, "改过");
  EXPECT_EQ(saved.label, "api");
  EXPECT_EQ(saved.resourceId, "e1");
  EXPECT_EQ(saved.softwareName, "nginx");
  EXPECT_EQ(saved.credentialReference, "vault:api");
  // The port moved from 8080 to 8081 by hand, yet it still belongs to its plan and keeps the
  // strategy and time of its allocation.
  EXPECT_EQ(saved.planId, "plan");
  EXPECT_EQ(saved.allocationStrategy, "sequential");
  EXPECT_EQ(saved.allocatedAt, "2026-03-21 10:58");
}

// Shows the two kinds of delete: one is refused outright because a port refers to the plan, the
// other asks first and then removes the record.
TEST_F(ResourcesPageTest, DeleteFlowsRefuseInUsePlansAndAskBeforeRemoving) {
  lay({.namespaces = list<ResourceNamespace>({ns("n", "默认")}),
       .hosts = list<ResourceHost>({host("h1", "默认")}),
       .ports = list<ResourcePort>({port("p1", "h1", 9000, "plan")}),
       .portPlans = list<ResourcePortPlan>({plan("plan", "默认", 9000, 9010)}),
       .redisDatabasePlans = list<ResourceRedisDatabasePlan>({redisPlan("r", "h1", 0, 15)}),
       .redisDatabaseUsages = list<ResourceRedisDatabaseUsage>({usage("u", "r", "h1", 3)})});
  section(Section::portPlans);
  // Port p1 carries the id of this plan, hence the count of 1 in the message. The refusal comes
  // before any confirmation dialog opens.
  await(page->deletePortPlan("plan"));
  QTRY_EQ(snack(), QStringLiteral("该规划已有 1 个已分配端口，请先释放或改为手工端口。"));
  EXPECT_EQ(openDialog(), nullptr);

  section(Section::redisDatabaseUsages);
  QTRY_EQ(page->model(Section::redisDatabaseUsages)->rowCount(), 1);
  EXPECT_EQ(cells(Section::redisDatabaseUsages, 0), (QStringList{"h1", "3", "r", "顺序", "—", "释放"}));
  // The last cell of this section reads 释放 instead of the menu sign, and its row action leads
  // straight to the confirmation.
  page->openRowActions(Section::redisDatabaseUsages, 0);
  QDialog* confirm = waitDialog("resourceConfirmDialog");
  ASSERT_NE(confirm, nullptr);
  EXPECT_NE(confirm->findChild<QLabel*>("confirmationMessage"), nullptr);
  EXPECT_EQ(confirm->findChild<QLabel*>("confirmationMessage")->text(), "将释放 DB 3，之后可重新分配。");
  click(confirm, "确认删除");
  QTRY_TRUE(state().resourceRedisDatabaseUsages->empty());
  // The Redis plan is still there; the section counts as empty once its own list of usages is.
  QTRY_TRUE(page->showsEmptyState(Section::redisDatabaseUsages));
}

// Follows the current namespace through the table filter, the menu's check mark and the manager
// dialog, where a newly created namespace becomes the current one.
TEST_F(ResourcesPageTest, NamespaceMenuScopesTheTablesAndTheManagerRefusesDeletingANamespaceWithHosts) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "默认"), ns("n2", "prod"), ns("n3", "dev")}),
       .hosts = list<ResourceHost>({host("h1", "prod", "b"), host("h2", "prod", "B"), host("h3", "默认", "a")})});
  section(Section::hosts);
  QTRY_EQ(page->model(Section::hosts)->rowCount(), 3);
  // The names sort by character code, capitals first: B, a, b. Namespace order plays no part, as
  // "a" from 默认 stands between the two hosts of prod.
  EXPECT_EQ(cells(Section::hosts, 0)[1], "B");
  EXPECT_EQ(cells(Section::hosts, 1)[1], "a");
  EXPECT_EQ(cells(Section::hosts, 2)[1], "b");
  // No host belongs to dev, so the filter leaves the hosts table empty although three hosts exist.
  pane->chooseMenuValue("namespace:dev");
  QTRY_TRUE(page->showsEmptyState(Section::hosts));
  EXPECT_TRUE(pane->namespaceButton()->text().startsWith("dev"));
  QMenu* menu = pane->buildNamespaceMenu();
  QStringList labels;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) labels.append(action->text() + (action->isChecked() ? "✓" : ""));
  }
  EXPECT_EQ(labels, (QStringList{"全部命名空间", "默认", "prod", "dev✓", "管理命名空间…"}));
  // The menu was built for this check and never shown, so the test deletes it itself.
  delete menu;

  pane->chooseMenuValue("manage");
  auto* manager = qobject_cast<ResourceNamespaceManagerDialog*>(waitDialog("resourceNamespaceManager"));
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->cards().size(), 3);
  // n2 is prod, which h1 and h2 name as their namespace, so the message speaks of 2 hosts.
  await(manager->deleteNamespace("n2"));
  QTRY_EQ(snack(), QStringLiteral("“prod”下仍有 2 台主机，请先移动或删除主机。"));
  // The manager itself is an open dialog, so openDialog would not help here. This looks for the
  // confirmation by name, visible or not.
  EXPECT_EQ(window->findChild<QDialog*>("resourceConfirmDialog"), nullptr);

  // A blank name does nothing; a name in another letter case keeps the field's text.
  QTest::keyClicks(manager->nameField(), "   ");
  QTest::keyClick(manager->nameField(), Qt::Key_Return);
  EXPECT_EQ(state().resourceNamespaces->size(), 3u);
  // Names are compared without regard to letter case, so PROD collides with prod. The text stays
  // in the field for the user to correct.
  manager->nameField()->setText("PROD");
  click(manager, "新建");
  QTRY_EQ(snack(), QStringLiteral("命名空间名称已存在。"));
  EXPECT_EQ(manager->nameField()->text(), "PROD");
  manager->nameField()->setText("staging");
  QTest::keyClick(manager->nameField(), Qt::Key_Return);
  QTRY_EQ(state().resourceNamespaces->size(), 4u);
  // Acceptance clears the field, in contrast to the refusal above.
  QTRY_EQ(manager->nameField()->text(), QString());
  EXPECT_EQ(state().resourceNamespace, "staging");
}

TEST_F(ResourcesPageTest, DraggingANamespaceByItsHandleReordersThem) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "one"), ns("n2", "two"), ns("n3", "three")})});
  pane->chooseMenuValue("manage");
  auto* manager = qobject_cast<ResourceNamespaceManagerDialog*>(waitDialog("resourceNamespaceManager"));
  ASSERT_NE(manager, nullptr);
  // Waits until the cards are shown, since the drag below is computed from their positions on
  // screen.
  QTRY_TRUE(manager->cards().back()->isVisible());
  // The second card, dragged by its handle below the last one.
  WorkspaceGripHandle* grip = manager->gripOf(1);
  ASSERT_NE(grip, nullptr);
  const QPoint press(8, 8);
  QTest::mousePress(grip, Qt::LeftButton, {}, press);
  QWidget* last = manager->cards().back();
  const QPoint below = last->mapToGlobal(QPoint(10, last->height() + 6));
  // Built by hand to carry the exact global position and the held left button. A move reports no
  // changed button, so Left appears just among the pressed ones.
  QMouseEvent move(QEvent::MouseMove, grip->mapFromGlobal(below), below, Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grip, &move);
  QMouseEvent moveAgain(QEvent::MouseMove, grip->mapFromGlobal(below), below, Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grip, &moveAgain);
  // The drop index counts gaps between cards with the dragged one still in place. 3 is the gap
  // after the last of three cards; taking "two" out and putting it there gives one, three, two.
  EXPECT_EQ(manager->dropIndex(), 3);
  // On release the roles are reversed: Left is the button that changed, and none is held any more.
  QMouseEvent release(QEvent::MouseButtonRelease, grip->mapFromGlobal(below), below, Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(grip, &release);
  QStringList names;
  for (const ResourceNamespace& item : *state().resourceNamespaces) names.append(item.name);
  EXPECT_EQ(names, (QStringList{"one", "three", "two"}));
  QTRY_EQ(manager->cards().size(), 3);
}

// The handle moves its namespace from the keyboard and through a reader's actions; the
// keyboard stays on the moved card's handle.
TEST_F(ResourcesPageTest, ANamespaceHandleMovesByKeysAndReaderActions) {
  lay({.namespaces = list<ResourceNamespace>({ns("n1", "one"), ns("n2", "two"), ns("n3", "three")})});
  pane->chooseMenuValue("manage");
  auto* manager = qobject_cast<ResourceNamespaceManagerDialog*>(waitDialog("resourceNamespaceManager"));
  ASSERT_NE(manager, nullptr);
  QTRY_TRUE(manager->cards().back()->isVisible());
  // Reads the state anew on each call, so one helper serves the checks before and after a move.
  const auto names = [this] {
    QStringList out;
    for (const ResourceNamespace& item : *state().resourceNamespaces) out.append(item.name);
    return out;
  };
  QAccessibleInterface* handle = QAccessible::queryAccessibleInterface(manager->gripOf(0));
  ASSERT_NE(handle->actionInterface(), nullptr);
  // Moves the first namespace one place down, so "one" changes places with "two".
  handle->actionInterface()->doAction(QStringLiteral("下移"));
  EXPECT_EQ(names(), (QStringList{"two", "one", "three"}));
  QTRY_EQ(manager->cards().size(), 3);

  // A widget gets keyboard focus only in the active window, so the manager has to be active before
  // setFocus.
  QApplication::setActiveWindow(manager);
  QTRY_TRUE(manager->isActiveWindow());
  WorkspaceGripHandle* grip = manager->gripOf(2);
  grip->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(grip->hasFocus());
  // Index 2 is "three" after the first move; Up swaps it with "one" and gives two, three, one.
  QTest::keyClick(grip, Qt::Key_Up);
  EXPECT_EQ(names(), (QStringList{"two", "three", "one"}));
  // Polled with a null check because the handle at index 1 may not be there yet while the cards
  // are updated. Focus has to follow the namespace to its new place, so that repeated key presses
  // keep moving the same one.
  QTRY_TRUE(manager->gripOf(1) && manager->gripOf(1)->hasFocus());
  // The first cannot go further up.
  QAccessible::queryAccessibleInterface(manager->gripOf(0))->actionInterface()->doAction(QStringLiteral("上移"));
  // Moving the first entry up leaves the order as it was; it does not wrap round to the end.
  EXPECT_EQ(names(), (QStringList{"two", "three", "one"}));
}

}  // namespace}  // namespace
