/*
 * Holds the open tool tabs, the tab remembered for each tool and the tabs' records in one set, and
 * moves that set to and from a root's runtime file. Opening, choosing or closing a tab changes the
 * set, clears the loaded tab and returns what the page should do. The following sync prunes the
 * set against the catalogue, settles the current tab and names the one to load. Saves run from the
 * timer through writeNow, which holds a root back until restore has read it, to a detached write
 * of a snapshot. Reads and writes queue under the same file path.
 */
#include "features/it_tools/domain/it_tool_tab_model.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/io_queues.h"
#include "app/storage/write_queue.h"
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/infrastructure/it_tool_runtime_file.h"

const ITToolCategory* currentItToolCategory(const WorkspaceState& state) {
  const std::vector<ITToolCategory>& categories = listItems(state.itToolCategories);
  if (categories.empty()) return nullptr;
  for (const ITToolCategory& category : categories) {
    if (category.id == state.activeItToolCategoryId) return &category;
  }
  return &categories.front();
}

// The search stays inside the current category: an active tool id from another category does not
// count, and the category's first tool is taken. With tools t1 and t2 in the category and t9
// active, the result is t1.
const ITToolItem* currentItTool(const WorkspaceState& state) {
  const ITToolCategory* category = currentItToolCategory(state);
  if (!category || category->tools.empty()) return nullptr;
  for (const ITToolItem& tool : category->tools) {
    if (tool.id == state.activeItToolId) return &tool;
  }
  return &category->tools.front();
}

// Searches across categories, unlike currentItTool. Callers take null as the sign that a tool has
// left the catalogue.
const ITToolItem* itToolDefinitionById(const WorkspaceState& state, const QString& toolId) {
  for (const ITToolCategory& category : listItems(state.itToolCategories)) {
    for (const ITToolItem& tool : category.tools) {
      if (tool.id == toolId) return &tool;
    }
  }
  return nullptr;
}

namespace {

QSet<QString> catalogueToolIds(const WorkspaceState& state) {
  QSet<QString> ids;
  for (const ITToolCategory& category : listItems(state.itToolCategories)) {
    for (const ITToolItem& tool : category.tools) ids.insert(tool.id);
  }
  return ids;
}

}  // namespace

// The set starts with an empty map per registered tab tool. openTabInternal stores into that map
// without checking it, so a set that replaces this one must bring the maps too.
ItToolTabModel::ItToolTabModel(QObject* parent) : QObject(parent), set_(ItToolTabSet::empty()) {
  // Single shot with a restart on each request: a burst of changes ends in one write after the
  // last of them.
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, &ItToolTabModel::fireSave);
}

ItToolTabModel::~ItToolTabModel() {
  // A save still waiting is written, not dropped: the write needs nothing of this model.
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    // The before-snapshot hook still runs here, so whatever it captures must be alive when the
    // model is destroyed.
    writeNow(pendingSaveRoot_);
  }
}

std::vector<ItToolTabEntry> ItToolTabModel::tabsOf(const QString& toolId) const {
  std::vector<ItToolTabEntry> out;
  for (const ItToolTabEntry& tab : set_.tabs) {
    if (tab.toolId == toolId) out.push_back(tab);
  }
  return out;
}

// The pointer leads into the tab vector, so opening or closing a tab can invalidate it. Copy what
// is needed before changing the set.
const ItToolTabEntry* ItToolTabModel::tab(const QString& tabId) const {
  for (const ItToolTabEntry& entry : set_.tabs) {
    if (entry.id == tabId) return &entry;
  }
  return nullptr;
}

bool ItToolTabModel::hasTab(const QString& tabId) const { return tab(tabId) != nullptr; }

std::optional<QString> ItToolTabModel::toolOfTab(const QString& tabId) const {
  const ItToolTabEntry* entry = tab(tabId);
  return entry ? std::optional<QString>(entry->toolId) : std::nullopt;
}

QString ItToolTabModel::activeTabIdOf(const QString& toolId) const {
  const QString* id = set_.activeTabIds.find(toolId);
  return id ? *id : QString();
}

// Goes from the tab to its tool, to the tool's map, to the record; a miss at any step gives null.
std::shared_ptr<ItToolTabState> ItToolTabModel::record(const QString& tabId) const {
  const std::optional<QString> toolId = toolOfTab(tabId);
  const ItToolStateMap* states = toolId ? set_.statesOf(*toolId) : nullptr;
  const std::shared_ptr<ItToolTabState>* found = states ? states->find(tabId) : nullptr;
  return found ? *found : nullptr;
}

