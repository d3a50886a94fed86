/*
 * Checks that the passwords page stays live, and keeps its place, while slow work runs on other
 * threads. A test blocks a worker with WorkerHold, acts on the page as a user would, and lets
 * UiTicks show that the UI thread still turns. Once the hold's scope ends the work runs, and the
 * test polls with settle for the outcome. Results are then read from the page, the controller's
 * state and the vault files, which are reopened with the master password. A save is acknowledged
 * before it is on disk, so file checks first wait for the bytes to change or for
 * waitForPersistIdle.
 */
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include "app/diagnostics/detached_task.h"
#include "app/storage/io_queues.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/password_entry_listing.h"
#include "features/passwords/presentation/passwords_page.h"
#include "passwords/ui/passwords_shell_fixture.h"

namespace {

// Holds one worker until released (or until a minute has gone, so a broken build never hangs),
// and tells when the worker has reached the hold.
class WorkerHold {
 public:
  // The job keeps its pool thread until release, so work queued later waits behind it as long as
  // the pool has no other free thread.
  explicit WorkerHold(QThreadPool* pool) {
    startDetached(runOn(pool, [this] {
      reached_.release();
      release_.tryAcquire(1, 60000);
    }));
    // Blocks the calling thread until the job has begun. Without this the test could act while the
    // worker was still free, and its checks would prove nothing.
    reached_.tryAcquire(1, 60000);
  }
  // Leaving the scope frees the worker, also when a failed ASSERT returns early from the test.
  ~WorkerHold() { release(); }
  void release() {
    // Makes a second call do nothing, so an explicit release followed by the destructor hands out
    // one permit.
    if (!released_) {
      released_ = true;
      release_.release();
    }
  }

 private:
  QSemaphore reached_;
  QSemaphore release_;
  // Touched by the owner's thread alone; the worker's job uses just the two semaphores, so this
  // needs no lock.
  bool released_ = false;
};

// Counts the ticks of a short timer on the UI thread: they go on only while the thread is free.
class UiTicks {
 public:
  UiTicks() {
    // The connection belongs to the timer, a member, so the lambda cannot run after this object is
    // gone.
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    timer_.start(5);
  }
  // Whether the timer fires a few more times from now on.
  bool keepFiring() {
    // Counts from a snapshot, so ticks from before the call do not help: with 12 so far, it waits
    // for 17. settle runs the event loop, which is what delivers the ticks.
    const int from = ticks_;
    return settle([&] { return ticks_ >= from + 5; });
  }

