/*
 * Shows the resource register as five switchable tables with a toolbar and row actions. The
 * constructor builds a table and an empty state for each section, but fills none of them; sync()
 * picks the section from the state, rebuilds the toolbar if needed and gives the visible table its
 * rows. Clicks lead to coroutines that check their preconditions, then open an edit dialog or ask
 * before a removal. Changes made here go through ResourcesActions and not into the tables, so what
 * they did becomes visible with the next sync().
 */
#include "features/resources/presentation/resources_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/damaged_file_notice.h"
#include "app/shell/flow_layout.h"
#include "app/shell/menu_position.h"
#include "app/shell/page_buttons.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "features/resources/domain/resource_lists.h"
#include "features/resources/infrastructure/resources_module_storage.h"
#include "features/resources/presentation/resource_allocation_dialogs.h"
#include "features/resources/presentation/resource_dialog_kit.h"
#include "features/resources/presentation/resource_edit_dialogs.h"
#include "features/resources/presentation/resource_table_model.h"
#include "features/resources/presentation/resources_pane.h"
#include "features/resources/resources_actions.h"

using resource_lists::findById;

namespace {

// Constructed during static initialisation, before main() runs. It only hands over two factories,
// one for the page and one for the side pane; each makes a new widget when it is called.
const ShellRouteRegistration resourcesRoute(WorkspaceRoute::resources,
                                            {[](ShellServices& services) -> ShellPage* {
                                               return new ResourcePageContent(services);
                                             },
                                             [](ShellServices& services) -> ShellPage* {
                                               return new ResourceManagementPane(services);
                                             }});

// The order must equal that of the enum, because slot() uses the enum value as the index into
// views_ and into the stack that is filled from this list.
constexpr std::array<ResourceManagementSection, 5> kSections{
    ResourceManagementSection::hosts, ResourceManagementSection::ports, ResourceManagementSection::portPlans,
    ResourceManagementSection::redisDatabasePlans, ResourceManagementSection::redisDatabaseUsages};

std::size_t slot(ResourceManagementSection section) { return std::size_t(section); }

QWidget* emptyState(const ResourceTableShape& shape, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* outer = new QVBoxLayout(holder);
  // One part of the spare height goes above the box and two parts below, so it sits a third of the
  // way down rather than in the middle.
  outer->addStretch(1);
  auto* box = new QWidget(holder);
  box->setObjectName(QStringLiteral("resourceEmptyState"));
  box->setMaximumWidth(430);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(8);
  auto* icon = new QLabel(box);
  icon->setPixmap(glyphIcon(QStringLiteral("inventory_2"), QColor::fromRgba(AppColors::hintText), 40).pixmap(40, 40));
  icon->setAlignment(Qt::AlignCenter);
  auto* title = new QLabel(shape.emptyTitle, box);
  title->setObjectName(QStringLiteral("resourceEmptyTitle"));
  title->setAlignment(Qt::AlignCenter);
  setTextStyle(title, 16, QFont::Bold);
  auto* description = new QLabel(shape.emptyDescription, box);
  description->setObjectName(QStringLiteral("resourceEmptyDescription"));
  description->setAlignment(Qt::AlignCenter);
  description->setWordWrap(true);
  setStyleRole(description, QStringLiteral("secondary"));
  column->addWidget(icon);
  column->addWidget(title);
  column->addWidget(description);
  outer->addWidget(box, 0, Qt::AlignHCenter);
  outer->addStretch(2);
  return holder;
}

}  // namespace

