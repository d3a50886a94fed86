/*
 * Drives confirmation dialogs over a real main window, then checks the parts from which dialogs
 * are built. The fixture starts a question as a detached coroutine, so a test goes on at once: it
 * finds the dialog by object name, acts on it, and waits until the answer lands in a shared
 * optional. The waits keep the event loop turning, which lets the coroutine finish. The later
 * tests need no question, so they build a plain QDialog on the stack and inspect what the helpers
 * return.
 */
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "support/app_style.h"
#include "support/test_support.h"

namespace {

// A window to open the kit's dialogs over, and the answer of the last one asked.
class DialogKitTest : public ::testing::Test {
 protected:
  // The window is shown and made active before any question, because keyboard focus only takes
  // effect inside an active window.
  void SetUp() override {
    window.resize(800, 600);
    window.setCentralWidget(new QWidget);
    window.show();
    QApplication::setActiveWindow(&window);
  }

  // Returns while the question is still open. The lambda captures nothing on purpose: captures
  // live in the temporary closure, which is gone once this statement ends, whereas parameters are
  // copied into the coroutine's own frame. The answer is written through a pointer into the
  // fixture, so a test should wait for it before ending.
  void ask(Confirmation confirmation) {
    // Clearing first keeps an earlier answer from satisfying the next wait.
    answer.reset();
    startDetached([](QWidget* context, Confirmation c, std::optional<bool>* out) -> QCoro::Task<void> {
      auto asking = showConfirmationDialog(context, std::move(c));
      *out = co_await std::move(asking);
    }(window.centralWidget(), std::move(confirmation), &answer));
  }

  // Polls until a dialog of that name under the window is visible, and gives null if the wait runs
  // out.
  QDialog* shown(const QString& name) {
    QDialog* dialog = nullptr;
    const bool found = QTest::qWaitFor([&] {
      dialog = window.findChild<QDialog*>(name);
      return dialog && dialog->isVisible();
    });
    // On a timeout the pointer may still name a hidden dialog, so the result of the wait decides,
    // not the pointer.
    return found ? dialog : nullptr;
  }

  // Matches the accessible name rather than the visible text, and gives null when no button has
  // it.
  static QPushButton* button(QDialog* dialog, const QString& name) {
    for (auto* candidate : dialog->findChildren<QPushButton*>()) {
      if (candidate->accessibleName() == name) {
        return candidate;
      }
    }
    return nullptr;
  }

  // Sets no look, so the default applies. The first test finds that default in the same red,
  // #b5483a, as the destructive look.
  static Confirmation deletion() {
    return {QStringLiteral("kitConfirmDialog"), QStringLiteral("删除看板"), QStringLiteral("删除“周报”后无法恢复。"),
            QStringLiteral("删除")};
  }

  // Declared before the window, so the style is in place when the window is built and outlives it
  // on teardown.
  AppStyleSheetOn style;
  QMainWindow window;
  // Empty while the question is open, then true for confirm and false for every way of declining
  // tested here.
  std::optional<bool> answer;
};

TEST_F(DialogKitTest, ConfirmationShowsHeadingMessageAndTwoButtons) {
  ask(deletion());
  QDialog* dialog = shown("kitConfirmDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "删除看板");
  auto* heading = dialog->findChild<QLabel*>("dialogHeading");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text(), "删除看板");
  // pixelSize() is -1 for a font sized in points, so this also requires the size to be set in
  // pixels.
  EXPECT_EQ(heading->font().pixelSize(), AppSizes::dialogHeadingText);
  EXPECT_TRUE(heading->font().bold());
  EXPECT_EQ(dialog->findChild<QLabel*>("confirmationMessage")->text(), "删除“周报”后无法恢复。");
  QStringList labels;
  for (auto* b : dialog->findChildren<QPushButton*>()) {
    labels << b->text();
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then
    // press one. Both flags must be off for the key test below to hold.
    EXPECT_FALSE(b->isDefault() || b->autoDefault()) << b->text().toStdString();
  }
  // The list follows child order, so this checks that cancel comes before confirm as well as the
  // wording.
  EXPECT_EQ(labels, (QStringList{"取消", "删除"}));
  EXPECT_EQ(shownColour(button(dialog, "删除"), QPalette::Button), QColor("#b5483a"));
  button(dialog, "取消")->click();
  QTRY_TRUE(answer.has_value());
  EXPECT_EQ(answer, std::optional<bool>(false));
}

TEST_F(DialogKitTest, EachLookFillsTheConfirmButtonInItsColour) {
  const std::vector<std::pair<DialogChoiceLook, QString>> looks = {
      {DialogChoiceLook::destructive, "#b5483a"},
      {DialogChoiceLook::clearing, "#c16455"},
      {DialogChoiceLook::emphasised, "#2d68c4"},
      {DialogChoiceLook::plain, ""},
  };
  // Each pass asks a fresh question, reads the colours while the dialog is still up, and only then
  // confirms.
  for (const auto& [look, colour] : looks) {
    Confirmation confirmation = deletion();
    confirmation.look = look;
    ask(confirmation);
    QDialog* dialog = shown("kitConfirmDialog");
    ASSERT_NE(dialog, nullptr);
    const QColor fill = shownColour(button(dialog, "删除"), QPalette::Button);
    const QColor plainFill = shownColour(button(dialog, "取消"), QPalette::Button);
    // The plain look is compared with the cancel button's fill in the same dialog instead of a
    // fixed colour.
    EXPECT_EQ(fill, colour.isEmpty() ? plainFill : QColor(colour)) << fill.name().toStdString();
    button(dialog, "删除")->click();
    QTRY_TRUE(answer.has_value());
    EXPECT_EQ(answer, std::optional<bool>(true));
    // Every pass uses the same object name. Without waiting for the old dialog to go, the next
    // search could return the one just closed.
    QTRY_TRUE(!window.findChild<QDialog*>("kitConfirmDialog"));
  }
}

TEST_F(DialogKitTest, KeysAndDismissalsNeverConfirm) {
  // Enter on either button does nothing; Escape answers no.
  ask(deletion());
  QDialog* dialog = shown("kitConfirmDialog");
  ASSERT_NE(dialog, nullptr);
  for (const QString& name : {QStringLiteral("取消"), QStringLiteral("删除")}) {
    button(dialog, name)->setFocus();
    QTest::keyClick(button(dialog, name), Qt::Key_Return);
    // Lets any queued work run first, so an answer that was merely late would still be caught by
    // the checks below.
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible()) << name.toStdString();
    EXPECT_FALSE(answer.has_value());
  }
  QTest::keyClick(dialog, Qt::Key_Escape);
  QTRY_TRUE(answer.has_value());
  EXPECT_EQ(answer, std::optional<bool>(false));