 private:
  QTimer timer_;
  int ticks_ = 0;
};

// A file replaced by a rename gets another inode even when its bytes are the same, so this shows a
// rewrite that comparing contents would miss. Gives -1 when stat fails.
qint64 fileInode(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : -1;
}

// An unlocked module with the vaults "Home" (40 entries) and "Work" (one entry), written.
class PasswordsResponsiveTest : public PasswordsShellTest {
 protected:
  // The order matters: the base shows the page, initialise sets the master password and unlocks
  // the module, and only then are vaults and entries made. Home comes last, so it is the active
  // vault and its 40 entries are the list each test starts with.
  void SetUp() override {
    PasswordsShellTest::SetUp();
    initialise(QString::fromLatin1(kMaster));
    auto passwords = PasswordsActions(controller);
    passwords.createPasswordVault(QStringLiteral("Work"), QString());
    // A new vault becomes the active one, which is how its id is learned; it must be read before
    // the next vault is made.
    workId = controller.state().activePasswordVaultId;
    passwords.createPasswordEntry(PasswordEntryDraft{workId, QStringLiteral("Desk"), QStringLiteral("me"),
                                                     QStringLiteral("Desk#Secret2024"), QString(), QString(), {}, false});
    passwords.createPasswordVault(QStringLiteral("Home"), QString());
    homeId = controller.state().activePasswordVaultId;
    for (int i = 0; i < 40; ++i) {
      // Two digits, padded with zero, give "Entry 00" to "Entry 39". The searches rely on this:
      // "Entry 3" finds the ten titles 30 to 39 and not "Entry 03".
      passwords.createPasswordEntry(PasswordEntryDraft{homeId, QStringLiteral("Entry %1").arg(i, 2, 10, QChar(u'0')),
                                                       QStringLiteral("me"),
                                                       QStringLiteral("Home#Secret-%1").arg(i), QString(), QString(),
                                                       {}, false});
    }
    // The tests compare files before and after a save, so the writes of this setup must be over
    // first.
    await(controller.waitForPersistIdle());
    ASSERT_EQ(vaultFiles().size(), 2);
    ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 40; }));
  }
  // The vault's file as the index names it.
  QString vaultFile(const QString& vaultId) const {
    // Reads the index from disk, not the controller's state. An unknown id gives an empty path.
    for (const PasswordVaultIndexRecord& record : PasswordsModuleStorage::readSecureMetadata(root()).vaults) {
      if (record.id == vaultId) return secure(record.fileName);
    }
    return {};
  }
  QString entryId(const QString& title) const {
    // Takes the first entry with this title, so titles must be unique here; no match gives an
    // empty id.
    for (const PasswordEntry& entry : *controller.state().passwordEntries) {
      if (entry.title == title) return entry.id;
    }
    return {};
  }
  // Opens the entry's dialog, types the field's new text and presses "保存".
  void saveEntryField(const QString& title, const QString& field, const QString& text) {
    // Started and not awaited, because the dialog it opens has to be filled in by the lines below.
    startDetached(page->promptEditPasswordEntry(entryId(title)));
    QDialog* shown = nullptr;
    ASSERT_TRUE(settle([&] {
      shown = window->findChild<QDialog*>(QStringLiteral("passwordEntryDialog"));
      return shown && shown->isVisible();
    }));
    type(shown, field, text);
    // Returns once the button is pressed, not when the save is done; callers wait for the toast,
    // the page or the file.
    click(shown, QStringLiteral("保存"));
  }
  void saveNewPassword(const QString& title, const QString& password) {
    saveEntryField(title, QStringLiteral("密码"), password);
  }
  // Turns a failure to read or decrypt into nullopt, so it can be polled inside settle while a
  // save is under way.
  static std::optional<KdbxDatabase> openVault(const QString& path) {
    try {
      return KdbxDatabase::open(readFileBytes(path), KdbxCredentials::fromPassword(QString::fromLatin1(kMaster)));
    } catch (...) {
      return std::nullopt;
    }
  }
  // The pointer comes from the database's own tree: keep the database alive while using it. Gives
  // nullptr when no entry has the title.
  static const KdbxEntry* titled(const KdbxDatabase& database, const QString& title) {
    for (KdbxEntry* entry : database.rootGroup()->allEntries()) {
      if (entry->string(QStringLiteral("Title")) == title) return entry;
    }
    return nullptr;
  }

  QString homeId;
  QString workId;
};

