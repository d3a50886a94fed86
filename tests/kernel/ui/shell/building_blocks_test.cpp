/*
 * Drives the shell's small widgets and dialogs through real Qt events and checks what the user
 * would see. Enter presses and input-method events go straight to a field, so their effect is
 * there when the call returns; toasts, dialog closes and the end of a composition need the event
 * loop and are waited for. The dialog helpers hand back a task: a timer or a press acts on the
 * dialog while the test awaits that task, and the answer is then compared. The last test changes
 * application-wide looks, so it saves them first and puts them back for the tests that follow.
 */
#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QImage>
#include <QStyle>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/ask_text.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/menu_position.h"
#include "app/shell/plan_message_toast.h"
#include "app/shell/section_card.h"
#include "app/shell/titlebar_regions.h"
#include "support/accessible_press.h"
#include "support/app_style.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"

namespace {

// Puts the field into a running composition. Preedit text is drawn in the field but is no part of
// its text(), and sendEvent delivers at once, so the composition has begun when this returns.
void sendPreedit(QWidget* field, const QString& preedit) {
  QInputMethodEvent event(preedit, {});
  QApplication::sendEvent(field, &event);
}

void sendCommit(QWidget* field, const QString& commit) {
  // A default-built event carries an empty preedit, so the same event ends the composition and
  // inserts the committed text.
  QInputMethodEvent event;
  event.setCommitString(commit);
  QApplication::sendEvent(field, &event);
}

// A dialog with a main field, a second field and a button; counts submissions.
struct PromptDialog {
  // Declared first because the widgets below take its address as their parent; it also deletes
  // them. The constructor's lambdas capture this, so a PromptDialog has to stay where it was
  // built.
  QDialog dialog;
  QLineEdit* main = new QLineEdit(&dialog);
  QLineEdit* other = new QLineEdit(&dialog);
  QPushButton* button = new QPushButton(QStringLiteral("确定"), &dialog);
  int submits = 0;
  int buttonClicks = 0;

