#include <map>

#include "app/state/workspace_module_table.h"
#include "app/state/workspace_write_scope.h"
#include "support/test_support.h"

namespace {

// A field that no row holds would never reach a file, or never change a write scope: adding
// a field to the state without giving it to a row (or naming it as kept outside every module
// file) fails here.
TEST(WorkspaceModuleTable, EveryStateFieldHasExactlyOneHome) {
  std::map<WorkspaceStateField, QStringList> homes;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    for (WorkspaceStateField field : row.fields) homes[field].append(QString::fromLatin1(row.name));
  }
  for (WorkspaceStateField field : workspaceFieldsOutsideModuleFiles()) homes[field].append("outside");
  for (WorkspaceStateField field : WorkspaceState::fields()) {
    EXPECT_EQ(homes[field].size(), 1) << WorkspaceState::fieldName(field).toStdString() << ": "
                                      << homes[field].join(u',').toStdString();
  }
}

TEST(WorkspaceModuleTable, EachScopeFlagBelongsToOneRowInWriteOrder) {
  QStringList flagged;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    const QString name = QString::fromLatin1(row.name);
    if (!row.inWriteScope) {
      EXPECT_EQ(row.read, nullptr) << row.name;  // such modules write and reload on their own
      EXPECT_EQ(row.write, nullptr) << row.name;
      continue;
    }
    flagged.append(name);
    // Clearing the row's flag removes exactly the row's own name.
    WorkspaceWriteScope scope = WorkspaceWriteScope::all();
    scope.set(row.name, false);
    QStringList expected = WorkspaceWriteScope::all().describe();
    expected.removeOne(name);
    EXPECT_EQ(scope.describe(), expected) << row.name;
    if (row.read != nullptr) {
      EXPECT_NE(row.damagedLog, nullptr) << row.name;
    }
  }
  EXPECT_EQ(flagged, (QStringList{"boards", "schedule", "passwords", "canvases", "stickies", "resources", "preferences",
                                  "uiState", "itTools"}));
}

// Every module registers itself from its own folder; the documented orders name each once.
TEST(WorkspaceModuleTable, RegistrationsAgreeWithTheDocumentedOrders) {
  EXPECT_EQ(workspaceModuleOrderProblems(), QStringList());
  EXPECT_EQ(workspaceRootFolderProblems(), QStringList());
  QStringList names;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) names.append(QString::fromLatin1(row.name));
  EXPECT_EQ(names, (QStringList{"boards", "schedule", "passwords", "canvases", "stickies", "resources", "preferences",
                                "uiState", "notes", "navigator", "itTools"}));
}

TEST(WorkspaceModuleTable, AnOrderThatDisagreesWithTheRegistrationsIsReported) {
  struct Case {
    const char* label;
    QStringList order;
    QStringList registered;
    QStringList problems;
  };
  const std::vector<Case> cases = {
      {"agree", {"a", "b"}, {"b", "a"}, {}},
      {"unregistered", {"a", "b"}, {"a"}, {"not registered: b"}},
      {"unlisted", {"a"}, {"a", "c"}, {"not in the order: c"}},
      {"twice", {"a"}, {"a", "a"}, {"registered twice: a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workspaceModuleOrderProblems(c.order, c.registered), c.problems) << c.label;
  }
}

}  // namespace
