#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "host/system_file_launcher_channel_handler.h"
#include "support/env_guard.h"
#include "support/test_support.h"
#include "test_file_manager.h"
#include "test_session_bus.h"

namespace {

class FileLauncherHost : public ::testing::Test {
 protected:
  void TearDown() override { fileManager_.stop(); }

  HostAnswer call(const QString& method, const QString& target) {
    return await(handler_.handleMethodCall({method, QVariantMap{{"target", target}}}));
  }

  TempRoot root_;
  QList<QUrl> opened_;
  bool openSucceeds_ = true;
  OrvikSystemFileLauncherChannelHandler handler_{[this](const QUrl& url) {
                                                    opened_.append(url);
                                                    return openSucceeds_;
                                                  },
                                                  QDBusConnection::sessionBus()};
  TestFileManager fileManager_{TestSessionBus::connectPeer("file-manager")};
};

// Targets with a scheme open as addresses, everything else as a file; paths never become
// command lines, so odd characters arrive unchanged inside the URL.
TEST_F(FileLauncherHost, OpensAddressesAndPaths) {
  QDir::setCurrent(root_.path());
  struct Case {
    const char* name;
    QString target;
    std::optional<QUrl> opened;
  };
  const std::vector<Case> cases = {
      {"web address", " https://example.org/a?b=1 \n", QUrl("https://example.org/a?b=1")},
      {"mail address", "mailto:someone@example.org", QUrl("mailto:someone@example.org")},
      {"absolute path", "/tmp/a b;$(rm -rf x).txt", QUrl::fromLocalFile("/tmp/a b;$(rm -rf x).txt")},
      {"relative path", "notes/a.txt", QUrl::fromLocalFile(root_.path() + "/notes/a.txt")},
      {"blank", " \t", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    const HostAnswer answer = call("openPath", c.target);
    ASSERT_TRUE(answer.isValue());
    EXPECT_TRUE(answer.value().isNull());
    EXPECT_EQ(opened_, c.opened ? QList<QUrl>{*c.opened} : QList<QUrl>{});
  }
  openSucceeds_ = false;
  const HostAnswer failed = call("openPath", " /tmp/x ");
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.error().code, "open_failed");
  EXPECT_EQ(failed.error().message, "NSWorkspace failed to open the target.");
  EXPECT_EQ(failed.error().details, QVariant("/tmp/x"));
  EXPECT_TRUE(await(handler_.handleMethodCall({"openPath", std::nullopt})).isNotImplemented());
  EXPECT_TRUE(call("OpenPath", "/tmp").isNotImplemented());
}

// Reveal selects the item in the file manager, else opens the nearest existing folder.
TEST_F(FileLauncherHost, RevealsThroughTheFileManagerOrTheFolder) {
  const QString file = root_.file("report.pdf");
  writeFileText(file, "x");
  // No file manager on the bus: the folder opens instead.
  EXPECT_TRUE(call("revealPath", file).isValue());
  EXPECT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(root_.path())});

  ASSERT_TRUE(fileManager_.start());
  ASSERT_TRUE(TestSessionBus::waitForName("org.freedesktop.FileManager1", true));
  opened_.clear();
  EXPECT_TRUE(call("revealPath", " " + file + "\n").isValue());
  EXPECT_EQ(fileManager_.shown, QList<QStringList>{{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}});
  EXPECT_TRUE(opened_.isEmpty());

  // The file manager gets an escaped URI, whatever characters the name holds.
  const QString odd = root_.file(QStringLiteral("周报 #1.pdf"));
  writeFileText(odd, "x");
  fileManager_.shown.clear();
  EXPECT_TRUE(call("revealPath", odd).isValue());
  ASSERT_EQ(fileManager_.shown.size(), 1);
  const QString uri = fileManager_.shown[0].value(0);
  EXPECT_TRUE(uri.endsWith("/%E5%91%A8%E6%8A%A5%20%231.pdf")) << uri.toStdString();
  EXPECT_EQ(QUrl(uri, QUrl::StrictMode).toLocalFile(), odd);
  fileManager_.shown.clear();
  fileManager_.shown.append({QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});

  EXPECT_TRUE(call("revealPath", root_.file("missing.pdf")).isValue());
  EXPECT_EQ(opened_, QList<QUrl>{QUrl::fromLocalFile(root_.path())});

  const HostAnswer neither = call("revealPath", root_.file("gone/missing.pdf"));
  ASSERT_TRUE(neither.isError());
  EXPECT_EQ(neither.error().code, "reveal_failed");
  EXPECT_EQ(neither.error().message, "Target path and its parent directory do not exist.");
  EXPECT_EQ(neither.error().details, QVariant(root_.file("gone/missing.pdf")));

  openSucceeds_ = false;
  const HostAnswer refused = call("revealPath", root_.file("missing.pdf"));
  ASSERT_TRUE(refused.isError());
  EXPECT_EQ(refused.error().message, "NSWorkspace failed to reveal the target path.");
  EXPECT_EQ(fileManager_.shown.size(), 1);
}