  explicit PromptDialog(bool withController) {
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(main);
    layout->addWidget(other);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    // The submitter is parented to the dialog, which is why tests can reach it with findChild. A
    // null controller means that no single field is tracked.
    new DialogSubmitOnEnter(&dialog, [this] { ++submits; }, withController ? main : nullptr);
    dialog.show();
    // Keyboard focus needs an active window; without this, setFocus would only be remembered for
    // later.
    QApplication::setActiveWindow(&dialog);
  }
  void focus(QWidget* widget) {
    widget->setFocus();
    QApplication::processEvents();
  }
};

// Shows what decides whether Enter submits. With a controller it submits wherever the focus is,
// even on the button; without one the focus must be in a text field. In the last row neither
// holds, so both counters stay 0.
TEST(DialogSubmitOnEnter, EnterSubmitsOnlyWithATextInputAndNoComposition) {
  struct Case {
    const char* name;
    bool withController;
    QString focused;  // "main", "other", "button"
    int expectedSubmits;
  };
  const Case cases[] = {
      {"controller, focus in main field", true, "main", 1},
      {"controller, focus on the button", true, "button", 1},
      {"no controller, focus in a field", false, "other", 1},
      {"no controller, focus on the button", false, "button", 0},
  };
  for (const Case& c : cases) {
    // A new dialog for each case, so the counters start from 0.
    PromptDialog prompt(c.withController);
    // The casts give the three branches one type; QLineEdit* and QPushButton* have no implicit
    // conversion to each other.
    QWidget* target = c.focused == "main" ? static_cast<QWidget*>(prompt.main)
                      : c.focused == "other" ? static_cast<QWidget*>(prompt.other)
                                             : static_cast<QWidget*>(prompt.button);
    prompt.focus(target);
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(prompt.submits, c.expectedSubmits) << c.name;
    // The binding takes the key: the focused button never acts on it.
    EXPECT_EQ(prompt.buttonClicks, 0) << c.name;
  }
}

// The count is read once, after three presses: a single one of them submitting would make it 1 or
// more. Key_Enter with the keypad modifier is the numeric pad's key, distinct from Key_Return.
TEST(DialogSubmitOnEnter, ModifiedAndKeypadEnterAreNotBound) {
  PromptDialog prompt(true);
  prompt.focus(prompt.main);
  QTest::keyClick(prompt.main, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(prompt.main, Qt::Key_Return, Qt::ControlModifier);
  QTest::keyClick(prompt.main, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(prompt.submits, 0);
}

// Follows one composition to its end: Enter with "ni" still in preedit gives 0, Enter right after
// the commit gives 0, and Enter once composing() has turned false gives 1.
TEST(DialogSubmitOnEnter, TheEnterThatCommitsACompositionDoesNotSubmit) {
  PromptDialog prompt(true);
  prompt.focus(prompt.main);
  sendPreedit(prompt.main, QStringLiteral("ni"));
  QTest::keyClick(prompt.main, Qt::Key_Return);
  EXPECT_EQ(prompt.submits, 0) << "Enter during the composition";
  sendCommit(prompt.main, QStringLiteral("你"));
  // No wait may come between the commit and this press. Turning the event loop here could let the
  // composition end, and the press would then count.
  QTest::keyClick(prompt.main, Qt::Key_Return);
  EXPECT_EQ(prompt.submits, 0) << "Enter in the same frame as the commit";
  // The preedit "ni" never became text and neither Enter changed the field; just the committed
  // character is left.
  EXPECT_EQ(prompt.main->text(), QStringLiteral("你"));
  auto* wrapper = prompt.dialog.findChild<DialogSubmitOnEnter*>();
  // The 10000 ms are an upper bound; the wait returns as soon as the condition holds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !wrapper->composing(); }, 10000)) << "the composition ends a frame later";
  QTest::keyClick(prompt.main, Qt::Key_Return);
  EXPECT_EQ(prompt.submits, 1) << "Enter after the composition has ended";
}

TEST(DialogSubmitOnEnter, OnlyTheTrackedFieldsCompositionCounts) {
  {
    // With a controller, another field's composition does not hold Enter back.
    PromptDialog prompt(true);
    // The controller is the main field, yet the composition and the key both go to the other one.
    prompt.focus(prompt.other);
    sendPreedit(prompt.other, QStringLiteral("ha"));
    QTest::keyClick(prompt.other, Qt::Key_Return);
    EXPECT_EQ(prompt.submits, 1);
  }
  {
    // Without one, the focused field's own composition does.
    PromptDialog prompt(false);
    prompt.focus(prompt.other);
    sendPreedit(prompt.other, QStringLiteral("ha"));
    QTest::keyClick(prompt.other, Qt::Key_Return);
    EXPECT_EQ(prompt.submits, 0);
    // Without a controller the Enter straight after the commit already submits, with no wait for a
    // later frame as in the tracked case above.
    sendCommit(prompt.other, QStringLiteral("哈"));
    QTest::keyClick(prompt.other, Qt::Key_Return);
    EXPECT_EQ(prompt.submits, 1);
  }
  {
    // A new controller starts without the old one's composition.
    PromptDialog prompt(true);
    prompt.focus(prompt.main);
    sendPreedit(prompt.main, QStringLiteral("ni"));
    auto* wrapper = prompt.dialog.findChild<DialogSubmitOnEnter*>();
    ASSERT_TRUE(wrapper->composing());
    // The main field still holds its preedit here. Changing the controller resets composing() at
    // once, so the next Enter submits although it is sent to the field that was composing.
    wrapper->setController(prompt.other);
    EXPECT_FALSE(wrapper->composing());
    QTest::keyClick(prompt.main, Qt::Key_Return);
    EXPECT_EQ(prompt.submits, 1);
  }
}

// Gives each toast test a shown window of its own with a toaster on it. The window is declared
// first since the toaster takes its address, and so it is also destroyed last.
class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 600);
    window.show();
  }
  // Folds two states into nullptr, no toast widget at all and one that exists but is hidden, so
  // callers can wait on a single condition.
  QWidget* visibleToast() const {
    QWidget* toast = toaster.toastWidget();
    return toast && toast->isVisible() ? toast : nullptr;
  }
  QMainWindow window;
  PlanMessageToast toaster{&window};
};

