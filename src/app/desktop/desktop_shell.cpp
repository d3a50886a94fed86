/*
 * Builds the main window's frame, keeps it in step with the workspace controller, and carries the
 * timers, shortcuts and toasts that belong to the window. User input travels one way: rail clicks
 * and shortcuts set the route in the controller, and its change signal leads back to rebuild(),
 * which updates the rail, the middle pane and the page from one copy of the state. Pages and panes
 * are made on first showing, kept in two maps, and deleted by the destructor before the services
 * they use. Two steps wait for the first paint: the first reminder scan and the signal that starts
 * late work.
 */
#include "app/desktop/desktop_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/system_notifications.h"
#include "app/platform/window_control.h"
#include "app/shell/app_theme.h"
#include "app/shell/navigation_rail_pane.h"
#include "app/shell/route_placeholder_page.h"
#include "app/shell/shell_page.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/workspace_header.h"
#include "app/state/root_lock.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"

namespace {

constexpr int clockIntervalMs = 1000;
constexpr int reminderIntervalMs = 15000;
// Shown once the window is up when the data root's file system keeps no locks; long enough to
// be read, since it names a risk to every change of the session.
constexpr const char* unlockedRootMessage = "未能锁定数据目录：另一个同时运行的程序可能会覆盖这里的更改。";
constexpr int unlockedRootMessageMs = 12000;

// A plain widget shows its palette colour only with autoFillBackground on. Just the thickness is
// fixed; the layout stretches the line along its length.
QWidget* makeLine(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(AppColors::divider));
  line->setPalette(palette);
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  return line;
}

// The one-pixel line after a resizable middle pane that resizes it when dragged.
class PaneDivider : public QWidget {
 public:
  PaneDivider(std::function<void(double)> onDrag, QWidget* parent) : QWidget(parent), onDrag_(std::move(onDrag)) {
    setObjectName(QStringLiteral("middlePaneDivider"));
    setFixedWidth(1);
    setCursor(Qt::SplitHCursor);
    setAccessibleName(QStringLiteral("调整宽度"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppColors::divider));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      // Global coordinates are needed because the divider moves as the pane resizes; a position
      // relative to the divider would shift under a still cursor.
      lastX_ = event->globalPosition().x();
      dragging_ = true;
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) {
      return;
    }
    const double x = event->globalPosition().x();
    // Each move reports the distance since the last one, not since the press: a cursor at 300,
    // then 304, then 301 sends +4 and -3.
    const double delta = x - lastX_;
    lastX_ = x;
    if (delta != 0) {
      onDrag_(delta);
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  std::function<void(double)> onDrag_;
  double lastX_ = 0;
  bool dragging_ = false;
};

// Why a save failed, in the user's words; empty when nothing better than the failure is known.
QString saveFailureReason(const std::exception_ptr& error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so this check must come first.
  if (!error) {
    return QString();
  }
  try {
    std::rethrow_exception(error);
  } catch (const WorkspaceWriteError& failure) {
    // A write error carries a list of failures. Only the first is explained, through a recursive
    // call that sorts its inner error by the same rules.
    return failure.failures().empty() ? QString() : saveFailureReason(failure.failures().front().error);
  } catch (const WorkspaceRootError&) {
    return QStringLiteral("数据根目录不可用");
  } catch (const FileSystemError& failure) {
    // This case is recognised by the wording of the exception, before any system code is looked
    // at. Changing that wording where it is thrown would lose this reason.
    if (QString::fromUtf8(failure.what()).contains(QStringLiteral("left unwritten"))) {
      return QStringLiteral("有文件无法读取，未被覆盖");
    }
    switch (failure.osCode()) {
      case ENOSPC:
      case EDQUOT:
        return QStringLiteral("磁盘空间不足");
      case EROFS:
        return QStringLiteral("磁盘为只读");
      case EACCES:
      case EPERM:
        return QStringLiteral("没有写入权限");
      case ENAMETOOLONG:
        return QStringLiteral("名称过长");
      case EFBIG:
        return QStringLiteral("文件超出大小上限");
      default:
        return QString();
    }
  } catch (...) {
    return QString();
  }
}

// Labels A and B with a full disk give "未能保存：A、B（磁盘空间不足）。" followed by the promise to retry. With
// no known reason the brackets are left out altogether.
QString unsavedMessage(const QStringList& labels, const std::exception_ptr& error) {
  const QString reason = saveFailureReason(error);
  return QStringLiteral("未能保存：") + labels.join(QStringLiteral("、")) +
         (reason.isEmpty() ? QString() : QStringLiteral("（") + reason + QStringLiteral("）")) +
         QStringLiteral("。更改仍在程序中，下次保存和退出前会再试。");
}

}  // namespace

