/*
 * Checks the update controller's status, labels, unread flag and saved check times with a scripted
 * backend and a fake clock, without any network. The test and the backend share one script:
 * changing it between calls decides what the next fetch or download gives, and its counters and
 * opened list show what was asked. Times the controller wants saved land in recorded, and
 * failRecord makes that save throw. Several tests await a check, read the snapshot and the action
 * label, and then run the primary action that the label names.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/update/app_update_controller.h"
#include "app/update/app_update_errors.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

namespace {

// A backend the test scripts: the next manifest or failure, the installer path it gives, and
// what was asked of it.
struct FakeBackendScript {
  // Left empty, a fetch parses an empty object.
  std::optional<Json> manifest;
  // While set, it takes precedence over the manifest and every fetch fails, until the test clears
  // it.
  std::exception_ptr fetchError;
  QString installerPath;
  int fetches = 0;
  int downloads = 0;
  std::vector<QUrl> opened;
};

// The controller owns the backend, so the script is held by shared pointer: the test can go on
// reading and changing it, and several controllers can use the same one.
class FakeUpdateBackend : public AppUpdateBackend {
 public:
  explicit FakeUpdateBackend(std::shared_ptr<FakeBackendScript> script) : script_(std::move(script)) {}
  QCoro::Task<AppUpdateManifest> fetchManifest(QUrl) override {
    // Counted before the failure below, so failed fetches are included.
    ++script_->fetches;
    if (script_->fetchError) {
      std::rethrow_exception(script_->fetchError);
    }
    co_return AppUpdateManifest::fromJson(script_->manifest.value_or(Json::object()));
  }
  QCoro::Task<QString> downloadPackage(AppUpdatePackage, Progress progress) override {
    ++script_->downloads;
    // The single report is 5 of 10, which the snapshot shows as 0.5. No file is written here; a
    // test has to create the installer itself.
    progress(5, 10);
    // A copy: QCoro's return_value moves out of a named lvalue.
    co_return QString(script_->installerPath);
  }
  QCoro::Task<void> openUri(QUrl url) override {
    script_->opened.push_back(url);
    co_return;
  }
  void dispose() override {}

 private:
  std::shared_ptr<FakeBackendScript> script_;
};

// The extra text is pasted in right after the version, so it must be empty or begin with a comma:
// ,"notes":["n1"] gives {"version":"1.5.0","notes":["n1"]}. The release is always under linux.
Json linuxRelease(const char* version, const char* extra = "") {
  return Json::parse(QStringLiteral(R"({"platforms":{"linux":{"version":"%1"%2}}})")
                         .arg(QString::fromUtf8(version), QString::fromUtf8(extra))
                         .toStdString());
}

class UpdateControllerTest : public ::testing::Test {
 protected:
  // With the default first delay of 15 s a timed check does not get in the way of the awaited
  // ones; a test that wants the timer to fire passes 0.
  std::unique_ptr<AppUpdateController> make(std::optional<QString> saved, std::optional<QDateTime> lastChecked,
                                            QString builtIn = QString(), int firstDelayMs = 15000) {
    AppUpdateTiming timing;
    timing.firstCheckDelayMs = firstDelayMs;
    return std::make_unique<AppUpdateController>(
        std::make_unique<FakeUpdateBackend>(script), saved, lastChecked,
        [this](QDateTime at) -> QCoro::Task<void> {
          // The time is noted before the throw, so a failed save also leaves an entry.
          recorded.push_back(at);
          if (failRecord) {
            throw std::runtime_error("launcher not writable");
          }
          co_return;
        },
        AppUpdateBuildSettings{QStringLiteral("1.4.0"), builtIn}, timing);
  }

  std::shared_ptr<FakeBackendScript> script = std::make_shared<FakeBackendScript>();
  FakeClock clock{QDateTime(QDate(2026, 3, 3), QTime(9, 5))};
  std::vector<QDateTime> recorded;
  bool failRecord = false;
  const QString address = QStringLiteral("https://updates.example/manifest.json");
};

TEST_F(UpdateControllerTest, StartChecksOnceADayAfterTheFirstDelay) {
  struct Case {
    std::optional<QDateTime> lastChecked;
    bool firstCheck;
  };
  // The rule goes by calendar day, not by 24 hours. At 09:05 a check from 23:59 the evening
  // before, about nine hours ago, is due again, while one from 00:01 the same day is not, though
  // only two minutes lie between them.
  const Case cases[] = {
      {std::nullopt, true},
      {QDateTime(QDate(2026, 3, 2), QTime(23, 59)), true},
      {QDateTime(QDate(2026, 3, 3), QTime(0, 1)), false},
  };
  for (const Case& c : cases) {
    auto controller = make(address, c.lastChecked);
    controller->start();
    // A second start must not upset the schedule made by the first.
    controller->start();
    EXPECT_EQ(controller->firstCheckScheduled(), c.firstCheck);
    // The periodic check is scheduled even when today's check has already been made.
    EXPECT_TRUE(controller->periodicCheckScheduled());
    EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::idle);
  }
  EXPECT_EQ(script->fetches, 0) << "nothing is fetched before the first delay has passed";

  // Without an address there is nothing to schedule.
  auto unconfigured = make(std::nullopt, std::nullopt);
  unconfigured->start();
  EXPECT_EQ(unconfigured->snapshot().status, AppUpdateStatus::unconfigured);
  EXPECT_FALSE(unconfigured->firstCheckScheduled());
  EXPECT_FALSE(unconfigured->periodicCheckScheduled());

  // The first check runs on its own once its delay has passed.
  script->manifest = linuxRelease("1.5.0");
  // With a delay of 0 the check starts as soon as the event loop runs, which happens in the wait
  // below. The single fetch afterwards also shows that none of the controllers above fetched
  // anything.
  auto soon = make(address, std::nullopt, QString(), 0);
  soon->start();
  QTRY_EQ(soon->snapshot().status, AppUpdateStatus::available);
  EXPECT_EQ(script->fetches, 1);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], clock.now());
}

// A release page comes from the manifest: a web page is opened, anything local is refused and
// never reaches the system opener.
TEST_F(UpdateControllerTest, ReleasePagesOpenOnlyOverTheWeb) {
  struct Case {
    const char* page;
    bool opens;
  };
  const Case cases[] = {
      {"https://h/releases/1.6.0", true}, {"http://h/releases/1.6.0", true},
      {"file:///usr/bin/xterm", false},   {"file:///home/user/Downloads/evil.desktop", false},
      {"ftp://h/releases", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // All cases share one script, so pages opened by an earlier case are dropped.
    script->opened.clear();
    auto controller = make(address, std::nullopt);
    script->manifest = linuxRelease("1.6.0", (std::string(R"(,"releasePageUrl":")") + c.page + "\"").c_str());
    await(controller->checkForUpdates(true));
    // The label is the same for pages that will be refused: the check accepts the manifest, and
    // the address is judged only when the action runs.
    ASSERT_EQ(controller->primaryActionLabel(), QStringLiteral("查看发布页"));
    await(controller->runPrimaryAction());
    if (c.opens) {
      ASSERT_EQ(script->opened.size(), 1u);
      EXPECT_EQ(script->opened[0], QUrl(QString::fromUtf8(c.page)));
      EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::available);
    } else {
      EXPECT_TRUE(script->opened.empty());
      EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::failed);
      EXPECT_TRUE(
          controller->snapshot().errorMessage.value_or(QString()).startsWith(QStringLiteral("发布页地址只能是")))
          << controller->snapshot().errorMessage.value_or(QString()).toStdString();
    }
  }
}

TEST_F(UpdateControllerTest, ChecksFollowTheManifestAndTheUnseenFlag) {
  auto controller = make(address, std::nullopt);
  QSignalSpy changes(controller.get(), &AppUpdateController::changed);

  script->manifest = linuxRelease("1.5.0", R"(,"url":"https://h/v.deb","sha256":"00","notes":["n1"])");
  await(controller->checkForUpdates(true));
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::available);
  EXPECT_EQ(controller->snapshot().latestVersion, QStringLiteral("1.5.0"));
  EXPECT_EQ(controller->snapshot().releaseNotes, QStringList{"n1"});
  EXPECT_EQ(controller->snapshot().lastCheckedAt, clock.now());
  EXPECT_TRUE(controller->hasUnreadUpdate());
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("下载更新"));
  EXPECT_GE(changes.count(), 2) << "checking, then available";

  // The flag belongs to the version found: 1.5.0 stays seen when it is found again, and 1.6.0
  // raises the flag anew.
  controller->markUpdateSeen();
  EXPECT_FALSE(controller->hasUnreadUpdate());
  await(controller->checkForUpdates());
  EXPECT_FALSE(controller->hasUnreadUpdate()) << "the same version found again stays seen";
  script->manifest = linuxRelease("1.6.0", R"(,"releasePageUrl":"https://h/page")");
  await(controller->checkForUpdates());
  EXPECT_TRUE(controller->hasUnreadUpdate()) << "another version is new again";
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("查看发布页"));
  // The package found with 1.5.0 must not linger when the next manifest has none, or the action
  // could download an outdated installer.
  EXPECT_FALSE(controller->snapshot().package);

  // Opening the page hands it on and comes back to available.
  await(controller->runPrimaryAction());
  ASSERT_EQ(script->opened.size(), 1u);
  EXPECT_EQ(script->opened[0], QUrl(QStringLiteral("https://h/page")));
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::available);

  // With neither a package nor a page there is nothing to download or open, so the only action
  // left is to check again.
  script->manifest = linuxRelease("1.7.0");
  await(controller->checkForUpdates());
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("重新检查"));

  // Only another platform: up to date at the running version, flag cleared.
  script->manifest = Json::parse(R"({"version":"9.0.0","platforms":{"windows":{"version":"9.0.0"}}})");
  // The top-level 9.0.0 is newer than the running version but must not be taken, as the platforms
  // list has no linux entry.
  await(controller->checkForUpdates());
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::upToDate);
  EXPECT_EQ(controller->snapshot().latestVersion, QStringLiteral("1.4.0"));
  EXPECT_FALSE(controller->hasUnreadUpdate());
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("检查更新"));
  // Five checks were awaited and each saved its time once; marking the update seen and opening the
  // page saved none.
  EXPECT_EQ(recorded.size(), 5u);
}

TEST_F(UpdateControllerTest, AFailedCheckKeepsTheReleaseAndSavesItsTime) {
  auto controller = make(address, std::nullopt);
  script->manifest = linuxRelease("1.5.0", R"(,"notes":["kept"])");
  await(controller->checkForUpdates(true));

  // Moves the clock on so that the time of the failed check differs from that of the first one.
  clock.advance(std::chrono::seconds(60));
  // The error's own text, "refused", must not reach the user; the snapshot carries a general
  // connection message instead.
  script->fetchError = std::make_exception_ptr(AppUpdateSocketError(QStringLiteral("refused")));
  await(controller->checkForUpdates(true));
  const AppUpdateSnapshot& failed = controller->snapshot();
  EXPECT_EQ(failed.status, AppUpdateStatus::failed);
  EXPECT_EQ(failed.errorMessage, QStringLiteral("无法连接升级服务，请稍后重试。"));
  EXPECT_EQ(failed.latestVersion, QStringLiteral("1.5.0"));
  EXPECT_EQ(failed.releaseNotes, QStringList{"kept"});
  EXPECT_EQ(failed.lastCheckedAt, clock.now());
  EXPECT_EQ(recorded.back(), clock.now());
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("检查更新"));

  // When even the time cannot be saved, the caller hears of it and the next check still runs.
  failRecord = true;
  // The fetch error is still set, so this check fails twice: in fetching and then in saving its
  // time. The second failure is the one the caller gets.
  EXPECT_THROW(await(controller->checkForUpdates(true)), std::runtime_error);
  failRecord = false;
  script->fetchError = nullptr;
  const int before = script->fetches;
  await(controller->checkForUpdates(true));
  // One more fetch shows that the exception did not leave the controller believing a check was
  // still running.
  EXPECT_EQ(script->fetches, before + 1);
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::available);
}

TEST_F(UpdateControllerTest, WithoutAnAddressAManualCheckOnlyStampsTheTime) {
  auto controller = make(std::nullopt, std::nullopt);
  await(controller->checkForUpdates(false));
  EXPECT_FALSE(controller->snapshot().lastCheckedAt);
  // The primary action counts as a manual check, unlike the call above. It stamps the snapshot,
  // but it fetches nothing and does not pass the time to the save callback.
  await(controller->runPrimaryAction());
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::unconfigured);
  EXPECT_EQ(controller->snapshot().lastCheckedAt, clock.now());
  EXPECT_EQ(script->fetches, 0);
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(controller->configuredManifestUrl(), std::nullopt);
}

TEST_F(UpdateControllerTest, ChangingTheAddressForgetsTheReleaseButNotTheCheckTime) {
  const QString builtIn = QStringLiteral("https://builtin.example/m.json");
  auto controller = make(QStringLiteral("  "), std::nullopt, builtIn);
  EXPECT_EQ(controller->configuredManifestUrl(), builtIn) << "a blank saved address falls back to the built-in one";
  script->manifest = linuxRelease("1.5.0");
  await(controller->checkForUpdates());
  // Created after the check, so it counts only the changes made by the address updates below.
  QSignalSpy changes(controller.get(), &AppUpdateController::changed);

  // The address is trimmed before it is compared, so the leading space does not make it a new one.
  controller->updateManifestUrl(QStringLiteral(" ") + builtIn);
  EXPECT_EQ(changes.count(), 0) << "the same address changes nothing";

  controller->updateManifestUrl(address);
  EXPECT_EQ(changes.count(), 1);
  const AppUpdateSnapshot& reset = controller->snapshot();
  EXPECT_EQ(reset.status, AppUpdateStatus::idle);
  // A version found at the old address says nothing about the new one, so it goes together with
  // its unread flag.
  EXPECT_FALSE(reset.latestVersion);
  EXPECT_FALSE(reset.hasUnreadUpdate);
  EXPECT_EQ(reset.lastCheckedAt, clock.now());

  // This controller has no built-in address to fall back on, so removing the saved one leaves it
  // unconfigured.
  auto bare = make(address, std::nullopt);
  bare->updateManifestUrl(std::nullopt);
  EXPECT_EQ(bare->snapshot().status, AppUpdateStatus::unconfigured);
}

TEST_F(UpdateControllerTest, TheInstallerIsVerifiedBeforeItCanBeOpened) {
  TempRoot folder;
  const QString installer = folder.file(QStringLiteral("verdalis.deb"));
  // The fake download only returns this path, so the file verified is the one the test writes
  // there.
  script->installerPath = installer;
  auto controller = make(address, std::nullopt);
  struct Case {
    const char* sha256;
    AppUpdateStatus status;
    bool kept;
  };
  // The first digest is in upper case and has to match, so the comparison ignores case. The second
  // differs from it, case aside, in the last character only, and that is enough for a refusal.
  const Case cases[] = {
      {"BC4A71180870F7945155FBB02F4B0A2E3FAA2A62D6D31B7039013055ED19869A", AppUpdateStatus::downloaded, true},
      {"bc4a71180870f7945155fbb02f4b0a2e3faa2a62d6d31b7039013055ed19869b", AppUpdateStatus::failed, false},
      {"", AppUpdateStatus::failed, false},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because a refused download is deleted.
    writeFileText(installer, QStringLiteral("package"));
    script->manifest = linuxRelease(
        "1.5.0", QStringLiteral(R"(,"url":"https://h/v.deb","sha256":"%1")").arg(c.sha256).toUtf8().constData());
    await(controller->checkForUpdates());
    // One controller goes through all the cases, so a new check has to lead back to available from
    // downloaded as well as from failed.
    ASSERT_EQ(controller->snapshot().status, AppUpdateStatus::available);
    await(controller->runPrimaryAction());
    EXPECT_EQ(controller->snapshot().status, c.status) << c.sha256;
    EXPECT_EQ(QFile::exists(installer), c.kept) << "a download that fails verification is deleted: " << c.sha256;
    if (c.status == AppUpdateStatus::failed) {
      EXPECT_TRUE(controller->snapshot().errorMessage->contains(QStringLiteral("SHA-256")));
      // A path left behind would name a file that has just been deleted, so both the path and the
      // progress have to be cleared.
      EXPECT_FALSE(controller->snapshot().downloadedInstallerPath);
      EXPECT_FALSE(controller->snapshot().downloadProgress);
    }
  }

  // The last case above deleted the file, so it is written again for a download that passes.
  writeFileText(installer, QStringLiteral("package"));
  script->manifest = linuxRelease(
      "1.5.0", R"(,"url":"https://h/v.deb","sha256":"bc4a71180870f7945155fbb02f4b0a2e3faa2a62d6d31b7039013055ed19869a")");
  await(controller->checkForUpdates());
  await(controller->runPrimaryAction());
  // The fake backend reports only one half, so the controller itself sets the progress to 1.0 at
  // the end.
  EXPECT_EQ(controller->snapshot().downloadProgress, 1.0);
  EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("打开安装包"));
  await(controller->runPrimaryAction());
  ASSERT_FALSE(script->opened.empty());
  // The installer goes to the backend as a file address, through the same call that opens release
  // pages. Opening it does not change the status, so it can be opened again.
  EXPECT_EQ(script->opened.back(), QUrl::fromLocalFile(installer));
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::downloaded);

  // An updater closed while the download ends leaves no unverified file behind.
  auto closing = make(address, std::nullopt);
  // The script still holds the manifest with the matching digest, so this download would be kept
  // if the controller stayed open.
  await(closing->checkForUpdates());
  QObject::connect(closing.get(), &AppUpdateController::changed, [&] {
    // The value 0.5 comes from the one progress report, before the path is returned. The
    // controller is thus disposed inside its own signal, in the middle of a download.
    if (closing->snapshot().downloadProgress == 0.5) {
      closing->dispose();
    }
  });
  // The fake download goes on and returns its path after the dispose, so removing the file is left
  // to the controller.
  await(closing->runPrimaryAction());
  EXPECT_FALSE(QFile::exists(installer));
}

}  // namespace