// The blanks around the message are dropped before it is shown, and the toast neither takes mouse
// events nor focus from the window beneath it.
TEST_F(ToastTest, ShowsTrimmedTextCentredAndHidesAfterItsDuration) {
  toaster.show(QStringLiteral("  已保存  "), 400);
  QWidget* toast = visibleToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toaster.text(), QStringLiteral("已保存"));
  EXPECT_LE(toast->width(), 420);
  EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(toast->focusPolicy(), Qt::NoFocus);
  const QPoint windowCentre = window.geometry().center();
  // manhattanLength adds the horizontal and the vertical offset, so the two together may be 4
  // pixels, which leaves room for rounding.
  EXPECT_LE((toast->geometry().center() - windowCentre).manhattanLength(), 4);
  EXPECT_TRUE(QTest::qWaitFor([&] { return visibleToast() == nullptr; }, 10000));
}

// The durations are far apart, so no assertion depends on how fast the machine runs.
TEST_F(ToastTest, ANewToastReplacesTheOldOneAndKeepsItsFullDuration) {
  // The first toast would end after 50 ms. If its timer survived the replacement, it would hide
  // the second one long before that one's 60000 ms are over.
  toaster.show(QStringLiteral("第一条"), 50);
  toaster.show(QStringLiteral("第二条"), 60000);
  EXPECT_EQ(toaster.text(), QStringLiteral("第二条"));
  // Timers fire in the order they fall due: once this one has, so would the first toast's end.
  bool pastFirstEnd = false;
  QTimer::singleShot(200, [&] { pastFirstEnd = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return pastFirstEnd; }, 10000));
  EXPECT_NE(visibleToast(), nullptr) << "the first toast's end left the second alone";
  EXPECT_EQ(toaster.text(), QStringLiteral("第二条"));

  // The reverse case: had the new toast kept the 60000 ms of the old one, the 20000 ms wait below
  // would run out.
  toaster.show(QStringLiteral("第三条"), 60000);
  toaster.show(QStringLiteral("第四条"), 50);
  EXPECT_TRUE(QTest::qWaitFor([&] { return visibleToast() == nullptr; }, 20000)) << "the new toast has its own duration";
}

// A short text gets a narrow box and a long one grows to the cap near 420. In a window 300 wide
// the same long text has to stay within 260, so the window's width limits the box too.
TEST_F(ToastTest, TheBoxFitsItsTextUpToItsWidestAndWrapsLongerOnes) {
  struct Case {
    int windowWidth;
    QString message;
    int minWidth, maxWidth;
  };
  const QString longText = QStringLiteral("这是一条很长的提示，用来确认提示框在到达最大宽度之后会换行显示全部内容，而不会被截断。");
  const Case cases[] = {
      {900, QStringLiteral("已保存"), 40, 160},
      {900, longText, 380, 420},
      {300, longText, 220, 260},
  };
  for (const Case& c : cases) {
    window.resize(c.windowWidth, 600);
    // Lets the resize take effect before the toast is measured against the window.
    QApplication::processEvents();
    toaster.show(c.message);
    QWidget* toast = visibleToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_GE(toast->width(), c.minWidth) << c.message.toStdString();
    EXPECT_LE(toast->width(), c.maxWidth) << c.message.toStdString();
    auto* label = toast->findChild<QLabel*>("planMessageText");
    ASSERT_NE(label, nullptr);
    // heightForWidth is the height the wrapped text needs at the label's present width; a smaller
    // label would cut off lines.
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shows";
    // At least three characters fit on one line, so the box cannot collapse into a column of
    // single characters. For the short message that is its whole text.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(c.message.left(3)));
    toaster.hide();
  }
}

// A message that is blank after trimming is ignored: it opens nothing, and it neither clears nor
// replaces a toast on show. The second hide() finds nothing to hide and has no effect.
TEST_F(ToastTest, BlankMessageShowsNothingAndKeepsAVisibleToast) {
  toaster.show(QStringLiteral("   "));
  EXPECT_EQ(visibleToast(), nullptr);
  toaster.show(QStringLiteral("已复制"));
  toaster.show(QStringLiteral(" \t "));
  EXPECT_EQ(toaster.text(), QStringLiteral("已复制"));
  toaster.hide();
  toaster.hide();
  EXPECT_EQ(visibleToast(), nullptr);
}