DesktopShell::DesktopShell(WorkspaceController& controller, DesktopShellConfig config, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("desktopShell"));
  // Comes before everything else because the connections, the start hooks and the page factories
  // below all use it.
  services_ = new ShellServices(controller, this, std::move(config), this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  rail_ = new NavigationRailPane(this);
  // The click changes only the controller's route; the page itself is switched when the controller
  // reports the change to rebuild().
  connect(rail_, &NavigationRailPane::routeSelected, this,
          [this](WorkspaceRoute route) { controller_.setRoute(route); });
  row->addWidget(rail_);

  paneBox_ = new QWidget(this);
  paneBox_->setObjectName(QStringLiteral("middlePaneBox"));
  auto* paneLayout = new QVBoxLayout(paneBox_);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneStack_ = new QStackedWidget(paneBox_);
  paneLayout->addWidget(paneStack_);
  row->addWidget(paneBox_);

  divider_ = new PaneDivider([this](double delta) { dragMiddlePane(delta); }, this);
  row->addWidget(divider_);

  pageColumn_ = new QWidget(this);
  pageColumn_->setObjectName(QStringLiteral("pageColumn"));
  auto* columnRow = new QHBoxLayout(pageColumn_);
  columnRow->setContentsMargins(0, 0, 0, 0);
  columnRow->setSpacing(0);
  columnRow->addWidget(makeLine(Qt::Vertical, pageColumn_));
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  header_ = new WorkspaceHeader(pageColumn_);
  headerDivider_ = makeLine(Qt::Horizontal, pageColumn_);
  pageStack_ = new QStackedWidget(pageColumn_);
  column->addWidget(header_);
  column->addWidget(headerDivider_);
  // The stretch factor gives the page all height the header leaves, and the full height when the
  // header is hidden.
  column->addWidget(pageStack_, 1);
  columnRow->addLayout(column, 1);
  row->addWidget(pageColumn_, 1);

  bindShortcuts();
  connect(services_, &ShellServices::dataRootDialogOpenChanged, this, [this] { updateShortcutsEnabled(); });
  connect(&controller_, &WorkspaceController::unsavedChanged, this, &DesktopShell::onUnsavedChanged);
  onUnsavedChanged();  // a failure from before the window was shown
  if (WorkspaceRootLock::isOpenWithoutLock(controller_.state().storage.path)) {
    // The log alone would leave two programs undoing each other's changes unseen.
    connect(
        services_, &ShellServices::firstFramePresented, this,
        [this] { services_->showPlanMessage(QString::fromUtf8(unlockedRootMessage), unlockedRootMessageMs); },
        Qt::SingleShotConnection);
  }

  // The notification permission is asked once per shell, after its first frame: the host asks
  // the session bus, which the first frame need not wait for. Clicks on delivered reminders reach
  // whichever module listens.
  connect(
      services_, &ShellServices::firstFramePresented, this,
      [] { startDetached(requestSystemNotificationPermission()); }, Qt::SingleShotConnection);
  // The handler is registered outside the shell and can be called after the shell is gone; the
  // guarded pointer is null by then and the tap is ignored.
  QPointer<ShellServices> services = services_;
  registerSystemNotificationTapHandler([services](QString id) -> QCoro::Task<void> {
    if (services) {
      Q_EMIT services->systemNotificationActivated(id);
    }
    co_return;
  });

  // Both timers feed the services alone and cause no rebuild by themselves: the clock ticks each
  // second, and reminders are scanned every 15 seconds.
  clockTimer_ = new QTimer(this);
  clockTimer_->setInterval(clockIntervalMs);
  connect(clockTimer_, &QTimer::timeout, services_, &ShellServices::tickClock);
  clockTimer_->start();
  reminderTimer_ = new QTimer(this);
  reminderTimer_->setInterval(reminderIntervalMs);
  connect(reminderTimer_, &QTimer::timeout, services_, &ShellServices::reminderScanDue);
  reminderTimer_->start();

  connect(&controller_, &WorkspaceController::changed, this, &DesktopShell::rebuild);
  connect(services_, &ShellServices::updateStatusChanged, this, &DesktopShell::rebuild);
  // Must be connected before the start hooks run, or a quick-create handler set by a hook would
  // not reach the header.
  connect(services_, &ShellServices::quickCreateHandlerChanged, this,
          [this] { header_->setQuickCreateHandler(services_->quickCreateHandler()); });
  // What the hooks announce is shown by the one rebuild below, not by a whole rebuild of the
  // page each before the first frame.
  holdRebuilds_ = true;
  runShellStartHooks(*services_);
  holdRebuilds_ = false;
  rebuild();
}

