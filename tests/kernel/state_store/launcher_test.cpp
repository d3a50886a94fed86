/*
 * Exercises the launcher file and the data roots it points to, through the static calls of
 * WorkspaceStore. Since those calls take no home folder as an argument, the fixture steers them by
 * environment variables and a temporary home, and each test starts with a launcher file of its
 * own. Most tests write through the store, then check both what the store reads back and the raw
 * JSON on disk, so an error shared by its reader and writer still shows. The root tests add a
 * second temporary folder for the data. Store calls that return a task must be awaited before
 * their result is on disk.
 */
#include <QDir>
#include <QFileInfo>
#include <vector>

#include "app/state/workspace_store.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace {

// A temporary home: the launcher file goes to <home>/Library/Application Support/Orvik.
class LauncherTest : public ::testing::Test {
 protected:
  // USERPROFILE is left without a value because the store prefers it to HOME, even when it is
  // empty; one inherited from the machine would lead the tests away from the temporary home.
  LauncherTest()
      : profile_("USERPROFILE", std::nullopt), home_("HOME", homeDir_.path().toUtf8()) {}

  // Spelled out here and not asked of the store, so a change of the file's place makes the tests
  // fail.
  QString launcherFile() const {
    return homeDir_.file(QStringLiteral("Library/Application Support/Orvik/launcher.json"));
  }
  // Reads the disk again on every call, so an expectation sees the latest write. Text that does
  // not parse gives a null Json, and a lookup in it then fails the comparison.
  Json launcher() const { return parseJson(readFileBytes(launcherFile())).value_or(Json()); }
  // Keys come in the order Json iterates them. The test of key places relies on that being the
  // file's order: sorted keys would put "foreign" first.
  std::vector<std::string> launcherKeys() const {
    std::vector<std::string> keys;
    const Json map = launcher();
    for (auto it = map.begin(); it != map.end(); ++it) {
      keys.push_back(it.key());
    }
    return keys;
  }

  // Declared before the guards because members are built in this order: home_ needs the folder's
  // path. Destruction runs the other way, so the guards go before the folder does.
  TempRoot homeDir_;
  EnvGuard profile_;
  EnvGuard home_;
};

TEST_F(LauncherTest, HomeDecidesLauncherFileAndSuggestedRoot) {
  EXPECT_EQ(WorkspaceStore::suggestedRootPath(), homeDir_.path() + QStringLiteral("/orvik.d"));
  await(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/data/root"), std::nullopt));
  EXPECT_EQ(launcher()["rootPath"], "/data/root");
  // The launcher's folder is this user's alone.
  const QFileInfo folder(QFileInfo(launcherFile()).path());
  // Masks out the owner's bits: a mode of 0700 leaves nothing, while 0755 would leave read and
  // execute for group and others.
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther),
            QFileDevice::Permissions());

  // A set but empty USERPROFILE wins over HOME: the current folder takes the home's place.
  TempRoot cwd;
  // The current folder belongs to the whole process, so it is remembered here and put back before
  // cwd is removed.
  const QString oldCwd = QDir::currentPath();
  // Without this stop, a failed change of folder would let the save below write into whatever
  // folder the tests run in.
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  {
    EnvGuard emptyProfile("USERPROFILE", QByteArray(""));
    // Read back instead of using cwd.path(), since the system may spell the same folder
    // differently when a symlink is on the way.
    const QString current = QDir::currentPath();
    EXPECT_EQ(WorkspaceStore::suggestedRootPath(), current + QStringLiteral("/local_store"));
    await(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/other"), std::nullopt));
    EXPECT_TRUE(QFileInfo::exists(current + QStringLiteral("/Orvik/launcher.json")));
    // Gives "/other" and not the "/data/root" saved earlier, so the read follows the environment
    // as it is now.
    EXPECT_EQ(await(WorkspaceStore::configuredRootPath()), QStringLiteral("/other"));
  }
  QDir::setCurrent(oldCwd);
  EXPECT_EQ(launcher()["rootPath"], "/data/root");  // the home's file was not touched
}