TEST(ManagedDialog, AnswersTheValueOnlyAfterTheDialogIsGone) {
  QMainWindow window;
  window.show();
  // A QPointer turns null when the dialog is deleted, which is how the test sees that it is gone.
  QPointer<QDialog> shown;
  auto task = showDialogWithManagedTextControllers<QString>(
      &window, [&](QWidget* parent, std::function<void(QString)> closeWith) {
        auto* dialog = new QDialog(parent);
        auto* field = new QLineEdit(dialog);
        field->setObjectName("name");
        auto* ok = new QPushButton(QStringLiteral("创建"), dialog);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(field);
        layout->addWidget(ok);
        // closeWith is captured by value because the builder's parameter ends when the builder
        // returns, long before the click. With the dialog as context, the connection ends with the
        // dialog.
        QObject::connect(ok, &QPushButton::clicked, dialog, [field, closeWith] { closeWith(field->text()); });
        shown = dialog;
        return dialog;
      });
  // Only fires once await below turns the event loop; by then the dialog has to be on screen.
  QTimer::singleShot(20, [&] {
    ASSERT_TRUE(shown && shown->isVisible());
    shown->findChild<QLineEdit*>("name")->insert(QStringLiteral("新目录"));
    QTest::mouseClick(shown->findChild<QPushButton*>(), Qt::LeftButton);
  });
  const std::optional<QString> answer = await(std::move(task));
  EXPECT_EQ(answer, QStringLiteral("新目录"));
  // Checked with no further turn of the loop, so the dialog must have been deleted before the task
  // gave its answer.
  EXPECT_TRUE(shown.isNull());
}

// Two closes in one turn (a confirm and a cancel landing together): the first answers, the second
// is no more heard of.
TEST(ManagedDialog, TheFirstOfTwoClosesInOneTurnAnswers) {
  QMainWindow window;
  window.show();
  QPointer<QDialog> shown;
  auto task = showDialogWithManagedTextControllers<QString>(
      &window, [&](QWidget* parent, std::function<void(QString)> closeWith) {
        shown = new QDialog(parent);
        // With the dialog as the timer's context, the callback cannot run after the dialog is
        // deleted. The close with a value comes first and the reject second, in one callback, so
        // no event is handled between them.
        QTimer::singleShot(20, shown, [&shown, closeWith] {
          closeWith(QStringLiteral("新名"));
          shown->reject();
        });
        return shown.data();
      });
  EXPECT_EQ(await(std::move(task)), QStringLiteral("新名"));
  EXPECT_TRUE(shown.isNull());
  // Gives work left over from the second close a chance to run while the window is still alive.
  QApplication::processEvents();
}

// Escape and a press outside both give nullopt, which is distinct from an empty text that was
// confirmed. The builder leaves its second parameter unnamed since nothing here confirms.
TEST(ManagedDialog, ClosingWithoutConfirmAnswersNone) {
  enum class Close { escape, clickOutside };
  for (const Close close : {Close::escape, Close::clickOutside}) {
    QMainWindow window;
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    window.resize(900, 700);
    window.show();
    QPointer<QDialog> shown;
    auto task = showDialogWithManagedTextControllers<QString>(&window, [&](QWidget* parent, auto) {
      shown = new QDialog(parent);
      shown->resize(200, 100);
      return shown.data();
    });
    QTimer::singleShot(20, [&] {
      ASSERT_TRUE(shown && shown->isVisible());
      if (close == Close::escape) {
        QTest::keyClick(shown.data(), Qt::Key_Escape);
      } else {
        // A press on the window outside the dialog reaches whatever covers the window there.
        const QPoint outside(5, 5);
        // childAt returns the topmost visible child at that point, the widget a real press would
        // go to.
        QWidget* under = window.childAt(outside);
        ASSERT_NE(under, nullptr);
        EXPECT_NE(under, central) << "the window's own content never gets the press";
        // The click position is given in the coordinates of the widget that gets it, so the
        // window's point is mapped first.
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&window, outside));
      }
    });
    EXPECT_EQ(await(std::move(task)), std::nullopt) << int(close);
    EXPECT_TRUE(shown.isNull());
    // A barrier left behind would go on catching presses meant for the window.
    EXPECT_EQ(window.findChild<QWidget*>("managedDialogBarrier"), nullptr) << "nothing stays over the window";
  }
}

