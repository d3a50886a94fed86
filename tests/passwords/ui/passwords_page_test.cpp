/*
 * Exercises the passwords module through its widgets: tests click buttons, fill dialogs and then
 * compare what the page shows with the controller's state, the fake secret store, the clipboard
 * and the files on disk. A small fixture adds the secret store to a shared shell fixture, and a
 * second one on top of it starts from an unlocked module with three known entries. Much of the
 * work finishes on later turns of the event loop, so a test triggers an action, polls with settle
 * until a toast, title or widget reports the outcome, and checks the details after that. Several
 * tests also wait for pending writes before reading files.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QStackedLayout>
#include <QTest>
#include <QClipboard>
#include <QMimeData>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <map>

#include "app/desktop/desktop_shell.h"
#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/platform/password_secure_store.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/storage/storage_fs.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/password_clipboard.h"
#include "features/passwords/presentation/password_entry_list.h"
#include "features/passwords/presentation/password_gate_dialogs.h"
#include "features/passwords/presentation/passwords_page.h"
#include "features/passwords/presentation/passwords_vault_pane.h"
#include "passwords/ui/passwords_shell_fixture.h"
#include "support/fake_host.h"

namespace {

class PasswordsPageTest : public PasswordsShellTest {
 protected:
  // googletest constructs the fixture's members before SetUp runs and destroys them after
  // TearDown, so the store outlives whatever those two steps create and remove.
  FakeSecretStore secrets;
};

// Eight blanks on both sides give the empty error although eight characters would pass the length
// check, so emptiness is judged on trimmed text and comes first. The length itself is taken
// untrimmed: " 123456 " is six digits plus two blanks, which makes 8 and passes.
TEST(PasswordGateDialogs, MasterPasswordChecksComeInOrder) {
  struct Case {
    QString password;
    QString confirmation;
    std::optional<QString> error;
  };
  const std::vector<Case> cases = {
      {QString(), QString(), QStringLiteral("主密码不能为空。")},
      {QStringLiteral("        "), QStringLiteral("        "), QStringLiteral("主密码不能为空。")},
      {QStringLiteral("1234567"), QStringLiteral("1234567"), QStringLiteral("主密码至少需要 8 位。")},
      {QStringLiteral(" 123456 "), QStringLiteral(" 123456 "), std::nullopt},  // blanks count
      {QStringLiteral("12345678"), QStringLiteral("12345679"), QStringLiteral("两次输入的主密码不一致。")},
      {QStringLiteral("12345678"), QStringLiteral("12345678"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(masterPasswordSetupError(c.password, c.confirmation), c.error) << c.password.toStdString();
  }
}

// Three refused inputs go through one and the same dialog before the accepted one, which shows
// that a refusal reports its error in place and leaves the dialog usable.
TEST_F(PasswordsPageTest, SettingUpTheMasterPasswordOpensTheEmptyModule) {
  EXPECT_EQ(page->gateTitle(), QStringLiteral("初始化密码模块"));
  // The card is tall enough for its wrapped text and buttons: nothing of them is cut off.
  QAbstractButton* setUp = findButton(page, QStringLiteral("设置主密码"));
  ASSERT_NE(setUp, nullptr);
  // visibleRegion is clipped by the parent widgets, so it equals the button's full rectangle only
  // if no ancestor cuts part of it off. The check is retried because layouts settle over several
  // event loop turns.
  QTRY_TRUE(setUp->visibleRegion() == QRegion(setUp->rect()));

  click(page, QStringLiteral("设置主密码"));
  QDialog* shown = dialog();
  auto submit = [&](const QString& password, const QString& confirmation) {
    type(shown, QStringLiteral("passwordField"), password);
    type(shown, QStringLiteral("confirmPasswordField"), confirmation);
    click(shown, QStringLiteral("确认"));
  };
  submit(QStringLiteral("1234567"), QStringLiteral("1234567"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("主密码至少需要 8 位。"));
  submit(QStringLiteral("        "), QStringLiteral("        "));
  EXPECT_EQ(dialogError(shown), QStringLiteral("主密码不能为空。"));
  submit(QStringLiteral("12345678"), QStringLiteral("87654321"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("两次输入的主密码不一致。"));
  // Checked after the three refusals and before the accepted input: a refused password must not
  // leave a half-made store, since the existence of this file is what the test later takes as
  // proof of setup.
  EXPECT_FALSE(QFileInfo::exists(secure(QStringLiteral("meta.json"))));
  submit(QString::fromLatin1(kMaster), QString::fromLatin1(kMaster));

  // The toast marks the end of the setup, so the title, the file and the empty vault card are not
  // looked at before it appears.
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("密码模块已初始化。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(QFileInfo::exists(secure(QStringLiteral("meta.json"))));
  auto* empty = page->findChild<QWidget*>(QStringLiteral("passwordEmptyVaultCard"));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_TRUE(hasLabel(empty, QStringLiteral("还没有可用的密码库。")));
  // The new master password waits for quick unlock; no file holds it.
  EXPECT_EQ(secrets.items[root()], QString::fromLatin1(kMaster));
  EXPECT_TRUE(filesContaining(root(), QString::fromLatin1(kMaster)).isEmpty());
}

// Builds one plaintext vault folder with one entry, migrates it under a new master password and
// expects the folder to be replaced by a single vault file.
TEST_F(PasswordsPageTest, AnOldVaultFolderAsksForMigration) {
  writeLegacyFile(QStringLiteral("passwords/Home/meta.json"), R"({"id":"v-home","name":"Home"})");
  writeLegacyFile(QStringLiteral("passwords/Home/GitHub.tpass"), "account: me\npassword: hunter2hunter2\n");
  // The legacy files were written after the fixture's shell came up, so the shell is rebuilt to
  // make the page judge the folder afresh.
  reopenShell();
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块需要迁移"));
  EXPECT_NE(findButton<QPushButton>(page, QStringLiteral("打开密码目录")), nullptr);

  click(page, QStringLiteral("开始迁移"));
  QDialog* shown = dialog();
  type(shown, QStringLiteral("passwordField"), QString::fromLatin1(kMaster));
  type(shown, QStringLiteral("confirmPasswordField"), QString::fromLatin1(kMaster));
  click(shown, QStringLiteral("确认"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("旧明文密码已迁移到 KDBX。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  // The plaintext folder has to be gone once migration reports success; otherwise the old
  // passwords would stay readable beside the encrypted vault.
  EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("passwords/Home"))));
  EXPECT_EQ(vaultFiles().size(), 1);
}

TEST_F(PasswordsPageTest, LockThenAWrongAndARightPassword) {
  initialise(QString::fromLatin1(kMaster));
  lock();
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(root()));

  // The second argument tells the helper what to wait for. A wrong password leaves the gate title
  // as it was, so the error text is the sign that the attempt has ended; the right password below
  // is recognised by the title becoming empty.
  unlockWith(QStringLiteral("not the master"), [&] { return !page->errorText().isEmpty(); });
  EXPECT_EQ(page->errorText(), QStringLiteral("主密码错误。"));
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块已锁定"));
  EXPECT_TRUE(hasLabel(page, QStringLiteral("主密码错误。")));

  unlockWith(QString::fromLatin1(kMaster), [&] { return page->gateTitle().isEmpty(); });
  // A successful unlock has to clear the message of the failed attempt before it, not merely hide
  // the gate.
  EXPECT_TRUE(page->errorText().isEmpty());
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(PasswordsModuleSession::unlockedFor(root()));
}

// The password is typed before cancelling, so the test covers a dialog that already holds input:
// the gate, the error text and the disk must all look as they did before it opened.
TEST_F(PasswordsPageTest, CancellingADialogChangesNothing) {
  click(page, QStringLiteral("设置主密码"));
  QDialog* shown = dialog();
  type(shown, QStringLiteral("passwordField"), QString::fromLatin1(kMaster));
  click(shown, QStringLiteral("取消"));
  ASSERT_TRUE(settle([&] { return !dialogOpen(); }));
  EXPECT_EQ(page->gateTitle(), QStringLiteral("初始化密码模块"));
  EXPECT_TRUE(page->errorText().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(secure()));
  EXPECT_TRUE(secrets.host.calls.size() <= 1u);  // the status refresh's question only
}

// Walks through three states of the secret store: a valid copy under this root, a copy under a
// different root, and an outdated copy under this root. The button depends on whether a copy
// exists, not on whether it is right, which shows only when it is used.
TEST_F(PasswordsPageTest, QuickUnlockUsesOnlyThisRootsValidCopy) {
  initialise(QString::fromLatin1(kMaster));
  lock();
  ASSERT_NE(quickUnlockButton(), nullptr);

  // Only another root's copy: no button.
  secrets.items.erase(root());
  secrets.items[QStringLiteral("/elsewhere")] = QString::fromLatin1(kMaster);
  reopenShell();
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块已锁定"));
  EXPECT_EQ(quickUnlockButton(), nullptr);

  // A stale copy is deleted on its first use and the button goes away.
  secrets.items[root()] = QStringLiteral("an older master");
  reopenShell();
  ASSERT_NE(quickUnlockButton(), nullptr);
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  // Waiting for the error alone could catch the page in the middle of its work; requiring it to be
  // idle as well means the deletion of the stale copy and the refresh of the button can be checked
  // right away.
  ASSERT_TRUE(settle([&] { return !page->busy() && !page->errorText().isEmpty(); }));
  EXPECT_EQ(page->errorText(), QStringLiteral("快速解锁凭据已失效，请手动输入主密码。"));
  EXPECT_EQ(secrets.items.count(root()), 0u);
  EXPECT_EQ(quickUnlockButton(), nullptr);
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(root()));
}

// The blanks at both ends are part of the master password. If any step between setup, secret store
// and unlock trimmed them, the stored copy would differ from the real password and the quick
// unlock would fail.
TEST_F(PasswordsPageTest, AMasterPasswordWithOuterBlanksQuickUnlocks) {
  const QString master = QStringLiteral(" padded master ");
  initialise(master);
  lock();
  EXPECT_EQ(secrets.items[root()], master);
  ASSERT_NE(quickUnlockButton(), nullptr);
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已通过系统安全存储快速解锁。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(page->errorText().isEmpty());
  EXPECT_EQ(secrets.items[root()], master);
}

}  // namespace

namespace {

// An unlocked module with vault "Home" and the entries b, A (favourite) and a.
class PasswordsModulePageTest : public PasswordsPageTest {
 protected:
  // The order matters: the base fixture has to stand before the module is initialised, and a vault
  // has to exist before entries can be added to it. The id is read from the state right after
  // creation, which relies on a new vault becoming the active one.
  void SetUp() override {
    PasswordsPageTest::SetUp();
    initialise(QString::fromLatin1(kMaster));
    auto passwords = PasswordsActions(controller);
    passwords.createPasswordVault(QStringLiteral("Home"), QString());
    vaultId = controller.state().activePasswordVaultId;
    const auto add = [&](const QString& title, const QString& password, const QString& website, bool favorite) {
      passwords.createPasswordEntry(PasswordEntryDraft{vaultId, title, QStringLiteral("me"), password, website,
                                                       QString(), {QStringLiteral("work")}, favorite});
    };
    // The data is chosen for the tests below. Each password contains "Secret2024", so one search
    // text or label scan covers them all; the websites are a file address, none, and a host
    // without a scheme; "A" and "a" differ only in case.
    add(QStringLiteral("b"), QStringLiteral("Bravo#Secret2024"), QStringLiteral("file:///etc/passwd"), false);
    add(QStringLiteral("A"), QStringLiteral("Alpha#Secret2024"), QString(), true);
    add(QStringLiteral("a"), QStringLiteral("Lower#Secret2024"), QStringLiteral("example.com"), false);
    opened.clear();
    // Replaces the launcher channel's handler with an empty one, so the test about opening
    // addresses starts from a known state and installs its own fake host.
    HostChannels::shared().setHostHandler(QStringLiteral("orvik.systemFileLauncher"), {});
  }
  // Compares titles case-sensitively, which keeps "A" and "a" apart, and returns the first match.
  // An empty result means no such entry, which the delete test uses as its proof.
  QString entryId(const QString& title) const {
    for (const PasswordEntry& entry : *controller.state().passwordEntries) {
      if (entry.title == title) return entry.id;
    }
    return {};
  }
  // Goes through the actions instead of clicking a row, then waits until the visible card bears
  // the title, as the card is rebuilt later. The ASSERT inside leaves just this helper when it
  // fails; the calling test goes on with its next line.
  void select(const QString& title) {
    PasswordsActions(controller).selectPasswordEntry(entryId(title));
    ASSERT_TRUE(settle([&] { return detail() && detail()->accessibleName() == title; }));
  }
  // The detail card on show (a replaced one lingers hidden until it is deleted).
  QWidget* detail() const {
    // Visibility is asked relative to the page, so a card counts as shown even while the window
    // itself is not on screen.
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("passwordDetailCard"))) {
      if (card->isVisibleTo(page)) return card;
    }
    return nullptr;
  }
  // Needs a card on show, because detail() is dereferenced without a check; tests call it after
  // select(). Values are found by the label stored as their accessible name, and an unknown label
  // gives an empty string.
  QString detailValue(const QString& label) const {
    for (QLabel* value : detail()->findChildren<QLabel*>(QStringLiteral("passwordDetailValue"))) {
      if (value->accessibleName() == label) return value->text();
    }
    return {};
  }

  QString vaultId;
  QStringList opened;
};

TEST_F(PasswordsModulePageTest, HiddenGatePagesLeaveTheWindowItsSize) {
  // Gate pages never shown (the migration page here) must not ask for the height their text
  // would need in a box that was never laid out.
  QApplication::processEvents();
  EXPECT_LE(page->minimumSizeHint().height(), 700);
  EXPECT_EQ(window->height(), 900);
  // Locking puts a gate page on show in place of the module, and that switch must not make the
  // window grow either.
  lock();
  EXPECT_EQ(window->height(), 900);
}

TEST_F(PasswordsModulePageTest, ListsFavouritesFirstAndNeverSearchesPasswords) {
  // The list is built off the UI thread: each check waits for it.
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 3; }));
  // The favourite "A" leads, and then "a" comes before "b" although "b" was added first, so the
  // rest follows the title and not the order of creation.
  EXPECT_EQ(page->listedTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(hasLabel(page, QStringLiteral("3 条")));
  // This text occurs in all three passwords and in no other field the fixture fills visibly, so a
  // search that looked at passwords would list three rows instead of none.
  QTest::keyClicks(page->searchField(), QStringLiteral("Secret2024"));
  ASSERT_TRUE(settle([&] { return hasLabel(page, QStringLiteral("当前密码库下还没有匹配条目。")); }));
  EXPECT_TRUE(page->listedTitles().isEmpty());
  page->searchField()->clear();
  // The entries match through their tag "work", which takes both trimming the blanks and ignoring
  // case.
  QTest::keyClicks(page->searchField(), QStringLiteral("  WORK "));
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 3; }));
}

TEST_F(PasswordsModulePageTest, RowsSelectOnClickAndOfferTheirMenu) {
  PasswordEntryList* list = nullptr;
  // The list on show once it holds the three rows (a replaced one lingers hidden until deleted).
  const auto shownList = [&](const std::function<bool(PasswordEntryList*)>& ready) {
    return settle([&] {
      list = nullptr;
      for (auto* shown : page->findChildren<PasswordEntryList*>()) {
        if (shown->isVisibleTo(page) && shown->rows().size() == 3u && ready(shown)) list = shown;
      }
      return list != nullptr;
    });
  };
  ASSERT_TRUE(shownList([](PasswordEntryList*) { return true; }));
  // Row 0 is "A": a favourite without a website, hence the favourite chip and its tag. Row 1 is
  // "a": no favourite, hence its website first and then the tag.
  EXPECT_EQ(list->rows()[0].chips, QStringList({QStringLiteral("收藏"), QStringLiteral("work")}));
  EXPECT_EQ(list->rows()[1].chips, QStringList({QStringLiteral("example.com"), QStringLiteral("work")}));
  const QRect second = list->visualRect(list->model()->index(1, 0));
  // Clicks a quarter of the width left of the centre, so in a row 400 pixels wide at about x =
  // 100. This keeps the click on the body of the row, clear of its right end.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() - QPoint(second.width() / 4, 0));
  ASSERT_TRUE(settle([&] { return detail() && detail()->accessibleName() == QStringLiteral("a"); }));

  // Selecting a row may put a new list in place of the old one, so the list is looked up again
  // before it is touched, this time once row 1 is marked as selected.
  ASSERT_TRUE(shownList([](PasswordEntryList* shown) { return shown->rows()[1].selected; }));
  // Row 2 is "b" while "a" stays selected. The clipboard receiving Bravo's password at the end
  // therefore proves that the menu acts on the row it was opened from and not on the selection.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->menuButtonRect(2).center());
  QMenu* menu = nullptr;
  ASSERT_TRUE(settle([&] {
    menu = page->findChild<QMenu*>(QStringLiteral("passwordEntryMenu"));
    return menu && menu->isVisible();
  }));
  QStringList items;
  for (QAction* action : menu->actions()) items.append(action->text());
  EXPECT_EQ(items, (QStringList{QStringLiteral("编辑"), QStringLiteral("复制密码"), QStringLiteral("删除")}));
  // Index 1 is the copy action, as the list of texts just checked shows. The copy finishes later,
  // hence the polling of the clipboard.
  menu->actions()[1]->trigger();
  menu->close();
  ASSERT_TRUE(settle([&] { return QGuiApplication::clipboard()->text() == QStringLiteral("Bravo#Secret2024"); }));
}

TEST_F(PasswordsModulePageTest, DetailScoresMasksAndOpensOnlyWebAddresses) {
  select(QStringLiteral("A"));
  EXPECT_EQ(detailValue(QStringLiteral("安全评分")), QStringLiteral("95 / 100"));
  // The real password "Alpha#Secret2024" has 16 characters but the mask shows 12 bullets, so the
  // mask does not give away the length.
  EXPECT_EQ(detailValue(QStringLiteral("密码")), QString(12, QChar(0x2022)));
  EXPECT_TRUE(hasLabel(detail(), QStringLiteral("状态良好")));
  // Entry "A" has no website, so there is nothing to open and the button is disabled.
  EXPECT_FALSE(findButton<QPushButton>(detail(), QStringLiteral("打开网址"))->isEnabled());
  // No label anywhere on the page shows a password.
  for (QLabel* label : page->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("Secret2024"))) << label->text().toStdString();
  }

  FakeHost launcher({QStringLiteral("orvik.systemFileLauncher")});
  launcher.answer = [](const HostMethodCall&) { return HostAnswer::ofValue(true); };
  select(QStringLiteral("b"));
  // The website of "b" is a file address. The click must not reach the launcher, which is settled
  // below by counting the calls.
  click(detail(), QStringLiteral("打开网址"));
  select(QStringLiteral("a"));
  click(detail(), QStringLiteral("打开网址"));
  // Waits for the call that "a" causes and then runs the event loop once more, so that a late call
  // from "b" would still be counted. Exactly one call with the address of "a" means the file
  // address was dropped.
  ASSERT_TRUE(settle([&] { return !launcher.calls.empty(); }));
  QApplication::processEvents();
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_TRUE(launcher.calls[0].arguments->values().contains(QStringLiteral("https://example.com")))
      << launcher.calls[0].arguments->keys().join(u',').toStdString();
}

TEST_F(PasswordsModulePageTest, CopiedPasswordClearsItselfUnlessReplaced) {
  // Shortens the delay to 50 ms so the test can watch the clipboard being cleared. The toast still
  // speaks of 30 seconds, as its wording does not follow this setting.
  page->clipboard()->setClearDelayMs(50);
  QClipboard* clipboard = QGuiApplication::clipboard();
  select(QStringLiteral("A"));
  click(detail(), QStringLiteral("复制密码"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("密码已复制到剪贴板，将在 30 秒后自动清空。"); }));
  EXPECT_EQ(clipboard->text(), QStringLiteral("Alpha#Secret2024"));
  // Clipboard managers that know this MIME type, such as KDE's, leave content marked "secret" out
  // of their history.
  EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  EXPECT_FALSE(PasswordsActions(controller).passwordEntryById(entryId(QStringLiteral("A")))->lastUsedAt.isEmpty());
  ASSERT_TRUE(settle([&] { return !page->clipboard()->clearPending(); }));
  EXPECT_TRUE(clipboard->text().isEmpty());

  // Text copied meanwhile survives the clear.
  select(QStringLiteral("a"));
  click(detail(), QStringLiteral("复制密码"));
  ASSERT_TRUE(settle([&] { return clipboard->text() == QStringLiteral("Lower#Secret2024"); }));
  // Takes over the clipboard after the copy. When the delay ends, the clear has to compare the
  // present content with what it put there and leave foreign text alone.
  clipboard->setText(QStringLiteral("someone else's text"));
  ASSERT_TRUE(settle([&] { return !page->clipboard()->clearPending(); }));
  EXPECT_EQ(clipboard->text(), QStringLiteral("someone else's text"));

  // A then B with a long delay: only B's clear is armed; the page going clears B at once.
  page->clipboard()->setClearDelayMs(600000);
  await(page->copyPasswordEntryToClipboard(entryId(QStringLiteral("A"))));
  await(page->copyPasswordEntryToClipboard(entryId(QStringLiteral("b"))));
  EXPECT_EQ(clipboard->text(), QStringLiteral("Bravo#Secret2024"));
  delete window;
  // The fixture still holds this pointer, so it is reset to keep it from pointing at a deleted
  // window; showShell() then puts a new one up before the fixture is torn down.
  window = nullptr;
  EXPECT_TRUE(clipboard->text().isEmpty());
  showShell();
}

// A save through the entry dialog shows its outcome in the list, the detail, the pane and the
// toast, and keeps the pane's vault rows (only their figures are written again).
TEST_F(PasswordsModulePageTest, ASavedEditShowsEverywhereAndKeepsThePaneRows) {
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 3; }));
  select(QStringLiteral("b"));
  EXPECT_EQ(detailValue(QStringLiteral("安全评分")), QStringLiteral("100 / 100"));
  QWidget* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  ASSERT_TRUE(settle([&] { return hasLabel(pane, QStringLiteral("3 条目 / 1 收藏")); }));
  // Keeps the row widgets themselves, not their number. Comparing the same pointers after the save
  // shows that the row was updated in place, whereas a rebuilt pane would hold new widgets.
  const QList<QWidget*> rowsBefore = pane->findChildren<QWidget*>(QStringLiteral("passwordVaultRow"));
  ASSERT_EQ(rowsBefore.size(), 1);

  // Runs detached because the prompt ends when its dialog is answered; waiting for it here would
  // block the very code that has to fill in the dialog.
  startDetached(page->promptEditPasswordEntry(entryId(QStringLiteral("b"))));
  QDialog* shown = nullptr;
  ASSERT_TRUE(settle([&] {
    shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
    return shown && shown->isVisible();
  }));
  type(shown, QStringLiteral("标题"), QStringLiteral("Bravo"));
  type(shown, QStringLiteral("密码"), QStringLiteral("short"));
  auto* favorite = findButton<QAbstractButton>(shown, QStringLiteral("收藏"));
  ASSERT_NE(favorite, nullptr);
  favorite->click();
  click(shown, QStringLiteral("保存"));

  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已更新密码条目：Bravo"); }));
  ASSERT_TRUE(settle([&] {
    // As a favourite, "Bravo" moves up from last place to join "A" in front of "a"; within the
    // favourites the order is again by title.
    return page->listedTitles() == QStringList{QStringLiteral("A"), QStringLiteral("Bravo"), QStringLiteral("a")};
  }));
  ASSERT_TRUE(settle([&] { return detail() && detail()->accessibleName() == QStringLiteral("Bravo"); }));
  // A new pill shows with the next turn of the event loop.
  EXPECT_TRUE(settle([&] { return hasLabel(detail(), QStringLiteral("弱密码")); }));
  EXPECT_EQ(detailValue(QStringLiteral("安全评分")), QStringLiteral("65 / 100"));
  EXPECT_TRUE(settle([&] { return hasLabel(pane, QStringLiteral("3 条目 / 2 收藏")); }));
  EXPECT_EQ(pane->findChildren<QWidget*>(QStringLiteral("passwordVaultRow")), rowsBefore);
  // The figures shown come from memory. Waiting for the writes as well means the entry is read
  // after the save has run its full course.
  await(controller.waitForPersistIdle());
  const auto saved = PasswordsActions(controller).passwordEntryById(entryId(QStringLiteral("Bravo")));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->password, QStringLiteral("short"));
  EXPECT_TRUE(saved->favorite);
}

// The page takes its size from the page it shows: the hidden gate pages, whose wrapped texts
// would need more height at a narrow width, are not asked.
TEST_F(PasswordsModulePageTest, OnlyTheShownPageSizesThePage) {
  auto* stack = page->findChild<QWidget*>(QStringLiteral("passwordsPageStack"));
  ASSERT_NE(stack, nullptr);
  auto* layout = qobject_cast<QStackedLayout*>(stack->layout());
  ASSERT_NE(layout, nullptr);
  // A width of 40 pixels forces wrapped texts into many lines, so pages with such texts need far
  // more height than the others and the difference can be measured.
  const int width = 40;
  // Asks a page for its height the way a layout would: by width where the page supports it,
  // otherwise by its minimum size hint.
  const auto heightOf = [width](QWidget* widget) {
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->minimumSizeHint().height();
  };
  // The lowest page is shown, whichever the page's state put up: a hidden page asked would raise
  // the height.
  QWidget* shown = nullptr;
  for (int at = 0; at < layout->count(); ++at) {
    QWidget* candidate = layout->widget(at);
    if (!shown || heightOf(candidate) < heightOf(shown)) shown = candidate;
  }
  ASSERT_NE(shown, nullptr);
  layout->setCurrentWidget(shown);
  int hiddenMost = 0;
  for (int at = 0; at < layout->count(); ++at) {
    QWidget* hidden = layout->widget(at);
    if (hidden != shown && hidden->hasHeightForWidth()) hiddenMost = std::max(hiddenMost, hidden->heightForWidth(width));
  }
  // Precondition for the next check: if no hidden page were taller than the shown one, a layout
  // that asked all its pages would give the same answer as one that asks only the current page.
  ASSERT_GT(hiddenMost, heightOf(shown));
  // A plain QStackedLayout returns the greatest height among all its pages. With, say, 100 for the
  // shown page and 500 for a hidden one it would report 500, and this strict comparison would
  // fail.
  EXPECT_LT(layout->totalHeightForWidth(width), hiddenMost);
  // QWidgetItem applies the widget's size policy and its minimum and maximum sizes to the hint as
  // a layout does, so the two sides are comparable where a bare sizeHint() might differ.
  EXPECT_EQ(stack->sizeHint(), QWidgetItem(shown).sizeHint());
}

TEST_F(PasswordsModulePageTest, EntryDialogCreatesEditsAndDeletes) {
  click(page, QStringLiteral("新建条目"));
  QDialog* shown = nullptr;
  ASSERT_TRUE(settle([&] {
    shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
    return shown && shown->isVisible();
  }));
  // Saves the untouched form. With both title and password missing the title is the one reported,
  // so it is checked first.
  click(shown, QStringLiteral("保存"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("标题不能为空。"));
  type(shown, QStringLiteral("标题"), QStringLiteral("  Mail  "));
  click(shown, QStringLiteral("保存"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("密码不能为空。"));
  // The leading blank must survive, unlike those around the title: blanks can be a real part of a
  // password.
  type(shown, QStringLiteral("密码"), QStringLiteral(" lead#Blank2024"));
  // Split at the commas this gives "a", " b", "", " a " and "c". Trimming, dropping the empty
  // piece and keeping the first of equal tags leaves a, b, c.
  type(shown, QStringLiteral("标签"), QStringLiteral("a, b,, a ,c"));
  click(shown, QStringLiteral("保存"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已创建密码条目：Mail"); }));
  const auto created = PasswordsActions(controller).passwordEntryById(entryId(QStringLiteral("Mail")));
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(created->password, QStringLiteral(" lead#Blank2024"));
  EXPECT_EQ(created->tags, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // Without this wait the search below could run before the vault is written and pass for lack of
  // a file. The text is searched without its leading blank, so it is found even if a file had
  // trimmed it.
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(filesContaining(root(), QStringLiteral("lead#Blank2024")).isEmpty());

  startDetached(page->promptDeletePasswordEntry(entryId(QStringLiteral("Mail"))));
  QDialog* confirm = nullptr;
  ASSERT_TRUE(settle([&] {
    confirm = window->findChild<QDialog*>(QStringLiteral("passwordDeleteDialog"));
    return confirm && confirm->isVisible();
  }));
  click(confirm, QStringLiteral("删除"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已删除密码条目：Mail"); }));
  EXPECT_TRUE(entryId(QStringLiteral("Mail")).isEmpty());
}

}  // namespace

namespace {

// Creates a vault while the module is unlocked and deletes it after locking, which shows that
// vaults can be managed from the pane without the master password being entered again.
TEST_F(PasswordsPageTest, TheVaultPaneCreatesAndDeletesVaultsWhileLocked) {
  initialise(QString::fromLatin1(kMaster));
  auto* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("0 个密码库")));
  // A row the last redraw added shows with the next turn of the event loop.
  EXPECT_TRUE(settle([&] { return hasLabel(pane, QStringLiteral("还没有密码库")); }));

  click(pane, QStringLiteral("新建密码库"));
  QDialog* shown = nullptr;
  ASSERT_TRUE(settle([&] {
    shown = window->findChild<QDialog*>(QStringLiteral("passwordVaultDialog"));
    return shown && shown->isVisible();
  }));
  click(shown, QStringLiteral("保存"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("名称不能为空。"));
  type(shown, QStringLiteral("名称"), QStringLiteral("  Home  "));
  click(shown, QStringLiteral("保存"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已创建密码库：Home"); }));
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("1 个密码库")));
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("0 条目 / 0 收藏")));
  await(controller.waitForPersistIdle());
  EXPECT_EQ(vaultFiles().size(), 1);

  // The pane stays usable behind the unlock page.
  lock();
  // The shell hands out the pane as a plain widget; the cast is needed to reach its delete prompt.
  auto* vaultPane = qobject_cast<PasswordsVaultPane*>(pane);
  // The list of vaults stays in the state while the module is locked, and "Home" is its sole
  // element here.
  startDetached(vaultPane->promptDeletePasswordVault(controller.state().passwordVaults->front().id));
  QDialog* confirm = nullptr;
  ASSERT_TRUE(settle([&] {
    confirm = window->findChild<QDialog*>(QStringLiteral("passwordDeleteDialog"));
    return confirm && confirm->isVisible();
  }));
  EXPECT_TRUE(hasLabel(confirm, QStringLiteral("“Home”下当前有 0 个条目。删除后会一起移除这些条目，且不会自动迁移到其他密码库。")));
  click(confirm, QStringLiteral("删除"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已删除密码库：Home"); }));
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("0 个密码库")));
}

}  // namespace

namespace {

// A vault row's drag handle in the pane, in row order.
std::vector<QWidget*> dragHandles(QWidget* pane) {
  std::vector<QWidget*> handles;
  for (QWidget* handle : pane->findChildren<QWidget*>(QStringLiteral("passwordVaultDragHandle"))) {
    if (handle->isVisibleTo(pane)) handles.push_back(handle);
  }
  // findChildren returns widgets in the order of the object tree, which need not be the order on
  // screen. Mapping each handle's origin to the pane gives heights in one common coordinate system
  // to sort by.
  std::sort(handles.begin(), handles.end(),
            [pane](QWidget* a, QWidget* b) { return a->mapTo(pane, QPoint()).y() < b->mapTo(pane, QPoint()).y(); });
  return handles;
}

// Checks three stages in turn: no button before a store exists, a button once it is set up, and
// still a button after locking. What counts is the store's existence, not whether it is unlocked.
TEST_F(PasswordsPageTest, TheVaultPaneOffersANewVaultOnlyOnceTheStoreExists) {
  QWidget* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(findButton(pane, QStringLiteral("新建密码库")), nullptr);
  initialise(QString::fromLatin1(kMaster));
  EXPECT_NE(findButton(pane, QStringLiteral("新建密码库")), nullptr);
  lock();
  EXPECT_NE(findButton(pane, QStringLiteral("新建密码库")), nullptr);
}

TEST_F(PasswordsPageTest, DraggingTheFirstVaultByItsHandleBelowTheLastPutsItLast) {
  initialise(QString::fromLatin1(kMaster));
  for (const char* name : {"One", "Two", "Three"}) {
    PasswordsActions(controller).createPasswordVault(QString::fromLatin1(name), QString());
  }
  QWidget* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  std::vector<QWidget*> handles;
  ASSERT_TRUE(settle([&] {
    handles = dragHandles(pane);
    return handles.size() == 3u;
  }));
  for (QWidget* handle : handles) {
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("拖动排序"));
  }
  // The mouse events go to the first handle throughout the drag, so the target has to be expressed
  // in its coordinates. With a handle 20 pixels high the point lies 60 pixels below the top of the
  // last one.
  QWidget* last = handles.back();
  // Well below the last row, in the first handle's coordinates.
  const QPoint below = handles.front()->mapFromGlobal(last->mapToGlobal(QPoint(last->width() / 2, last->height() * 3)));
  QTest::mousePress(handles.front(), Qt::LeftButton, {}, QPoint(8, 8));
  // The ghost has to exist from the press on, before any movement.
  ASSERT_NE(pane->findChild<QWidget*>(QStringLiteral("passwordVaultDragGhost")), nullptr);
  QTest::mouseMove(handles.front(), below);
  QTest::mouseRelease(handles.front(), Qt::LeftButton, {}, below);

  QStringList names;
  // Read straight after the release without polling, so the new order must be in the state by the
  // time the release event has been handled.
  for (const PasswordVault& vault : *controller.state().passwordVaults) names.append(vault.name);
  EXPECT_EQ(names, (QStringList{QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("One")}));
  await(controller.waitForPersistIdle());
  QStringList stored;
  // Reads the order back from the written index, which is why the pending writes are waited for
  // first; a change held just in memory would be lost on the next start.
  const Json written = index();
  for (const Json& record : written["vaults"]) stored.append(QString::fromStdString(record["name"].get<std::string>()));
  EXPECT_EQ(stored, names);
  EXPECT_EQ(vaultFiles().size(), 3);
  // findChild also finds hidden widgets, so a null result means the ghost was destroyed and not
  // merely hidden.
  EXPECT_EQ(pane->findChild<QWidget*>(QStringLiteral("passwordVaultDragGhost")), nullptr);
}

TEST_F(PasswordsPageTest, ImportingAKdbxFileAsksForTheFileThenBothPasswords) {
  const QString source = homeDir_.file(QStringLiteral("source.kdbx"));
  KdbxDatabase database(KdbxCredentials::fromPassword(QStringLiteral("source-pw")), QStringLiteral("Imported"));
  database.createEntry(database.rootGroup())->setString(QStringLiteral("Title"), QStringLiteral("Mail"));
  StorageFs::writeBytesFile(source, database.save());
  FakeHost picker({kDirectoryPickerChannel});
  std::optional<QString> picked;  // none: the picker is cancelled
  // The lambda captures by reference, so assigning picked later changes the answer of the same
  // fake host. An answer without a value stands for a cancelled picker.
  picker.answer = [&](const HostMethodCall&) { return picked ? HostAnswer::ofValue(*picked) : HostAnswer::ofValue(); };

  click(page, QStringLiteral("导入 KDBX"));
  ASSERT_TRUE(settle([&] { return picker.calls.size() == 1u; }));
  EXPECT_EQ(picker.calls[0].method, QStringLiteral("pickFile"));
  EXPECT_EQ(picker.calls[0].arguments->value(QStringLiteral("prompt")), QVariant(QStringLiteral("选择 KDBX 文件")));
  EXPECT_EQ(picker.calls[0].arguments->value(QStringLiteral("initialDirectory")), QVariant(root() + "/passwords"));
  // Gives the page a turn to react to the cancelled picker; without it the absence of a dialog
  // would prove nothing.
  QApplication::processEvents();
  EXPECT_FALSE(dialogOpen());
  EXPECT_EQ(page->gateTitle(), QStringLiteral("初始化密码模块"));

  // Without a store the module password is a new master password.
  picked = QStringLiteral("  ") + source + QStringLiteral(" ");
  QDialog* shown = nullptr;
  // Starts the import and answers the file's password; leaves the module password's dialog shown.
  const auto startImport = [&] {
    click(page, QStringLiteral("导入 KDBX"));
    QDialog* first = dialog();
    EXPECT_EQ(first->accessibleName(), QStringLiteral("导入 KDBX"));
    type(first, QStringLiteral("passwordField"), QStringLiteral("source-pw"));
    click(first, QStringLiteral("继续"));
    ASSERT_TRUE(settle([&] {
      shown = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
      // Both steps use dialogs with the same object name, so the first one is ruled out by its
      // address. Otherwise the file's password dialog, still present for a moment, could be taken
      // for the second one.
      return shown && shown != first && shown->isVisible();
    }));
  };
  startImport();
  EXPECT_EQ(shown->accessibleName(), QStringLiteral("设置主密码"));
  type(shown, QStringLiteral("passwordField"), QString::fromLatin1(kMaster));
  type(shown, QStringLiteral("confirmPasswordField"), QString::fromLatin1(kMaster));
  click(shown, QStringLiteral("确认"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("KDBX 密码库已导入。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  ASSERT_TRUE(settle([&] { return !page->listedTitles().isEmpty(); }));
  EXPECT_EQ(page->listedTitles(), QStringList{QStringLiteral("Mail")});
  EXPECT_EQ(secrets.items[root()], QString::fromLatin1(kMaster));
  await(controller.waitForPersistIdle());
  // The vault file is named after the database name "Imported", not after the picked file
  // "source.kdbx".
  EXPECT_EQ(vaultFiles(), QStringList{QStringLiteral("Imported.kdbx")});

  // With a store, the module's own master password is asked; a wrong one fails the import.
  startImport();
  EXPECT_EQ(shown->accessibleName(), QStringLiteral("确认模块主密码"));
  type(shown, QStringLiteral("passwordField"), QStringLiteral("not the master"));
  click(shown, QStringLiteral("导入"));
  ASSERT_TRUE(settle([&] { return !page->busy() && !page->errorText().isEmpty(); }));
  EXPECT_EQ(page->errorText(), QStringLiteral("导入失败：当前模块主密码错误。"));
  EXPECT_FALSE(page->errorText().contains(QStringLiteral("not the master")));
  // The first import left one vault; a failed second import must not add another.
  EXPECT_EQ(controller.state().passwordVaults->size(), 1u);
}

TEST_F(PasswordsModulePageTest, TheStrengthLineFollowsTheTypedAndTheGeneratedPassword) {
  click(page, QStringLiteral("新建条目"));
  QDialog* shown = nullptr;
  ASSERT_TRUE(settle([&] {
    shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
    return shown && shown->isVisible();
  }));
  auto* strength = shown->findChild<QLabel*>(QStringLiteral("passwordStrength"));
  auto* password = shown->findChild<QLineEdit*>(QStringLiteral("密码"));
  ASSERT_NE(strength, nullptr);
  ASSERT_NE(password, nullptr);
  struct Case {
    QString typed;
    QString shown;
    QString colour;
  };
  // Three steps of the scale: nothing typed, seven letters, and ten characters mixing letters and
  // digits. Text and colour are read right after typing, so the line has to follow each change at
  // once.
  for (const Case& c : std::vector<Case>{{QString(), QStringLiteral("强度：未生成"), QStringLiteral("#708193")},
                                         {QStringLiteral("abcdefg"), QStringLiteral("强度：弱"), QStringLiteral("#c16455")},
                                         {QStringLiteral("abcde12345"), QStringLiteral("强度：中"), QStringLiteral("#c48a2d")}}) {
    type(shown, QStringLiteral("密码"), c.typed);
    EXPECT_EQ(strength->text(), c.shown);
    EXPECT_TRUE(strength->styleSheet().contains(c.colour, Qt::CaseInsensitive)) << strength->styleSheet().toStdString();
  }
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  click(shown, QStringLiteral("生成强密码"));
  // Kept before saving, because the comparison at the end must show that the stored password is
  // exactly the one the field held.
  const QString generated = password->text();
  EXPECT_EQ(generated.size(), 16);
  EXPECT_EQ(strength->text(), QStringLiteral("强度：强"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "clear display stays as it was";
  type(shown, QStringLiteral("标题"), QStringLiteral("Generated"));
  click(shown, QStringLiteral("保存"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已创建密码条目：Generated"); }));
  EXPECT_EQ(PasswordsActions(controller).passwordEntryById(entryId(QStringLiteral("Generated")))->password, generated);
}

TEST_F(PasswordsModulePageTest, ToolbarAndPaneReportTheirTitleBarRegions) {
  QWidget* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  QStringList names;
  // Page and pane are separate widget trees, so each is searched on its own and visibility is
  // judged against its own root.
  for (QWidget* root : {static_cast<QWidget*>(page), pane}) {
    for (MacOSTitlebarRegion* region : root->findChildren<MacOSTitlebarRegion*>()) {
      if (region->isVisibleTo(root)) names.append(region->regionId());
    }
  }
  // Sorting makes the comparison independent of the order in which the widgets were created.
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("passwords-menu-create-vault"),
                                QStringLiteral("passwords-menu-header-region"),
                                QStringLiteral("passwords-menu-top-region"),
                                QStringLiteral("passwords-toolbar-actions"),
                                QStringLiteral("passwords-toolbar-region"),
                                QStringLiteral("passwords-toolbar-search")}));
  // With room for them, the toolbar's buttons stand in one row.
  auto* actions = page->findChild<MacOSTitlebarRegion*>(QString());
  for (MacOSTitlebarRegion* region : page->findChildren<MacOSTitlebarRegion*>()) {
    if (region->regionId() == QStringLiteral("passwords-toolbar-actions")) actions = region;
  }
  // Collects the distinct y positions of the buttons: a toolbar wrapped onto two lines would give
  // two values, a single row gives one.
  QSet<int> rows;
  for (QPushButton* button : actions->findChildren<QPushButton*>()) rows.insert(button->y());
  EXPECT_EQ(rows.size(), 1);
  const auto& blank = MacOSTitlebarDoubleClickController::instance().blankRects();
  const auto& interactive = MacOSTitlebarDoubleClickController::instance().interactiveRects();
  // The rectangles reach the controller some time after the layout, hence the retries. The band
  // itself counts as blank, while the search field and the create button are registered as
  // interactive.
  QTRY_TRUE(blank.contains(QStringLiteral("passwords-toolbar-region")));
  QTRY_TRUE(interactive.contains(QStringLiteral("passwords-toolbar-search")));
  QTRY_TRUE(interactive.contains(QStringLiteral("passwords-menu-create-vault")));
  // The search and the buttons lie inside the toolbar's band.
  EXPECT_TRUE(blank[QStringLiteral("passwords-toolbar-region")].adjusted(-6, -6, 6, 6).contains(
      interactive[QStringLiteral("passwords-toolbar-actions")]));
}

}  // namespace
