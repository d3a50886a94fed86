/*
 * Builds the settings page and, when the shell starts, the updater that the page shows and drives.
 * The constructor lays out the cards and wires their buttons; sync then fills in the values from
 * the workspace state, redrawing the route list only when its order or hidden set changed. User
 * actions go out to the workspace controller, the updater or the callbacks in the shell's
 * configuration. The longer ones are coroutines in which the page may be destroyed while they
 * wait, so they hold guarded pointers and test them before touching the page again.
 */
#include "features/settings/presentation/settings_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_exporter.h"
#include "app/platform/host_channels.h"
#include "app/platform/system_file_launcher.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/snack_bar.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "app/state/workspace_store.h"
#include "app/update/app_update_controller.h"
#include "app/update/http_app_update_backend.h"
#include "features/settings/presentation/data_root_switch_dialog.h"
#include "features/settings/presentation/route_order_list.h"
#include "features/settings/presentation/settings_update_card.h"
#include "model/workspace/route_meta.h"

namespace {

// Plain text format keeps Qt from guessing that a text is rich text and interpreting markup in it.
QLabel* bodyText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setProperty("bare", true);
  setStyleRole(label, QStringLiteral("secondary"));
  return label;
}

QPushButton* button(const QString& text, const QString& objectName, const char* variant, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  b->setAccessibleName(text);
  b->setProperty("variant", variant);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// Gets at the message by rethrowing the stored exception, so the pointer must not be null.
// Anything not derived from std::exception gives an empty string, and callers need a wording
// without a reason for that case.
QString errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what()).trimmed();
  } catch (...) {
    return QString();
  }
}

// The updater lives as long as the shell's services: created when the shell starts, it
// drives the rail's badge and every rebuild it asks for.
void startUpdater(ShellServices& services) {
  const DesktopShellConfig& config = services.config();
  // Copied out of the configuration because the updater keeps the lambda that uses it well beyond
  // this call.
  auto record = config.onAppUpdateCheckRecorded;
  // Being a direct child of the services does two things: the updater is destroyed with them, and
  // SettingsPage::updater() can find it there.
  auto* updater = new AppUpdateController(
      std::make_unique<HttpAppUpdateBackend>(), config.updateManifestUrl, config.lastUpdateCheckAt,
      [record](QDateTime at) -> QCoro::Task<void> {
        // The callback is optional; without one the check time is simply not recorded.
        if (record) {
          auto save = record(at);
          co_await std::move(save);
        }
      },
      AppUpdateBuildSettings::fromBuild(), AppUpdateTiming{}, &services);
  updater->setObjectName(QStringLiteral("appUpdateController"));
  QObject::connect(updater, &AppUpdateController::changed, &services, &ShellServices::updateStatusChanged);
  // Both badge callbacks go through the guarded pointer, so once the updater is gone they report
  // nothing unread and do nothing.
  QPointer<AppUpdateController> guard = updater;
  services.setUpdateBadge([guard] { return guard && guard->hasUnreadUpdate(); },
                          [guard] {
                            if (guard) {
                              guard->markUpdateSeen();
                            }
                          });
  // Started last, when the signal and the badge are connected, so changes made while starting are
  // not missed.
  updater->start();
}

// The comma expression exists to run the registration during static initialization; the value true
// is of no interest.
const bool updaterHook = (registerShellStartHook(startUpdater), true);

const ShellRouteRegistration settingsRoute(WorkspaceRoute::settings,
                                           {[](ShellServices& services) -> ShellPage* {
                                              return new SettingsPage(services);
                                            },
                                            {}});

}  // namespace