std::shared_ptr<ItToolTabState> ItToolTabModel::currentRecordOf(const QString& toolId) const {
  // A current id whose tab is gone yields no tool, which compares unequal to toolId, so a stale id
  // also gives null.
  if (!currentTabId_ || toolOfTab(*currentTabId_) != toolId) return nullptr;
  return record(*currentTabId_);
}

std::shared_ptr<ItToolTabState> ItToolTabModel::ensureRecord(const ItToolTabEntry& entry, const WorkspaceState& state) {
  ItToolStateMap* states = set_.statesOf(entry.toolId);
  if (!states) return nullptr;
  // A null pointer stored under the tab id counts as missing and is replaced below.
  if (std::shared_ptr<ItToolTabState>* found = states->find(entry.id); found && *found) return *found;
  const ITToolItem* tool = itToolDefinitionById(state, entry.toolId);
  // A tool that is no longer in the catalogue still gets a record, made from a blank item.
  std::shared_ptr<ItToolTabState> fresh = itToolTabKind(entry.toolId)->fromTool(tool ? *tool : ITToolItem{});
  states->set(entry.id, fresh);
  return fresh;
}

std::optional<ItToolTabEntry> ItToolTabModel::currentTab(const WorkspaceState& state) const {
  const ITToolItem* tool = currentItTool(state);
  if (!tool) return std::nullopt;
  const QString* remembered = set_.activeTabIds.find(tool->id);
  // A remembered id that names a closed tab still wins here, and the first tab is then taken. sync
  // corrects the remembered id before it calls this.
  const QString wanted = remembered ? *remembered : currentTabId_.value_or(QString());
  const std::vector<ItToolTabEntry> toolTabs = tabsOf(tool->id);
  for (const ItToolTabEntry& entry : toolTabs) {
    if (entry.id == wanted) return entry;
  }
  if (!toolTabs.empty()) return toolTabs.front();
  return std::nullopt;
}

// Gaps are not filled: with 标签1, 标签4 and a title of another form, the result is 5. A number comes
// back only after the highest one has been closed.
int ItToolTabModel::nextLabelIndex(const QString& toolId) const {
  static const QRegularExpression numbered(QStringLiteral("^标签(\\d+)$"));
  int highest = 0;
  for (const ItToolTabEntry& entry : set_.tabs) {
    if (entry.toolId != toolId) continue;
    const QRegularExpressionMatch match = numbered.match(entry.title.trimmed());
    if (!match.hasMatch()) continue;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    // Digits too large for an int fail to convert and are passed over.
    if (ok) highest = std::max(highest, number);
  }
  return highest + 1;
}

ItToolTabEntry ItToolTabModel::openTabInternal(const ITToolItem& tool, bool duplicate) {
  const bool tabTool = isItTabTool(tool.id);
  // Asking for a duplicate of a tool without records falls into this search as well, so such a
  // tool gets its existing tab back.
  if (!(duplicate && tabTool)) {
    for (const ItToolTabEntry& entry : set_.tabs) {
      if (entry.toolId == tool.id) return entry;
    }
  }
  ItToolTabEntry entry;
  // The counter only rises here, so the id of a closed tab is not given out again; restore sets it
  // to the value that came with the file.
  entry.id = QStringLiteral("it-tool-tab-") + QString::number(tabCounter_++);
  entry.toolId = tool.id;
  entry.title = tabTool ? QStringLiteral("标签") + QString::number(nextLabelIndex(tool.id)) : tool.title;
  set_.tabs.push_back(entry);
  if (tabTool) set_.statesOf(tool.id)->set(entry.id, itToolTabKind(tool.id)->fromTool(tool));
  return entry;
}

ItToolTabOutcome ItToolTabModel::openTab(const WorkspaceState&, const ITToolItem& tool, bool duplicate) {
  const ItToolTabEntry entry = openTabInternal(tool, duplicate);
  currentTabId_ = entry.id;
  set_.activeTabIds.set(tool.id, entry.id);
  // The next sync loads the tab into the editors, also when it was loaded before.
  loadedTabId_.reset();
  return {.selectToolId = tool.id, .saveWanted = true};
}

ItToolTabOutcome ItToolTabModel::chooseTab(const WorkspaceState& state, const QString& tabId) {
  const ItToolTabEntry* entry = tab(tabId);
  if (!entry || !itToolDefinitionById(state, entry->toolId)) return {};
  const QString toolId = entry->toolId;
  currentTabId_ = tabId;
  set_.activeTabIds.set(toolId, tabId);
  loadedTabId_.reset();
  return {.selectToolId = toolId, .saveWanted = true};
}

// Goes through the maps instead of looking up the tab's tool: closeTab has already erased the
// entry, so toolOfTab would find nothing.
void ItToolTabModel::removeRecords(const QString& tabId) {
  for (auto& [toolId, states] : set_.stateMaps) states.remove(tabId);
}