// Two rounds, an unlock and a save, each with the store's worker held: act, check the window while
// the store can do nothing, then let go and wait for the result.
TEST_F(PasswordsResponsiveTest, UnlockAndSaveLeaveTheWindowLiveWhileTheStoreWorks) {
  lock();
  UiTicks ticks;
  {
    // The store's worker is held: the unlock waits there, the window does not.
    WorkerHold hold(rootIoQueue());
    // Done step by step and not with unlockWith, which waits for the page to stop being busy; that
    // cannot come while the worker is held.
    click(page, QStringLiteral("解锁密码模块"));
    QDialog* shown = dialog();
    type(shown, QStringLiteral("passwordField"), QString::fromLatin1(kMaster));
    click(shown, QStringLiteral("解锁"));
    ASSERT_TRUE(settle([&] { return !dialogOpen() && page->busy(); }));
    EXPECT_TRUE(ticks.keepFiring());
    // Still busy after the ticks, so the unlock was pending all the while, and the page goes on
    // showing its gate with no titles listed.
    EXPECT_TRUE(page->busy());
    EXPECT_TRUE(page->listedTitles().isEmpty());
    EXPECT_NE(findButton<QPushButton>(page, QStringLiteral("解锁密码模块")), nullptr);
  }
  // The hold has ended with its scope. The gate goes first and the list is built separately, hence
  // two waits.
  ASSERT_TRUE(settle([&] { return !page->busy() && page->gateTitle().isEmpty(); }));
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 40; }));

  const QString home = vaultFile(homeId);
  const QByteArray before = readFileBytes(home);
  {
    WorkerHold hold(rootIoQueue());
    saveNewPassword(QStringLiteral("Entry 07"), QStringLiteral("Changed#Secret2024"));
    // The toast comes while the worker is held, so the save is acknowledged from the controller's
    // state and the file follows later.
    ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已更新密码条目：Entry 07"); }));
    EXPECT_TRUE(ticks.keepFiring());
    EXPECT_EQ(readFileBytes(home), before) << "written while the worker was held";
    EXPECT_EQ(PasswordsActions(controller).passwordEntryById(entryId(QStringLiteral("Entry 07")))->password,
              QStringLiteral("Changed#Secret2024"));
  }
  // Changed bytes show that the write took place; the idle wait then lets anything still pending
  // finish before the file is opened.
  ASSERT_TRUE(settle([&] { return readFileBytes(home) != before; }));
  await(controller.waitForPersistIdle());
  const std::optional<KdbxDatabase> written = openVault(home);
  ASSERT_TRUE(written.has_value());
  ASSERT_NE(titled(*written, QStringLiteral("Entry 07")), nullptr);
  EXPECT_EQ(titled(*written, QStringLiteral("Entry 07"))->string(QStringLiteral("Password")),
            QStringLiteral("Changed#Secret2024"));
}

TEST_F(PasswordsResponsiveTest, TheListIsBuiltAwayFromTheWindowAndTheNewestAskWins) {
  {
    // Lists are built on a pool of their own, so this hold stops the listing and leaves the
    // store's worker free.
    WorkerHold hold(passwordListingPool());
    UiTicks ticks;
    QTest::keyClicks(page->searchField(), QStringLiteral("Entry 1"));
    EXPECT_TRUE(ticks.keepFiring());
    EXPECT_EQ(page->listedTitles().size(), 40) << "the list shown stays until the new one is built";
    page->searchField()->clear();
    // Lower case on purpose: the search has to find "Entry 30" whatever the case.
    QTest::keyClicks(page->searchField(), QStringLiteral("entry 3"));
  }
  // The older search "Entry 1" would also give ten rows, 10 to 19, so the count cannot tell the
  // two apart; the first and last titles do.
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 10; }));
  EXPECT_EQ(page->listedTitles().first(), QStringLiteral("Entry 30"));
  EXPECT_EQ(page->listedTitles().last(), QStringLiteral("Entry 39"));
  // The older asks ran first on the same lane and were dropped: nothing replaces it.
  QApplication::processEvents();
  EXPECT_EQ(page->listedTitles().size(), 10);
}

TEST_F(PasswordsResponsiveTest, ASaveWritesTheChangedVaultAlone) {
  const QString home = vaultFile(homeId);
  const QString work = vaultFile(workId);
  const QByteArray homeBefore = readFileBytes(home);
  const QByteArray workBefore = readFileBytes(work);
  const qint64 workInode = fileInode(work);
  // A new password changes nothing that the index records. The index is held to equal bytes, the
  // Work file to the same inode as well.
  const QByteArray indexBefore = readFileBytes(secure(QStringLiteral("meta.json")));
  saveNewPassword(QStringLiteral("Entry 12"), QStringLiteral("Other#Secret2024"));
  ASSERT_TRUE(settle([&] { return readFileBytes(home) != homeBefore; }));
  await(controller.waitForPersistIdle());
  EXPECT_EQ(readFileBytes(work), workBefore);
  EXPECT_EQ(fileInode(work), workInode) << "the other vault's file was replaced";
  EXPECT_EQ(readFileBytes(secure(QStringLiteral("meta.json"))), indexBefore);
  EXPECT_EQ(vaultFiles().size(), 2);
}

