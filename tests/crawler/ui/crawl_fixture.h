/*
 * Opens the program's window on a temporary data root, fills it with a few records and gives a
 * Crawler the window, shell, controller and host to work on. SetUp has a fixed order: root,
 * window, bootstrap ready, records, crawler. Tests then call crawlRoute for a page or crawlTools
 * for a slice of the tool catalogue; both bring the page up, pass its regions to crawlPage and add
 * a callback that leads back to it after each check. TearDown prints the crawler's table before it
 * takes things down.
 */
#pragma once

#include <QMainWindow>
#include <QSignalSpy>
#include <iostream>
#include <memory>

#include "app/desktop/desktop_app.h"
#include "app/desktop/desktop_shell.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/shell_page.h"
#include "app/shell/workspace_header.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_store.h"
#include "app/storage/write_queue.h"
#include "crawler/ui/crawler.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"
#include "features/navigation/navigation_actions.h"
#include "features/notes/notes_actions.h"
#include "model/workspace/route_meta.h"
#include "support/accessible_press.h"
#include "support/dialog_waits.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/fake_host.h"
#include "support/screen_reader_on.h"
#include "support/test_support.h"

// The real program's window on a data root of its own, opened as at a start, with a screen reader
// on, a host that opens nothing outside the test, and records in every module.
class CrawlerTest : public ::testing::Test {
 protected:
  CrawlerTest() {
    // Set in the constructor, so the host can answer before SetUp makes its first storage call.
    host_.answer = [](const HostMethodCall& call) {
      // The root's access, as the Linux host answers it: the bookmark names the folder.
      if (call.method == QStringLiteral("activateDirectoryBookmark")) {
        // SetUp makes the bookmark as Base64 of the root's UTF-8 path, so decoding it yields the
        // folder: "L3RtcC9h" gives "/tmp/a".
        const QString bookmark =
            hostTextArgument(call.arguments.value_or(QVariantMap()), QStringLiteral("bookmarkBase64"));
        return HostAnswer::ofValue(
            QVariantMap{{QStringLiteral("path"), QString::fromUtf8(QByteArray::fromBase64(bookmark.toLatin1()))}});
      }
      return HostAnswer::ofValue();
    };
  }

  void SetUp() override {
    const QString root = home_.file(QStringLiteral("data"));
    // Both steps are awaited before the bootstrap exists, so that it starts on a root that is
    // already configured.
    await(WorkspaceStore::ensureRootStructure(root));
    await(WorkspaceStore::configureRoot(root, QString::fromLatin1(root.toUtf8().toBase64())));
    window_ = std::make_unique<QMainWindow>();
    window_->resize(1400, 900);
    bootstrap_ = new OrvikBootstrap(window_.get());
    window_->setCentralWidget(bootstrap_);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    // The shell and controller are read only after the ready stage. A failed assertion here ends
    // SetUp, and GoogleTest still runs TearDown, which is why that one tests crawler_ for null.
    ASSERT_TRUE(waitUntil([&] { return bootstrap_->stage() == BootstrapStage::ready; }, 60000));
    shell_ = bootstrap_->shell();
    controller_ = bootstrap_->controller();
    ASSERT_TRUE(shell_ && controller_);
    ASSERT_TRUE(reader_.heard());
    seed();
    crawler_ = std::make_unique<Crawler>(window_.get(), *shell_, *controller_, host_);
  }

  void TearDown() override {
    if (crawler_) std::cout << crawler_->table().toStdString() << std::flush;
    // The crawler holds the window, shell, controller and host without owning them, so it goes
    // first. Queued writes then finish before the window is destroyed.
    crawler_.reset();
    await(WriteQueue::waitForIdle());
    window_.reset();
  }

  // Records in the modules that start empty: two link spaces with tagged links, a note.
  void seed() {
    NavigationActions nav(*controller_);
    const std::optional<QString> work = await(nav.createNavSpace(QStringLiteral("工作"), QString()));
    ASSERT_TRUE(await(nav.createNavSpace(QStringLiteral("个人"), QString())).has_value());
    ASSERT_TRUE(work.has_value());
    // createNavCategory is given no space, so the space is chosen before the category is made.
    nav.selectNavSpace(*work);
    const std::optional<QString> category = await(nav.createNavCategory(QStringLiteral("常用"), QString()));
    ASSERT_TRUE(category.has_value());
    ASSERT_TRUE(await(nav.createNavItem(*category, QStringLiteral("文档"), QStringLiteral("https://example.com/"),
                                        QStringLiteral("说明"), std::nullopt, {QStringLiteral("docs")}, false))
                    .has_value());
    ASSERT_TRUE(await(nav.createNavItem(*category, QStringLiteral("仓库"), QStringLiteral("https://example.org/"),
                                        QString(), std::nullopt, {QStringLiteral("code")}, true))
                    .has_value());
    NotesActions notes(*controller_);
    await(notes.createFolder(QStringLiteral("项目"), std::nullopt));
    // front() on an empty list is undefined, so the folder must be there before its id is read.
    ASSERT_FALSE(listItems(controller_->state().folders).empty());
    await(notes.createNote(listItems(controller_->state().folders).front().id, QStringLiteral("周报")));
  }

  // Opens the route as a user does, from its rail button.
  void open(WorkspaceRoute route) {
    if (shell_->lastSyncedRoute() != route) {
      // The rail button is the normal way in. Without a button, or when its press does not bring
      // the route in time, setRoute is the fallback.
      if (QWidget* button = static_cast<QWidget*>(shell_->rail()->buttonFor(route))) pressAccessibly(button);
      if (!waitUntil([&] { return shell_->lastSyncedRoute() == route; })) controller_->setRoute(route);
    }
    ASSERT_TRUE(waitUntil([&] { return shell_->lastSyncedRoute() == route && shell_->pageFor(route); }));
  }