ItToolTabOutcome ItToolTabModel::closeTab(const WorkspaceState& state, const QString& tabId) {
  std::vector<ItToolTabEntry>& tabs = set_.tabs;
  if (tabs.size() <= 1) return {};
  const auto found = std::find_if(tabs.begin(), tabs.end(), [&](const ItToolTabEntry& entry) { return entry.id == tabId; });
  if (found == tabs.end()) return {};
  // Taken before the erase, which invalidates the iterator.
  const int index = static_cast<int>(found - tabs.begin());
  tabs.erase(found);
  removeRecords(tabId);

  // The place is counted in the whole list, then applied to the shown tool's tabs. With A1, B1,
  // B2, B3 and tool B shown, closing B3 (index 3) gives place 2; B1 and B2 remain, so it is
  // clamped to 1 and B2 follows.
  const int place = index == 0 ? 0 : index - 1;
  const std::vector<ItToolTabEntry> shown = tabsOf(state.activeItToolId);
  const std::vector<ItToolTabEntry>& pool = shown.empty() ? tabs : shown;
  // The pool is never empty, since at least one tab is left after the erase; the clamp needs that
  // for its upper bound.
  const ItToolTabEntry successor = pool[std::clamp(place, 0, static_cast<int>(pool.size()) - 1)];

  currentTabId_ = successor.id;
  set_.activeTabIds.set(successor.toolId, successor.id);
  loadedTabId_.reset();
  if (!itToolDefinitionById(state, successor.toolId)) {
    return {.toast = QStringLiteral("标签页已关闭。")};
  }
  return {.selectToolId = successor.toolId, .saveWanted = true};
}

ItToolSyncOutcome ItToolTabModel::sync(const WorkspaceState& state) {
  ItToolSyncOutcome outcome;
  const QString root = state.storage.path;
  // An unset restored root also compares as different, so the first pass with a root asks for the
  // restore.
  if (!root.isEmpty() && restoredRoot_ != root && !restoring_) outcome.restoreWanted = true;

  const ITToolItem* tool = currentItTool(state);
  if (!tool) {
    // With no tool to show, the pass ends before the pruning below, so the open tabs and their
    // records are kept.
    currentTabId_.reset();
    return outcome;
  }
  const QSet<QString> toolIds = catalogueToolIds(state);
  std::erase_if(set_.tabs, [&](const ItToolTabEntry& entry) { return !toolIds.contains(entry.toolId); });
  // Collected after the tabs are pruned, so the records of tabs dropped just above go as well.
  QSet<QString> open;
  for (const ItToolTabEntry& entry : set_.tabs) open.insert(entry.id);
  for (auto& [toolId, states] : set_.stateMaps) {
    states.removeIf([&](const QString& tabId) { return !open.contains(tabId); });
  }

  std::vector<ItToolTabEntry> toolTabs = tabsOf(tool->id);
  if (toolTabs.empty()) {
    // The tool's first tab; it is loaded in this same pass, so the editors never show another
    // tab's values under it.
    const ItToolTabEntry entry = openTabInternal(*tool);
    currentTabId_ = entry.id;
    set_.activeTabIds.set(tool->id, entry.id);
    outcome.saveWanted = true;
    toolTabs = {entry};
  }
  auto isToolTab = [&](const QString& id) {
    return std::any_of(toolTabs.begin(), toolTabs.end(), [&](const ItToolTabEntry& entry) { return entry.id == id; });
  };
  // The remembered tab comes first, then a current tab that belongs to this tool, then the tool's
  // first tab.
  if (const QString* remembered = set_.activeTabIds.find(tool->id); remembered && isToolTab(*remembered)) {
    currentTabId_ = *remembered;
  } else if (!currentTabId_ || !isToolTab(*currentTabId_)) {
    currentTabId_ = toolTabs.front().id;
  }
  set_.activeTabIds.set(tool->id, *currentTabId_);

  const std::optional<ItToolTabEntry> current = currentTab(state);
  if (current && isItTabTool(current->toolId)) {
    ensureRecord(*current, state);
    // A rebuild on the same tab asks for no load and leaves the editors alone. The tab operations
    // clear the loaded id to force one.
    if (loadedTabId_ != current->id) {
      loadedTabId_ = current->id;
      outcome.loadTabId = current->id;
    }
  } else {
    // Read before the reset below: the values are reset once on leaving a loaded tab, not on each
    // later pass.
    outcome.resetShownValues = loadedTabId_.has_value();
    loadedTabId_.reset();
  }
  return outcome;
}