TEST_F(LauncherTest, TypedRootsAreNormalised) {
  struct Case {
    QString typed;
    QString stored;
  };
  // The first row loses its outer spaces, then its quotes, then the last slash. Quotes inside a
  // path go too, and so do several slashes at the end. "~" is not expanded and a relative path
  // stays relative. Input with nothing left falls back to the suggested root, while "/" keeps its
  // only slash.
  const std::vector<Case> cases = {
      {QStringLiteral("  \"/Users/me/Data/\" "), QStringLiteral("/Users/me/Data")},
      {QStringLiteral("/a/\"b\"/c//"), QStringLiteral("/a/b/c")},
      {QStringLiteral("~/notes"), QStringLiteral("~/notes")},
      {QStringLiteral("relative/dir/"), QStringLiteral("relative/dir")},
      {QStringLiteral("   "), homeDir_.path() + QStringLiteral("/orvik.d")},
      {QStringLiteral("\"\""), homeDir_.path() + QStringLiteral("/orvik.d")},
      {QStringLiteral("/"), QStringLiteral("/")},
  };
  for (const Case& c : cases) {
    await(WorkspaceStore::saveConfiguredRootAccess(c.typed, std::nullopt));
    EXPECT_EQ(launcher()["rootPath"], c.stored.toStdString()) << c.typed.toStdString();
    EXPECT_EQ(await(WorkspaceStore::configuredRootPath()), c.stored) << c.typed.toStdString();
    // This call is not awaited, yet must agree with the awaited read just before it.
    EXPECT_EQ(WorkspaceStore::rememberedRootPath(), c.stored);
  }
}

TEST_F(LauncherTest, NewRootGetsMetaFileAndNineFoldersAndIsNeverRewritten) {
  TempRoot data;
  const QString root = data.file(QStringLiteral("my root"));
  // The slash after the root and the spaces around the bookmark are there to be trimmed; the space
  // inside "my root" must survive.
  await(WorkspaceStore::configureRoot(root + QStringLiteral("/"), QStringLiteral(" bm== ")));
  // The whole listing is compared, so a stray extra entry fails as well as a missing folder.
  EXPECT_EQ(folderEntries(root),
            (QStringList{"boards", "canvases", "navigation", "notes", "passwords", "resources", "root.meta.json",
                         "schedule", "settings", "stickies"}));
  EXPECT_EQ(readFileText(root + QStringLiteral("/root.meta.json")),
            QStringLiteral("{\n  \"schemaVersion\": 1,\n  \"app\": \"Orvik\"\n}"));
  EXPECT_EQ(launcher()["rootPath"], root.toStdString());
  EXPECT_EQ(launcher()["rootBookmarkBase64"], "bm==");
  EXPECT_EQ(await(WorkspaceStore::validConfiguredRootPath()), root);
  EXPECT_EQ(await(WorkspaceStore::configuredRootBookmarkBase64()), QStringLiteral("bm=="));

  // Edited text shows whether the second configureRoot writes the file again: a rewrite would
  // bring back the schema text.
  writeFileText(root + QStringLiteral("/root.meta.json"), QStringLiteral("{\"edited\": true}"));
  await(WorkspaceStore::configureRoot(root, std::nullopt));
  EXPECT_EQ(readFileText(root + QStringLiteral("/root.meta.json")), QStringLiteral("{\"edited\": true}"));
  // Configuring without a bookmark removes the stored one, so a bookmark never outlives the call
  // that gave it.
  EXPECT_FALSE(launcher().contains("rootBookmarkBase64"));
  EXPECT_EQ(await(WorkspaceStore::configuredRootBookmarkBase64()), std::nullopt);
}