// Creates widgets and connections, but leaves the path label and route list empty until the first
// sync. Pieces made without a parent get one when they are put into a card, a layout or the scroll
// area.
SettingsPage::SettingsPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("settingsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleRole(scroll, QStringLiteral("transparentScroll"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(16);

  // Null when no updater was started. The card then takes its built-in address straight from the
  // build settings.
  AppUpdateController* controller = updater();
  QPointer<SettingsPage> self = this;
  updateCard_ = new SettingsUpdateCard(
      controller ? controller->builtInManifestUrl() : AppUpdateBuildSettings::fromBuild().builtInManifestUrl,
      [self](std::optional<QString> url) -> QCoro::Task<void> {
        if (self) {
          auto change = self->handleUpdateManifestUrlChange(std::move(url));
          co_await std::move(change);
        }
      },
      [self] {
        if (self) {
          // The card expects a plain function here, so the coroutine is handed to a detached task
          // that runs it to its end.
          startDetached(self->handleRunUpdateAction());
        }
      },
      content);
  column->addWidget(updateCard_);

  // Data root.
  auto* rootBody = new QWidget;
  auto* rootColumn = new QVBoxLayout(rootBody);
  rootColumn->setContentsMargins(0, 0, 0, 0);
  rootColumn->setSpacing(8);
  rootColumn->addWidget(bodyText(
      QStringLiteral("当前工作区使用一个本地数据根目录。切换后会直接打开另一份数据，不会自动迁移或合并现有内容。"), rootBody));
  rootPath_ = new QLabel(rootBody);
  // A path is shown character by character, even if a folder name looks like markup.
  rootPath_->setTextFormat(Qt::PlainText);
  rootPath_->setObjectName(QStringLiteral("settingsDataRootPath"));
  rootPath_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  rootPath_->setWordWrap(true);
  setTextStyle(rootPath_, 13, QFont::DemiBold);
  rootPath_->setProperty("bare", true);
  rootColumn->addWidget(rootPath_);
  auto* rootButtons = new QWidget;
  auto* rootRow = new QHBoxLayout(rootButtons);
  rootRow->setContentsMargins(0, 0, 0, 0);
  auto* open = button(QStringLiteral("打开目录"), QStringLiteral("settings-data-root-open-button"), "outlined", rootButtons);
  auto* change = button(QStringLiteral("设置数据根目录"), QStringLiteral("settings-data-root-button"), "filled", rootButtons);
  rootRow->addWidget(open);
  rootRow->addWidget(change);
  rootRow->addStretch(1);
  rootColumn->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("settings-toolbar-actions"), rootButtons));
  auto* rootCard = new SectionCard(QStringLiteral("数据根目录"), rootBody);
  rootCard->setObjectName(QStringLiteral("settings-data-root-card"));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("settings-toolbar-region"), rootCard));
  // The path is read at the click, not when the page is built, so the button opens whichever root
  // is current by then.
  connect(open, &QPushButton::clicked, this, [this] {
    startDetached(services_.openPathInSystem(services_.controller().state().storage.path));
  });
  connect(change, &QPushButton::clicked, this, [this] { startDetached(promptSwitchDataRoot()); });

  // Diagnostics.
  auto* diagnosticsBody = new QWidget;
  auto* diagnosticsColumn = new QVBoxLayout(diagnosticsBody);
  diagnosticsColumn->setContentsMargins(0, 0, 0, 0);
  diagnosticsColumn->addWidget(bodyText(
      QStringLiteral("诊断日志记录操作耗时、数据规模与异常，用于排查卡顿或异常。只保存数量与耗时这类元数据，不包含笔记正文、"
                     "密码等内容；它属于本机信息，不放在数据目录里，也不会随数据目录一起同步。"),
      diagnosticsBody));
  auto* exportButton = button(QStringLiteral("导出诊断日志"), QStringLiteral("settings-diagnostics-export-button"),
                              "outlined", diagnosticsBody);
  diagnosticsColumn->addWidget(exportButton, 0, Qt::AlignLeft);
  auto* diagnosticsCard = new SectionCard(QStringLiteral("诊断日志"), diagnosticsBody);
  diagnosticsCard->setObjectName(QStringLiteral("settings-diagnostics-card"));
  column->addWidget(diagnosticsCard);
  connect(exportButton, &QPushButton::clicked, this, [this] { startDetached(exportDiagnostics()); });

  // Route order.
  auto* orderBody = new QWidget;
  auto* orderColumn = new QVBoxLayout(orderBody);
  orderColumn->setContentsMargins(0, 0, 0, 0);
  orderColumn->setSpacing(10);
  orderColumn->addWidget(
      bodyText(QStringLiteral("拖动调整左侧导航入口顺序，也可以按需隐藏入口。设置固定在底部，不参与排序。"), orderBody));
  routeList_ = new RouteOrderList(orderBody);
  orderColumn->addWidget(routeList_);
  auto* orderCard = new SectionCard(QStringLiteral("导航入口顺序"), orderBody);
  orderCard->setObjectName(QStringLiteral("settings-route-order-card"));
  column->addWidget(orderCard);
  // The list's indexes are passed on unchanged: the new index is counted with the moved row still
  // in place. The rows are redrawn when the changed state comes back through sync.
  connect(routeList_, &RouteOrderList::reorderRequested, this,
          [this](int newIndex, int oldIndex) { services_.controller().reorderPrimaryRoutes(newIndex, oldIndex); });
  connect(routeList_, &RouteOrderList::visibilityRequested, this, [this](WorkspaceRoute route, bool visible) {
    services_.controller().setPrimaryRouteVisibility(route, visible);
  });
  // Takes up the spare height, so the cards keep their natural size at the top.
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll);
}

