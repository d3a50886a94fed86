/*
 * Runs the update controller on its real backend, against files on disk and an https server inside
 * the test, from the manifest check through the verified download to opening the installer. The
 * fixture builds each controller with a temporary download folder, a time limit and TLS settings,
 * and it collects opened targets instead of launching them. Answers have to be scripted before the
 * check or download that asks for them, and the server's request lists then show what was fetched.
 * The last two tests build backends directly, to cover default certificate trust and the rules for
 * the download folder.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/update/app_update_controller.h"
#include "app/update/http_app_update_backend.h"
#include "support/test_support.h"
#include "kernel/update/test_https_server.h"

namespace {

QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// lstat describes the entry itself, not what a link points to. The mask also keeps the set-user,
// set-group and sticky bits, so a comparison with 0700 fails if one of them is set.
int folderMode(const QString& path) {
  struct stat info {};
  ::lstat(QFile::encodeName(path).constData(), &info);
  return int(info.st_mode & 07777);
}

class HttpUpdateTest : public ::testing::Test {
 protected:
  // A controller on the real backend; the server's certificate is the only one trusted.
  std::unique_ptr<AppUpdateController> controllerFor(const QString& manifestUrl, int timeoutMs = 30000) {
    HttpAppUpdateBackendOptions options;
    options.downloadFolder = downloads();
    options.transferTimeoutMs = timeoutMs;
    options.sslConfiguration = server.clientConfiguration();
    // Notes the target and finishes at once, so nothing is launched. It captures the fixture,
    // which therefore has to outlive the controller.
    options.openTarget = [this](QString target) -> QCoro::Task<void> {
      opened.append(target);
      co_return;
    };
    // Every controller runs as version 1.4.0 with no earlier check time, so 1.5.0 is an update and
    // 1.4.0 is not. The callback that saves the check time does nothing.
    return std::make_unique<AppUpdateController>(
        std::make_unique<HttpAppUpdateBackend>(options), manifestUrl, std::nullopt,
        [](QDateTime) -> QCoro::Task<void> { co_return; },
        AppUpdateBuildSettings{QStringLiteral("1.4.0"), QString()});
  }
  // The fixture does not create this folder, so its presence and mode after a download are the
  // backend's doing.
  QString downloads() const { return root.file(QStringLiteral("cache/orvik_updates")); }
  // Each call overwrites the same file, so only the latest manifest can be read back.
  QString writeManifest(const QString& json) {
    const QString path = root.file(QStringLiteral("manifest.json"));
    writeFileText(path, json);
    return QUrl::fromLocalFile(path).toString();
  }

  TempRoot root;
  TestHttpsServer server;
  QStringList opened;
  // 16 bytes repeated 4096 times, 65536 bytes in all.
  const QByteArray installer = QByteArray("installer bytes ").repeated(4096);
};

TEST_F(HttpUpdateTest, AFileManifestLeadsFromDownloadToOpeningTheInstaller) {
  const QString package = root.file(QStringLiteral("verdalis_1.5.0_amd64.deb"));
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(installer);
  file.close();
  struct Case {
    QString version;
    QString sha256;
    AppUpdateStatus afterCheck;
    AppUpdateStatus afterAction;
    QString label;
  };
  // The first two cases differ only in the digest, so the failure of the second comes from
  // verification. The third has the right digest but the version already running, so no download
  // is offered.
  const Case cases[] = {
      {QStringLiteral("1.5.0"), sha256Hex(installer), AppUpdateStatus::available, AppUpdateStatus::downloaded,
       QStringLiteral("打开安装包")},
      {QStringLiteral("1.5.0"), QString(64, u'0'), AppUpdateStatus::available, AppUpdateStatus::failed,
       QStringLiteral("检查更新")},
      {QStringLiteral("1.4.0"), sha256Hex(installer), AppUpdateStatus::upToDate, AppUpdateStatus::upToDate,
       QStringLiteral("检查更新")},
  };
  for (const Case& c : cases) {
    const QString manifest =
        writeManifest(QStringLiteral(R"({"platforms":{"linux":{"version":"%1","url":"%2","sha256":"%3"}}})")
                          .arg(c.version, QUrl::fromLocalFile(package).toString(), c.sha256));
    auto controller = controllerFor(manifest);
    await(controller->checkForUpdates(true));
    EXPECT_EQ(controller->snapshot().status, c.afterCheck) << c.version.toStdString();
    // When the release is up to date the primary action would be another check, so it is not run
    // and afterAction simply repeats afterCheck.
    if (c.afterCheck == AppUpdateStatus::available) {
      EXPECT_EQ(controller->primaryActionLabel(), QStringLiteral("下载更新"));
      await(controller->runPrimaryAction());
    }
    EXPECT_EQ(controller->snapshot().status, c.afterAction) << c.sha256.toStdString();
    EXPECT_EQ(controller->primaryActionLabel(), c.label);
    EXPECT_TRUE(QFile::exists(package)) << "a file package is the user's own and never deleted";
    if (c.afterAction == AppUpdateStatus::downloaded) {
      // A package given by a file address is used where it lies: the path is the original, not a
      // copy in the download folder.
      EXPECT_EQ(controller->snapshot().downloadedInstallerPath, package);
      await(controller->runPrimaryAction());
      // The list is not cleared between cases, and only the first case gets here, so it holds
      // exactly one entry. Opening leaves the status at downloaded.
      EXPECT_EQ(opened, QStringList{package});
      EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::downloaded);
    }
  }
  // Both manifest and package had file addresses, so the server must not have been asked for
  // anything.
  EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(HttpUpdateTest, AnHttpsManifestAndInstallerAreFetchedVerifiedAndKeptPrivate) {
  ASSERT_TRUE(server.listening());
  server.answers[QStringLiteral("/good.deb")] = {200, installer, {{"Content-Type", "application/octet-stream"}}};
  server.answers[QStringLiteral("/bad.deb")] = {200, installer, {}};
  // The digest is sent in upper case while the helper produces lower case, so the comparison has
  // to ignore case. The platform key names the architecture here; the other manifests use plain
  // linux.
  const QString manifest =
      QStringLiteral(R"({"notes":["修复同步"],"platforms":{"linux-x86_64":{"version":"1.5.0","url":"%1","sha256":"%2"}}})")
          .arg(server.url(QStringLiteral("/good.deb")), sha256Hex(installer).toUpper());
  server.answers[QStringLiteral("/manifest.json")] = {200, manifest.toUtf8(), {{"Content-Type", "application/json"}}};

  auto controller = controllerFor(server.url(QStringLiteral("/manifest.json")));
  std::vector<double> progress;
  // The signal also fires for changes other than progress, so only snapshots that carry a progress
  // value are kept.
  QObject::connect(controller.get(), &AppUpdateController::changed, [&] {
    if (controller->snapshot().downloadProgress) {
      progress.push_back(*controller->snapshot().downloadProgress);
    }
  });
  await(controller->checkForUpdates(true));
  ASSERT_EQ(controller->snapshot().status, AppUpdateStatus::available) << controller->snapshot().errorMessage.value_or("").toStdString();
  EXPECT_EQ(controller->snapshot().releaseNotes, QStringList{QStringLiteral("修复同步")});
  // Header names ignore case, so the head is lowered before the search.
  EXPECT_TRUE(server.requestHeads.value(0).toLower().contains("accept: application/json"));

  await(controller->runPrimaryAction());
  ASSERT_EQ(controller->snapshot().status, AppUpdateStatus::downloaded) << controller->snapshot().errorMessage.value_or("").toStdString();
  // The file is named after the last part of its address, /good.deb.
  const QString saved = QDir(downloads()).filePath(QStringLiteral("good.deb"));
  EXPECT_EQ(controller->snapshot().downloadedInstallerPath, saved);
  EXPECT_EQ(readFileBytes(saved), installer);
  EXPECT_EQ(folderMode(downloads()), 0700);
  ASSERT_FALSE(progress.empty());
  // Progress is a fraction, not a byte count: it must not fall on the way and has to end at 1.0.
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  // The same release with a digest that does not match: failed, and nothing stays behind.
  QFile::remove(saved);
  // bad.deb serves the same bytes as good.deb. The fault is in the manifest, whose digest has a
  // proper length but belongs to other content.
  const QString badManifest =
      QStringLiteral(R"({"platforms":{"linux":{"version":"1.5.0","url":"%1","sha256":"%2"}}})")
          .arg(server.url(QStringLiteral("/bad.deb")), QString(64, u'a'));
  // The controller keeps its address and only the answer behind it changes, so the second check
  // has to fetch the manifest again.
  server.answers[QStringLiteral("/manifest.json")] = {200, badManifest.toUtf8(), {}};
  await(controller->checkForUpdates(true));
  await(controller->runPrimaryAction());
  EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::failed);
  EXPECT_TRUE(controller->snapshot().errorMessage->contains(QStringLiteral("SHA-256")));
  // The first download was removed above, so an empty listing shows that the rejected file and any
  // partial one are gone.
  EXPECT_EQ(folderEntries(downloads()), QStringList());
}

TEST_F(HttpUpdateTest, UnsafeOrBrokenAnswersEndInAFailedCheck) {
  ASSERT_TRUE(server.listening());
  // The server's own address with the scheme changed to http. It is both the first case and the
  // target of the redirect, so the request check at the end covers the two.
  const QString http = server.url(QStringLiteral("/manifest.json")).replace(QStringLiteral("https:"), QStringLiteral("http:"));
  server.answers[QStringLiteral("/stall.json")] = {200, {}, {}, true};
  server.answers[QStringLiteral("/down.json")] = {302, {}, {{"Location", http.toUtf8()}}};
  server.answers[QStringLiteral("/error.json")] = {500, "oops", {}};
  // The byte e9 stands alone, which is not valid UTF-8. The list below is valid JSON but not an
  // object. Both must end in the same message about the manifest's format.
  server.answers[QStringLiteral("/latin1.json")] = {200, QByteArray("{\"version\":\"\xe9\"}"), {}};
  server.answers[QStringLiteral("/list.json")] = {200, "[1,2]", {}};
  struct Case {
    QString address;
    QString message;
  };
  const Case cases[] = {
      {http, QStringLiteral("HTTPS")},
      {server.url(QStringLiteral("/stall.json")), QStringLiteral("无法连接升级服务，请稍后重试。")},
      {server.url(QStringLiteral("/down.json")), QStringLiteral("重定向")},
      {server.url(QStringLiteral("/error.json")), QStringLiteral("升级服务响应异常，请稍后重试。")},
      {server.url(QStringLiteral("/latin1.json")), QStringLiteral("升级清单格式不正确。")},
      {server.url(QStringLiteral("/list.json")), QStringLiteral("升级清单格式不正确。")},
      {QStringLiteral("ftp://127.0.0.1/m.json"), QStringLiteral("HTTPS")},
  };
  for (const Case& c : cases) {
    // Only the server that never answers meets the short limit; the others answer long before.
    const bool stalls = c.address.endsWith(QStringLiteral("/stall.json"));
    auto controller = controllerFor(c.address, stalls ? 300 : 30000);
    await(controller->checkForUpdates(true));
    EXPECT_EQ(controller->snapshot().status, AppUpdateStatus::failed) << c.address.toStdString();
    EXPECT_TRUE(controller->snapshot().errorMessage.value_or(QString()).contains(c.message))
        << c.address.toStdString() << " -> " << controller->snapshot().errorMessage.value_or("").toStdString();
  }
  EXPECT_FALSE(server.requests.contains(QStringLiteral("GET /manifest.json")))
      << "neither the plain http address nor the downgrading redirect was requested";
}

TEST_F(HttpUpdateTest, AServerWithAnUntrustedCertificateIsNotBelieved) {
  // The manifest would offer a newer version, so believing the server would not end in a failed
  // check.
  server.answers[QStringLiteral("/manifest.json")] = {200, R"({"platforms":{"linux":{"version":"9.0.0"}}})", {}};
  // The TLS settings stay at their defaults, which do not know the server's self-signed
  // certificate; controllerFor is what normally adds it.
  HttpAppUpdateBackendOptions options;
  options.downloadFolder = downloads();
  AppUpdateController controller(std::make_unique<HttpAppUpdateBackend>(options),
                                 server.url(QStringLiteral("/manifest.json")), std::nullopt, {},
                                 AppUpdateBuildSettings{QStringLiteral("1.4.0"), QString()});
  await(controller.checkForUpdates(true));
  EXPECT_EQ(controller.snapshot().status, AppUpdateStatus::failed);
}

TEST(UpdateDownloadFolder, IsMadePrivateAndRefusedWhenItIsNotAFolderOfThisUser) {
  TempRoot root;
  const QString folder = root.file(QStringLiteral("a/b/orvik_updates"));
  // The parents a and b do not exist yet, so the backend has to create the whole path, with the
  // last folder private.
  HttpAppUpdateBackend fresh({.downloadFolder = folder});
  EXPECT_EQ(fresh.ensureDownloadFolder(), folder);
  EXPECT_EQ(folderMode(folder), 0700);

  // The mode given by mkpath depends on the process umask, so 0777 is set explicitly. The backend
  // then has to narrow a folder that already exists.
  const QString open = root.file(QStringLiteral("open"));
  QDir().mkpath(open);
  ::chmod(QFile::encodeName(open).constData(), 0777);
  HttpAppUpdateBackend widened({.downloadFolder = open});
  widened.ensureDownloadFolder();
  EXPECT_EQ(folderMode(open), 0700);

  // The link leads to the folder accepted above, so the refusal is due to the link and not to its
  // target.
  const QString link = root.file(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(folder, link));
  HttpAppUpdateBackend linked({.downloadFolder = link});
  EXPECT_THROW(linked.ensureDownloadFolder(), std::exception);
}

}  // namespace
