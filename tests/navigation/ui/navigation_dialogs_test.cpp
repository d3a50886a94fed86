// The import and export dialogs, driven offscreen as a user would.
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "features/navigation/presentation/navigation_export_dialog.h"
#include "features/navigation/presentation/navigation_import_dialog.h"
#include "support/dialog_waits.h"
#include "support/test_support.h"
#include "support/typing.h"

namespace {

// Runs a dialog's task and keeps what it answers.
template <typename T>
struct Answer {
  // Set after value, so a test that has seen it may read the answer.
  bool done = false;
  // Empty while the dialog is open and also after a cancel; done tells the two apart.
  std::optional<T> value;
  // Has to stay the last member. The task starts running inside the constructor and can finish
  // there, so done and value must be initialised before it.
  QCoro::Task<void> runner;
  // The coroutine gets its inputs as parameters, which live in its frame; captures would die with
  // the temporary lambda. It keeps a pointer to this object, which therefore must stay in place
  // until the task is done.
  explicit Answer(QCoro::Task<std::optional<T>>&& task)
      : runner([](QCoro::Task<std::optional<T>> inner, Answer* self) -> QCoro::Task<void> {
          self->value = co_await std::move(inner);
          self->done = true;
        }(std::move(task), this)) {}
};

// Works through the accessibility interface, so a button that a screen reader could not press
// fails here.
void press(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  QAccessibleInterface* item = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->actionInterface(), nullptr);
  // The press action clicks a moment later, as a key press would.
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Waits for the click itself, so the caller can check its direct effects on the next line.
  QTRY_TRUE(clicked.count() > 0);
}

// Beta comes second on purpose: when it is preselected, that cannot be the default first entry.
std::vector<NavCategory> categories() {
  return {NavCategory{QStringLiteral("navigation/W/A"), QStringLiteral("Alpha"), QString(), {}},
          NavCategory{QStringLiteral("navigation/W/B"), QStringLiteral("Beta"), QString(), {}}};
}

// The dialogs need a shown parent window, in which the tests then look for them.
class NavigationDialogsTest : public ::testing::Test {
 protected:
  NavigationDialogsTest() {
    window_.resize(900, 700);
    window_.show();
  }
  QWidget window_;
};

TEST_F(NavigationDialogsTest, ImportDialogPastesParsesAndAnswers) {
  // The task is started and not awaited, because the test has to work the dialog while it is open.
  Answer<NavImportResult> answer(showNavImportDialog(&window_, categories(), QStringLiteral("navigation/W/B")));
  auto* dialog = waitForDialog<QDialog>(&window_, "navImportDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QComboBox*>()->currentText(), QStringLiteral("Beta"));
  auto* list = dialog->findChild<QPlainTextEdit*>(QStringLiteral("navImportList"));
  auto* error = dialog->findChild<QLabel*>(QStringLiteral("navImportError"));
  // The list takes the focus by itself, once the event loop has run.
  QTRY_TRUE(list->hasFocus());

  // Importing an empty list shows the error and keeps the dialog open.
  press(findButton(dialog, QStringLiteral("导入")));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QStringLiteral("请至少输入一条非空链接，或使用“标题 | 链接”的格式。"));

  typeText(list, QStringLiteral("old text"));
  // A clipboard of blanks counts as empty, and what was typed before must survive the failed
  // paste.
  QGuiApplication::clipboard()->setText(QStringLiteral("   "));
  press(findButton(dialog, QStringLiteral("粘贴剪贴板")));
  EXPECT_EQ(error->text(), QStringLiteral("剪贴板中没有可用的纯文本内容。"));
  EXPECT_EQ(list->toPlainText(), QStringLiteral("old text"));

  // A good paste replaces the old text, trims both ends, turns CRLF into a plain newline and hides
  // the error.
  QGuiApplication::clipboard()->setText(QStringLiteral("  Figma | https://figma.com\r\nhttps://www.github.com/x  \n"));
  press(findButton(dialog, QStringLiteral("粘贴剪贴板")));
  EXPECT_EQ(list->toPlainText(), QStringLiteral("Figma | https://figma.com\nhttps://www.github.com/x"));
  EXPECT_FALSE(error->isVisible());

  auto* tags = dialog->findChild<QLineEdit*>();
  // The repeated tag is dropped when the answer is built.
  typeText(tags, QStringLiteral("设计, 研究, 设计"));
  press(findButton(dialog, QStringLiteral("导入")));
  QTRY_TRUE(answer.done);
  ASSERT_TRUE(answer.value.has_value());
  EXPECT_EQ(answer.value->categoryId, QStringLiteral("navigation/W/B"));
  ASSERT_EQ(answer.value->drafts.size(), 2u);
  EXPECT_EQ(answer.value->drafts[0].title, QStringLiteral("Figma"));
  EXPECT_EQ(answer.value->drafts[1].title, QStringLiteral("github.com"));
  EXPECT_EQ(answer.value->drafts[1].tags, (QStringList{"设计", "研究"}));
}