ResourcePageContent::ResourcePageContent(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("resourcePage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  damagedNotice_ = new DamagedFileNotice(this);
  column->addWidget(damagedNotice_);
  {
    WorkspaceController& controller = services_.controller();
    const std::vector<WorkspaceLoadNotice> notices = controller.takeLoadNotices(QStringLiteral("resources"));
    // Starting anew helps only a file that could be read and copied; a FIFO stays what it is.
    const bool copied = std::any_of(notices.begin(), notices.end(),
                                    [](const WorkspaceLoadNotice& notice) { return !notice.keptAsidePath.isEmpty(); });
    // Stays empty unless the load notices show a copy kept aside and the state file is held. The
    // notice is given the function either way, so an empty one means there is no restart to offer.
    std::function<void()> startAnew;
    if (copied && ModuleFileGuard::isHeld(ResourcesModuleStorage::stateFile(controller.state().storage.path))) {
      startAnew = [this] { ResourcesActions(services_.controller()).startRegisterFileAnew(); };
    }
    damagedNotice_->showLines(DamagedFileNotice::describe(QStringLiteral("资源台账"), notices), std::move(startAnew));
  }
  toolbar_ = new QWidget(this);
  toolbar_->setObjectName(QStringLiteral("resourceToolbar"));
  new FlowLayout(8, 8, toolbar_);
  toolbar_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(toolbar_);
  sections_ = new QStackedWidget(this);
  // Adding the pages in this order makes each page's index equal to its slot, which sync() relies
  // on when it switches.
  for (const ResourceManagementSection section : kSections) {
    sections_->addWidget(buildSection(section));
  }
  column->addWidget(sections_, 1);
}

// Builds one section as a stack of two pages: the empty state is added first and is page 0, the
// table card is page 1. sync() and showsEmptyState() use these numbers, so the two must not change
// places.
QWidget* ResourcePageContent::buildSection(ResourceManagementSection section) {
  const ResourceTableShape& shape = resourceTableShape(section);
  SectionView& view = views_[slot(section)];
  view.stack = new QStackedWidget(this);
  view.stack->setObjectName(QStringLiteral("resourceSection-") + resourceSectionId(section));
  view.stack->addWidget(emptyState(shape, view.stack));
  view.model = new ResourceTableModel(shape, this);
  view.view = new QTableView;
  view.view->setObjectName(QStringLiteral("resourceTable-") + resourceSectionId(section));
  // Cuts off the leading "还没有" of the empty title, so "还没有端口规划" names the table "端口规划".
  view.view->setAccessibleName(shape.emptyTitle.mid(3));
  view.view->setModel(view.model);
  // Only the last column gets this delegate, and the view is its parent because a view does not
  // take ownership of a delegate.
  view.view->setItemDelegateForColumn(view.model->actionColumn(), new ResourceActionCellDelegate(view.view));
  view.view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view.view->setSelectionMode(QAbstractItemView::SingleSelection);
  view.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.view->setMouseTracking(true);
  view.view->setShowGrid(false);
  view.view->setAlternatingRowColors(true);
  view.view->setWordWrap(false);
  view.view->setTextElideMode(Qt::ElideRight);
  view.view->setContextMenuPolicy(Qt::CustomContextMenu);
  view.view->verticalHeader()->hide();
  view.view->verticalHeader()->setDefaultSectionSize(40);
  view.view->setFrameShape(QFrame::NoFrame);
  QHeaderView* header = view.view->horizontalHeader();
  header->setMinimumSectionSize(72);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < shape.headers.size(); ++c) {
    // The columns share the width evenly except for the action column. The note column is
    // stretched here at first as well and gets its own mode after the loop.
    header->setSectionResizeMode(c, c == view.model->actionColumn() ? QHeaderView::Fixed : QHeaderView::Stretch);
  }
  header->resizeSection(view.model->actionColumn(), 84);
  if (shape.noteColumn >= 0) {
    // Has to follow the loop, which would set the column back to Stretch. The mode changes before
    // the width, since a stretched column has its width set by the header; 260 is only the start,
    // and the user can drag it.
    header->setSectionResizeMode(shape.noteColumn, QHeaderView::Interactive);
    header->resizeSection(shape.noteColumn, 260);
  }
  // A click acts only in the action column, so clicking other cells just selects the row. The
  // handlers capture the section and look the view up when they run.
  connect(view.view, &QTableView::clicked, this, [this, section](const QModelIndex& index) {
    if (index.column() == views_[slot(section)].model->actionColumn()) {
      openRowActions(section, index.row());
    }
  });
  // Activation, by Enter for instance, works from any cell of the row, so the actions can be
  // reached without the mouse.
  connect(view.view, &QTableView::activated, this, [this, section](const QModelIndex& index) {
    openRowActions(section, index.row());
  });
  connect(view.view, &QWidget::customContextMenuRequested, this, [this, section](const QPoint& point) {
    // The point is in viewport coordinates, as indexAt() expects. Below the last row the index is
    // invalid and no menu opens.
    const QModelIndex index = views_[slot(section)].view->indexAt(point);
    if (index.isValid()) openRowActions(section, index.row());
  });
  auto* card = new SectionCard(shape.emptyTitle.mid(3), view.view, true, view.stack);
  card->setObjectName(QStringLiteral("resourceTableCard"));
  view.stack->addWidget(card);
  return view.stack;
}

