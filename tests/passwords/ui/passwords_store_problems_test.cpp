#include <QDirIterator>
#include <QMainWindow>
#include <sys/stat.h>

#include "app/desktop/desktop_shell.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/passwords_page.h"
#include "passwords/passwords_store_fixture.h"
#include "support/shell_window.h"

// One rule for the password store's odd states: a damaged index, and a vault whose file is
// missing, no regular file or outside passwords/secure, is left as it is and reported on the
// passwords page; the root still opens, and nothing is written over or beside i
namespace {

using Session = PasswordsModuleSession;
using Storage = PasswordsModuleStorage;

// Every file under a folder with its bytes (or its kind, for what is no regular file).
QMap<QString, QByteArray> filesUnder(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    files.insert(path, S_ISREG(st.st_mode) ? readFileBytes(path) : QByteArray("<not a regular file>"));
  }
  return files;
}

class PasswordsStoreProblemsTest : public PasswordsStoreTest {
 protected:
  const QString kHomeFile = QStringLiteral("Home-v-home.kdbx");

  // A secure store with one vault holding one entry, locked.
  void storeWithHome() {
    Storage::initializeSecureStore(root(), QString::fromLatin1(kMaster));
    Storage::write(root(), {vault(QStringLiteral("v-home"), QStringLiteral("Home"))},
                   {entry(QStringLiteral("v-home"), QStringLiteral("GitHub"), QString::fromLatin1(kSecret))},
                   Session::generation());
    ASSERT_TRUE(QFileInfo::exists(secure(kHomeFile)));
    Session::close();
  }
  // The index with the Home vault's file name replaced.
  void renameHomeFileInIndex(const QString& fileName) {
    Json json = index();
    json["vaults"][0]["fileName"] = fileName.toStdString();
    writeFileText(secure(QStringLiteral("meta.json")), QString::fromStdString(json.dump(2)));
  }

  void showPasswordsPage(WorkspaceController& controller) {
    shown.show(controller, WorkspaceRoute::passwords);
    page = shown.page<PasswordsPage>(WorkspaceRoute::passwords);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->moduleStatus().has_value(); }, 60000));
  }

  ShellWindow shown;
  PasswordsPage* page = nullptr;
};

TEST_F(PasswordsStoreProblemsTest, EachOddStateIsReportedOnThePageAndNothingIsWrittenOverOrBesideIt) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* reported;   // a part of the page's note
    bool soundIndex;        // the store can still be unlocked and written
    int vaultsListed;       // of the Home vault's store, once loaded
  };
  const Case cases[] = {
      {"an index cut short",
       [this] {
         const QByteArray whole = readFileBytes(secure(QStringLiteral("meta.json")));
         writeFileText(secure(QStringLiteral("meta.json")), QString::fromUtf8(whole.left(whole.size() / 2)));
       },
       "密码索引文件已损坏", false, 0},
      {"an index with a value of the wrong type",
       [this] {
         writeFileText(secure(QStringLiteral("meta.json")), R"({"storageMode":"kdbx-vaults","vaults":"x"})");
       },
       "密码索引文件已损坏", false, 0},
      {"a vault file outside the store",
       [this] {
         writeFileText(file(QStringLiteral("notes/evil.kdbx")), QStringLiteral("not the program's"));
         renameHomeFileInIndex(QStringLiteral("../../notes/evil.kdbx"));
       },
       "不在 passwords/secure 中", true, 0},
      {"a missing vault file", [this] { QFile::remove(secure(kHomeFile)); },
       "的文件不存在", true, 1},
      {"a FIFO as the vault file",
       [this] {
         QFile::remove(secure(kHomeFile));
         ASSERT_EQ(::mkfifo(QFile::encodeName(secure(kHomeFile)).constData(), 0644), 0);
       },
       "不是普通文件", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRoot caseRoot;
    root_ = caseRoot.file(QStringLiteral("data"));
    await(WorkspaceStore::configureRoot(root_, std::nullopt));
    storeWithHome();
    c.damage();
    const QMap<QString, QByteArray> before = filesUnder(root_ + QStringLiteral("/passwords"));
    const QByteArray notesBefore = QFileInfo::exists(file(QStringLiteral("notes/evil.kdbx")))
                                       ? readFileBytes(file(QStringLiteral("notes/evil.kdbx")))
                                       : QByteArray();
    const Json recordBefore = c.soundIndex ? index()["vaults"][0] : Json();

    WorkspaceController controller;
    await(controller.load());  // the root opens
    showPasswordsPage(controller);
    ASSERT_TRUE(page->storeProblemsNote()->isVisible());
    EXPECT_TRUE(page->storeProblemsNote()->text().contains(QString::fromUtf8(c.reported)))
        << page->storeProblemsNote()->text().toStdString();
    EXPECT_EQ(static_cast<int>(listItems(controller.state().passwordVaults).size()), c.vaultsListed);

    // The user goes on working: the module unlocked where it can be, a vault added, an entry.
    PasswordsActions actions(controller);
    if (c.soundIndex) {
      EXPECT_TRUE(await(actions.unlockPasswordModule(QString::fromLatin1(kMaster))));
    }
    actions.createPasswordVault(QStringLiteral("Work"), QString());
    if (c.soundIndex) {
      actions.createPasswordEntry(PasswordEntryDraft{controller.state().activePasswordVaultId, QStringLiteral("Mail"),
                                                     QStringLiteral("me"), QString::fromLatin1(kSecret), QString(),
                                                     QString(), {}, false});
    }
    await(controller.waitForPersistIdle());

    const QMap<QString, QByteArray> after = filesUnder(root_ + QStringLiteral("/passwords"));
    if (!c.soundIndex) {
      EXPECT_EQ(after, before);  // not a byte written in the store, no copy beside the index
      shown.close();             // its shell goes before the controller it shows
      continue;
    }
    // The odd vault's file is as it was, and its index record too; only the new vault was added.
    for (auto it = before.begin(); it != before.end(); ++it) {
      if (!it.key().endsWith(QStringLiteral("meta.json"))) {
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
      }
    }
    EXPECT_FALSE(after.contains(secure(kHomeFile)) && !before.contains(secure(kHomeFile)));
    EXPECT_TRUE(QDir(secure()).entryList({QStringLiteral("Home*")}).size() <= 1);
    EXPECT_EQ(index()["vaults"][0], recordBefore);
    EXPECT_EQ(index()["vaults"].size(), 2u);
    if (!notesBefore.isEmpty()) {
      EXPECT_EQ(readFileBytes(file(QStringLiteral("notes/evil.kdbx"))), notesBefore);
    }
    shown.close();
    Session::close();
  }
}

}  // namespace
