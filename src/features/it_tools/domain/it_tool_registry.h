#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/json_value.h"
#include "features/it_tools/domain/it_tool_tab_state.h"
#include "model/it_tools/it_tool_category.h"

// How the records of a tab tool are made fresh and read back from the runtime file.
struct ItToolTabStateKind {
  const char* mapKey = nullptr;  // "jsonTabs"
  // The fresh record of a new tab; it takes nothing from the catalogue item.
  std::function<std::shared_ptr<ItToolTabState>(const ITToolItem& tool)> fromTool;
  // Reads a stored record; throws ItToolTabStateReadError for a field of the wrong kind.
  std::function<std::shared_ptr<ItToolTabState>(const Json& object)> fromJson;
  // A stored value that is not an object is skipped instead of abandoning the restore.
  bool skipsNonObjectRecords = false;
  // The tab bar offers "+" (several tabs of the tool).
  bool opensMoreTabs = true;
};

// One tool as its folder registers it: its place in the catalogue, the catalogue entry (its
// category gives the owner) and, for a tab tool, its record kind and that record map's place in
// the runtime file. Places are ranks: a category shows its tools, and the runtime file writes its
// record maps, in rising rank, so a new tool takes a free rank between its neighbours'.
struct ItToolDefinition {
  QString id;
  const char* category = nullptr;  // "tool-category-general"
  int rank = 0;
  std::function<ITToolItem()> entry;
  std::optional<ItToolTabStateKind> tabState;
  int tabStateRank = 0;
};

// Registers at load time, from the tool's folder:
// `const ItToolRegistration registration({.id = "tool-json", ...});`
struct ItToolRegistration {
  explicit ItToolRegistration(ItToolDefinition definition);
};

// The registration of a tool id, or null.
const ItToolDefinition* itToolDefinition(const QString& toolId);
// The tab tools' record kinds in the runtime file's order, with their tool ids.
struct ItToolTabKindEntry {
  QString toolId;
  const ItToolTabStateKind* kind;
};
const std::vector<ItToolTabKindEntry>& itToolTabKinds();
const ItToolTabStateKind* itToolTabKind(const QString& toolId);
// One of the sixteen tools whose tabs keep a record and carry numbered titles.
bool isItTabTool(const QString& toolId);
// A tab tool whose bar offers "+" for more tabs.
bool itToolOpensMoreTabs(const QString& toolId);

// The built-in catalogue, assembled from the registrations in the documented order (one shared
// value, built on first use).
const std::vector<ITToolCategory>& builtInItToolCatalogue();
inline std::vector<ITToolCategory> buildDefaultITToolCategories() { return builtInItToolCatalogue(); }

// Where the registrations disagree with each other or with the categories: an id registered
// twice, a category that does not exist, two tools of one category at one rank, two record maps
// at one rank. Empty when they agree.
QStringList itToolRegistrationProblems();
QStringList itToolRegistrationProblems(const std::vector<ItToolDefinition>& definitions);

// The record kind of a state type with fromTool and fromJson, stored under mapKey.
template <typename State>
ItToolTabStateKind itToolTabStateKind(const char* mapKey) {
  ItToolTabStateKind kind;
  kind.mapKey = mapKey;
  kind.fromTool = [](const ITToolItem& tool) -> std::shared_ptr<ItToolTabState> { return State::fromTool(tool); };
  kind.fromJson = [](const Json& json) -> std::shared_ptr<ItToolTabState> { return State::fromJson(json); };
  return kind;
}