// The state is taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> ItToolTabModel::restore(WorkspaceState state) {
  const QString root = state.storage.path;
  if (root.isEmpty() || restoring_ || restoredRoot_ == root) co_return;
  // Set before the first suspension, so a second call made during the read returns at once.
  restoring_ = true;
  restoringRoot_ = root;
  const QSet<QString> toolIds = catalogueToolIds(state);
  QPointer<ItToolTabModel> self(this);
  ItToolRuntimeFile::ReadOutcome read;
  try {
    // Behind the file's queued writes, so a root left and entered again reads what was saved.
    auto reading = WriteQueue::run(ItToolRuntimeFile::filePath(root),
                                   [root, toolIds] { return ItToolRuntimeFile::read(root, toolIds); });
    read = co_await std::move(reading);
  } catch (...) {
    // A read that throws is treated like an unreadable file, which bars later writes to this root.
    read.status = ItToolRuntimeFile::ReadOutcome::Status::unreadable;
    read.problem = ItToolRuntimeFile::filePath(root);
  }
  // The model may be destroyed during the read; no member may be touched before this check.
  if (!self) co_return;
  using Status = ItToolRuntimeFile::ReadOutcome::Status;
  if (read.status == Status::restored) {
    // Tabs opened while the read was running are replaced along with the rest of the set.
    set_ = std::move(read.restored.set);
    tabCounter_ = read.restored.tabCounter;
    const QString* active = set_.activeTabIds.find(state.activeItToolId);
    currentTabId_ = active ? std::optional<QString>(*active) : std::nullopt;
    loadedTabId_.reset();
  } else if (read.status == Status::damaged) {
    DiagnosticLog::error(QStringLiteral("it_tools.runtime_corrupt"), read.problem + QStringLiteral(" kept as ") + read.keptAsidePath);
  } else if (read.status == Status::unreadable) {
    // Bytes that could not be read are never written over.
    unwritableRoots_.insert(root);
    DiagnosticLog::error(QStringLiteral("it_tools.runtime_unreadable"), read.problem);
  }
  // Set whatever the outcome, so a failed read is not repeated on each sync. Only the latest root
  // is kept: going from A to B and back reads A again.
  restoredRoot_ = root;
  restoring_ = false;
  restoringRoot_.clear();
  Q_EMIT restored();
  // Comes after the restoring state is cleared, otherwise writeNow would hold the save again. It
  // writes the tabs as they stand after the restore.
  if (heldSaveRoot_ == root) writeNow(root);
}

void ItToolTabModel::scheduleSave(const WorkspaceState& state) {
  if (state.storage.path.isEmpty()) return;
  pendingSaveRoot_ = state.storage.path;
  saveTimer_.start();
  Q_EMIT saveScheduled();
}

void ItToolTabModel::fireSave() { writeNow(pendingSaveRoot_); }

void ItToolTabModel::writeNow(const QString& root) {
  if (root.isEmpty() || unwritableRoots_.contains(root)) return;
  if (restoredRoot_ != root || (restoring_ && restoringRoot_ == root)) {
    heldSaveRoot_ = root;  // written when the root's restore has read the file
    return;
  }
  if (heldSaveRoot_ == root) heldSaveRoot_.reset();
  // Must precede the snapshot, or text still pending in the editors would be left out of the file.
  if (beforeSnapshot_) beforeSnapshot_();
  // The copy is made now, so changes made while the write waits in the queue do not reach it.
  startDetached(writeSnapshot(QPointer<ItToolTabModel>(this), root, set_.snapshot()));
}

// Static, with parameters by value: the write can finish after the model is gone, and self is used
// only to report the end.
QCoro::Task<void> ItToolTabModel::writeSnapshot(QPointer<ItToolTabModel> self, QString root, ItToolTabSet snapshot) {
  bool ok = true;
  try {
    auto writing = WriteQueue::run(ItToolRuntimeFile::filePath(root),
                                   [root, snapshot = std::move(snapshot)] { ItToolRuntimeFile::write(root, snapshot); });
    co_await std::move(writing);
  } catch (...) {
    ok = false;
    // The error names the file and the failed step, never the content.
    DiagnosticLog::error(QStringLiteral("it_tools.runtime_save"), std::current_exception());
  }
  if (self) Q_EMIT self->runtimeWritten(root, ok);
}

QCoro::Task<void> ItToolTabModel::flushPendingSave() {
  const QString root = pendingSaveRoot_;
  if (saveTimer_.isActive()) {
    saveTimer_.stop();
    // Comes before the wait below, which is meant to cover this write too. The wait also runs with
    // an idle timer, since earlier writes may still be queued.
    writeNow(root);
  }
  if (root.isEmpty()) co_return;
  auto waiting = WriteQueue::waitForWritesUnder(ItToolRuntimeFile::filePath(root));
  co_await std::move(waiting);
}