// Qt deletes the shell's children only after this body, when the services might go before the
// pages. The body therefore cuts the signals first and then deletes pages and panes by hand.
DesktopShell::~DesktopShell() {
  // Whatever notifies while the pages go (a page handing its last change to the controller)
  // must not rebuild pages that are already freed.
  disconnect(&controller_, nullptr, this, nullptr);
  disconnect(services_, nullptr, this, nullptr);
  clockTimer_->stop();
  reminderTimer_->stop();
  services_->hidePlanMessageToast();
  // A page may still hand edits to the controller as it goes; the change it notifies must not
  // redraw a frame that is being taken down.
  disconnect(&controller_, nullptr, this, nullptr);
  // Pages go first, while the services they were given still exist.
  for (auto& [route, page] : pages_) {
    // Deleting a page also takes it out of its stack, so Qt does not delete it a second time.
    delete page;
  }
  for (auto& [route, pane] : panes_) {
    delete pane;
  }
  pages_.clear();
  panes_.clear();
}

ShellPage* DesktopShell::pageFor(WorkspaceRoute route) const {
  auto it = pages_.find(route);
  return it == pages_.end() ? nullptr : it->second;
}

ShellPage* DesktopShell::middlePaneFor(WorkspaceRoute route) const {
  auto it = panes_.find(route);
  return it == panes_.end() ? nullptr : it->second;
}

void DesktopShell::rebuild() {
  if (holdRebuilds_) {
    return;
  }
  // A copy, so that the whole rebuild works from one state even if a slot called on the way
  // changes the controller.
  const WorkspaceState state = controller_.state();
  // Route listeners are told before the page syncs, so what they change in the services is already
  // in place when the page reads it.
  syncControllers(state);
  scheduleUpdateBadgeRead(state.route);
  rail_->showRoutes(state.route, state.visibleRouteOrder(), services_->hasUnreadUpdate());
  showRoute(state);
  Q_EMIT rebuilt();
}

// The first call only records the route, so the route the shell starts on is not announced. Calls
// with overview, overview and settings emit once, for settings.
void DesktopShell::syncControllers(const WorkspaceState& state) {
  const std::optional<WorkspaceRoute> previous = lastSyncedRoute_;
  // Stored before the signal goes out: a slot that causes another rebuild then finds the route
  // already recorded and does not announce it again.
  lastSyncedRoute_ = state.route;
  if (previous && *previous != state.route) {
    Q_EMIT services_->routeEntered(state.route);
  }
}

void DesktopShell::scheduleUpdateBadgeRead(WorkspaceRoute route) {
  // The flag lets several rebuilds in a row share one pending timer.
  if (route != WorkspaceRoute::settings || !services_->hasUnreadUpdate() || updateBadgeReadScheduled_) {
    return;
  }
  updateBadgeReadScheduled_ = true;
  QPointer<DesktopShell> self = this;
  // After the frame that shows the settings page with the dot.
  QTimer::singleShot(0, this, [self] {
    if (!self) {
      return;
    }
    self->updateBadgeReadScheduled_ = false;
    // The user may have left settings before the timer fired; the update then stays unread and a
    // later visit schedules this again.
    if (self->controller_.state().route == WorkspaceRoute::settings) {
      self->services_->markUpdateSeen();
    }
  });
}

// Returns the cached page or makes it once. The placeholder covers three cases: a route without
// registry entry, an entry without page factory, and a factory that returns null.
ShellPage* DesktopShell::ensurePage(WorkspaceRoute route) {
  if (ShellPage* page = pageFor(route)) {
    return page;
  }
  const ShellRouteViews* views = shellRouteViews(route);
  ShellPage* page = views && views->page ? views->page(*services_) : nullptr;
  if (!page) {
    page = new RoutePlaceholderPage(route);
  }
  // The stack becomes the page's parent, while the map is what pageFor() and the destructor go by.
  pageStack_->addWidget(page);
  pages_[route] = page;
  return page;
}