// The module loaded Home before the outside change, so writing its own copy straight out would
// drop that change. The saved file must hold the edit made here and both outside ones.
TEST_F(PasswordsResponsiveTest, AVaultAnotherProgramChangedKeepsItsChangeThroughASave) {
  const QString home = vaultFile(homeId);
  {
    // Another program adds an entry and renames one while the module is open.
    std::optional<KdbxDatabase> outside = openVault(home);
    ASSERT_TRUE(outside.has_value());
    KdbxEntry* added = outside->createEntry(outside->rootGroup());
    added->setString(QStringLiteral("Title"), QStringLiteral("Added Elsewhere"));
    added->setString(QStringLiteral("Password"), QStringLiteral("Else#Where2024"), true);
    for (KdbxEntry* entry : outside->rootGroup()->allEntries()) {
      if (entry->string(QStringLiteral("Title")) == QStringLiteral("Entry 20")) {
        // The title stays "Entry 20" and only the user name changes, so the entry can be found by
        // title after the save.
        entry->setString(QStringLiteral("UserName"), QStringLiteral("renamed-elsewhere"));
      }
    }
    // The QFile closes at the end of this block, which flushes the bytes before the module starts
    // its save.
    QFile file(home);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(outside->save());
  }
  saveNewPassword(QStringLiteral("Entry 05"), QStringLiteral("Mine#Secret2024"));
  // Waits for the new password itself, since the outside write has already changed the file's
  // bytes. A file that cannot be opened counts as not yet.
  ASSERT_TRUE(settle([&] {
    const std::optional<KdbxDatabase> now = openVault(home);
    return now && titled(*now, QStringLiteral("Entry 05")) &&
           titled(*now, QStringLiteral("Entry 05"))->string(QStringLiteral("Password")) ==
               QStringLiteral("Mine#Secret2024");
  }));
  await(controller.waitForPersistIdle());
  const std::optional<KdbxDatabase> saved = openVault(home);
  ASSERT_TRUE(saved.has_value());
  ASSERT_NE(titled(*saved, QStringLiteral("Added Elsewhere")), nullptr) << "the other program's entry was lost";
  EXPECT_EQ(titled(*saved, QStringLiteral("Added Elsewhere"))->string(QStringLiteral("Password")),
            QStringLiteral("Else#Where2024"));
  EXPECT_EQ(titled(*saved, QStringLiteral("Entry 20"))->string(QStringLiteral("UserName")),
            QStringLiteral("renamed-elsewhere"));
}

TEST_F(PasswordsResponsiveTest, AWrongPasswordStillSaysSo) {
  lock();
  // The dialog closes before the password has been checked, so the page has to report the failure;
  // its error text is the outcome waited for.
  unlockWith(QStringLiteral("not-the-master"), [&] { return !page->errorText().isEmpty(); });
  EXPECT_EQ(page->errorText(), QStringLiteral("主密码错误。"));
  EXPECT_TRUE(hasLabel(page, QStringLiteral("主密码错误。")));
  EXPECT_EQ(page->gateTitle(), QStringLiteral("密码模块已锁定"));
  EXPECT_TRUE(page->listedTitles().isEmpty());
}

}  // namespace

namespace {

// The page may hold several lists. isVisibleTo leaves out those hidden within the page; nullptr
// means that none is shown.
PasswordEntryList* responsiveShownEntryList(PasswordsPage* page) {
  for (PasswordEntryList* list : page->findChildren<PasswordEntryList*>()) {
    if (list->isVisibleTo(page)) return list;
  }
  return nullptr;
}

// Cards can share an object name, so the first one not hidden within the page is taken.
QWidget* responsiveShownCard(PasswordsPage* page, const QString& name) {
  for (QWidget* card : page->findChildren<QWidget*>(name)) {
    if (card->isVisibleTo(page)) return card;
  }
  return nullptr;
}

}  // namespace

