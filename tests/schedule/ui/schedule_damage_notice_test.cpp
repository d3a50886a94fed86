#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>

#include "features/schedule/domain/schedule_labels.h"
#include "schedule/ui/schedule_page_support.h"
#include "support/shell_window.h"

// A damaged events file costs the list (no built-in events stand in), the user is told on the
// schedule page, once, that it was damaged and where its bytes were kept, and the file is left
// unwritten until the user starts it anew.
namespace {

using namespace schedule_page_test;

class ScheduleDamageNoticeTest : public DataRootTest {
 protected:
  void showSchedule() {
    shown.show(controller, WorkspaceRoute::schedule);
    page = shown.page<SchedulePage>(WorkspaceRoute::schedule);
    ASSERT_NE(page, nullptr);
  }

  WorkspaceController controller;  // outlives the window, whose shell uses it
  ShellWindow shown;
  SchedulePage* page = nullptr;
};

TEST_F(ScheduleDamageNoticeTest, TheUserIsToldOnceWhereTheDamagedFilesCopyIsKept) {
  const QString events = file(QStringLiteral("schedule/events.json"));
  const QByteArray damaged = QByteArray("[{\"id\": \"e-1\", \"title\": \"cut") + QByteArray("\xff\xfe", 2);
  QDir().mkpath(QFileInfo(events).path());
  {
    QFile out(events);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(damaged);
  }
  await(controller.load());
  showSchedule();
  ASSERT_NE(page->damageNotice(), nullptr);
  EXPECT_TRUE(page->damageNotice()->isVisible());
  const QString text = page->damageNoticeText()->text();
  const QStringList copies = QDir(QFileInfo(events).path()).entryList({QStringLiteral("events.json.corrupt-*")});
  ASSERT_EQ(copies.size(), 1);
  const QString copy = QFileInfo(events).path() + u'/' + copies[0];
  EXPECT_TRUE(text.contains(QStringLiteral("events.json")) && text.contains(QStringLiteral("已损坏")) && text.contains(copy))
      << text.toStdString();
  EXPECT_EQ(readFileBytes(copy), damaged);
  // No sample events stand in, and the file keeps its bytes through a change.
  EXPECT_TRUE(listItems(controller.state().events).empty());
  WorkspaceState next = controller.state();
  next.events = makeSharedList(std::vector<ScheduleEvent>{
      ScheduleEvent::fromJson(Json{{"id", "e-new"}, {"title", "新"}, {"date", "2026-03-03"}})});
  controller.replaceState(next);
  controller.notifyAndPersist();
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readFileBytes(events), damaged);
  EXPECT_FALSE(controller.unsavedLabels().isEmpty());

  // "知道了" through its accessible action; a page shown again for this load says nothing more.
  QAbstractButton* dismiss = findButton(page, QStringLiteral("知道了"));
  ASSERT_NE(dismiss, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(dismiss);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(page->damageNotice() == nullptr);
  showSchedule();
  EXPECT_EQ(page->damageNotice(), nullptr);
}

TEST_F(ScheduleDamageNoticeTest, StartingAnewWritesTheScheduleAndKeepsTheCopy) {
  const QString events = file(QStringLiteral("schedule/events.json"));
  QDir().mkpath(QFileInfo(events).path());
  writeFileText(events, QStringLiteral("[{\"id\": \"e-1\", \"title"));
  await(controller.load());
  showSchedule();
  ASSERT_NE(page->damageNotice(), nullptr);
  QAbstractButton* startAnew = findButton(page, QStringLiteral("重新开始"));
  ASSERT_NE(startAnew, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(startAnew);
  ASSERT_NE(accessible, nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_TRUE(page->damageNotice() == nullptr);
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readFileText(events).trimmed(), QStringLiteral("[]"));
  EXPECT_EQ(QDir(QFileInfo(events).path()).entryList({QStringLiteral("events.json.corrupt-*")}).size(), 1);
  EXPECT_TRUE(controller.unsavedLabels().isEmpty());
}

TEST_F(ScheduleDamageNoticeTest, ASoundFileSaysNothing) {
  await(controller.load());
  showSchedule();
  EXPECT_EQ(page->damageNotice(), nullptr);
}

}  // namespace