  // The callback copies the route and uses the fixture, so it must not outlive the test. It sets
  // the route only when an action has left it, and its wait raises no failure by itself.
  std::function<void()> backTo(WorkspaceRoute route) {
    return [this, route] {
      if (controller_->state().route != route) controller_->setRoute(route);
      waitUntil([&] { return shell_->lastSyncedRoute() == route; });
    };
  }

  // The order gives the region numbers in the crawler's keys and messages: 0 is the middle pane, 1
  // the header, 2 the page.
  QList<QWidget*> regionsOf(WorkspaceRoute route) const {
    return {shell_->middlePaneBox(), static_cast<QWidget*>(shell_->header()),
            static_cast<QWidget*>(shell_->pageFor(route))};
  }

  void crawlRoute(WorkspaceRoute route) {
    open(route);
    crawler_->crawlPage(toStorageName(route), regionsOf(route), backTo(route));
  }

  // Every tab of every tool of the catalogue, in catalogue order, from `first` to before `last`.
  void crawlTools(int first, int last);

  // Declared before homeVar_, which reads its path; members are built in this order and destroyed
  // in reverse.
  TempRoot homeDir_;
  TempRoot& home_ = homeDir_;
  EnvGuard homeVar_{"HOME", homeDir_.path().toUtf8()};
  EnvGuard profileVar_{"USERPROFILE", std::nullopt};
  FakeClock clock_{QDateTime(QDate(2026, 3, 21), QTime(9, 0))};
  ScreenReaderOn reader_;
  FakeHost host_{{QStringLiteral("orvik.directoryPicker"), QStringLiteral("orvik.passwordSecureStore"),
                  QStringLiteral("orvik.systemFileLauncher"), QStringLiteral("orvik.systemNotifications"),
                  QStringLiteral("orvik.windowControl")}};
  std::unique_ptr<QMainWindow> window_;
  // A child of window_, deleted with it. shell_ and controller_ stay null until the bootstrap is
  // ready.
  OrvikBootstrap* bootstrap_ = nullptr;
  DesktopShell* shell_ = nullptr;
  WorkspaceController* controller_ = nullptr;
  std::unique_ptr<Crawler> crawler_;
};

// The range is half open and cut at the catalogue's end: with 20 tools, (18, 1000) crawls indexes
// 18 and 19.
inline void CrawlerTest::crawlTools(int first, int last) {
  open(WorkspaceRoute::itTools);
  // The ids are copied first, because the crawl's actions change the controller's state while the
  // loop runs.
  std::vector<QString> toolIds;
  for (const ITToolCategory& category : listItems(controller_->state().itToolCategories)) {
    for (const ITToolItem& tool : category.tools) toolIds.push_back(tool.id);
  }
  ItToolsUiState& tools = ItToolsUiState::of(shell_->services());
  for (int i = first; i < last && i < int(toolIds.size()); ++i) {
    const QString toolId = toolIds[size_t(i)];
    // Serves both to open a tool and as the crawl's way back, so it repairs only what differs. An
    // empty tabId accepts whichever of the tool's tabs is current.
    const auto choose = [this, &tools, toolId](const QString& tabId) {
      // The shell redraws after the choice: the card shown is then the tool's.
      QSignalSpy redrawn(shell_, &DesktopShell::rebuilt);
      bool chose = false;
      if (controller_->state().route != WorkspaceRoute::itTools) {
        controller_->setRoute(WorkspaceRoute::itTools);
        chose = true;
      }
      if (controller_->state().activeItToolId != toolId) {
        ItToolsActions(*controller_).selectItTool(toolId);
        chose = true;
      }
      // Without a new choice no redraw need come, and this wait would run to its timeout.
      if (chose) waitUntil([&] { return redrawn.count() > 0; });
      // The tool's own tab is current once the page took the choice.
      const auto toolShown = [&] {
        const std::optional<QString>& current = tools.tabs().currentTabId();
        const ItToolTabEntry* tab = current ? tools.tabs().tab(*current) : nullptr;
        return shell_->lastSyncedRoute() == WorkspaceRoute::itTools && tab && tab->toolId == toolId;
      };
      waitUntil(toolShown);
      // An action may have closed the tab, so it is chosen only while it still exists.
      if (!tabId.isEmpty() && tools.tabs().currentTabId() != tabId && tools.tabs().hasTab(tabId)) {
        tools.apply(tools.tabs().chooseTab(controller_->state(), tabId));
      }
      waitUntil([&] { return toolShown() && (tabId.isEmpty() || tools.tabs().currentTabId() == tabId); });
    };
    choose(QString());
    for (const ItToolTabEntry& tab : tools.tabs().tabsOf(toolId)) {
      choose(tab.id);
      // The tools' menu is crawled with the route; here the card alone, with input to act on.
      const QList<QWidget*> card = {static_cast<QWidget*>(shell_->header()),
                                    static_cast<QWidget*>(shell_->pageFor(WorkspaceRoute::itTools))};
      crawler_->fillEmptyFields(card);
      // Typed input can start a job; its late result would look like the effect of the next
      // action.
      waitUntil([&] { return !tools.jobs().anyBusy(); });
      // The tab's id is copied into the callback, which then does not depend on the loop's entry.
      crawler_->crawlPage(QStringLiteral("tool:") + toolId, card,
                          [choose, id = tab.id] { choose(id); });
      // What the tool still runs ends before the next tool is chosen.
      waitUntil([&] { return !tools.jobs().anyBusy(); });
    }
  }
}