TEST_F(LauncherTest, RootValidityNeedsMetaFileAndSixFolders) {
  TempRoot data;
  // Builds one candidate root and returns its path. The meta file's text is deliberately not JSON:
  // only its presence counts towards validity.
  const auto makeRoot = [&data](const QString& name, bool meta, const QStringList& folders) {
    const QString root = data.file(name);
    QDir().mkpath(root);
    if (meta) {
      writeFileText(root + QStringLiteral("/root.meta.json"), QStringLiteral("not even json"));
    }
    for (const QString& folder : folders) {
      QDir().mkpath(root + u'/' + folder);
    }
    return root;
  };
  const QStringList six = WorkspaceStore::requiredRootFolders();
  QStringList noSettings = six;
  noSettings.removeAll(QStringLiteral("settings"));
  struct Case {
    QString path;
    bool valid;
  };
  // The last row is the first row's folder again, typed with spaces, quotes and a slash, so the
  // check has to normalise its argument. The "missing" folder is never created.
  const std::vector<Case> cases = {
      {makeRoot(QStringLiteral("six"), true, six), true},
      {makeRoot(QStringLiteral("all"), true, WorkspaceStore::rootFolders()), true},
      {makeRoot(QStringLiteral("nometa"), false, six), false},
      {makeRoot(QStringLiteral("nosettings"), true, noSettings), false},
      {data.file(QStringLiteral("missing")), false},
      {QStringLiteral(" \"") + data.file(QStringLiteral("six")) + QStringLiteral("/\" "), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(await(WorkspaceStore::isRootStructurallyValid(c.path)), c.valid) << c.path.toStdString();
  }

  // A configured root that is not valid is neither accepted nor repaired by the check.
  const QString broken = data.file(QStringLiteral("nosettings"));
  // Saving takes the path without checking it. configuredRootPath then returns it as stored, and
  // validConfiguredRootPath is the one that turns it down.
  await(WorkspaceStore::saveConfiguredRootAccess(broken, std::nullopt));
  EXPECT_EQ(await(WorkspaceStore::configuredRootPath()), broken);
  EXPECT_EQ(await(WorkspaceStore::validConfiguredRootPath()), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(broken + QStringLiteral("/settings")));
}

TEST_F(LauncherTest, WritesKeepOtherKeysAndTheirPlaces) {
  writeFileText(launcherFile(), QStringLiteral("{\"lastUpdateCheckAt\": \"2026-01-02T03:04:05.000Z\", "
                                               "\"rootPath\": \"/old\", \"foreign\": {\"x\": [1]}, "
                                               "\"updateManifestUrl\": \"https://u/m.json\"}"));
  // "rootPath" changes its value where it stands, second in the file, and the new bookmark key
  // goes to the end. The key "foreign", which the store does not know, keeps its value.
  await(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/new"), QStringLiteral("bookmark")));
  EXPECT_EQ(launcherKeys(), (std::vector<std::string>{"lastUpdateCheckAt", "rootPath", "foreign",
                                                       "updateManifestUrl", "rootBookmarkBase64"}));
  EXPECT_EQ(launcher()["foreign"], (Json{{"x", {1}}}));
  // A bookmark of spaces counts as none: its key is removed, not stored as an empty text.
  await(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/new"), QStringLiteral("  ")));
  EXPECT_EQ(launcherKeys(),
            (std::vector<std::string>{"lastUpdateCheckAt", "rootPath", "foreign", "updateManifestUrl"}));
  await(WorkspaceStore::configureUpdateManifestUrl(QStringLiteral("  ")));
  EXPECT_FALSE(launcher().contains("updateManifestUrl"));
  EXPECT_EQ(await(WorkspaceStore::configuredUpdateManifestUrl()), std::nullopt);
  await(WorkspaceStore::configureUpdateManifestUrl(QStringLiteral(" file:///tmp/m.json ")));
  EXPECT_EQ(await(WorkspaceStore::configuredUpdateManifestUrl()), QStringLiteral("file:///tmp/m.json"));
  EXPECT_EQ(readFileText(launcherFile()).count(u'\n') > 3, true);  // indented, not compact
  // Two spaces of indent before a top-level key.
  EXPECT_TRUE(readFileText(launcherFile()).contains(QStringLiteral("\n  \"rootPath\": \"/new\"")));
}

TEST_F(LauncherTest, DamagedLauncherFileReadsAsNoConfiguration) {
  // In turn: an array instead of an object, text cut short, only spaces, a number for the path,
  // and a blank path. Each must read as no root, without an exception.
  const QString contents[] = {QStringLiteral("[\"rootPath\"]"), QStringLiteral("{\"rootPath\": "),
                              QStringLiteral("   "), QStringLiteral("{\"rootPath\": 7}"),
                              QStringLiteral("{\"rootPath\": \"  \"}")};
  for (const QString& content : contents) {
    writeFileText(launcherFile(), content);
    EXPECT_EQ(await(WorkspaceStore::configuredRootPath()), std::nullopt) << content.toStdString();
    EXPECT_EQ(await(WorkspaceStore::validConfiguredRootPath()), std::nullopt);
  }
  writeFileText(launcherFile(), QStringLiteral("{broken"));
  await(WorkspaceStore::configureUpdateManifestUrl(QStringLiteral("https://x/m.json")));
  // A write over unreadable text starts from an empty object, so the key just written is the only
  // one.
  EXPECT_EQ(launcherKeys(), std::vector<std::string>{"updateManifestUrl"});
}

TEST_F(LauncherTest, LastUpdateCheckIsStoredInUtcAndReadBackAsTheSameInstant) {
  // 10:58:03.123 at eight hours ahead of UTC is 02:58:03.123 in UTC, with the milliseconds kept.
  const QDateTime at = QDateTime(QDate(2026, 3, 21), QTime(10, 58, 3, 123), Qt::OffsetFromUTC, 8 * 3600);
  await(WorkspaceStore::recordLastUpdateCheckAt(at));
  EXPECT_EQ(launcher()["lastUpdateCheckAt"], "2026-03-21T02:58:03.123Z");
  const std::optional<QDateTime> read = await(WorkspaceStore::configuredLastUpdateCheckAt());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->toMSecsSinceEpoch(), at.toMSecsSinceEpoch());
  writeFileText(launcherFile(), QStringLiteral("{\"lastUpdateCheckAt\": \"yesterday\"}"));
  EXPECT_EQ(await(WorkspaceStore::configuredLastUpdateCheckAt()), std::nullopt);
}

// The start reads every launcher value at once; each must be what its own read gives.
TEST_F(LauncherTest, OneReadGivesWhatEachValueReadsOnItsOwn) {
  // One file with every value set, one with unusable values and no manifest URL, and one that is
  // not JSON at all.
  const QString files[] = {
      QStringLiteral("{\"rootPath\": \" /data/r/ \", \"rootBookmarkBase64\": \" bm== \", "
                     "\"updateManifestUrl\": \"https://u/m.json\", \"lastUpdateCheckAt\": \"2026-03-21T02:58:03.123Z\"}"),
      QStringLiteral("{\"rootPath\": \"  \", \"rootBookmarkBase64\": 7, \"lastUpdateCheckAt\": \"yesterday\"}"),
      QStringLiteral("{broken"),
  };
  for (const QString& file : files) {
    writeFileText(launcherFile(), file);
    const WorkspaceStore::LauncherValues values = await(WorkspaceStore::configuredLauncherValues());
    EXPECT_EQ(values.rootPath, await(WorkspaceStore::configuredRootPath())) << file.toStdString();
    EXPECT_EQ(values.rootBookmarkBase64, await(WorkspaceStore::configuredRootBookmarkBase64()));
    EXPECT_EQ(values.updateManifestUrl, await(WorkspaceStore::configuredUpdateManifestUrl()));
    EXPECT_EQ(values.lastUpdateCheckAt, await(WorkspaceStore::configuredLastUpdateCheckAt()));
  }
  // The loop only shows that the two ways of reading agree, which they would also do if both found
  // nothing. Here the values themselves are checked for the complete file.
  writeFileText(launcherFile(), files[0]);
  const WorkspaceStore::LauncherValues values = await(WorkspaceStore::configuredLauncherValues());
  EXPECT_EQ(values.rootPath, QStringLiteral("/data/r"));
  EXPECT_EQ(WorkspaceStore::rememberedRootPath(), QStringLiteral("/data/r"));
  EXPECT_EQ(values.rootBookmarkBase64, QStringLiteral("bm=="));
  ASSERT_TRUE(values.lastUpdateCheckAt.has_value());
  EXPECT_EQ(values.lastUpdateCheckAt->toMSecsSinceEpoch(),
            QDateTime(QDate(2026, 3, 21), QTime(2, 58, 3, 123), Qt::UTC).toMSecsSinceEpoch());
}

TEST_F(LauncherTest, OverlappingWritesAllLand) {
  // Started together and awaited afterwards: each is a read-modify-write of the whole file.
  std::vector<QCoro::Task<void>> writes;
  // Twenty rounds of three writes make sixty tasks under way. If two of them read the same old
  // file, the later one would drop the key the earlier one had set.
  for (int i = 0; i < 20; ++i) {
    writes.push_back(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/root-%1").arg(i),
                                                              QStringLiteral("bm-%1").arg(i)));
    writes.push_back(WorkspaceStore::configureUpdateManifestUrl(QStringLiteral("https://u/%1").arg(i)));
    writes.push_back(WorkspaceStore::recordLastUpdateCheckAt(
        QDateTime::fromSecsSinceEpoch(1774000000 + i, Qt::UTC)));
  }
  for (QCoro::Task<void>& write : writes) {
    // A task can be moved but not copied, hence the move out of the vector.
    await(std::move(write));
  }
  const Json map = launcher();
  // Every key must hold the value of the last round, 19, so writes to the same key have to land in
  // the order they were started. For the time, 1774000000 + 19 seconds is 09:46:59.
  EXPECT_EQ(map["rootPath"], "/root-19");
  EXPECT_EQ(map["rootBookmarkBase64"], "bm-19");
  EXPECT_EQ(map["updateManifestUrl"], "https://u/19");
  EXPECT_EQ(map["lastUpdateCheckAt"], "2026-03-20T09:46:59.000Z");
  // The writes leave no temporary file beside the launcher file.
  EXPECT_EQ(folderEntries(QFileInfo(launcherFile()).absolutePath()), QStringList{"launcher.json"});
}

TEST_F(LauncherTest, FailedRootCreationLeavesLauncherFileAlone) {
  TempRoot data;
  await(WorkspaceStore::saveConfiguredRootAccess(QStringLiteral("/kept"), std::nullopt));
  writeFileText(data.file(QStringLiteral("plain-file")), QStringLiteral("x"));
  // A folder cannot be made beneath a regular file, so creating this root must fail. The error
  // reaches the caller through await, and the root saved before stays in the launcher file.
  EXPECT_THROW(await(WorkspaceStore::configureRoot(data.file(QStringLiteral("plain-file/root")), std::nullopt)),
               std::exception);
  EXPECT_EQ(launcher()["rootPath"], "/kept");
}

// Needs no temporary home: it passes text in and compares the text that comes out.
TEST(RootPrompt, ContainerPathsAreNotOffered) {
  struct Case {
    const char* path;
    const char* offered;
  };
  // An empty result means there is nothing to offer. Container paths are recognised with either
  // kind of slash, and an ordinary path comes back trimmed.
  const Case cases[] = {
      {"/Users/me/Library/Containers/app/Data/orvik.d", ""},
      {"C:\\Users\\me\\Library\\Containers\\app\\x", ""},
      {" /Users/me/orvik.d ", "/Users/me/orvik.d"},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    // QString treats null and empty as equal, so either one passes for "not offered".
    EXPECT_EQ(WorkspaceStore::sanitizeRootPathForPrompt(QString::fromUtf8(c.path)), QString::fromUtf8(c.offered))
        << c.path;
  }
}

}  // namespace