// Searches the direct children of the services by type and may return null, which callers have to
// check. Looking it up anew each time avoids keeping a pointer that could go stale.
AppUpdateController* SettingsPage::updater() const {
  return services_.findChild<AppUpdateController*>(QString(), Qt::FindDirectChildrenOnly);
}

void SettingsPage::sync(const WorkspaceState& state) {
  rootPath_->setText(state.storage.path);
  // Both calls are made before the test on purpose. Written inside the ||, the second would be
  // skipped whenever the first returns true, and its tracker would not be handed the current
  // value.
  const bool orderChanged = drawnOrder_.take(state.routeOrder);
  const bool hiddenChanged = drawnHidden_.take(state.hiddenPrimaryRoutes);
  // setItems replaces the rows and cancels a drag in progress, so it must not run for unrelated
  // state changes.
  if (orderChanged || hiddenChanged) {
    const std::vector<WorkspaceRoute> visible = state.visibleRouteOrder();
    std::vector<SettingsRouteOrderItem> items;
    // Goes through the full order rather than the visible one, so hidden routes keep a row and can
    // be switched on again. With order A, B, C and only A and C visible, B is listed with visible
    // false. The shared order must not be null here.
    for (const WorkspaceRoute route : *state.routeOrder) {
      const RouteMeta& meta = routeMetaFor(route);
      items.push_back({route, meta.icon, meta.railLabel, std::find(visible.begin(), visible.end(), route) != visible.end()});
    }
    routeList_->setItems(items);
  }
  showUpdate();
}

void SettingsPage::showUpdate() {
  if (AppUpdateController* controller = updater()) {
    updateCard_->showSnapshot(controller->snapshot(), controller->primaryActionLabel(),
                              controller->configuredManifestUrl());
  } else {
    // Without an updater the card still gets a complete idle picture: the build's version, the
    // default button label and no configured address.
    const AppUpdateSnapshot idle = AppUpdateSnapshot::initial(AppUpdateBuildSettings::fromBuild().version, false);
    updateCard_->showSnapshot(idle, QStringLiteral("检查更新"), std::nullopt);
  }
}

// The page is used only to find the updater, before the first wait. Nothing of it is touched
// afterwards, so it may close while the action runs.
QCoro::Task<void> SettingsPage::handleRunUpdateAction() {
  QPointer<AppUpdateController> controller = updater();
  if (controller) {
    auto run = controller->runPrimaryAction();
    co_await std::move(run);
  }
}