QTableView* ResourcePageContent::tableView(ResourceManagementSection section) const { return views_[slot(section)].view; }

ResourceTableModel* ResourcePageContent::model(ResourceManagementSection section) const {
  return views_[slot(section)].model;
}

bool ResourcePageContent::showsEmptyState(ResourceManagementSection section) const {
  return views_[slot(section)].stack->currentIndex() == 0;
}

// Creates a button and adds it to the toolbar's flow layout. A filled button marks the main action
// of a section, and its icon is white to stand out from the accent colour.
QPushButton* ResourcePageContent::toolbarButton(const QString& label, const QString& icon, bool filled) {
  auto* button = new QPushButton(label, toolbar_);
  button->setAccessibleName(label);
  button->setObjectName(QStringLiteral("resourceToolbarButton"));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(34);
  const QColor iconColor = filled ? QColor(Qt::white) : QColor::fromRgba(AppColors::seed);
  button->setIcon(glyphIcon(icon, iconColor, 16));
  if (filled) {
    button->setProperty("hover", QStringLiteral("seed"));
    setButtonPadding(button, 6, 14);
    setStyleRole(button, QStringLiteral("accent"));
  } else {
    setPageButtonLook(button, PageButtonLook::outlined, 6, 14);
  }
  toolbar_->layout()->addWidget(button);
  // Shown explicitly because sync() may rebuild the toolbar while the page is already visible.
  button->show();
  return button;
}