// Keeps pointers to the list and the cards through a click, a save and a change of vault. Finding
// the same pointers again proves that the widgets were updated in place and not rebuilt.
TEST_F(PasswordsResponsiveTest, ARefreshKeepsTheColumnsAndWhereTheListWasScrolled) {
  PasswordsActions(controller).selectPasswordVault(homeId);
  QWidget* vaultCard = nullptr;
  ASSERT_TRUE(settle([&] { return (vaultCard = responsiveShownCard(page, QStringLiteral("passwordVaultInfoCard"))) != nullptr; }));
  PasswordEntryList* list = responsiveShownEntryList(page);
  ASSERT_NE(list, nullptr);
  QScrollBar* scroll = list->verticalScrollBar();
  // The scroll range is zero until the rows are laid out, and half of zero would test nothing.
  ASSERT_TRUE(settle([&] { return scroll->maximum() > 0; }));
  // Halfway down, so a jump to either end would show.
  scroll->setValue(scroll->maximum() / 2);
  const int scrolled = scroll->value();
  ASSERT_GT(scrolled, 0);

  // Choosing a row the user scrolled to shows its detail beside the same list, still scrolled.
  QModelIndex picked;
  // indexAt gives an invalid index where no row lies, so the probe moves down from the centre, 4
  // pixels at a time, until it meets a row or the viewport ends.
  for (QPoint at = list->viewport()->rect().center(); !picked.isValid() && at.y() < list->viewport()->height();
       at.ry() += 4) {
    picked = list->indexAt(at);
  }
  ASSERT_TRUE(picked.isValid());
  ASSERT_GT(picked.row(), 0);
  // Copied before the click, because the save below changes this row's title.
  const QString title = list->rows()[picked.row()].title;
  const QRect box = list->visualRect(picked);
  // The box is in viewport coordinates, so the click goes to the viewport. In a box 400 wide it
  // lands 100 left of the middle.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center() - QPoint(box.width() / 4, 0));
  QWidget* detail = nullptr;
  ASSERT_TRUE(settle([&] {
    // The card's accessible name carries the entry's title, which tells this entry's detail from
    // another's.
    detail = responsiveShownCard(page, QStringLiteral("passwordDetailCard"));
    return detail && detail->accessibleName() == title && list->rows()[picked.row()].selected;
  }));
  EXPECT_EQ(responsiveShownEntryList(page), list);
  EXPECT_EQ(scroll->value(), scrolled);
  EXPECT_FALSE(vaultCard->isVisibleTo(page));

  // A save refreshes the rows and texts in place; the renamed entry keeps its place in the order.
  const QString renamed = title + QStringLiteral(" renamed");
  saveEntryField(title, QStringLiteral("标题"), renamed);
  ASSERT_TRUE(settle([&] {
    return !dialogOpen() && detail->accessibleName() == renamed && page->listedTitles().contains(renamed);
  }));
  EXPECT_EQ(list->rows()[picked.row()].title, renamed);
  EXPECT_EQ(responsiveShownEntryList(page), list);
  EXPECT_EQ(responsiveShownCard(page, QStringLiteral("passwordDetailCard")), detail);
  EXPECT_EQ(scroll->value(), scrolled);

  // Another list (a search, another vault) starts at its top; its rows are those asked for.
  page->searchField()->setText(QStringLiteral("Entry 3"));
  // Ten rows whether or not the renamed entry is among them, as it keeps its "Entry NN" beginning.
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 10; }));
  EXPECT_EQ(scroll->value(), 0);
  page->searchField()->clear();
  ASSERT_TRUE(settle([&] { return page->listedTitles().size() == 40; }));
  PasswordsActions(controller).selectPasswordVault(workId);
  ASSERT_TRUE(settle([&] { return page->listedTitles() == QStringList{QStringLiteral("Desk")}; }));
  EXPECT_EQ(responsiveShownEntryList(page), list);
  EXPECT_EQ(list->rows().size(), 1u);
  EXPECT_EQ(scroll->value(), 0);
  // Choosing a vault brings back the same info card, now for Work, and hides the entry's detail.
  EXPECT_EQ(responsiveShownCard(page, QStringLiteral("passwordVaultInfoCard")), vaultCard);
  EXPECT_FALSE(detail->isVisibleTo(page));
}
