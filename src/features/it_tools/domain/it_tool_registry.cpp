/*
 * Collects the tool definitions that register themselves and derives from them the tab kinds, the
 * category catalogue and a list of registration mistakes. ItToolRegistration objects append to one
 * shared vector; the derived tables sort pointers into it by rank and are built once, on first
 * use. Registration therefore has to be complete before the first query: a later definition would
 * be missing from the tables, and growing the vector would invalidate the pointers they hold.
 */
#include "features/it_tools/domain/it_tool_registry.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>

#include "features/it_tools/domain/it_tool_catalogue_order.h"

namespace {

// A function-local static is created on first use, so registration objects in other source files
// can append during static initialisation whatever order they run in.
std::vector<ItToolDefinition>& registrations() {
  static std::vector<ItToolDefinition> all;
  return all;
}

// The registrations in the order of their ranks (the id breaks a tie, which is reported).
template <typename Rank>
std::vector<const ItToolDefinition*> rankedRegistrations(Rank rank) {
  std::vector<const ItToolDefinition*> ranked;
  for (const ItToolDefinition& definition : registrations()) ranked.push_back(&definition);
  std::sort(ranked.begin(), ranked.end(), [rank](const ItToolDefinition* a, const ItToolDefinition* b) {
    // Comparing the id after the rank gives tools of equal rank a fixed order, independent of the
    // order in which they registered.
    return std::pair(rank(*a), a->id) < std::pair(rank(*b), b->id);
  });
  return ranked;
}

bool inCategory(const ItToolDefinition& definition, const char* categoryId) {
  return definition.category && std::strcmp(definition.category, categoryId) == 0;
}

}  // namespace

ItToolRegistration::ItToolRegistration(ItToolDefinition definition) {
  registrations().push_back(std::move(definition));
}

const ItToolDefinition* itToolDefinition(const QString& toolId) {
  for (const ItToolDefinition& definition : registrations()) {
    if (definition.id == toolId) return &definition;
  }
  return nullptr;
}

const std::vector<ItToolTabKindEntry>& itToolTabKinds() {
  static const std::vector<ItToolTabKindEntry> kinds = [] {
    std::vector<ItToolTabKindEntry> out;
    for (const ItToolDefinition* definition : rankedRegistrations([](const auto& d) { return d.tabStateRank; })) {
      // Definitions without a tab state are left out, which is what makes itToolTabKind answer
      // null for them. The stored pointer leads into the registered definition, not to a copy.
      if (definition->tabState) out.push_back({definition->id, &*definition->tabState});
    }
    return out;
  }();
  return kinds;
}

const ItToolTabStateKind* itToolTabKind(const QString& toolId) {
  for (const ItToolTabKindEntry& entry : itToolTabKinds()) {
    if (entry.toolId == toolId) return entry.kind;
  }
  return nullptr;
}

bool isItTabTool(const QString& toolId) { return itToolTabKind(toolId) != nullptr; }

bool itToolOpensMoreTabs(const QString& toolId) {
  const ItToolTabStateKind* kind = itToolTabKind(toolId);
  return kind && kind->opensMoreTabs;
}

const std::vector<ITToolCategory>& builtInItToolCatalogue() {
  static const std::vector<ITToolCategory> catalogue = [] {
    std::vector<ITToolCategory> categories;
    for (const ItToolCategoryOrder& order : itToolCatalogueOrder()) {
      ITToolCategory category;
      category.id = QString::fromUtf8(order.id);
      category.name = QString::fromUtf8(order.name);
      category.description = QString::fromUtf8(order.description);
      category.focus = QString::fromUtf8(order.focus);
      for (const ItToolDefinition* definition : rankedRegistrations([](const auto& d) { return d.rank; })) {
        // A definition without an entry function gets no catalogue item, though it can still have
        // a tab kind. One with an unknown category matches no pass of the outer loop and is absent
        // as well.
        if (!inCategory(*definition, order.id) || !definition->entry) continue;
        ITToolItem item = definition->entry();
        // Set after entry() has run, so the id and owner come from the registration and the
        // category whatever the entry filled in.
        item.id = definition->id;
        item.owner = QStringLiteral("IT 工具 / ") + category.name;
        category.tools.push_back(std::move(item));
      }
      categories.push_back(std::move(category));
    }
    return categories;
  }();
  return catalogue;
}

QStringList itToolRegistrationProblems() { return itToolRegistrationProblems(registrations()); }

// Takes the definitions as a parameter, so a list can be checked without being registered.
QStringList itToolRegistrationProblems(const std::vector<ItToolDefinition>& definitions) {
  QStringList problems;
  QHash<QString, int> registered;
  QHash<QString, QString> placed;  // "category rank" or "tabs rank" -> the tool there
  const auto place = [&](const QString& spot, const QString& id) {
    if (placed.contains(spot)) problems.append(id + ": " + spot + " taken by " + placed.value(spot));
    // The newest tool replaces the previous holder of the spot. With A, B and C on one rank, B is
    // reported against A and C against B.
    placed.insert(spot, id);
  };
  for (const ItToolDefinition& definition : definitions) {
    // Testing for exactly 2 reports an id once, even when it is registered three times.
    if (++registered[definition.id] == 2) problems.append(definition.id + ": registered twice");
    const auto& categories = itToolCatalogueOrder();
    const bool known = std::any_of(categories.begin(), categories.end(),
                                   [&](const ItToolCategoryOrder& c) { return inCategory(definition, c.id); });
    if (!known) {
      problems.append(definition.id + ": no such category " + QString::fromUtf8(definition.category ? definition.category : ""));
    } else {
      place(QString::fromUtf8(definition.category) + " " + QString::number(definition.rank), definition.id);
    }
    // Tab ranks share the map with category ranks under the prefix "tabs", so a tab rank of 3 does
    // not clash with rank 3 in a category.
    if (definition.tabState) place("tabs " + QString::number(definition.tabStateRank), definition.id);
  }
  problems.sort();
  return problems;
}