TEST_F(FileLauncherHost, CopiesOnlyImagesToTheClipboard) {
  QImage image(5, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  const QString png = root_.file("blue.png");
  ASSERT_TRUE(image.save(png));
  writeFileText(root_.file("note.txt"), "not an image");
  QGuiApplication::clipboard()->setText("before");
  EXPECT_EQ(call("copyImage", root_.file("note.txt")).value(), QVariant(false));
  EXPECT_EQ(call("copyImage", root_.file("none.png")).value(), QVariant(false));
  EXPECT_EQ(call("copyImage", "  ").value(), QVariant(false));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << "a failed copy leaves the clipboard alone";
  EXPECT_EQ(call("copyImage", " " + png).value(), QVariant(true));
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(5, 2));
}

// Without a desktop environment's own portal, the default opener hands files and links to
// xdg-open; a machine set up by the project's scripts has it.
TEST(FileLauncherOpener, XdgOpenIsInstalledAndRuns) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  ASSERT_FALSE(opener.isEmpty()) << "xdg-open is missing: files and links cannot open";
  QProcess version;
  version.start(opener, {QStringLiteral("--version")});
  ASSERT_TRUE(version.waitForFinished(30000));
  EXPECT_EQ(version.exitCode(), 0);
  EXPECT_TRUE(version.readAllStandardOutput().contains("xdg-open"));
}

// The desktop's opener is believed from its exit status: xdg-open exits 3 or 4 when nothing
// could open the target, and the program then says so instead of claiming it opened. The
// target reaches the opener as one argument, never through a shell.
TEST(FileLauncherOpener, AnswersFromTheOpenersExitStatus) {
  TempRoot bin;
  const QString seen = bin.file(QStringLiteral("seen.txt"));
  const QString target = bin.file(QStringLiteral("导航 $(touch x); 'q'.html"));
  writeFileText(target, "<html></html>");
  EnvGuard path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));
  struct Case {
    const char* name;
    int status;
    bool opens;
  };
  const std::vector<Case> cases = {{"opened", 0, true}, {"no browser", 3, false}, {"no handler", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(seen);
    const QString opener = bin.file(QStringLiteral("xdg-open"));
    writeFileText(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(seen).arg(c.status));
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The opener ends by itself; the settle time only bounds one that keeps running.
    OrvikSystemFileLauncherChannelHandler handler({}, QDBusConnection::sessionBus(), std::chrono::minutes(10));
    const HostAnswer answer = await(handler.handleMethodCall({"openPath", QVariantMap{{"target", target}}}));
    EXPECT_EQ(answer.isValue(), c.opens);
    if (!c.opens) {
      ASSERT_TRUE(answer.isError());
      EXPECT_EQ(answer.error().code, "open_failed");
    }
    EXPECT_EQ(readFileText(seen), QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded));
  }
}

}  // namespace