// Works as ensurePage() does, with an empty pane as the fallback whose object name carries the
// route's storage name.
ShellPage* DesktopShell::ensureMiddlePane(WorkspaceRoute route) {
  if (ShellPage* pane = middlePaneFor(route)) {
    return pane;
  }
  const ShellRouteViews* views = shellRouteViews(route);
  ShellPage* pane = views && views->middlePane ? views->middlePane(*services_) : nullptr;
  if (!pane) {
    pane = new EmptyMiddlePane;
    pane->setObjectName(QStringLiteral("emptyMiddlePane-") + toStorageName(route));
  }
  paneStack_->addWidget(pane);
  panes_[route] = pane;
  return pane;
}

void DesktopShell::showRoute(const WorkspaceState& state) {
  const WorkspaceRoute route = state.route;
  const bool withHeader = route == WorkspaceRoute::overview || route == WorkspaceRoute::settings;
  // The hidden header keeps its route, so going from overview to a page without header and back
  // does not set it up again.
  if (withHeader && header_->route() != route) {
    header_->showRoute(route);
  }
  header_->setVisible(withHeader);
  headerDivider_->setVisible(withHeader);

  const MiddlePaneLayout pane = middlePaneLayoutFor(route);
  paneBox_->setVisible(pane.kind != MiddlePaneWidth::none);
  divider_->setVisible(pane.draggable);
  if (pane.kind != MiddlePaneWidth::none) {
    // Inside this block, pane is the widget and hides the layout of the same name. A route without
    // middle pane never gets here, so no pane is made for it.
    ShellPage* pane = ensureMiddlePane(route);
    // Set on every showing, because a fixed pane and the shared draggable width use the same box.
    applyMiddlePaneWidth(route);
    paneStack_->setCurrentWidget(pane);
    pane->sync(state);
  }
  ShellPage* page = ensurePage(route);
  pageStack_->setCurrentWidget(page);
  // Only the visible pane and page are synced. Those of other routes keep their older state until
  // they are shown, so a page must be able to catch up from any earlier state.
  page->sync(state);
}

bool DesktopShell::focusNextPrevChild(bool next) {
  QWidget* current = QApplication::focusWidget();
  // With the focus outside the shell, or nowhere, Qt's own order applies.
  if (!current || !isAncestorOf(current)) return QWidget::focusNextPrevChild(next);
  // The shell's widgets in the window's chain, then grouped by part, keeping the chain's order
  // inside a part.
  const QList<const QWidget*> parts = {rail_, paneBox_, header_, pageStack_};
  // Gives 0 for the rail, 1 for the middle pane, 2 for the header and 3 for the page.
  // isAncestorOf() is false for a widget itself, so the containers and the divider get 4 and sort
  // last.
  const auto partOf = [&](const QWidget* widget) {
    for (int i = 0; i < parts.size(); ++i) {
      if (parts[i]->isAncestorOf(widget)) return i;
    }
    return int(parts.size());
  };
  std::vector<std::pair<int, QWidget*>> order;
  QWidget* top = window();
  // The focus chain is a ring, so the walk ends when it is back at the window.
  for (QWidget* widget = top->nextInFocusChain(); widget && widget != top; widget = widget->nextInFocusChain()) {
    if (isAncestorOf(widget)) order.emplace_back(partOf(widget), widget);
  }
  // The sort has to be stable: page-a, rail-a, page-b, rail-b becomes rail-a, rail-b, page-a,
  // page-b. An unstable sort could swap widgets within a part.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto at = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.second == current; });
  if (at == order.end()) return QWidget::focusNextPrevChild(next);
  // A widget with a focus proxy is passed over, since it would hand the focus to another widget.
  // The visibility test skips pages and panes of other routes, which stay in the stacks but
  // hidden.
  const auto takesTab = [](const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible() &&
           widget->isEnabled();
  };
  const int count = int(order.size());
  const int from = int(at - order.begin());
  // The last step lands on the current widget again, so a sole candidate keeps the focus.
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count. With 5
    // widgets, stepping back from 0 gives -1, then 4, the last one; stepping on from 4 gives 0.
    QWidget* candidate = order[std::size_t(((from + (next ? step : -step)) % count + count) % count)].second;
    if (takesTab(candidate)) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return false;
}