void ResourcePageContent::buildToolbar(ResourceManagementSection section) {
  // A layout item does not own its button, so both are deleted. takeAt(0) gives null once the
  // layout is empty, which ends the loop.
  while (QLayoutItem* item = toolbar_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Takes a function that makes a task rather than a task, because a task runs once and a button
  // can be clicked many times.
  auto connectTo = [this](QPushButton* button, std::function<QCoro::Task<void>()> action) {
    connect(button, &QPushButton::clicked, this, [action] { startDetached(action()); });
  };
  switch (section) {
    case ResourceManagementSection::hosts:
      // No id is passed, so the editor finds no record and opens for a new one. The row menus call
      // the same methods with the id of their row.
      connectTo(toolbarButton(QStringLiteral("新建主机"), QStringLiteral("add"), true),
                [this] { return openHostEditor(QString()); });
      break;
    case ResourceManagementSection::ports:
      connectTo(toolbarButton(QStringLiteral("手工登记端口"), QStringLiteral("add"), false),
                [this] { return openPortEditor(QString()); });
      connectTo(toolbarButton(QStringLiteral("申请端口"), QStringLiteral("auto_fix_high"), true),
                [this] { return openPortAllocation(QString()); });
      break;
    case ResourceManagementSection::portPlans:
      connectTo(toolbarButton(QStringLiteral("新建端口规划"), QStringLiteral("add"), true),
                [this] { return openPortPlanEditor(QString()); });
      break;
    case ResourceManagementSection::redisDatabasePlans:
      connectTo(toolbarButton(QStringLiteral("新建Redis DB规划"), QStringLiteral("add"), true),
                [this] { return openRedisPlanEditor(QString()); });
      break;
    case ResourceManagementSection::redisDatabaseUsages:
      connectTo(toolbarButton(QStringLiteral("申请Redis DB"), QStringLiteral("auto_fix_high"), true),
                [this] { return openRedisAllocation(QString()); });
      break;
  }
}

// Brings the page in line with the state and does nothing if neither the section nor the data it
// draws has changed. Only the visible table is filled; the others may hold old rows until they are
// switched to, and the switch counts as a change and fills them.
void ResourcePageContent::sync(const WorkspaceState& state) {
  const ResourceManagementSection section = activeResourceSection(state.resourceManagementSection);
  // The flag makes the first call count as a change, even if the state asks for the section that
  // section_ already holds.
  const bool sectionChanged = !toolbarBuilt_ || section != section_;
  if (sectionChanged) {
    section_ = section;
    buildToolbar(section);
    toolbarBuilt_ = true;
    sections_->setCurrentIndex(int(slot(section)));
  }
  // Compares the scope and the five lists that resourceTableRows() reads. If a table begins to
  // show another part of the state, that part has to be compared here too, or its changes will not
  // be drawn.
  const bool registerChanged =
      !drawnOnce_ || drawn_.resourceNamespace != state.resourceNamespace ||
      drawn_.resourceHosts != state.resourceHosts || drawn_.resourcePorts != state.resourcePorts ||
      drawn_.resourcePortPlans != state.resourcePortPlans ||
      drawn_.resourceRedisDatabasePlans != state.resourceRedisDatabasePlans ||
      drawn_.resourceRedisDatabaseUsages != state.resourceRedisDatabaseUsages;
  // Returning early keeps the selection, which the model reset in setRows() would drop.
  if (!sectionChanged && !registerChanged) {
    return;
  }
  // Kept as the basis of the next comparison. It is stored after a mere section change as well,
  // since the rows below come from this state.
  drawn_ = state;
  drawnOnce_ = true;
  SectionView& view = views_[slot(section)];
  view.model->setRows(resourceTableRows(section, state));
  // Page 0 is the empty state and page 1 the table.
  view.stack->setCurrentIndex(view.model->rowCount() == 0 ? 0 : 1);
}

void ResourcePageContent::showMessage(const QString& text) { resource_dialogs::showMessage(services_, text); }

void ResourcePageContent::openRowActions(ResourceManagementSection section, int row) {
  // The row is turned into an id at once. The menu may stay open while the rows are replaced, and
  // a row number could then mean another record.
  const QString id = views_[slot(section)].model->idAt(row);
  if (id.isEmpty()) {
    return;
  }
  QTableView* view = views_[slot(section)].view;
  // A usage can only be released, so this goes straight to the confirmation without a menu of one
  // entry.
  if (section == ResourceManagementSection::redisDatabaseUsages) {
    startDetached(releaseRedisDatabase(id));
    return;
  }
  auto* menu = new QMenu(view);
  menu->setObjectName(QStringLiteral("resourceRowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Adds an entry that starts a fresh task when chosen. The page is the receiver, so the entry no
  // longer fires once the page is destroyed.
  const auto add = [this, menu](const QString& label, std::function<QCoro::Task<void>()> action) {
    menu->addAction(label, this, [action] { startDetached(action()); });
  };
  switch (section) {
    case ResourceManagementSection::hosts:
      menu->setAccessibleName(QStringLiteral("操作"));
      add(QStringLiteral("编辑"), [this, id] { return openHostEditor(id); });
      add(QStringLiteral("删除"), [this, id] { return deleteHost(id); });
      break;
    case ResourceManagementSection::ports:
      menu->setAccessibleName(QStringLiteral("操作"));
      add(QStringLiteral("编辑"), [this, id] { return openPortEditor(id); });
      add(QStringLiteral("删除"), [this, id] { return deletePort(id); });
      break;
    case ResourceManagementSection::portPlans:
      menu->setAccessibleName(QStringLiteral("端口规划操作"));
      add(QStringLiteral("分配端口"), [this, id] { return openPortAllocation(id); });
      add(QStringLiteral("编辑"), [this, id] { return openPortPlanEditor(id); });
      add(QStringLiteral("删除"), [this, id] { return deletePortPlan(id); });
      break;
    case ResourceManagementSection::redisDatabasePlans:
      menu->setAccessibleName(QStringLiteral("Redis DB规划操作"));
      add(QStringLiteral("分配Redis DB"), [this, id] { return openRedisAllocation(id); });
      add(QStringLiteral("编辑"), [this, id] { return openRedisPlanEditor(id); });
      add(QStringLiteral("删除"), [this, id] { return deleteRedisPlan(id); });
      break;
    // Already handled before the menu was created; the case is listed so that the switch names
    // each section.
    case ResourceManagementSection::redisDatabaseUsages:
      break;
  }
  const QModelIndex index = view->model()->index(row, views_[slot(section)].model->actionColumn());
  // The rectangle is in viewport coordinates, so the viewport maps it to the screen; mapping
  // through the view itself would be off by the height of the header.
  const QRect cell = view->visualRect(index);
  popupMenuAtPointer(menu, view, view->viewport()->mapToGlobal(cell.bottomLeft()));
}

// --- dialogs, behind their preconditions ----------------------------------------------------------

QCoro::Task<void> ResourcePageContent::openHostEditor(QString hostId) {
  // A host has to belong to a namespace, so without one the user gets a message instead of a form
  // that could not be filled in.
  const WorkspaceState& state = services_.controller().state();
  if (listItems(state.resourceNamespaces).empty()) {
    showMessage(QStringLiteral("请先创建一个命名空间，再登记主机。"));
    co_return;
  }
  const ResourceHost* host = findById(state.resourceHosts, hostId);
  // The record is copied into the optional, so the dialog does not depend on a pointer into a list
  // that can change while it is open. An id without a match opens the form for a new host. The
  // other editors work the same way.
  auto dialog = showResourceHostEditDialog(&services_, this, host ? std::optional(*host) : std::nullopt);
  co_await std::move(dialog);
}

QCoro::Task<void> ResourcePageContent::openPortEditor(QString portId) {
  const WorkspaceState& state = services_.controller().state();
  // A port is registered on a host, so at least one must exist, whatever namespace is selected.
  if (listItems(state.resourceHosts).empty()) {
    showMessage(QStringLiteral("请先新建一台主机，再登记端口。"));
    co_return;
  }
  const ResourcePort* port = findById(state.resourcePorts, portId);
  auto dialog = showResourcePortEditDialog(&services_, this, port ? std::optional(*port) : std::nullopt);
  co_await std::move(dialog);
}

QCoro::Task<void> ResourcePageContent::openPortPlanEditor(QString planId) {
  // Nothing is checked first: a port plan is bound to a namespace and not to a host, so no host is
  // asked for here.
  const ResourcePortPlan* plan = findById(services_.controller().state().resourcePortPlans, planId);
  auto dialog = showResourcePortPlanEditDialog(&services_, this, plan ? std::optional(*plan) : std::nullopt);
  co_await std::move(dialog);
}

QCoro::Task<void> ResourcePageContent::openRedisPlanEditor(QString planId) {
  const WorkspaceState& state = services_.controller().state();
  // Unlike a port plan, a Redis plan is tied to one host, so it cannot be created before there is
  // one.
  if (listItems(state.resourceHosts).empty()) {
    showMessage(QStringLiteral("请先登记一台主机，再建立 Redis DB 规划。"));
    co_return;
  }
  const ResourceRedisDatabasePlan* plan = findById(state.resourceRedisDatabasePlans, planId);
  auto dialog = showResourceRedisDatabasePlanEditDialog(&services_, this, plan ? std::optional(*plan) : std::nullopt);
  co_await std::move(dialog);
}

QCoro::Task<void> ResourcePageContent::openPortAllocation(QString planId) {
  const WorkspaceState& state = services_.controller().state();
  if (listItems(state.resourceHosts).empty()) {
    showMessage(QStringLiteral("请先登记一台主机，再分配端口。"));
    co_return;
  }
  // From the toolbar there is no plan and the dialog starts without one; from a plan's row menu it
  // starts with that plan.
  const ResourcePortPlan* plan = findById(state.resourcePortPlans, planId);
  auto dialog = showResourcePortAllocationDialog(&services_, this, plan ? std::optional(*plan) : std::nullopt, QString());
  co_await std::move(dialog);
}

QCoro::Task<void> ResourcePageContent::openRedisAllocation(QString planId) {
  const WorkspaceState& state = services_.controller().state();
  // Redis databases are handed out from a plan, so this looks for plans where the port allocation
  // looks for hosts.
  if (listItems(state.resourceRedisDatabasePlans).empty()) {
    showMessage(QStringLiteral("请先建立 Redis DB 规划。"));
    co_return;
  }
  const ResourceRedisDatabasePlan* plan = findById(state.resourceRedisDatabasePlans, planId);
  auto dialog = showResourceRedisDatabaseAllocationDialog(&services_, this, plan ? std::optional(*plan) : std::nullopt);
  co_await std::move(dialog);
}

// --- delete and release flows ---------------------------------------------------------------------

QCoro::Task<void> ResourcePageContent::runRemoval(QString title, QString message,
                                                  std::function<std::optional<QString>()> remove) {
  // Shared ending of the delete and release flows: ask, then remove. The remove functions capture
  // the page itself, so they may only be called after this pointer has been found still set.
  QPointer<ResourcePageContent> self = this;
  auto asking = resource_dialogs::confirm(this, std::move(title), std::move(message));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) {
    co_return;
  }
  // An empty optional means success and needs no message. The rows are not touched here, since
  // sync() redraws them from the changed state.
  if (const std::optional<QString> error = remove()) {
    showMessage(*error);
  }
}

QCoro::Task<void> ResourcePageContent::deleteHost(QString id) {
  const WorkspaceState& state = services_.controller().state();
  const ResourceHost* host = findById(state.resourceHosts, id);
  // The record may be gone by the time the menu entry is chosen; the flow then ends without a
  // question. The other removals start with the same check.
  if (!host) co_return;
  const auto& entries = listItems(state.resources);
  const auto& ports = listItems(state.resourcePorts);
  // Both counts cover the whole register and go into the question, so a host with two resources
  // and three ports is announced with exactly these numbers. They are taken before the question
  // and are not updated while it is open.
  const auto entryCount = std::count_if(entries.begin(), entries.end(), [&id](const ResourceEntry& e) { return e.hostId == id; });
  const auto portCount = std::count_if(ports.begin(), ports.end(), [&id](const ResourcePort& p) { return p.hostId == id; });
  auto flow = runRemoval(QStringLiteral("删除主机？"),
                         QStringLiteral("将同时删除「%1」下的 %2 个资源和 %3 个端口登记。此操作不可撤销。")
                             .arg(host->name)
                             .arg(entryCount)
                             .arg(portCount),
                         [this, id] { return ResourcesActions(services_.controller()).deleteHost(id); });
  co_await std::move(flow);
}

QCoro::Task<void> ResourcePageContent::deletePort(QString id) {
  const ResourcePort* port = findById(services_.controller().state().resourcePorts, id);
  if (!port) co_return;
  // The number is put into the text before the wait, so the pointer to the port is not used after
  // it; the removal works with the copied id.
  auto flow = runRemoval(QStringLiteral("删除端口？"), QStringLiteral("将删除端口 %1 的登记。").arg(port->port),
                         [this, id] { return ResourcesActions(services_.controller()).deletePort(id); });
  co_await std::move(flow);
}

QCoro::Task<void> ResourcePageContent::deletePortPlan(QString id) {
  const WorkspaceState& state = services_.controller().state();
  const ResourcePortPlan* plan = findById(state.resourcePortPlans, id);
  if (!plan) co_return;
  const auto& ports = listItems(state.resourcePorts);
  const auto count = std::count_if(ports.begin(), ports.end(), [&id](const ResourcePort& p) { return p.planId == id; });
  // A plan that still has ports is refused before the question. The count covers the ports of all
  // hosts, so ports hidden by the current scope block the removal too.
  if (count > 0) {
    showMessage(QStringLiteral("该规划已有 %1 个已分配端口，请先释放或改为手工端口。").arg(count));
    co_return;
  }
  auto flow = runRemoval(QStringLiteral("删除端口规划？"), QStringLiteral("将删除「%1」。").arg(plan->name),
                         [this, id] { return ResourcesActions(services_.controller()).deletePortPlan(id); });
  co_await std::move(flow);
}

QCoro::Task<void> ResourcePageContent::deleteRedisPlan(QString id) {
  const WorkspaceState& state = services_.controller().state();
  const ResourceRedisDatabasePlan* plan = findById(state.resourceRedisDatabasePlans, id);
  if (!plan) co_return;
  const auto& usages = listItems(state.resourceRedisDatabaseUsages);
  const auto count = std::count_if(usages.begin(), usages.end(),
                                   [&id](const ResourceRedisDatabaseUsage& u) { return u.planId == id; });
  // The same rule as for port plans, with the usages in place of the ports: every database of the
  // plan has to be released first.
  if (count > 0) {
    showMessage(QStringLiteral("该规划已有 %1 个已分配 Redis DB，请先释放。").arg(count));
    co_return;
  }
  auto flow = runRemoval(QStringLiteral("删除Redis DB规划？"), QStringLiteral("将删除「%1」。").arg(plan->name),
                         [this, id] { return ResourcesActions(services_.controller()).deleteRedisDatabasePlan(id); });
  co_await std::move(flow);
}

QCoro::Task<void> ResourcePageContent::releaseRedisDatabase(QString id) {
  const ResourceRedisDatabaseUsage* usage = findById(services_.controller().state().resourceRedisDatabaseUsages, id);
  if (!usage) co_return;
  // Goes through the same confirmation as the deletions, though the entry point is a single click
  // on the row's "释放" button.
  auto flow = runRemoval(QStringLiteral("释放Redis DB？"), QStringLiteral("将释放 DB %1，之后可重新分配。").arg(usage->database),
                         [this, id] { return ResourcesActions(services_.controller()).releaseRedisDatabase(id); });
  co_await std::move(flow);
}