namespace {

// Refuses "坏" with a reason and a blank text without one.
std::optional<QString> refuseBadName(const QString& text) {
  // The three results differ: nullopt accepts the text, an empty string refuses it silently, and
  // any other string refuses it with that reason.
  if (text.trimmed().isEmpty()) return QString();
  if (text.trimmed() == QStringLiteral("坏")) return QStringLiteral("名称不可用。");
  return std::nullopt;
}

// Presses a button as assistive technology does and waits for the press to land (it lands on the
// next turns of the event loop).
void pressAndWait(QAbstractButton* button) {
  pressAccessibly(button);
  // Polling turns the event loop until the button is up again. This needs a button that outlives
  // the press, so it suits a refused confirm; a press that closes the dialog is sent without this
  // wait.
  QTRY_TRUE(!button->isDown());
}

}  // namespace

// Each round meets both kinds of refusal before it ends the dialog in its own way, so a refusal
// must leave the dialog usable. A confirmed text comes back as typed: " 新名 " keeps its blanks
// although the validator trims its own copy.
TEST(AskText, ShowsARefusalOnItsErrorLineAndAnswersOnlyAConfirmedText) {
  QMainWindow window;
  window.resize(900, 600);
  window.show();
  enum class End { confirm, enter, cancel, escape };
  struct Case {
    End end;
    std::optional<QString> answer;
  };
  const Case cases[] = {{End::confirm, QStringLiteral(" 新名 ")},
                        {End::enter, QStringLiteral(" 新名 ")},
                        {End::cancel, std::nullopt},
                        {End::escape, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.end));
    auto asking = askText(&window, {.objectName = QStringLiteral("askTextTest"),
                                    .title = QStringLiteral("重命名"),
                                    .label = QStringLiteral("名称"),
                                    .initialText = QStringLiteral("旧名"),
                                    .confirmLabel = QStringLiteral("保存"),
                                    .validator = refuseBadName,
                                    .fieldObjectName = QStringLiteral("askTextField")});
    QDialog* dialog = nullptr;
    // The lambda assigns dialog on each poll, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (dialog = window.findChild<QDialog*>(QStringLiteral("askTextTest"))) && dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("重命名"));
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("askTextField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("名称"));
    // The initial text starts out selected, so typing replaces it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("旧名"));
    QTRY_TRUE(field->hasFocus());
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("askTextError"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisible());
    QPushButton* save = findButton<QPushButton>(dialog, QStringLiteral("保存"));
    QPushButton* cancel = findButton<QPushButton>(dialog, QStringLiteral("取消"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(cancel, nullptr);

    field->setText(QStringLiteral("坏"));
    pressAndWait(save);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("名称不可用。"));
    // A refusal without a reason clears the line; Enter is refused as the button is.
    field->setText(QStringLiteral("  "));
    // A key sent this way is handled before the call returns, so the checks below need no wait.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(error->isVisible());

    field->setText(QStringLiteral(" 新名 "));
    switch (c.end) {
      case End::confirm:
        // Not waited for here, as the button goes away with the dialog; await below turns the loop
        // in which the press lands.
        pressAccessibly(save);
        break;
      case End::enter:
        QTest::keyClick(field, Qt::Key_Return);
        break;
      case End::cancel:
        pressAccessibly(cancel);
        break;
      case End::escape:
        QTest::keyClick(field, Qt::Key_Escape);
        break;
    }
    EXPECT_EQ(await(std::move(asking)), c.answer);
    // The next round looks its dialog up by the same object name, so one left over would be
    // mistaken for the new one.
    EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("askTextTest")), nullptr);
  }
}

