/*
 * Drives the password page, its dialogs and the vault pane through a real desktop shell with
 * simulated clicks and keys, and checks what is shown as well as what reaches disk, the clipboard
 * and a faked secret store. The fixture loads the controller, switches it to the passwords route
 * and builds the shell on it. Helpers then find widgets by name and wait on a condition, because
 * the page's work finishes later, through the event loop. Controller and secret store outlive the
 * window, so a test can rebuild the shell and have the page read its status afresh.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QClipboard>
#include <QMimeData>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <map>

#include "app/desktop_shell.h"
#include "app/password_secure_store.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_controller_passwords.h"
#include "app/storage/detached_task.h"
#include "features/passwords/presentation/password_clipboard.h"
#include "features/passwords/presentation/password_gate_dialogs.h"
#include "features/passwords/presentation/passwords_page.h"
#include "features/passwords/presentation/passwords_vault_pane.h"
#include "passwords_store/passwords_store_fixture.h"
#include "support/fake_host.h"

namespace {

// Hashing and key derivation may be slow on a loaded machine: wait long, time nothing.
bool settle(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 60000); }

// The visible button with that accessible name under root, or null.
template <typename T = QAbstractButton>
T* findButton(QWidget* root, const QString& name) {
  // isVisibleTo(root) asks whether the button would show if root were shown, so hidden buttons
  // with the same name are passed over. The first match wins.
  for (T* button : root->findChildren<T*>()) {
    if (button->accessibleName() == name && button->isVisibleTo(root)) {
      return button;
    }
  }
  return nullptr;
}

// The host's secret store as a map from data-root path to password.
struct FakeSecretStore {
  FakeHost host{{kPasswordSecureStoreChannel}};
  std::map<QString, QString> items;

  FakeSecretStore() {
    // The lambda keeps this, so the store must stay at one address for as long as the host can be
    // called. As a fixture member it does.
    host.answer = [this](const HostMethodCall& call) {
      const QString root = call.arguments->value(QStringLiteral("storageRootPath")).toString();
      if (call.method == QLatin1String("hasPassword")) {
        return HostAnswer::ofValue(items.count(root) > 0);
      }
      if (call.method == QLatin1String("readPassword")) {
        // The count is checked first because items[root] would insert an empty entry, and
        // hasPassword would then report a copy that nobody saved.
        return items.count(root) ? HostAnswer::ofValue(items[root]) : HostAnswer::ofValue();
      }
      if (call.method == QLatin1String("savePassword")) {
        items[root] = call.arguments->value(QStringLiteral("password")).toString();
        return HostAnswer::ofValue(true);
      }
      if (call.method == QLatin1String("deletePassword")) {
        items.erase(root);
        return HostAnswer::ofValue(true);
      }
      return HostAnswer::ofValue();
    };
  }
};

class PasswordsPageTest : public PasswordsStoreTest {
 protected:
  void SetUp() override {
    // Loading has to finish before the shell exists, since showShell copies the controller's
    // state, changes the route and puts the copy back.
    await(controller.load());
    showShell();
  }
  void TearDown() override {
    // The window goes first, so the page and shell are gone before the wait for pending writes.
    // Deleting null is harmless if a test has already removed the window.
    delete window;
    await(controller.waitForPersistIdle());
  }
  void showShell() {
    WorkspaceState state = controller.state();
    // The route is set before the shell is built, so the shell comes up on the passwords page and
    // needs no navigation.
    state.route = WorkspaceRoute::passwords;
    controller.replaceState(state);
    window = new QMainWindow;
    window->resize(1280, 900);
    shell = new DesktopShell(controller, DesktopShellConfig{}, window);
    window->setCentralWidget(shell);
    window->show();
    QApplication::setActiveWindow(window);
    page = qobject_cast<PasswordsPage*>(shell->pageFor(WorkspaceRoute::passwords));
    ASSERT_NE(page, nullptr);
    // The page learns its status asynchronously. Until a value is there, the gate title and
    // buttons say nothing reliable about the module, so each test starts after this point. A
    // failed assertion here leaves just this helper, not the calling test.
    ASSERT_TRUE(settle([&] { return page->moduleStatus().has_value(); }));
  }
  // Gives the tests a page without history on the same controller and secret store, so changes
  // made behind the old page's back (files written, secrets swapped) are picked up by a new status
  // read. Pointers into the old window, page and shell included, are replaced by showShell.
  void reopenShell() {
    delete window;
    showShell();
  }
  // A hidden toast reads as an empty string, so comparing with a message inside settle waits for
  // the text and its visibility together.
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  QDialog* dialog() const {
    QDialog* found = nullptr;
    // The search is repeated on every poll because the dialog is created some time after the click
    // that asks for it. If the wait runs out, the last result is returned, which may be null or
    // hidden.
    settle([&] {
      found = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
      return found && found->isVisible();
    });
    return found;
  }
  bool dialogOpen() const {
    auto* open = window->findChild<QDialog*>(QStringLiteral("passwordGateDialog"));
    return open && open->isVisible();
  }
  QString dialogError(QDialog* shown) const {
    auto* error = shown->findChild<QLabel*>(QStringLiteral("passwordDialogError"));
    // The label exists even when there is nothing to report, so its visibility decides. An empty
    // result means that no error is on show.
    return error->isVisible() ? error->text() : QString();
  }
  void type(QDialog* shown, const QString& objectName, const QString& text) {
    auto* field = shown->findChild<QLineEdit*>(objectName);
    ASSERT_NE(field, nullptr);
    // Clearing first lets a test retype into a dialog that stayed open after an error; otherwise
    // the new keys would be added to the old text.
    field->clear();
    QTest::keyClicks(field, text);
  }
  void click(QWidget* root, const QString& name) {
    auto* button = findButton<QPushButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    // A click on a disabled button has no effect, and the test would fail much later in some wait.
    // Checking here names the button at once.
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Sets a master password through the setup page.
  void initialise(const QString& password) {
    click(page, QStringLiteral("设置主密码"));
    QDialog* shown = dialog();
    type(shown, QStringLiteral("passwordField"), password);
    type(shown, QStringLiteral("confirmPasswordField"), password);
    click(shown, QStringLiteral("确认"));
    // Three conditions are needed: the status must exist, must say unlocked, and the page must
    // have finished, or the next click could meet a page that is still busy.
    ASSERT_TRUE(settle([&] { return page->moduleStatus() && page->moduleStatus()->unlocked && !page->busy(); }));
  }
  void lock() {
    click(page, QStringLiteral("锁定"));
    ASSERT_TRUE(settle([&] { return page->gateTitle() == QStringLiteral("密码模块已锁定") && !page->busy(); }));
  }
  // Types the password into the unlock dialog and waits for the flow's outcome.
  void unlockWith(const QString& password, const std::function<bool()>& outcome) {
    // The caller supplies the outcome because a wrong password closes the dialog just as a right
    // one does. A closed dialog and an idle page alone would not tell the two apart.
    click(page, QStringLiteral("解锁密码模块"));
    QDialog* shown = dialog();
    type(shown, QStringLiteral("passwordField"), password);
    click(shown, QStringLiteral("解锁"));
    ASSERT_TRUE(settle([&] { return !dialogOpen() && !page->busy() && outcome(); }));
  }
  // Whether a shown label under root reads the text.
  static bool hasLabel(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
      if (label->isVisibleTo(root) && label->text() == text) {
        return true;
      }
    }
    return false;
  }
  QPushButton* quickUnlockButton() const {
    // findButton judges visibility relative to the page; the extra isVisible also demands that the
    // page itself is on screen. Null therefore stands for "not offered to the user", which the
    // tests compare against directly.
    auto* button = findButton<QPushButton>(page, QStringLiteral("快速解锁"));
    return button && button->isVisible() ? button : nullptr;
  }

  // Declared before the controller, so the fake host is in place when the controller is
  // constructed and is destroyed after it.
  FakeSecretStore secrets;
  WorkspaceController controller;
  QMainWindow* window = nullptr;
  DesktopShell* shell = nullptr;
  PasswordsPage* page = nullptr;
};

TEST(PasswordGateDialogs, MasterPasswordChecksComeInOrder) {
  struct Case {
    QString password;
    QString confirmation;
    std::optional<QString> error;
  };
  // Where several rules are broken, the expected text shows which check comes first. Eight blanks
  // are long enough and match, yet count as empty, while " 123456 " passes because its two outer
  // blanks bring it to eight characters. The mismatch is reported for passwords that are long
  // enough.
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

TEST_F(PasswordsPageTest, SettingUpTheMasterPasswordOpensTheEmptyModule) {
  EXPECT_EQ(page->gateTitle(), QStringLiteral("初始化密码模块"));
  // The card is tall enough for its wrapped text and buttons: nothing of them is cut off.
  QAbstractButton* setUp = findButton(page, QStringLiteral("设置主密码"));
  ASSERT_NE(setUp, nullptr);
  // visibleRegion shrinks as soon as a parent clips the button, so equality with the full
  // rectangle proves that none of it is cut off. It is retried because the layout settles over
  // several events.
  QTRY_TRUE(setUp->visibleRegion() == QRegion(setUp->rect()));

  click(page, QStringLiteral("设置主密码"));
  QDialog* shown = dialog();
  auto submit = [&](const QString& password, const QString& confirmation) {
    type(shown, QStringLiteral("passwordField"), password);
    type(shown, QStringLiteral("confirmPasswordField"), confirmation);
    click(shown, QStringLiteral("确认"));
  };
  // A rejected submit leaves the dialog open, so the same pointer serves all four attempts. type
  // clears each field in between.
  submit(QStringLiteral("1234567"), QStringLiteral("1234567"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("主密码至少需要 8 位。"));
  submit(QStringLiteral("        "), QStringLiteral("        "));
  EXPECT_EQ(dialogError(shown), QStringLiteral("主密码不能为空。"));
  submit(QStringLiteral("12345678"), QStringLiteral("87654321"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("两次输入的主密码不一致。"));
  // Three rejected attempts must leave no trace on disk. Checked before the valid submit, which
  // does create the file.
  EXPECT_FALSE(QFileInfo::exists(secure(QStringLiteral("meta.json"))));
  submit(QString::fromLatin1(kMaster), QString::fromLatin1(kMaster));

  // The toast marks the end of the whole flow. Gate title, file and saved secret are read after
  // it, when they have their final values.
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

TEST_F(PasswordsPageTest, AnOldVaultFolderAsksForMigration) {
  writeLegacyFile(QStringLiteral("passwords/Home/meta.json"), R"({"id":"v-home","name":"Home"})");
  writeLegacyFile(QStringLiteral("passwords/Home/GitHub.tpass"), "account: me\npassword: hunter2hunter2\n");
  // SetUp has already shown a page for the empty root, so the old files are noticed after a new
  // page reads the status.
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
  // Migration has to remove the plaintext folder as well as write the new vault. If either half
  // were missing, the passwords would stay readable or be lost.
  EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("passwords/Home"))));
  EXPECT_EQ(vaultFiles().size(), 1);
}

TEST_F(PasswordsPageTest, LockThenAWrongAndARightPassword) {
  initialise(QString::fromLatin1(kMaster));
  lock();
  // The session is asked by root path and not through the page, so this shows that locking reached
  // the module itself and not merely the gate on screen.
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(root()));

  // Waiting for an error text, not for the locked title, matters here: the title is the same
  // before and after a failed attempt and would end the wait at once.
  unlockWith(QStringLiteral("not the master"), [&] { return !page->errorText().isEmpty(); });
  EXPECT_EQ(page->errorText(), QStringLiteral("主密码错误。"));
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块已锁定"));
  EXPECT_TRUE(hasLabel(page, QStringLiteral("主密码错误。")));

  unlockWith(QString::fromLatin1(kMaster), [&] { return page->gateTitle().isEmpty(); });
  // The error of the failed attempt must not survive the successful one.
  EXPECT_TRUE(page->errorText().isEmpty());
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(PasswordsModuleSession::unlockedFor(root()));
}

TEST_F(PasswordsPageTest, CancellingADialogChangesNothing) {
  click(page, QStringLiteral("设置主密码"));
  QDialog* shown = dialog();
  type(shown, QStringLiteral("passwordField"), QString::fromLatin1(kMaster));
  click(shown, QStringLiteral("取消"));
  // There is no toast or status change to wait for after a cancel, so the closed dialog is the
  // signal.
  ASSERT_TRUE(settle([&] { return !dialogOpen(); }));
  EXPECT_EQ(page->gateTitle(), QStringLiteral("初始化密码模块"));
  EXPECT_TRUE(page->errorText().isEmpty());
  // Not even the folder may appear, although a full password had been typed before the cancel.
  EXPECT_FALSE(QFileInfo::exists(secure()));
  EXPECT_TRUE(secrets.host.calls.size() <= 1u);  // the status refresh's question only
}

TEST_F(PasswordsPageTest, QuickUnlockUsesOnlyThisRootsValidCopy) {
  initialise(QString::fromLatin1(kMaster));
  lock();
  // Setting up the module stored a copy for this root, so the button is there at first. This is
  // the baseline for the two changed stores below.
  ASSERT_NE(quickUnlockButton(), nullptr);

  // Only another root's copy: no button.
  secrets.items.erase(root());
  // The password in this entry would be the right one. The button must still stay away, because
  // copies are looked up by root path.
  secrets.items[QStringLiteral("/elsewhere")] = QString::fromLatin1(kMaster);
  reopenShell();
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块已锁定"));
  EXPECT_EQ(quickUnlockButton(), nullptr);

  // A stale copy is deleted on its first use and the button goes away.
  secrets.items[root()] = QStringLiteral("an older master");
  reopenShell();
  // A stale copy cannot be told from a good one until it is tried, so the button is still offered
  // here.
  ASSERT_NE(quickUnlockButton(), nullptr);
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return !page->busy() && !page->errorText().isEmpty(); }));
  EXPECT_EQ(page->errorText(), QStringLiteral("快速解锁凭据已失效，请手动输入主密码。"));
  // The failed attempt must remove the entry from the store, not just hide the button; otherwise
  // the next page would offer the dead copy again.
  EXPECT_EQ(secrets.items.count(root()), 0u);
  EXPECT_EQ(quickUnlockButton(), nullptr);
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(root()));
}

TEST_F(PasswordsPageTest, AMasterPasswordWithOuterBlanksQuickUnlocks) {
  // A trim on the way into the store or out of it would yield a different password from the one
  // the module was set up with, and quick unlock would then reject and delete a good copy.
  const QString master = QStringLiteral(" padded master ");
  initialise(master);
  lock();
  EXPECT_EQ(secrets.items[root()], master);
  ASSERT_NE(quickUnlockButton(), nullptr);
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已通过系统安全存储快速解锁。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(page->errorText().isEmpty());
  // The copy is still there and still has both blanks after use, so quick unlock works more than
  // once.
  EXPECT_EQ(secrets.items[root()], master);
}

}  // namespace

namespace {

// An unlocked module with vault "Home" and the entries b, A (favourite) and a.
class PasswordsModulePageTest : public PasswordsPageTest {
 protected:
  void SetUp() override {
    PasswordsPageTest::SetUp();
    // Vaults and entries are created through the controller and not by dialogs, which needs an
    // unlocked module first.
    initialise(QString::fromLatin1(kMaster));
    auto passwords = controller.passwords();
    passwords.createPasswordVault(QStringLiteral("Home"), QString());
    // The id is read from the active vault right after the creation, so the new vault has to be
    // the active one at this point. Each entry added below is filed under it.
    vaultId = controller.state().activePasswordVaultId;
    const auto add = [&](const QString& title, const QString& password, const QString& website, bool favorite) {
      passwords.createPasswordEntry(PasswordEntryDraft{vaultId, title, QStringLiteral("me"), password, website,
                                                       QString(), {QStringLiteral("work")}, favorite});
    };
    // The three entries differ in what the tests need: a website that is not a web address, none
    // at all, and one without a scheme. They are added out of order, so a sorted list cannot come
    // from insertion order.
    add(QStringLiteral("b"), QStringLiteral("Bravo#Secret2024"), QStringLiteral("file:///etc/passwd"), false);
    add(QStringLiteral("A"), QStringLiteral("Alpha#Secret2024"), QString(), true);
    add(QStringLiteral("a"), QStringLiteral("Lower#Secret2024"), QStringLiteral("example.com"), false);
    opened.clear();
    HostChannels::shared().setHostHandler(QStringLiteral("orvik.systemFileLauncher"), {});
  }
  QString entryId(const QString& title) const {
    for (const PasswordEntry& entry : *controller.state().passwordEntries) {
      // The comparison is case-sensitive, which keeps "A" and "a" apart. An unknown title gives an
      // empty id, and the delete test uses that as proof of removal.
      if (entry.title == title) return entry.id;
    }
    return {};
  }
  void select(const QString& title) {
    controller.passwords().selectPasswordEntry(entryId(title));
    // The selection is made in the state and the page follows later. Waiting for the card's
    // accessible name prevents reading the previous entry's details.
    ASSERT_TRUE(settle([&] { return detail() && detail()->accessibleName() == title; }));
  }
  // The detail card on show (a replaced one lingers hidden until it is deleted).
  QWidget* detail() const {
    for (QWidget* card : page->findChildren<QWidget*>(QStringLiteral("passwordDetailCard"))) {
      if (card->isVisibleTo(page)) return card;
    }
    return nullptr;
  }
  QString detailValue(const QString& label) const {
    for (QLabel* value : detail()->findChildren<QLabel*>(QStringLiteral("passwordDetailValue"))) {
      if (value->accessibleName() == label) return value->text();
    }
    return {};
  }

  QString vaultId;
  QStringList opened;
};

TEST_F(PasswordsModulePageTest, ListsFavouritesFirstAndNeverSearchesPasswords) {
  // The favourite comes first, then the others by title: the insertion order was b, A, a.
  EXPECT_EQ(page->listedTitles(), (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_TRUE(hasLabel(page, QStringLiteral("3 条")));
  // This text is part of all three passwords and of no title, account, website or tag, so one hit
  // would mean that passwords are searched.
  QTest::keyClicks(page->searchField(), QStringLiteral("Secret2024"));
  EXPECT_TRUE(page->listedTitles().isEmpty());
  EXPECT_TRUE(hasLabel(page, QStringLiteral("当前密码库下还没有匹配条目。")));
  page->searchField()->clear();
  // The tag is "work", so finding all three entries takes a search that drops outer blanks and
  // ignores case.
  QTest::keyClicks(page->searchField(), QStringLiteral("  WORK "));
  EXPECT_EQ(page->listedTitles().size(), 3);
}

TEST_F(PasswordsModulePageTest, DetailScoresMasksAndOpensOnlyWebAddresses) {
  select(QStringLiteral("A"));
  EXPECT_EQ(detailValue(QStringLiteral("安全评分")), QStringLiteral("95 / 100"));
  // The password has 16 characters and the mask 12 bullets, so the mask does not give the length
  // away.
  EXPECT_EQ(detailValue(QStringLiteral("密码")), QString(12, QChar(0x2022)));
  EXPECT_TRUE(hasLabel(detail(), QStringLiteral("状态良好")));
  EXPECT_FALSE(findButton<QPushButton>(detail(), QStringLiteral("打开网址"))->isEnabled());
  // No label anywhere on the page shows a password.
  for (QLabel* label : page->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QStringLiteral("Secret2024"))) << label->text().toStdString();
  }

  FakeHost launcher({QStringLiteral("orvik.systemFileLauncher")});
  launcher.answer = [](const HostMethodCall&) { return HostAnswer::ofValue(true); };
  // The button is enabled for the file address, or click would fail, but pressing it must not
  // reach the launcher. The entry without a scheme is opened afterwards as the one expected call.
  select(QStringLiteral("b"));
  click(detail(), QStringLiteral("打开网址"));
  select(QStringLiteral("a"));
  click(detail(), QStringLiteral("打开网址"));
  ASSERT_TRUE(settle([&] { return !launcher.calls.empty(); }));
  // One more round of events lets a late second call arrive before the calls are counted.
  QApplication::processEvents();
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_TRUE(launcher.calls[0].arguments->values().contains(QStringLiteral("https://example.com")))
      << launcher.calls[0].arguments->keys().join(u',').toStdString();
}

TEST_F(PasswordsModulePageTest, CopiedPasswordClearsItselfUnlessReplaced) {
  // A short delay keeps the test quick. The toast below still speaks of 30 seconds, as its text
  // does not follow this setting.
  page->clipboard()->setClearDelayMs(50);
  QClipboard* clipboard = QGuiApplication::clipboard();
  select(QStringLiteral("A"));
  click(detail(), QStringLiteral("复制密码"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("密码已复制到剪贴板，将在 30 秒后自动清空。"); }));
  EXPECT_EQ(clipboard->text(), QStringLiteral("Alpha#Secret2024"));
  // Clipboard managers on KDE read this hint and can leave the text out of their history.
  EXPECT_EQ(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  EXPECT_FALSE(controller.passwords().passwordEntryById(entryId(QStringLiteral("A")))->lastUsedAt.isEmpty());
  ASSERT_TRUE(settle([&] { return !page->clipboard()->clearPending(); }));
  EXPECT_TRUE(clipboard->text().isEmpty());

  // Text copied meanwhile survives the clear.
  select(QStringLiteral("a"));
  click(detail(), QStringLiteral("复制密码"));
  // The clipboard is watched here and not the toast, because the first copy's toast has the same
  // wording and may still be on show.
  ASSERT_TRUE(settle([&] { return clipboard->text() == QStringLiteral("Lower#Secret2024"); }));
  clipboard->setText(QStringLiteral("someone else's text"));
  ASSERT_TRUE(settle([&] { return !page->clipboard()->clearPending(); }));
  EXPECT_EQ(clipboard->text(), QStringLiteral("someone else's text"));

  // A then B with a long delay: only B's clear is armed; the page going clears B at once.
  page->clipboard()->setClearDelayMs(600000);
  await(page->copyPasswordEntryToClipboard(entryId(QStringLiteral("A"))));
  await(page->copyPasswordEntryToClipboard(entryId(QStringLiteral("b"))));
  EXPECT_EQ(clipboard->text(), QStringLiteral("Bravo#Secret2024"));
  delete window;
  window = nullptr;
  EXPECT_TRUE(clipboard->text().isEmpty());
  // A live page and window are restored, since the deleted window took the old page with it.
  showShell();
}

TEST_F(PasswordsModulePageTest, EntryDialogCreatesEditsAndDeletes) {
  click(page, QStringLiteral("新建条目"));
  QDialog* shown = nullptr;
  ASSERT_TRUE(settle([&] {
    shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
    return shown && shown->isVisible();
  }));
  // Saving an empty form reports the title first; once that is filled in, the password is named.
  // The dialog stays open each time, so the typed title is kept.
  click(shown, QStringLiteral("保存"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("标题不能为空。"));
  type(shown, QStringLiteral("标题"), QStringLiteral("  Mail  "));
  click(shown, QStringLiteral("保存"));
  EXPECT_EQ(dialogError(shown), QStringLiteral("密码不能为空。"));
  type(shown, QStringLiteral("密码"), QStringLiteral(" lead#Blank2024"));
  // Tags are split at commas, trimmed, and freed of empty and repeated items, with the first order
  // kept: "a, b,, a ,c" becomes a, b, c.
  type(shown, QStringLiteral("标签"), QStringLiteral("a, b,, a ,c"));
  click(shown, QStringLiteral("保存"));
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已创建密码条目：Mail"); }));
  const auto created = controller.passwords().passwordEntryById(entryId(QStringLiteral("Mail")));
  ASSERT_TRUE(created.has_value());
  // The title loses its outer blanks but the password keeps its leading one, since a blank can be
  // part of a password.
  EXPECT_EQ(created->password, QStringLiteral(" lead#Blank2024"));
  EXPECT_EQ(created->tags, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // Writing goes on in the background. Searching the files before it ends could pass merely
  // because nothing had been written yet.
  await(controller.waitForPersistIdle());
  EXPECT_TRUE(filesContaining(root(), QStringLiteral("lead#Blank2024")).isEmpty());

  // The prompt does not finish until its dialog is answered, and this test has to answer it.
  // Awaiting the task here would therefore never return.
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

TEST_F(PasswordsPageTest, TheVaultPaneCreatesAndDeletesVaultsWhileLocked) {
  initialise(QString::fromLatin1(kMaster));
  // The pane belongs to the shell and not to the page, which is why it can be reached whether or
  // not the page shows its lock gate.
  auto* pane = shell->middlePaneFor(WorkspaceRoute::passwords);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("0 个密码库")));
  EXPECT_TRUE(hasLabel(pane, QStringLiteral("还没有密码库")));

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
  // The vault file is counted once pending writes are done; the toast alone does not show that it
  // is on disk.
  await(controller.waitForPersistIdle());
  EXPECT_EQ(vaultFiles().size(), 1);

  // The pane stays usable behind the unlock page.
  lock();
  auto* vaultPane = qobject_cast<PasswordsVaultPane*>(pane);
  // Run detached for the same reason as the entry prompt: the click further down is what lets it
  // finish.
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