void DesktopShell::applyMiddlePaneWidth(WorkspaceRoute route) {
  const MiddlePaneLayout pane = middlePaneLayoutFor(route);
  // A fixed pane ignores the dragged width but does not change it, so the next draggable route
  // shows the user's width again.
  const int width = pane.kind == MiddlePaneWidth::fixed ? pane.fixedWidth : int(std::lround(middlePaneWidth_));
  paneBox_->setFixedWidth(width);
}

void DesktopShell::dragMiddlePane(double deltaX) {
  // The clamped value is what is stored: 248 plus 300 becomes 480, and a following drag of -5
  // gives 475 at once, without first working off the excess.
  middlePaneWidth_ = std::clamp(middlePaneWidth_ + deltaX, minMiddlePaneWidth, maxMiddlePaneWidth);
  applyMiddlePaneWidth(controller_.state().route);
}

void DesktopShell::setUpdaterValues(std::optional<QString> updateManifestUrl,
                                    std::optional<QDateTime> lastUpdateCheckAt) {
  services_->setUpdaterValues(std::move(updateManifestUrl), std::move(lastUpdateCheckAt));
  // Redraws the rail's update dot and lets the visible page read the new values from the services.
  rebuild();
}

void DesktopShell::bindShortcuts() {
  auto bind = [this](Qt::Key key, std::function<void()> action) {
    // Each action gets two shortcuts. On macOS Qt's ControlModifier is the Command key and
    // MetaModifier the Control key, so both work there too.
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::MetaModifier}) {
      auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifier, key)), this);
      shortcut->setContext(Qt::WindowShortcut);
      shortcut->setAutoRepeat(true);
      connect(shortcut, &QShortcut::activated, this, action);
      shortcuts_.push_back(shortcut);
    }
  };
  // Closing is a coroutine, which a slot cannot await, so it runs detached.
  bind(Qt::Key_W, [] { startDetached(closeMainWindow()); });
  bind(Qt::Key_Comma, [this] { controller_.setRoute(WorkspaceRoute::settings); });
  bind(Qt::Key_F, [this] { Q_EMIT services_->findShortcutActivated(); });
}

// While the data root dialog is open, none of the shortcuts can close the window or change the
// route beneath it.
void DesktopShell::updateShortcutsEnabled() {
  for (QShortcut* shortcut : shortcuts_) {
    shortcut->setEnabled(!services_->dataRootDialogOpen());
  }
}

void DesktopShell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, QColor::fromRgba(AppColors::surface));
  gradient.setColorAt(1, QColor::fromRgba(AppColors::windowBackground));
  painter.fillRect(rect(), gradient);
  if (!firstFrameSeen_) {
    firstFrameSeen_ = true;
    QPointer<DesktopShell> self = this;
    // The zero timer lets this paint event finish first, so listeners may change widgets freely.
    // The scan sent here spares reminders the wait for the first 15-second tick.
    QTimer::singleShot(0, this, [self] {
      if (self) {
        Q_EMIT self->services_->reminderScanDue();
        Q_EMIT self->services_->firstFramePresented();
      }
    });
  }
}

void DesktopShell::onUnsavedChanged() {
  const QStringList labels = controller_.unsavedLabels();
  if (labels.isEmpty()) {
    // Everything was saved: a later failure is news again.
    if (!unsavedMessage_.isEmpty() && services_->toast().text() == unsavedMessage_) {
      // The text comparison limits this to the toast raised below; a different message showing now
      // is left alone.
      services_->hidePlanMessageToast();
    }
    unsavedToldOf_.clear();
    unsavedMessage_.clear();
    return;
  }
  // Having told of A, a new report of A stays silent, while A and B raises a toast naming both. A
  // label saved while another still fails remains in the list, so its next failure is silent too.
  const bool news = std::any_of(labels.begin(), labels.end(),
                                [this](const QString& label) { return !unsavedToldOf_.contains(label); });
  if (!news) {
    return;
  }
  for (const QString& label : labels) {
    if (!unsavedToldOf_.contains(label)) unsavedToldOf_.append(label);
  }
  // Kept so that the toast can be recognised and hidden once everything is saved.
  unsavedMessage_ = unsavedMessage(labels, controller_.lastSaveFailure());
  services_->showPlanMessage(unsavedMessage_, unsavedToastMs);
}
