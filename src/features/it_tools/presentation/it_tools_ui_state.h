#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/it_tool_tab_model.h"

class ItToolEditors;
class ShellServices;

// The developer tools' UI state of one shell: the tab model, the job runner, the tools' shared
// editors and the menu's expanded categories (never saved). It lives as long as the shell's
// services; at quit a waiting runtime save is written first.
class ItToolsUiState : public QObject {
  Q_OBJECT
 public:
  // The state of that shell, created on first use.
  static ItToolsUiState& of(ShellServices& services);
  ~ItToolsUiState() override;

  ShellServices& services() const { return services_; }
  ItToolTabModel& tabs() { return tabs_; }
  const ItToolTabModel& tabs() const { return tabs_; }
  ItToolJobRunner& jobs() { return jobs_; }

  // The tool's editors, made on first use; null for a tool that registered none.
  ItToolEditors* editors(const QString& toolId);
  template <typename Editors>
  Editors* editorsAs(const QString& toolId) {
    return dynamic_cast<Editors*>(editors(toolId));
  }

  // One synchronisation pass with the controller's state: the restore of a new root, the
  // first tab of the current tool, the loading of the current tab into its editors.
  void syncTabs();
  // Hands a tab operation's outcome on: the toast, the tool to select, the save.
  void apply(const ItToolTabOutcome& outcome);
  void scheduleSave();

  bool categoryExpanded(const QString& categoryId) const { return expandedCategoryIds_.contains(categoryId); }
  void toggleCategoryExpanded(const QString& categoryId);
  void expandCategory(const QString& categoryId);

 Q_SIGNALS:
  // The tabs changed outside a controller notification (a restore, a close without selection):
  // the page redraws.
  void tabsChanged();
  void expansionChanged();

 private:
  explicit ItToolsUiState(ShellServices& services);

  ShellServices& services_;
  ItToolTabModel tabs_;
  ItToolJobRunner jobs_;
  QHash<QString, ItToolEditors*> editors_;
  QSet<QString> expandedCategoryIds_;
};
