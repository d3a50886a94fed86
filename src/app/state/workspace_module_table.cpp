/*
 * Collects the rows that modules register and serves them as one table in the documented order.
 * Registrations go into a growing list; the first call of workspaceModuleTable copies and sorts
 * that list once. A row registered after that call is in the list but not in the table, so
 * registration must be finished before the table is asked for. The order check reads the raw list,
 * while the lookup by name, the folder check and the unstored fields use the sorted copy.
 */
#include "app/state/workspace_module_table.h"

#include <algorithm>
#include <mutex>

#include "model/workspace/workspace_module_order.h"

namespace {

// Registrations arrive during static initialisation, in no particular order; the table is
// put in order the first time it is asked for, when every registration has run.
std::vector<WorkspaceModuleRow>& registered() {
  // Built on first use, so a registration from another source file finds a live vector whatever
  // order the static initialisers run in.
  static std::vector<WorkspaceModuleRow> rows;
  return rows;
}

template <std::size_t N>
QStringList namesOf(const std::array<std::string_view, N>& order) {
  QStringList names;
  for (std::string_view name : order) names.append(QString::fromLatin1(name.data(), qsizetype(name.size())));
  return names;
}

QStringList registeredNames() {
  QStringList names;
  for (const WorkspaceModuleRow& row : registered()) names.append(QString::fromLatin1(row.name));
  return names;
}

}  // namespace

bool WorkspaceModuleRow::changedBetween(const WorkspaceState& before, const WorkspaceState& after) const {
  return std::any_of(fields.begin(), fields.end(),
                     [&](WorkspaceStateField field) { return !WorkspaceState::sameField(field, before, after); });
}

void registerWorkspaceModule(WorkspaceModuleRow row) { registered().push_back(std::move(row)); }

const std::vector<WorkspaceModuleRow>& workspaceModuleTable() {
  static const std::vector<WorkspaceModuleRow> table = [] {
    const QStringList order = namesOf(kWorkspaceModuleOrder);
    std::vector<WorkspaceModuleRow> rows = registered();
    std::stable_sort(rows.begin(), rows.end(), [&order](const WorkspaceModuleRow& a, const WorkspaceModuleRow& b) {
      const auto rank = [&order](const WorkspaceModuleRow& row) {
        const qsizetype index = order.indexOf(QString::fromLatin1(row.name));
        // A name the order lacks ranks one past the last index: with three listed names the ranks
        // are 0, 1 and 2, and an unlisted row gets 3.
        return index < 0 ? order.size() : index;
      };
      return rank(a) < rank(b);
    });
    return rows;
  }();
  return table;
}

const WorkspaceModuleRow* workspaceModuleRow(const QString& name) {
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (QString::fromLatin1(row.name) == name) return &row;
  }
  return nullptr;
}

QStringList workspaceModuleOrderProblems(const QStringList& order, const QStringList& registered) {
  QStringList problems;
  for (const QString& name : order) {
    if (!registered.contains(name)) problems.append(QStringLiteral("not registered: %1").arg(name));
  }
  QStringList seen;
  for (const QString& name : registered) {
    if (!order.contains(name)) problems.append(QStringLiteral("not in the order: %1").arg(name));
    // Tested before the name joins seen, so the first occurrence passes: for a, b, a the third
    // entry is reported.
    if (seen.contains(name)) problems.append(QStringLiteral("registered twice: %1").arg(name));
    seen.append(name);
  }
  return problems;
}

QStringList workspaceModuleOrderProblems() {
  return workspaceModuleOrderProblems(namesOf(kWorkspaceModuleOrder), registeredNames());
}

QStringList workspaceRootFolderProblems() {
  QStringList folders;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    for (const WorkspaceRootFolder& folder : row.folders) folders.append(QString::fromLatin1(folder.name));
  }
  // The folder names stand in for registrations here, so a folder that two rows name comes out as
  // registered twice.
  return workspaceModuleOrderProblems(namesOf(kWorkspaceRootFolderOrder), folders);
}

std::vector<WorkspaceStateField> workspaceFieldsOutsideModuleFiles() {
  std::vector<WorkspaceStateField> fields;
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    fields.insert(fields.end(), row.unstoredFields.begin(), row.unstoredFields.end());
  }
  return fields;
}
