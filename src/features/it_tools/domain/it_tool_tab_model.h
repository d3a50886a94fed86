#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"
#include "features/it_tools/domain/it_tool_tab_set.h"

// The current category, tool and tool tab of a state, and a tool by id (first in catalogue
// order). Pointers into the state's catalogue: valid while that state lives.
const ITToolCategory* currentItToolCategory(const WorkspaceState& state);
const ITToolItem* currentItTool(const WorkspaceState& state);
const ITToolItem* itToolDefinitionById(const WorkspaceState& state, const QString& toolId);

// What a tab operation asks of the page: a toast, a tool to select (ItToolsActions::selectItTool)
// and a runtime save with the state it was given.
struct ItToolTabOutcome {
  QString toast;
  std::optional<QString> selectToolId;
  bool saveWanted = false;
};

// What one synchronisation pass asks of the page.
struct ItToolSyncOutcome {
  bool restoreWanted = false;  // start restore() for the state, without waiting
  // The tab whose record the tool's editors must now show (its record exists).
  std::optional<QString> loadTabId;
  // The current tab has no record (a file tool): the shown errors, labels and options reset.
  bool resetShownValues = false;
  bool saveWanted = false;
};

// The tool tabs of one shell, without widgets: the open tabs, the tab each tool showed last,
// the current and the loaded tab, the tab counter and one record per tab of a tab tool; their
// operations, the synchronisation with the workspace state, the restore of the runtime file
// (once per data root) and its writer behind a restartable 220 ms timer. Everything runs on
// the UI thread; file work runs on the file I/O pool through the file's write queue.
class ItToolTabModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSaveDelayMs = 220;

  explicit ItToolTabModel(QObject* parent = nullptr);
  ~ItToolTabModel() override;

  const std::vector<ItToolTabEntry>& tabs() const { return set_.tabs; }
  std::vector<ItToolTabEntry> tabsOf(const QString& toolId) const;
  bool hasTab(const QString& tabId) const;
  const ItToolTabEntry* tab(const QString& tabId) const;
  const std::optional<QString>& currentTabId() const { return currentTabId_; }
  const std::optional<QString>& loadedTabId() const { return loadedTabId_; }
  QString activeTabIdOf(const QString& toolId) const;
  int tabCounter() const { return tabCounter_; }
  const ItToolTabSet& tabSet() const { return set_; }

  // The record of an open tab of a tab tool, or null.
  std::shared_ptr<ItToolTabState> record(const QString& tabId) const;
  template <typename State>
  State* recordAs(const QString& tabId) const {
    return dynamic_cast<State*>(record(tabId).get());
  }
  // The record of the current tab when it is a tab of toolId (what the editor listeners use).
  std::shared_ptr<ItToolTabState> currentRecordOf(const QString& toolId) const;
  // The tab's record, a fresh one put in first when missing; null for a tool without records.
  std::shared_ptr<ItToolTabState> ensureRecord(const ItToolTabEntry& tab, const WorkspaceState& state);

  // The current tool's tab to show: its remembered tab, else the current tab, else its first.
  std::optional<ItToolTabEntry> currentTab(const WorkspaceState& state) const;

  // The tool's first tab, unless duplicate asks for another tab of a tab tool: then a new tab
  // ("标签" + the next number, or the tool's title), with a fresh record. Selects nothing.
  ItToolTabEntry openTabInternal(const ITToolItem& tool, bool duplicate = false);
  // One more than the highest N among the tool's titles "标签N", 1 when none.
  int nextLabelIndex(const QString& toolId) const;

  // Menu rows and "+" (duplicate): the tab becomes current and remembered; the page selects the
  // tool and the next sync loads the tab.
  ItToolTabOutcome openTab(const WorkspaceState& state, const ITToolItem& tool, bool duplicate = false);
  // A chip: its tab becomes current (nothing when its tool left the catalogue).
  ItToolTabOutcome chooseTab(const WorkspaceState& state, const QString& tabId);
  // Removes the tab and its record and makes the successor current: among the shown tool's
  // tabs the one at the closed tab's place less one, else in the whole list. The last tab of
  // the shell never closes; a successor whose tool left gives "标签页已关闭。".
  ItToolTabOutcome closeTab(const WorkspaceState& state, const QString& tabId);

  // One pass of keeping the tabs in line with the state (every rebuild).
  ItToolSyncOutcome sync(const WorkspaceState& state);
  // The editors now show that tab (or, with none, no tab).
  void markLoaded(std::optional<QString> tabId) { loadedTabId_ = std::move(tabId); }

  // Reads the runtime file of the state's data root once per root and replaces the tabs with
  // what it holds. Never two at once. A damaged file is kept aside first; an unreadable one is
  // never written over.
  QCoro::Task<void> restore(WorkspaceState state);
  bool restoring() const { return restoring_; }
  const std::optional<QString>& restoredRoot() const { return restoredRoot_; }

  // Restarts the save timer; when it fires, the file of this state's data root is written
  // with the tabs as they are then. No save reaches a root before its restore has read it.
  void scheduleSave(const WorkspaceState& state);
  bool savePending() const { return saveTimer_.isActive() || heldSaveRoot_.has_value(); }
  // Runs before each save takes its copy of the records (editors hand over pending text).
  void setBeforeSnapshot(std::function<void()> hook) { beforeSnapshot_ = std::move(hook); }
  // Tests shorten or lengthen the wait.
  void setSaveDelay(int ms) { saveTimer_.setInterval(ms); }
  int saveDelay() const { return saveTimer_.interval(); }
  bool saveTimerActiveForTests() const { return saveTimer_.isActive(); }
  // Writes a waiting save now and ends when every write of the file so far has ended (quit).
  QCoro::Task<void> flushPendingSave();

 Q_SIGNALS:
  // A restore replaced the tabs: the page syncs again.
  void restored();
  // A save was asked for (the timer restarted).
  void saveScheduled();
  // A write of the runtime file ended (ok: it reached the disk).
  void runtimeWritten(const QString& dataRoot, bool ok);

 private:
  void fireSave();
  void writeNow(const QString& root);
  static QCoro::Task<void> writeSnapshot(QPointer<ItToolTabModel> self, QString root, ItToolTabSet snapshot);
  std::optional<QString> toolOfTab(const QString& tabId) const;
  void removeRecords(const QString& tabId);

  ItToolTabSet set_;
  std::optional<QString> currentTabId_;
  std::optional<QString> loadedTabId_;
  int tabCounter_ = 1;

  std::optional<QString> restoredRoot_;
  bool restoring_ = false;
  QString restoringRoot_;
  QSet<QString> unwritableRoots_;  // roots whose runtime file could not be read

  std::function<void()> beforeSnapshot_;
  QTimer saveTimer_;
  QString pendingSaveRoot_;
  std::optional<QString> heldSaveRoot_;  // fired before the root's restore finished
};
