#include "features/it_tools/domain/it_tool_registry.h"

#include <QHash>
#include <QSet>

#include "features/it_tools/domain/it_tool_catalogue_order.h"

namespace {

std::vector<ItToolDefinition>& registrations() {
  static std::vector<ItToolDefinition> all;
  return all;
}

QString idOf(std::string_view id) { return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())); }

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
    for (std::string_view id : kItToolTabStateOrder) {
      const ItToolDefinition* definition = itToolDefinition(idOf(id));
      if (definition && definition->tabState) out.push_back({definition->id, &*definition->tabState});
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
      for (const char* toolId : order.toolIds) {
        const ItToolDefinition* definition = itToolDefinition(QString::fromUtf8(toolId));
        if (!definition || !definition->entry) continue;  // reported by itToolRegistrationProblems
        ITToolItem item = definition->entry();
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

QStringList itToolRegistrationProblems() {
  QStringList problems;
  QHash<QString, int> registered;
  for (const ItToolDefinition& definition : registrations()) ++registered[definition.id];
  QSet<QString> ordered;
  for (const ItToolCategoryOrder& category : itToolCatalogueOrder()) {
    for (const char* toolId : category.toolIds) {
      const QString id = QString::fromUtf8(toolId);
      if (ordered.contains(id)) problems.append(id + ": listed twice");
      ordered.insert(id);
      if (!registered.contains(id)) problems.append(id + ": listed but not registered");
    }
  }
  for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
    if (!ordered.contains(it.key())) problems.append(it.key() + ": registered but not listed");
    if (it.value() > 1) problems.append(it.key() + ": registered twice");
  }
  QSet<QString> tabTools;
  for (std::string_view id : kItToolTabStateOrder) {
    const QString toolId = idOf(id);
    tabTools.insert(toolId);
    const ItToolDefinition* definition = itToolDefinition(toolId);
    if (definition && !definition->tabState) problems.append(toolId + ": a tab tool without a record kind");
  }
  for (const ItToolDefinition& definition : registrations()) {
    if (definition.tabState && !tabTools.contains(definition.id)) {
      problems.append(definition.id + ": a record kind outside the runtime order");
    }
  }
  problems.sort();
  return problems;
}