TEST_F(NavigationDialogsTest, ImportDialogCancelsAndNeedsACategory) {
  // Without a category there is nothing to import into, so the task ends at once with no answer.
  // That is why done is checked without waiting.
  Answer<NavImportResult> none(showNavImportDialog(&window_, {}, QString()));
  EXPECT_TRUE(none.done);
  EXPECT_FALSE(none.value.has_value());
  // An unknown id falls back to the first category.
  Answer<NavImportResult> answer(showNavImportDialog(&window_, categories(), QStringLiteral("missing")));
  auto* dialog = waitForDialog<QDialog>(&window_, "navImportDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QComboBox*>()->currentText(), QStringLiteral("Alpha"));
  // With a usable link typed, the missing answer can come from the cancel alone.
  typeText(dialog->findChild<QPlainTextEdit*>(), QStringLiteral("a.org"));
  press(findButton(dialog, QStringLiteral("取消")));
  QTRY_TRUE(answer.done);
  EXPECT_FALSE(answer.value.has_value());
}

TEST_F(NavigationDialogsTest, ExportDialogChoosesSpaces) {
  // The second space has no categories and is still offered.
  const std::vector<NavSpace> spaces{
      NavSpace{QStringLiteral("navigation/A"), QStringLiteral("工作"), QString(), {QStringLiteral("x"), QStringLiteral("y")}},
      NavSpace{NavSpace::defaultId(), QStringLiteral("默认"), QString(), {}}};
  Answer<QSet<QString>> answer(showNavigatorExportDialog(&window_, spaces));
  auto* dialog = waitForDialog<QDialog>(&window_, "navExportDialog");
  ASSERT_NE(dialog, nullptr);
  // The object name of a box is a fixed prefix followed by the space's id.
  auto* work = dialog->findChild<QCheckBox*>(QStringLiteral("nav-export-space-navigation/A"));
  auto* fallback = dialog->findChild<QCheckBox*>(QStringLiteral("nav-export-space-nav-space-default"));
  ASSERT_TRUE(work && fallback);
  EXPECT_TRUE(work->isChecked() && fallback->isChecked());
  EXPECT_TRUE(dialog->findChildren<QLabel*>().size() > 0);
  QAbstractButton* exportButton = findButton(dialog, QStringLiteral("导出"));
  // The same button reads 取消全选 while the boxes are ticked and 全选 once they are not.
  ASSERT_NE(findButton(dialog, QStringLiteral("取消全选")), nullptr);
  // With both boxes cleared there is nothing to export, so the export button goes grey.
  work->click();
  fallback->click();
  EXPECT_FALSE(exportButton->isEnabled());
  press(findButton(dialog, QStringLiteral("全选")));
  EXPECT_TRUE(work->isChecked() && fallback->isChecked());
  EXPECT_TRUE(exportButton->isEnabled());
  ASSERT_NE(findButton(dialog, QStringLiteral("取消全选")), nullptr);
  // The answer holds the ids of the spaces still ticked, here just the first.
  fallback->click();
  press(exportButton);
  QTRY_TRUE(answer.done);
  ASSERT_TRUE(answer.value.has_value());
  EXPECT_EQ(*answer.value, (QSet<QString>{QStringLiteral("navigation/A")}));
}

}  // namespace
