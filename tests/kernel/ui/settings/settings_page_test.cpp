/*
 * Drives the settings page inside a shown shell window with simulated clicks, keys and drags, and
 * checks what reaches the controller's state, the rail, the toast and the persistence callbacks.
 * SetUp puts the controller on the settings route before the shell is built, then takes the page
 * and the updater from that shell. The two callbacks log their arguments and fail on demand
 * through flags, so a test can tell an attempted save or switch from a successful one. Results
 * that arrive later are polled for. The last test calls static text functions and needs no window.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include "app/desktop/desktop_shell.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/state/workspace_controller.h"
#include "app/update/app_update_controller.h"
#include "features/settings/presentation/data_root_switch_dialog.h"
#include "features/settings/presentation/route_order_list.h"
#include "features/settings/presentation/settings_page.h"
#include "features/settings/presentation/settings_update_card.h"
#include "kernel/ui/shell/shell_test_support.h"
#include "support/fake_host.h"
#include "support/shell_window.h"

namespace {

class SettingsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkspaceState state;
    state.route = WorkspaceRoute::settings;
    // This path is what the switch dialog later shows as its starting text.
    state.storage = StorageProfile{home.path(QStringLiteral("data"))};
    controller.replaceState(state);
    DesktopShellConfig config;
    // The address is logged before the failure check, so a rejected save still leaves an entry.
    // Because the body is a coroutine, the exception travels in the returned task and surfaces
    // where that task is awaited.
    config.onUpdateManifestUrlChanged = [this](QString url) -> QCoro::Task<void> {
      savedAddresses.append(url);
      if (failSave) {
        throw std::runtime_error("launcher.json is read-only");
      }
      co_return;
    };
    config.onSwitchDataRoot = [this](QString path, std::optional<QString> bookmark) -> QCoro::Task<void> {
      // Path and bookmark are joined into one string for easy comparison. A missing bookmark
      // leaves nothing after the bar, as in "/x|".
      switches.append(path + u'|' + bookmark.value_or(QString()));
      if (failSwitch) {
        throw std::runtime_error("disk full");
      }
      co_return;
    };
    shell = showShell(controller, window, {.size = {1280, 900}, .config = config});
    page = qobject_cast<SettingsPage*>(shell->pageFor(WorkspaceRoute::settings));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use page and
    // updater without checking them again.
    ASSERT_NE(page, nullptr);
    updater = shell->services().findChild<AppUpdateController*>();
    ASSERT_NE(updater, nullptr);
  }
  // Gives an empty string while the toast is hidden, so text left over from an earlier toast does
  // not count as shown.
  QString toast() const {
    QWidget* widget = shell->services().toast().toastWidget();
    return widget && widget->isVisible() ? shell->services().toast().text() : QString();
  }
  // Types the text key by key, as a user would, and returns once the editor has stopped saving.
  // Callers can therefore check the outcome directly, whether the save succeeded or failed.
  void saveAddress(const QString& text) {
    UpdateManifestUrlEditor* editor = page->updateCard()->editor();
    editor->field()->clear();
    QTest::keyClicks(editor->field(), text);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    QTRY_TRUE(!editor->saving());
  }
  // The dialog is searched for under the window, not the page, and polled until visible. If the
  // wait runs out the result can be null, so the first caller asserts on it.
  DataRootSwitchDialog* openSwitchDialog() {
    QTest::mouseClick(findButton(page, QStringLiteral("设置数据根目录")), Qt::LeftButton);
    DataRootSwitchDialog* dialog = nullptr;
    waitUntil([&] {
      dialog = window.findChild<DataRootSwitchDialog*>();
      return dialog && dialog->isVisible();
    });
    return dialog;
  }

  // Members are destroyed in reverse order: the window goes before the controller, and the
  // temporary home goes last.
  TempHome home;
  WorkspaceController controller;
  QMainWindow window;
  DesktopShell* shell = nullptr;
  SettingsPage* page = nullptr;
  AppUpdateController* updater = nullptr;
  QStringList savedAddresses;
  QStringList switches;
  // The callbacks read these flags when they run, so a test can change them between two actions on
  // the same shell.
  bool failSave = false;
  bool failSwitch = false;
};

TEST_F(SettingsPageTest, SwitchesHideRoutesThatStayInTheList) {
  RouteOrderList* list = page->routeList();
  ToggleSwitch* canvases = list->switchFor(WorkspaceRoute::canvases);
  ASSERT_NE(canvases, nullptr);
  EXPECT_EQ(canvases->objectName(), QStringLiteral("route-visibility-canvases"));
  EXPECT_EQ(canvases->accessibleName(), QStringLiteral("隐藏该入口"));
  QTest::mouseClick(canvases, Qt::LeftButton);
  // Canvases is hidden before notes, the reverse of their rail order. That makes the two orders
  // differ: the state holds canvases, notes while the JSON holds notes, canvases.
  QTest::mouseClick(list->switchFor(WorkspaceRoute::notes), Qt::LeftButton);

  // The set keeps the order of hiding; the settings file lists it in rail order.
  EXPECT_EQ(*controller.state().hiddenPrimaryRoutes,
            (std::vector<WorkspaceRoute>{WorkspaceRoute::canvases, WorkspaceRoute::notes}));
  EXPECT_EQ(controller.state().toJson()["hiddenPrimaryRoutes"], Json::parse(R"(["notes","canvases"])"));
  EXPECT_EQ(controller.state().route, WorkspaceRoute::settings);
  EXPECT_EQ(shell->rail()->buttonFor(WorkspaceRoute::notes), nullptr);
  ToggleSwitch* notes = list->switchFor(WorkspaceRoute::notes);
  ASSERT_NE(notes, nullptr) << "a hidden route stays in the list";
  EXPECT_FALSE(notes->isChecked());
  EXPECT_EQ(notes->accessibleName(), QStringLiteral("显示该入口"));
  EXPECT_EQ(list->rowFor(WorkspaceRoute::notes)->findChild<QLabel*>("routeState")->text(), QStringLiteral("隐藏"));

  // A second click on the same switch takes out notes alone and leaves canvases hidden.
  QTest::mouseClick(notes, Qt::LeftButton);
  EXPECT_EQ(*controller.state().hiddenPrimaryRoutes, std::vector<WorkspaceRoute>{WorkspaceRoute::canvases});
}

TEST_F(SettingsPageTest, DraggingAHandleReordersTheRoutes) {
  RouteOrderList* list = page->routeList();
  // Presses the handle of one route, moves to a point extraY pixels from the middle of another
  // row, and releases there. The ASSERT inside leaves just this lambda, not the test.
  auto drag = [&](WorkspaceRoute route, WorkspaceRoute overRoute, int extraY) {
    QWidget* handle = list->handleFor(route);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    ASSERT_NE(list->draggedRow(), nullptr);
    QWidget* over = list->rowFor(overRoute);
    // The target is computed in global coordinates and mapped back to the handle, because the
    // handle that took the press also receives the move and the release, even when the point lies
    // outside it.
    const QPoint target = over->mapToGlobal(over->rect().center() + QPoint(0, extraY));
    // A move has no button that changed, hence NoButton, while the next argument says that the
    // left button is still held.
    QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(target)), QPointF(target), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(target));
    QApplication::processEvents();
  };
  // Down below the third row, then the last one back to the top.
  drag(WorkspaceRoute::overview, WorkspaceRoute::notes, 5);
  // From overview, boards, notes, a drop 5 pixels below the middle of notes puts overview after
  // it: boards, notes, overview.
  EXPECT_EQ(controller.state().routeOrder->at(0), WorkspaceRoute::boards);
  EXPECT_EQ(controller.state().routeOrder->at(1), WorkspaceRoute::notes);
  EXPECT_EQ(controller.state().routeOrder->at(2), WorkspaceRoute::overview);
  // Five pixels above the middle of boards, now the first row, means a drop in front of it, at
  // index 0.
  drag(WorkspaceRoute::resources, WorkspaceRoute::boards, -5);
  EXPECT_EQ(controller.state().routeOrder->at(0), WorkspaceRoute::resources);
  // The size shows that moving a route neither drops nor duplicates an entry.
  EXPECT_EQ(controller.state().routeOrder->size(), 10u);
  EXPECT_EQ(shell->rail()->routes().front(), WorkspaceRoute::resources);

  // A press anywhere else on a row starts nothing.
  QLabel* label = list->rowFor(WorkspaceRoute::notes)->findChild<QLabel*>("routeLabel");
  QTest::mousePress(label, Qt::LeftButton);
  EXPECT_EQ(list->draggedRow(), nullptr);
  QTest::mouseRelease(label, Qt::LeftButton);
}

// The handle moves its route by one from the keyboard and for a screen reader, and keeps the
// keyboard on the moved route's handle.
TEST_F(SettingsPageTest, AHandleMovesItsRouteByKeyAndByAccessibleAction) {
  RouteOrderList* list = page->routeList();
  // Copies the first three routes afresh at every call, so a result taken earlier does not change
  // with later moves.
  const auto order = [&] {
    return std::vector<WorkspaceRoute>(controller.state().routeOrder->begin(),
                                       controller.state().routeOrder->begin() + 3);
  };
  // Naming the routes by their starting position keeps the expectations free of any particular
  // default order.
  const WorkspaceRoute first = order()[0], second = order()[1], third = order()[2];
  QWidget* handle = list->handleFor(first);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->accessibleName(), QStringLiteral("拖动排序"));
  EXPECT_TRUE(handle->focusPolicy() & Qt::TabFocus);
  // A widget has keyboard focus only in the active window, so the window is activated before the
  // focus is set and waited for.
  QApplication::setActiveWindow(&window);
  handle->setFocus(Qt::TabFocusReason);
  QTRY_TRUE(handle->hasFocus());

  QTest::keyClick(handle, Qt::Key_Up);
  EXPECT_EQ(order(), (std::vector<WorkspaceRoute>{first, second, third})) << "the first row cannot move up";
  QTest::keyClick(handle, Qt::Key_Down);
  EXPECT_EQ(order(), (std::vector<WorkspaceRoute>{second, first, third}));
  // The handle is asked for again after the move, so the focus check holds whether or not the list
  // replaced the row's widgets.
  QWidget* moved = list->handleFor(first);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), moved) << "the keyboard stays on the moved route";
  QTest::keyClick(moved, Qt::Key_Down);
  EXPECT_EQ(order(), (std::vector<WorkspaceRoute>{second, third, first}));

  QAccessibleInterface* grip = QAccessible::queryAccessibleInterface(list->handleFor(first));
  ASSERT_NE(grip->actionInterface(), nullptr);
  EXPECT_TRUE(grip->actionInterface()->actionNames().contains(QStringLiteral("下移")));
  // Starting from second, third, first, the first "up" gives second, first, third, and the one
  // below restores first, second, third. The interface is queried anew for the second action
  // because the move may have changed the row's handle.
  grip->actionInterface()->doAction(QStringLiteral("上移"));
  EXPECT_EQ(order(), (std::vector<WorkspaceRoute>{second, first, third}));
  QAccessible::queryAccessibleInterface(list->handleFor(first))->actionInterface()->doAction(QStringLiteral("上移"));
  EXPECT_EQ(order(), (std::vector<WorkspaceRoute>{first, second, third}));
  EXPECT_EQ(shell->rail()->routes().front(), first);
}

TEST_F(SettingsPageTest, ConfirmingTheSwitchNeedsAPickedFolder) {
  FakeDirectoryPicker picker;
  DataRootSwitchDialog* dialog = openSwitchDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(shell->services().dataRootDialogOpen());
  EXPECT_EQ(dialog->field()->text(), home.path(QStringLiteral("data")));
  // The field already shows a path here, yet confirming is refused: the text alone is not enough
  // without a pick made in this dialog.
  QTest::mouseClick(findButton(dialog, QStringLiteral("确认")), Qt::LeftButton);
  QTRY_EQ(toast(), QStringLiteral("macOS 版请先通过“选择文件夹”授权数据根目录。"));
  EXPECT_TRUE(switches.isEmpty());
  EXPECT_FALSE(shell->services().dataRootDialogOpen());

  // A picked folder carries its bookmark; a failing persist of the current root says so.
  const QString other = home.path(QStringLiteral("other"));
  // The answer is queued before the pick button is clicked, so the fake has it ready when it is
  // asked.
  picker.picks.push_back({other});
  failSwitch = true;
  dialog = openSwitchDialog();
  QTest::mouseClick(dialog->pickButton(), Qt::LeftButton);
  QTRY_EQ(dialog->field()->text(), other);
  // One call in total also proves that the refused confirmation above never opened the picker.
  ASSERT_EQ(picker.calls.size(), 1u);
  QTest::mouseClick(findButton(dialog, QStringLiteral("确认")), Qt::LeftButton);
  // The callback logs before it throws, so the failed switch still counts as one entry.
  QTRY_EQ(switches.size(), 1);
  EXPECT_EQ(switches[0], other + u'|' + FakeDirectoryPicker::bookmarkFor(other));
  QTRY_TRUE(toast().contains(QStringLiteral("未切换数据根目录")));
  EXPECT_TRUE(toast().contains(QStringLiteral("disk full")));

  // Cancel does nothing.
  dialog = openSwitchDialog();
  QTest::mouseClick(findButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
  // Waits until the dialog is gone from the window's children, not merely hidden, before checking
  // that no further switch was logged.
  QTRY_TRUE(!window.findChild<DataRootSwitchDialog*>());
  EXPECT_EQ(switches.size(), 1);
}

TEST_F(SettingsPageTest, SavingTheManifestAddressReconfiguresTheUpdater) {
  SettingsUpdateCard* card = page->updateCard();
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("升级源尚未配置"));
  EXPECT_EQ(card->editor()->field()->placeholderText(), QStringLiteral("当前包未内置默认升级地址"));

  // The spaces around the address are typed on purpose: the callback, the updater and the field
  // must all end up with the trimmed form.
  saveAddress(QStringLiteral(" https://updates.example/m.json "));
  EXPECT_EQ(savedAddresses, QStringList{"https://updates.example/m.json"});
  EXPECT_EQ(toast(), QStringLiteral("升级检测地址已保存。"));
  EXPECT_EQ(updater->configuredManifestUrl(), QStringLiteral("https://updates.example/m.json"));
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("应用升级"));
  EXPECT_EQ(card->editor()->field()->text(), QStringLiteral("https://updates.example/m.json"));

  // A failed save keeps the updater's address, shows nothing and leaves the editor usable.
  failSave = true;
  // The updater keeps its old address after a failed save, so the new one must not be applied
  // ahead of the callback's success.
  saveAddress(QStringLiteral("https://other.example/m.json"));
  EXPECT_EQ(updater->configuredManifestUrl(), QStringLiteral("https://updates.example/m.json"));
  EXPECT_EQ(toast(), QStringLiteral("升级检测地址已保存。")) << "no new toast";
  EXPECT_TRUE(card->editor()->saveButton()->isEnabled());
  EXPECT_EQ(card->editor()->saveButton()->text(), QStringLiteral("保存地址"));
  failSave = false;

  // Clearing goes through the same callback with an empty string. It does not use saveAddress, so
  // the toast has to be polled for.
  QTest::mouseClick(card->editor()->clearButton(), Qt::LeftButton);
  QTRY_EQ(toast(), QStringLiteral("已清空升级检测地址；当前包未内置默认升级地址。"));
  EXPECT_EQ(savedAddresses.last(), QString());
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("升级源尚未配置"));
}

TEST_F(SettingsPageTest, AFileManifestLeadsTheCardFromDownloadToTheInstaller) {
  FakeHost launcher({QStringLiteral("orvik.systemFileLauncher")});
  const QByteArray bytes("the installer");
  const QString package = home.path(QStringLiteral("verdalis.deb"));
  QFile file(package);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  // Closing flushes the file, so the bytes on disk match the digest when the updater reads them.
  file.close();
  const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  // Overwrites the manifest at a fixed path, which lets the test publish another release without
  // saving a new address. The three values go into one arg() call, so a percent sequence in the
  // URL is not taken for a placeholder.
  auto writeManifest = [&](const QString& version, const QString& sha256) {
    writeFileText(home.path(QStringLiteral("manifest.json")),
                  QStringLiteral(R"({"platforms":{"linux":{"version":"%1","url":"%2","sha256":"%3",
                                 "notes":["一","二","三","四","五","六"]}}})")
                      .arg(version, QUrl::fromLocalFile(package).toString(), sha256));
  };
  writeManifest(QStringLiteral("1.5.0"), digest);
  saveAddress(QUrl::fromLocalFile(home.path(QStringLiteral("manifest.json"))).toString());
  SettingsUpdateCard* card = page->updateCard();
  // One button carries the whole flow. Its text tells the stage: check, then download, then open
  // the installer.
  QPushButton* primary = card->primaryButton();
  EXPECT_EQ(primary->text(), QStringLiteral("检查更新"));

  QTest::mouseClick(primary, Qt::LeftButton);
  QTRY_EQ(primary->text(), QStringLiteral("下载更新"));
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("发现新版本 1.5.0"));
  EXPECT_EQ(card->chipValue(QStringLiteral("最新版本")), QStringLiteral("1.5.0"));
  EXPECT_EQ(card->notesBox()->findChildren<QLabel*>("settingsUpdateNote").size(), 4) << "the first four notes";
  QTRY_TRUE(!updater->hasUnreadUpdate()) << "seen on the settings page";

  QTest::mouseClick(primary, Qt::LeftButton);
  QTRY_EQ(primary->text(), QStringLiteral("打开安装包"));
  EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("安装包已准备完成"));
  QTest::mouseClick(primary, Qt::LeftButton);
  QTRY_EQ(launcher.calls.size(), 1u);
  // For a file URL the launcher receives the original package path, not that of a copy.
  EXPECT_EQ(launcher.calls[0].arguments->value(QStringLiteral("target")).toString(), package);

  // A later check (the daily one) finds a release whose installer does not match its digest.
  writeManifest(QStringLiteral("1.6.0"), QString(64, u'0'));
  // The check is started on the updater itself, so this also shows that the card follows changes
  // it did not trigger.
  await(updater->checkForUpdates());
  QTRY_EQ(primary->text(), QStringLiteral("下载更新"));
  QTest::mouseClick(primary, Qt::LeftButton);
  QTRY_EQ(card->titleLabel()->text(), QStringLiteral("升级检查失败"));
  EXPECT_TRUE(card->errorLabel()->isVisible());
  EXPECT_TRUE(card->errorLabel()->text().contains(QStringLiteral("SHA-256")));

  // After the failure the same button checks again. The running version is 1.4.0, so a manifest
  // offering 1.4.0 counts as up to date.
  writeManifest(QStringLiteral("1.4.0"), digest);
  QTest::mouseClick(primary, Qt::LeftButton);
  QTRY_EQ(card->titleLabel()->text(), QStringLiteral("当前已是最新版本"));
  EXPECT_EQ(card->chipValue(QStringLiteral("当前版本")), QStringLiteral("1.4.0"));
}

TEST_F(SettingsPageTest, ExportingDiagnosticsShowsTheAnswerInASnackBar) {
  FakeHost launcher({QStringLiteral("orvik.systemFileLauncher")});
  QTest::mouseClick(findButton(page, QStringLiteral("导出诊断日志")), Qt::LeftButton);
  // Any non-empty answer passes; the wording is left open.
  QTRY_TRUE(!page->snackBarText().isEmpty());
}

TEST(SettingsUpdateCardTexts, TimestampsAndTitles) {
  EXPECT_EQ(SettingsUpdateCard::formatTimestamp(QDateTime(QDate(2026, 3, 3), QTime(9, 5))), QStringLiteral("2026-03-03 09:05"));
  EXPECT_EQ(SettingsUpdateCard::formatTimestamp(std::nullopt), QStringLiteral("尚未检查"));
  AppUpdateSnapshot snapshot = AppUpdateSnapshot::initial(QStringLiteral("1.4.0"), true);
  snapshot.status = AppUpdateStatus::available;
  // A version of one space counts as blank, so the title leaves the number out instead of ending
  // in a gap.
  snapshot.latestVersion = QStringLiteral(" ");
  EXPECT_EQ(SettingsUpdateCard::statusTitle(snapshot), QStringLiteral("发现新版本"));
  EXPECT_EQ(SettingsUpdateCard::statusBody(snapshot), QStringLiteral("检测到新版本，但当前平台还没有可用的安装包信息。"));
  // With still no direct package, a release page alone switches the body from "nothing available"
  // to the advice to continue there.
  snapshot.releasePageUrl = QStringLiteral("https://h/page");
  EXPECT_EQ(SettingsUpdateCard::statusBody(snapshot),
            QStringLiteral("检测到新版本，但当前平台没有直链安装包，先通过发布页继续完成升级。"));
}

}  // namespace