// Saves the address first and then gives it to the updater, so a save that throws leaves the
// updater on its old address. A missing and a blank address are treated alike: "  " is saved as an
// empty string and reaches the updater as no value.
QCoro::Task<void> SettingsPage::handleUpdateManifestUrlChange(std::optional<QString> url) {
  QPointer<SettingsPage> self = this;
  const QString trimmed = url.value_or(QString()).trimmed();
  if (auto save = services_.config().onUpdateManifestUrlChanged) {
    auto saving = save(trimmed);
    co_await std::move(saving);
  }
  // Must come before the next use of services_ or updater(), as both are reached through the page.
  if (!self) {
    co_return;
  }
  AppUpdateController* controller = updater();
  if (controller) {
    controller->updateManifestUrl(trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
  }
  // The change is in effect by now; a page that is no longer visible just skips the message.
  if (!isVisible()) {
    co_return;
  }
  // Without an updater this is false, so clearing the address reports that no built-in one exists.
  const bool builtIn = controller && !controller->builtInManifestUrl().isEmpty();
  services_.showPlanMessage(!trimmed.isEmpty() ? QStringLiteral("升级检测地址已保存。")
                            : builtIn ? QStringLiteral("已清空升级检测地址，恢复使用应用默认配置。")
                                      : QStringLiteral("已清空升级检测地址；当前包未内置默认升级地址。"));
}

// Runs the whole switch: shows the dialog, checks the answer, calls the configured callback and
// reports a failure. The services are guarded apart from the page because they are still needed if
// the page goes away in the meantime.
QCoro::Task<void> SettingsPage::promptSwitchDataRoot() {
  QPointer<SettingsPage> self = this;
  QPointer<ShellServices> services = &services_;
  const QString initial = WorkspaceStore::sanitizeRootPathForPrompt(services_.controller().state().storage.path);
  services_.setDataRootDialogOpen(true);
  auto ask = showDialogWithManagedTextControllers<DataRootSwitchChoice>(
      this, [initial](QWidget* parent, std::function<void(DataRootSwitchChoice)> closeWith) -> QDialog* {
        return new DataRootSwitchDialog(initial, std::move(closeWith), parent);
      });
  const std::optional<DataRootSwitchChoice> choice = co_await std::move(ask);
  if (!services) {
    co_return;
  }
  // Cleared before the answer is looked at, so the flag is also reset after a cancel, an empty
  // path or the loss of the page.
  services->setDataRootDialogOpen(false);
  if (!choice || choice->path.isEmpty() || !self) {
    co_return;
  }
  // A switch needs a bookmark, not just a path. Confirming the initial path without picking a
  // folder yields none, so that case ends here with the request to choose a folder first.
  const QString bookmark = choice->bookmarkBase64.value_or(QString()).trimmed();
  if (bookmark.isEmpty()) {
    if (isVisible()) {
      services->showPlanMessage(QStringLiteral("macOS 版请先通过“选择文件夹”授权数据根目录。"));
    }
    co_return;
  }
  // Held in a local so the callback stays alive in the coroutine while its task is awaited.
  auto switchRoot = services->config().onSwitchDataRoot;
  if (!switchRoot) {
    co_return;
  }
  try {
    auto run = switchRoot(choice->path, bookmark);
    co_await std::move(run);
  } catch (...) {
    // The current workspace could not be written first: nothing was switched, and the user
    // has to know why the dialog's choice had no effect.
    const QString reason = errorText(std::current_exception());
    // The services may have gone during the wait. The page is not needed for this message, so it
    // is not tested. A reason is added after a colon, and an empty one leaves a plain full stop.
    if (services) {
      services->showPlanMessage(QStringLiteral("当前工作区保存失败，未切换数据根目录") +
                                    (reason.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + reason),
                                4000);
    }
  }
}

// Awaits the export and then shows its message. The function that opens the folder captures
// nothing from the page, so it works even if the page closes during the export.
QCoro::Task<void> SettingsPage::exportDiagnostics() {
  QPointer<SettingsPage> self = this;
  auto run = DiagnosticExporter::exportTo([](QString folder) -> QCoro::Task<void> {
    auto open = invokeHostMethod(kSystemFileLauncherChannel, QStringLiteral("openPath"),
                                 QVariantMap{{QStringLiteral("target"), folder}});
    co_await std::move(open);
  });
  const DiagnosticExportResult result = co_await std::move(run);
  // The message comes from the result whatever the outcome was, but it needs the page to find its
  // window, so it is dropped if the page is gone.
  if (self) {
    SnackBar::forWindow(this)->show(result.message);
  }
}

// Gives an empty string when there is no snack bar. The const_cast merely lets this const method
// pass the page to the lookup.
QString SettingsPage::snackBarText() const {
  const SnackBar* bar = SnackBar::existing(const_cast<SettingsPage*>(this));
  return bar ? bar->text() : QString();
}