// All four values are distances from the window's edges. For (120, 45) in an 800 by 600 window,
// right is 679 and bottom 554, so 120 + 1 + 679 = 800 and 45 + 1 + 554 = 600: one pixel is left
// for the box.
TEST(MenuPosition, IsAOnePixelBoxAtThePointerRelativeToTheWindow) {
  QMainWindow window;
  window.resize(800, 600);
  auto* inner = new QWidget(&window);
  window.setCentralWidget(inner);
  window.show();
  const QPoint global = window.mapToGlobal(QPoint(120, 45));
  const MenuPosition position = menuPosition(inner, global);
  EXPECT_EQ(position.left, 120);
  EXPECT_EQ(position.top, 45);
  EXPECT_EQ(position.right, 800 - 121);
  EXPECT_EQ(position.bottom, 600 - 46);
}

TEST(DisplayBlocks, ShowTheirTextsWithAccessibleNames) {
  AppStyleSheetOn style;
  auto* content = new QLabel(QStringLiteral("内容"));
  SectionCard card(QStringLiteral("最近笔记"), content, true);
  EXPECT_EQ(card.title(), QStringLiteral("最近笔记"));
  EXPECT_EQ(card.accessibleName(), QStringLiteral("最近笔记"));
  // The card has become the label's parent and so deletes it; the label was created without one.
  EXPECT_EQ(content->parentWidget(), &card);
  EXPECT_TRUE(card.findChild<QLabel*>("sectionCardTitle")->font().bold());

  MiniTag tag(QStringLiteral("已归档"), true);
  EXPECT_EQ(tag.text(), QStringLiteral("已归档"));
  EXPECT_EQ(shownColour(&tag, QPalette::WindowText), QColor(AppColors::hintText));
  MiniTag normal(QStringLiteral("标签"));
  EXPECT_EQ(shownColour(&normal, QPalette::Window), QColor("#eef3f9"));

  StatusPill pill(QStringLiteral("进行中"), QColor(0x2D, 0x68, 0xC4));
  EXPECT_EQ(pill.accessibleName(), QStringLiteral("进行中"));
  // The pill's own colour in decimal, 0x2D = 45, 0x68 = 104 and 0xC4 = 196, at 12 percent opacity.
  EXPECT_TRUE(pill.styleSheet().contains("rgba(45,104,196,0.12)"));

  auto* button = new QPushButton(QStringLiteral("新建"));
  MacOSTitlebarExclusionRegion region(QStringLiteral("stickies-toolbar-create"), button);
  EXPECT_EQ(region.regionId(), QStringLiteral("stickies-toolbar-create"));
  EXPECT_EQ(button->parentWidget(), &region);
}

// The theme takes the icon font from its plain TrueType file where one is installed; the icons
// still come from the icon family and draw their glyph.
TEST(AppThemeIcons, IconsDrawFromTheIconFamilyOnceTheThemeIsOn) {
  // The style is kept by name because setStyle may delete the style object it replaces.
  const QString style = QApplication::style()->name();
  const QPalette palette = QApplication::palette();
  const QFont font = QApplication::font();
  applyAppTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
  // QFontInfo tells the family really in use, while QFont repeats the one asked for, so a silent
  // fallback would show here.
  EXPECT_EQ(QFontInfo(iconFont(18)).family(), iconFontFamily());
  const QImage drawn = glyphIcon(QStringLiteral("folder_open"), Qt::black, 24).pixmap(24, 24).toImage();
  int inked = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      // Counts pixels that are more than half opaque. Of the 576 in a 24 by 24 image, the bounds
      // below accept 61 to 399.
      inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
    }
  }
  // One folder glyph: far more than a dot, far less than a box or a word in small letters.
  EXPECT_GT(inked, 60);
  EXPECT_LT(inked, 400);
  // Style sheet, style, palette and font belong to the whole application, so later tests in this
  // process would inherit them.
  qApp->setStyleSheet(QString());
  QApplication::setStyle(style);
  QApplication::setPalette(palette);
  QApplication::setFont(font);
}

}  // namespace
