/*
 * Keeps one UI state object per shell and ties the tab model, the tools' shared editors and the
 * controller together. A start hook registered at static initialisation connects every controller
 * change to syncTabs, which lets the tab model compare itself with the state and then carries out
 * what it asks for: a restore, a save, a load into the editors or a reset of the shown values. Tab
 * operations come in through apply, which ends in the same pass. Editor text travels the other way
 * just before a snapshot, through the callback set in the constructor.
 */
#include "features/it_tools/presentation/it_tools_ui_state.h"

#include <QHash>

#include "app/diagnostics/detached_task.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_editors.h"

namespace {

// Every shell keeps its tabs in line with each change of the state, shown page or not, and
// writes a waiting runtime save before the program quits.
const bool startHook = [] {
  registerShellStartHook([](ShellServices& services) {
    ItToolsUiState& tools = ItToolsUiState::of(services);
    QObject::connect(&services.controller(), &WorkspaceController::changed, &tools, &ItToolsUiState::syncTabs);
    services.addQuitFlush(&tools, [&tools]() -> QCoro::Task<void> {
      auto flushing = tools.tabs().flushPendingSave();
      co_await std::move(flushing);
    });
  });
  return true;
}();

}  // namespace

// The parent link is the only register: the constructor makes the new object a direct child of
// services, so the next call finds it here and services owns it.
ItToolsUiState& ItToolsUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<ItToolsUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new ItToolsUiState(services);
}

ItToolsUiState::ItToolsUiState(ShellServices& services)
    : QObject(&services), services_(services), tabs_(this), jobs_(tabs_, this) {
  // What the editors hold of their loaded tab reaches its record before every save.
  tabs_.setBeforeSnapshot([this] {
    for (ItToolEditors* toolEditors : std::as_const(editors_)) toolEditors->flushToRecord();
  });
  connect(&tabs_, &ItToolTabModel::restored, this, [this] {
    // A restore finishes outside a controller notification, so nothing else would run the pass for
    // the restored tabs or tell the page to redraw.
    syncTabs();
    Q_EMIT tabsChanged();
  });
}

ItToolsUiState::~ItToolsUiState() {
  // The tab model writes a waiting save as it goes; the editors' text reaches it first.
  for (ItToolEditors* toolEditors : std::as_const(editors_)) toolEditors->flushToRecord();
  // Members go in reverse order, so editors_ is gone before tabs_; the callback must be cleared or
  // that last save would walk a destroyed hash.
  tabs_.setBeforeSnapshot({});
}

ItToolEditors* ItToolsUiState::editors(const QString& toolId) {
  if (ItToolEditors* existing = editors_.value(toolId)) return existing;
  const ItToolEditorsFactory* factory = itToolEditorsFactory(toolId);
  // A missing factory is not cached, so each later call for that tool looks it up again.
  if (!factory) return nullptr;
  ItToolEditors* made = (*factory)(*this);
  editors_.insert(toolId, made);
  return made;
}

void ItToolsUiState::syncTabs() {
  const WorkspaceState& state = services_.controller().state();
  const ItToolSyncOutcome outcome = tabs_.sync(state);
  if (outcome.restoreWanted) startDetached(tabs_.restore(state));
  if (outcome.saveWanted) tabs_.scheduleSave(state);
  if (outcome.loadTabId) {
    const ItToolTabEntry* tab = tabs_.tab(*outcome.loadTabId);
    const std::shared_ptr<ItToolTabState> record = tabs_.record(*outcome.loadTabId);
    if (tab && record) {
      if (ItToolEditors* toolEditors = editors(tab->toolId)) toolEditors->load(tab->id, record);
    }
  }
  if (outcome.resetShownValues) {
    for (ItToolEditors* toolEditors : std::as_const(editors_)) toolEditors->resetShownValues();
  }
}

void ItToolsUiState::apply(const ItToolTabOutcome& outcome) {
  if (!outcome.toast.isEmpty()) services_.showPlanMessage(outcome.toast);
  if (outcome.saveWanted) scheduleSave();
  // Exactly one branch leads to syncTabs: the selection reaches it through the start hook's
  // connection, otherwise it is called directly.
  if (outcome.selectToolId) {
    // Notifies, and the notification syncs the tabs.
    ItToolsActions(services_.controller()).selectItTool(*outcome.selectToolId);
  } else {
    syncTabs();
    Q_EMIT tabsChanged();
  }
}

void ItToolsUiState::scheduleSave() { tabs_.scheduleSave(services_.controller().state()); }

void ItToolsUiState::toggleCategoryExpanded(const QString& categoryId) {
  // remove returns false when the id was absent, which is the case that has to insert it.
  if (!expandedCategoryIds_.remove(categoryId)) expandedCategoryIds_.insert(categoryId);
  Q_EMIT expansionChanged();
}

void ItToolsUiState::expandCategory(const QString& categoryId) {
  if (expandedCategoryIds_.contains(categoryId)) return;
  expandedCategoryIds_.insert(categoryId);
  Q_EMIT expansionChanged();
}
