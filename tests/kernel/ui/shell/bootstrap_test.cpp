/*
 * Runs the start-up root view from loading to either the folder selection or the ready shell, and
 * checks both the screen and the files left in a temporary home. What the launcher file holds
 * before start() decides the way: without a configured root the selection appears, with one the
 * root is loaded. Failures return to the selection with a message and the attempted path. Further
 * tests switch roots, where the order of saving, loading and disposal matters. The loading text,
 * the clipboard error filter and the layout of the message box are tested without a root view.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/desktop/root_selection_screen.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/shell_services.h"
#include "app/shell/uncaught_errors.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "kernel/ui/shell/shell_test_support.h"

namespace {

class BootstrapTest : public ::testing::Test {
 protected:
  // Starts the root view in a shown window and waits until it leaves the loading screen.
  OrvikBootstrap* start(OrvikBootstrap::WorkspaceLoader loader = {}) {
    // Assigning a new window destroys the one from an earlier call along with its children, so a
    // test may start several times but must not keep pointers from the previous start.
    window = std::make_unique<QMainWindow>();
    window->resize(1200, 800);
    // The window owns the root view, so the returned pointer needs no delete and ends with the
    // window.
    auto* bootstrap = new OrvikBootstrap(window.get(), std::move(loader));
    window->setCentralWidget(bootstrap);
    window->show();
    // EXPECT is used because ASSERT cannot return from a function with a result. After a timeout
    // the caller still gets the root view, in its loading stage.
    EXPECT_TRUE(waitUntil([&] { return bootstrap->stage() != BootstrapStage::loading; }));
    return bootstrap;
  }
  // A folder that already is a data root, named in the launcher file.
  QString configuredRoot(const QString& name = QStringLiteral("root")) {
    // Must run before start(), which reads the launcher file. The default name places the root at
    // "root" under the temporary home.
    const QString root = home.path(name);
    await(WorkspaceStore::configureRoot(root, FakeDirectoryPicker::bookmarkFor(root)));
    return root;
  }
  // Queues the answer first, then clicks and waits for the path to appear in the field. Without a
  // bookmark the path still arrives, but it does not enable the confirm button.
  void pickFolder(RootSelectionScreen* screen, const QString& path, bool withBookmark = true) {
    picker.picks.push_back({path, withBookmark, false});
    QTest::mouseClick(screen->pickButton(), Qt::LeftButton);
    waitUntil([&] { return screen->pathField()->text() == path; });
  }

  // Reverse destruction takes the window down first, while the fake picker and the temporary home
  // still exist.
  TempHome home;
  FakeDirectoryPicker picker;
  std::unique_ptr<QMainWindow> window;
};

TEST_F(BootstrapTest, FirstStartWithEmptyHomeShowsTheRootSelection) {
  OrvikBootstrap* bootstrap = start();
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::selectRoot);
  RootSelectionScreen* screen = bootstrap->rootSelection();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isVisible());
  EXPECT_EQ(screen->messageLabel()->text(), QStringLiteral("首次打开需要先设置数据根目录。"));
  EXPECT_TRUE(screen->messageLabel()->isVisible());
  EXPECT_TRUE(screen->pathField()->text().isEmpty());
  EXPECT_FALSE(screen->pathField()->isReadOnly()) << "a keyboard or a screen reader gives the path as text";
  EXPECT_EQ(screen->pathField()->placeholderText(), QStringLiteral("请选择本地数据存储根目录"));
  EXPECT_NE(findButton(screen, QStringLiteral("选择文件夹")), nullptr);
  QAbstractButton* confirm = findButton(screen, QStringLiteral("创建并打开"));
  ASSERT_NE(confirm, nullptr);
  EXPECT_FALSE(confirm->isEnabled());
  EXPECT_NE(screen->findChild<QLabel*>("rootSelectionTitle"), nullptr);
  // Merely showing the selection writes no launcher file.
  EXPECT_FALSE(QFile::exists(home.launcherFile()));
}

TEST_F(BootstrapTest, PickingEnablesCreateOnlyWithABookmarkForExactlyThatPath) {
  OrvikBootstrap* bootstrap = start();
  RootSelectionScreen* screen = bootstrap->rootSelection();
  const QString folder = home.path("data");
  QDir().mkpath(folder);

  pickFolder(screen, folder, false);
  EXPECT_EQ(screen->pathField()->text(), folder);
  EXPECT_FALSE(screen->confirmButton()->isEnabled()) << "a pick without a bookmark";

  pickFolder(screen, folder, true);
  EXPECT_TRUE(screen->confirmButton()->isEnabled());
  ASSERT_FALSE(picker.calls.empty());
  // The latest call is the second pick. The first one had already filled the field, so its path is
  // handed over as the starting directory.
  const QVariantMap args = picker.calls.back().arguments.value_or(QVariantMap());
  EXPECT_EQ(args.value("prompt").toString(), QStringLiteral("选择文件夹"));
  EXPECT_EQ(args.value("initialDirectory").toString(), folder);

  // A cancelled picker changes nothing; a click into the read-only field opens the picker too.
  picker.picks.push_back({QString(), true, true});
  // The count is taken before the click so that the check below can demand exactly one more call:
  // a single click must not open the picker twice.
  const std::size_t callsBefore = picker.calls.size();
  QTest::mouseClick(screen->pathField(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return picker.calls.size() > callsBefore; }));
  // Lets the cancelled answer be handled before the field is checked; otherwise "nothing changed"
  // could pass just because nothing had happened yet.
  QCoreApplication::processEvents();
  EXPECT_EQ(picker.calls.size(), callsBefore + 1);
  EXPECT_EQ(screen->pathField()->text(), folder);
  EXPECT_TRUE(screen->confirmButton()->isEnabled());

  // Another initial path replaces the field and forgets the bookmark.
  screen->setInitialPath(home.path("elsewhere"));
  EXPECT_EQ(screen->pathField()->text(), home.path("elsewhere"));
  // The bookmark belonged to the earlier folder, so it must not authorize a different path.
  EXPECT_FALSE(screen->confirmButton()->isEnabled());
}

TEST_F(BootstrapTest, CreateAndOpenOnAnEmptyFolderCreatesTheRootAndShowsTheShell) {
  OrvikBootstrap* bootstrap = start();
  const QString folder = home.path("empty");
  QDir().mkpath(folder);
  pickFolder(bootstrap->rootSelection(), folder);
  QTest::mouseClick(bootstrap->rootSelection()->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }));

  const QStringList expected{"boards", "canvases", "navigation", "notes", "passwords", "resources",
                             "root.meta.json", "schedule", "settings", "stickies"};
  // Entries are looked for one by one, so additional files in the new root do not fail the test.
  for (const QString& entry : expected) {
    EXPECT_TRUE(folderEntries(folder).contains(entry)) << entry.toStdString();
  }
  const Json launcher = readJsonFile(home.launcherFile());
  EXPECT_EQ(readJsonString(launcher, "rootPath"), folder);
  // The bookmark is stored next to the path, so the next start can ask the host for access to the
  // same folder.
  EXPECT_EQ(readJsonString(launcher, "rootBookmarkBase64"), FakeDirectoryPicker::bookmarkFor(folder));

  DesktopShell* shell = bootstrap->shell();
  ASSERT_NE(shell, nullptr);
  EXPECT_TRUE(shell->isVisible());
  EXPECT_NE(shell->rail()->buttonFor(WorkspaceRoute::settings), nullptr);
  EXPECT_EQ(bootstrap->rootPathText(), folder);
}

// A path typed, or set through the accessible text interface, enables "创建并打开" as a pick
// does; the host vets it at the confirm, so what is no folder leads back with the usual message
// and nothing is created.
TEST_F(BootstrapTest, ATypedOrReaderSetPathOpensAsAPickedOne) {
  writeFileText(home.path("plain-file"), QStringLiteral("not a folder"));
  const QString folder = home.path("typed");
  QDir().mkpath(folder);
  // byReader chooses how the path is entered, and opens says whether the confirm leads to the
  // shell or back to the selection.
  struct Case {
    const char* name;
    QString path;
    bool byReader;
    bool opens;
  };
  // The case that opens comes last: it writes the launcher file and leaves the selection, while
  // the cases before it need that screen and check that no such file exists. The relative "typed"
  // shares its name with the existing folder, yet is refused because it is not absolute.
  const Case cases[] = {
      {"a missing folder, typed", home.path("missing"), false, false},
      {"a file, set by a reader", home.path("plain-file"), true, false},
      {"a relative path, typed", QStringLiteral("typed"), false, false},
      {"a folder, set by a reader", folder, true, true},
  };
  OrvikBootstrap* bootstrap = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fetched in every round because a failed confirm replaces the screen.
    RootSelectionScreen* screen = bootstrap->rootSelection();
    ASSERT_NE(screen, nullptr);
    QLineEdit* field = screen->pathField();
    if (c.byReader) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
      ASSERT_NE(iface->editableTextInterface(), nullptr);
      // The range covers the whole text, since after a failure the field still holds the path of
      // the previous case.
      iface->editableTextInterface()->replaceText(0, int(field->text().size()), c.path);
    } else {
      QApplication::setActiveWindow(window.get());
      field->setFocus();
      // Selecting everything makes the typed keys replace the previous path instead of extending
      // it.
      field->selectAll();
      QTest::keyClicks(field, c.path);
    }
    EXPECT_EQ(field->text(), c.path);
    ASSERT_TRUE(screen->confirmButton()->isEnabled());
    QTest::keyClick(screen->confirmButton(), Qt::Key_Space);
    if (c.opens) {
      ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }));
      const Json launcher = readJsonFile(home.launcherFile());
      EXPECT_EQ(readJsonString(launcher, "rootPath"), folder);
      // The path was never picked, so this bookmark comes from the host's check at the confirm.
      EXPECT_EQ(readJsonString(launcher, "rootBookmarkBase64"), FakeDirectoryPicker::bookmarkFor(folder));
      EXPECT_TRUE(QFile::exists(folder + "/root.meta.json"));
      continue;
    }
    // From the second failing case on, the old screen already shows this message. Comparing with
    // the old pointer keeps the wait from ending before the new attempt has been answered.
    ASSERT_TRUE(waitUntil([&] {
      return bootstrap->stage() == BootstrapStage::selectRoot && bootstrap->rootSelection() != screen &&
             bootstrap->rootSelection()->messageLabel()->text().startsWith(QStringLiteral("无法初始化该数据根目录："));
    }));
    EXPECT_EQ(bootstrap->rootSelection()->pathField()->text(), c.path);
    EXPECT_FALSE(bootstrap->rootSelection()->confirmButton()->isEnabled()) << "the same path again is no new choice";
    EXPECT_FALSE(QFile::exists(home.launcherFile()));
    // A refused path must not be created as a side effect of trying it.
    EXPECT_FALSE(QFileInfo::exists(home.path("missing")));
  }
}

TEST(BootstrapLoadingScreen, ShowsItsTextAndNoControls) {
  BootstrapLoadingScreen screen;
  screen.resize(800, 600);
  screen.show();
  auto* text = screen.findChild<QLabel*>("loadingText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("正在初始化本地数据根目录..."));
  EXPECT_TRUE(text->isVisible());
  // QAbstractButton is the base of Qt's button classes, so this rules out check boxes and tool
  // buttons as well as push buttons.
  EXPECT_TRUE(screen.findChildren<QAbstractButton*>().isEmpty());
  EXPECT_TRUE(screen.findChildren<QLineEdit*>().isEmpty());
}

TEST_F(BootstrapTest, AFolderThatCannotBecomeARootLeadsBackWithTheAttemptedPath) {
  OrvikBootstrap* bootstrap = start();
  writeFileText(home.path("plain-file"), QStringLiteral("not a folder"));
  // A path below a plain file cannot become a directory whatever the user's permissions, so the
  // failure does not depend on the account running the test. The pick carries a bookmark, which
  // lets the confirm go ahead and reach that failure.
  const QString impossible = home.path("plain-file/root");
  pickFolder(bootstrap->rootSelection(), impossible);
  QTest::mouseClick(bootstrap->rootSelection()->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    return bootstrap->stage() == BootstrapStage::selectRoot && bootstrap->rootSelection() &&
           bootstrap->rootSelection()->messageLabel()->text().startsWith(QStringLiteral("无法初始化该数据根目录："));
  }));
  RootSelectionScreen* screen = bootstrap->rootSelection();
  EXPECT_EQ(screen->pathField()->text(), impossible);
  EXPECT_FALSE(screen->confirmButton()->isEnabled()) << "the folder must be picked again";
  EXPECT_FALSE(QFile::exists(home.launcherFile()));
}

TEST_F(BootstrapTest, AFailedLoadReturnsToTheSelectionWithItsMessage) {
  struct Case {
    const char* error;
    QString expectedMessage;
  };
  // An ordinary error text is appended to the message as it is. One with "Operation not permitted"
  // is replaced by advice to pick the folder again.
  const Case cases[] = {
      {"settings unreadable", QStringLiteral("数据根目录读取失败，请确认目录结构有效：settings unreadable")},
      {"open failed: Operation not permitted",
       QStringLiteral("数据根目录读取失败，请确认目录结构有效：macOS 当前没有这个目录的访问权限。请改用“选择文件夹”"
                      "重新授权；如果这是旧版本已保存的目录，请重新选择一次以保存持久授权。")},
  };
  const QString root = configuredRoot();
  for (const Case& c : cases) {
    const std::string error = c.error;
    // The co_return is never reached, but it makes the lambda a coroutine. Without it the
    // exception would leave the call itself instead of arriving through the awaited task.
    OrvikBootstrap* bootstrap = start([error](WorkspaceController&) -> QCoro::Task<void> {
      throw std::runtime_error(error);
      co_return;
    });
    ASSERT_EQ(bootstrap->stage(), BootstrapStage::selectRoot) << c.error;
    RootSelectionScreen* screen = bootstrap->rootSelection();
    EXPECT_EQ(screen->messageLabel()->text(), c.expectedMessage);
    // The configured path is kept in the field even though its load failed.
    EXPECT_EQ(screen->pathField()->text(), root);
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
    EXPECT_EQ(bootstrap->controller(), nullptr) << "no half-loaded controller stays";
  }
}

TEST_F(BootstrapTest, AConfiguredRootWithoutItsStructureAsksAgain) {
  const QString root = configuredRoot();
  // The launcher file and the root folder stay in place; one missing module folder is enough to
  // make the root unusable.
  QDir(root + "/notes").removeRecursively();
  OrvikBootstrap* bootstrap = start();
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::selectRoot);
  EXPECT_EQ(bootstrap->rootSelection()->messageLabel()->text(),
            QStringLiteral("当前配置的数据根目录不可用，请重新选择或修复。"));
  EXPECT_EQ(bootstrap->rootSelection()->pathField()->text(), root);
}

TEST_F(BootstrapTest, ARefreshedBookmarkIsSavedBeforeTheRootIsLoaded) {
  const QString root = configuredRoot();
  // The fake host confirms the same path but hands out a new bookmark, as happens when a stored
  // one has gone stale.
  picker.activation = [&](const HostMethodCall&) {
    return HostAnswer::ofValue(QVariantMap{{"path", root}, {"bookmarkBase64", "ZnJlc2g="}});
  };
  OrvikBootstrap* bootstrap = start();
  ASSERT_TRUE(waitUntil([&] { return bootstrap->stage() == BootstrapStage::ready; }));
  // configuredRoot stored a different bookmark, so finding the new value here proves that the
  // launcher file was rewritten during the start.
  EXPECT_EQ(readJsonString(readJsonFile(home.launcherFile()), "rootBookmarkBase64"), QStringLiteral("ZnJlc2g="));
}

TEST_F(BootstrapTest, SwitchingRootsKeepsTheOldControllerUntilTheNewOneLoaded) {
  configuredRoot();
  int loads = 0;
  OrvikBootstrap* bootstrap = start([&loads](WorkspaceController& controller) -> QCoro::Task<void> {
    // The first load is the start and runs the real one. The second belongs to the switch and
    // fails.
    if (++loads == 2) {
      throw std::runtime_error("second root broken");
    }
    auto load = controller.load();
    co_await std::move(load);
  });
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::ready);
  // QPointer turns null when its object is destroyed, so the test can ask later whether the
  // controller is still there.
  QPointer<WorkspaceController> first = bootstrap->controller();
  const QString other = home.path("other");
  await(bootstrap->switchDataRoot(other, FakeDirectoryPicker::bookmarkFor(other)));
  EXPECT_EQ(bootstrap->stage(), BootstrapStage::selectRoot);
  EXPECT_TRUE(bootstrap->rootSelection()->messageLabel()->text().endsWith(QStringLiteral("：second root broken")));
  // Runs deletions already requested with deleteLater. Without this a controller merely waiting to
  // be deleted would look as if it had survived.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first.isNull()) << "the old controller survives a failed switch";
  EXPECT_EQ(bootstrap->controller(), first.data());
}

TEST_F(BootstrapTest, ASuccessfulSwitchShowsANewShellAndDisposesTheOldController) {
  configuredRoot();
  OrvikBootstrap* bootstrap = start();
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::ready);
  QPointer<WorkspaceController> first = bootstrap->controller();
  QPointer<DesktopShell> firstShell = bootstrap->shell();
  QStringList disposed;
  // destroyed is emitted while each object goes down, so the list records the order of disposal as
  // well as the fact.
  QObject::connect(firstShell.data(), &QObject::destroyed, [&] { disposed << "shell"; });
  QObject::connect(first.data(), &QObject::destroyed, [&] { disposed << "controller"; });
  // The file must be missing at first; otherwise finding it after the switch would not prove that
  // the switch wrote it.
  ASSERT_FALSE(QFile::exists(home.path("root/settings/ui_state.json")));
  // Copied now because the controller it comes from is gone by the end of the test.
  const QString firstRoot = first->state().storage.path;
  PasswordsModuleSession::open(firstRoot, QStringLiteral("master-of-the-first-root"));
  const QString other = home.path("other");
  await(bootstrap->switchDataRoot(other, FakeDirectoryPicker::bookmarkFor(other)));
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::ready);
  // The first root's master password does not stay open behind the switch.
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(firstRoot));
  EXPECT_FALSE(PasswordsModuleSession::unlockedFor(other));
  EXPECT_TRUE(QFile::exists(other + "/root.meta.json"));
  EXPECT_EQ(readJsonString(readJsonFile(home.launcherFile()), "rootPath"), other);
  // Disposal may finish after the switch has returned, so both pointers are polled until they are
  // null.
  EXPECT_TRUE(waitUntil([&] { return first.isNull() && firstShell.isNull(); }));
  EXPECT_EQ(disposed, (QStringList{"shell", "controller"})) << "the old shell goes while its controller lives";
  // The old workspace was written to the old root before the switch.
  EXPECT_TRUE(QFile::exists(home.path("root/settings/ui_state.json")));
  EXPECT_NE(bootstrap->controller(), nullptr);
  EXPECT_NE(bootstrap->shell(), nullptr);
  EXPECT_EQ(bootstrap->rootPathText(), other);
}

TEST_F(BootstrapTest, UpdaterValuesAreStoredAndReachTheShell) {
  configuredRoot();
  OrvikBootstrap* bootstrap = start();
  ASSERT_EQ(bootstrap->stage(), BootstrapStage::ready);
  // The same reference is read after each change, so the values must reach the running shell
  // without it being rebuilt.
  const ShellServices& services = bootstrap->shell()->services();

  await(bootstrap->configureUpdateManifestUrl(QStringLiteral("  https://example.org/manifest.json ")));
  EXPECT_EQ(readJsonString(readJsonFile(home.launcherFile()), "updateManifestUrl"),
            QStringLiteral("https://example.org/manifest.json"));
  EXPECT_EQ(services.config().updateManifestUrl, QStringLiteral("https://example.org/manifest.json"));

  // A blank address removes the key from the launcher file and gives no value in the
  // configuration, instead of storing an empty string.
  await(bootstrap->configureUpdateManifestUrl(QStringLiteral("   ")));
  EXPECT_FALSE(readJsonFile(home.launcherFile()).contains("updateManifestUrl"));
  EXPECT_EQ(services.config().updateManifestUrl, std::nullopt);

  // The 250 milliseconds are there to show that neither the configuration nor the stored file
  // rounds the time to whole seconds.
  const QDateTime at = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07.250Z"), Qt::ISODateWithMs);
  await(bootstrap->recordAppUpdateCheckAt(at));
  EXPECT_EQ(services.config().lastUpdateCheckAt, at);
  EXPECT_EQ(await(WorkspaceStore::configuredLastUpdateCheckAt()), at);
}

TEST(ClipboardErrorGuard, SwallowsOnlyTheHostsClipboardErrors) {
  struct Case {
    QString code;
    QString message;
    bool ignorable;
  };
  // The code is compared without regard to case or surrounding spaces, but an underscore makes it
  // a different code. The message must also speak of getting or setting clipboard data, so
  // "clipboard is locked" is still reported.
  const Case cases[] = {
      {" Clipboard Error ", "Unable to SET clipboard data", true},
      {"clipboard error", "unable to get clipboard data: busy", true},
      {"clipboard error", "clipboard is locked", false},
      {"clipboard_error", "unable to get clipboard data", false},
  };
  for (const Case& c : cases) {
    const auto error = std::make_exception_ptr(HostPlatformError(HostChannelError{c.code, c.message, {}}));
    EXPECT_EQ(isIgnorableClipboardException(error), c.ignorable) << c.code.toStdString() << " / "
                                                                 << c.message.toStdString();
  }
  // The text would match, but the type is not the host's error, so it must not be swallowed.
  EXPECT_FALSE(isIgnorableClipboardException(std::make_exception_ptr(std::runtime_error("unable to get clipboard data"))));
}

}  // namespace

TEST(RootSelectionLayout, TheMessageBoxHoldsAllOfItsLines) {
  const QString messages[] = {
      QStringLiteral("首次打开需要先设置数据根目录。"),
      QStringLiteral("数据根目录读取失败，请确认目录结构有效：macOS 当前没有这个目录的访问权限。请改用“选择文件夹”"
                     "重新授权；如果这是旧版本已保存的目录，请重新选择一次以保存持久授权。"),
  };
  // The narrow size forces the long message to wrap over more lines, and the short one covers the
  // opposite case.
  for (const QSize size : {QSize(1280, 820), QSize(420, 700)}) {
    for (const QString& message : messages) {
      RootSelectionScreen screen(QString(), {}, message);
      screen.resize(size);
      screen.show();
      // Lets pending layout work finish, since the geometry is measured right after the resize.
      QApplication::processEvents();
      QLabel* label = screen.messageLabel();
      auto* box = label->parentWidget();
      const QRect inBox = label->geometry();
      // heightForWidth gives the height the wrapped text needs at the label's actual width; a
      // smaller label would cut off lines.
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << message.toStdString();
      // The label's geometry is relative to its parent, the box, so it can be compared with the
      // box's own edges. With a box 60 pixels high, the top must be at least 8 and the bottom at
      // most 52.
      EXPECT_GE(inBox.top(), 8) << message.toStdString();
      EXPECT_LE(inBox.bottom(), box->height() - 8) << message.toStdString();
      // The box sits in the card without overlapping the path field's label below it.
      const QRect boxInScreen(box->mapTo(&screen, QPoint(0, 0)), box->size());
      // Box and field are both mapped to the screen's coordinates, because positions relative to
      // different parents cannot be compared.
      const QRect fieldInScreen(screen.pathField()->mapTo(&screen, QPoint(0, 0)), screen.pathField()->size());
      EXPECT_LT(boxInScreen.bottom(), fieldInScreen.top()) << message.toStdString();
    }
  }
}