  // A press on the dimmed window beside the dialog answers no as well.
  ask(deletion());
  dialog = shown("kitConfirmDialog");
  ASSERT_NE(dialog, nullptr);
  QWidget* barrier = window.findChild<QWidget*>("managedDialogBarrier");
  ASSERT_NE(barrier, nullptr);
  // The point is in the barrier's own coordinates, close to its top left corner.
  QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTRY_TRUE(answer.has_value());
  EXPECT_EQ(answer, std::optional<bool>(false));
}

TEST_F(DialogKitTest, ButtonsWorkThroughTheirAccessibleActions) {
  // Either button ends the question, so each one gets its own dialog.
  for (const auto& [name, expected] :
       {std::pair{QStringLiteral("删除"), true}, std::pair{QStringLiteral("取消"), false}}) {
    ask(deletion());
    QDialog* dialog = shown("kitConfirmDialog");
    ASSERT_NE(dialog, nullptr);
    // Qt keeps ownership of the interface, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button(dialog, name));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), name);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_TRUE(answer.has_value());
    EXPECT_EQ(answer, std::optional<bool>(expected)) << name.toStdString();
  }
}

TEST(DialogParts, ErrorLineShowsOnlyWhileItHoldsText) {
  AppStyleSheetOn style;
  QDialog dialog;
  auto* column = new QVBoxLayout(&dialog);
  QLabel* error = dialogErrorLabel(&dialog, QStringLiteral("kitError"));
  column->addWidget(error);
  // A child is never visible before its window is shown. Showing the dialog first makes the hidden
  // check below say something about the label itself.
  dialog.show();
  EXPECT_EQ(error->objectName(), "kitError");
  EXPECT_FALSE(error->isVisible());
  EXPECT_TRUE(error->wordWrap());
  EXPECT_EQ(shownColour(error, QPalette::WindowText), QColor("#b5483a"));
  showDialogError(error, QStringLiteral("名称不能为空。"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), "名称不能为空。");
  // An empty message is how a caller takes the line away again.
  showDialogError(error, QString());
  EXPECT_FALSE(error->isVisible());
}

TEST(DialogParts, ColumnAndActionsFrameADialog) {
  AppStyleSheetOn style;
  QDialog dialog;
  QVBoxLayout* column = dialogColumn(&dialog, QStringLiteral("新建看板"), 10);
  EXPECT_EQ(dialog.windowTitle(), "新建看板");
  EXPECT_EQ(column->spacing(), 10);
  EXPECT_EQ(column->contentsMargins(), QMargins(AppSizes::dialogMarginLeft, AppSizes::dialogMarginTop,
                                                AppSizes::dialogMarginRight, AppSizes::dialogMarginBottom));
  EXPECT_EQ(dialog.findChild<QLabel*>("dialogHeading")->text(), "新建看板");
  DialogActions actions = dialogActions(&dialog, QStringLiteral("创建"));
  // The helper hands back the button row unplaced, and the caller adds it to the column.
  column->addLayout(actions.row);
  EXPECT_EQ(actions.cancel->accessibleName(), "取消");
  EXPECT_EQ(actions.confirm->accessibleName(), "创建");
  // With no look given, the confirm button takes the same blue as the emphasised look above.
  EXPECT_EQ(shownColour(actions.confirm, QPalette::Button), QColor("#2d68c4"));
  int confirmed = 0;
  QObject::connect(actions.confirm, &QPushButton::clicked, [&] { ++confirmed; });
  dialog.show();
  QTest::mouseClick(actions.confirm, Qt::LeftButton);
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(dialog.isVisible()) << "the confirm button is the caller's";
  // Cancel needs no connection from the test: the helper has already wired it to close the dialog.
  QTest::mouseClick(actions.cancel, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(DialogParts, ScrollBodyScrollsOnlyUpAndDown) {
  QDialog dialog;
  const auto [scroll, body, column] = dialogScrollBody(&dialog, 300);
  EXPECT_EQ(scroll->parentWidget(), &dialog);
  // Equal minimum and maximum pin the body at 300, leaving height as the only direction that can
  // grow.
  EXPECT_EQ(body->minimumWidth(), 300);
  EXPECT_EQ(body->maximumWidth(), 300);
  EXPECT_EQ(column->parentWidget(), body);
  EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(scroll->widgetResizable());
  // The body takes its column layout with it. The scroll area is the dialog's child and goes when
  // the dialog does.
  delete body;
}

}  // namespace
