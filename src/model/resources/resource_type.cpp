/*
 * Converts resource types and allocation strategies to their stored names, and types back again.
 */
#include "model/resources/resource_type.h"

#include <array>
#include <utility>

namespace {

// Both directions read this table. A new type needs a row and a larger array size; without the row
// it would be stored as "other" and come back as Other.
constexpr std::array<std::pair<ResourceType, const char*>, 5> kTypeNames{{
    {ResourceType::Service, "service"},
    {ResourceType::Database, "database"},
    {ResourceType::Middleware, "middleware"},
    {ResourceType::Application, "application"},
    {ResourceType::Other, "other"},
}};

}  // namespace

QString toStorageName(ResourceType type) {
  for (const auto& [value, name] : kTypeNames) {
    if (value == type) {
      return QString::fromLatin1(name);
    }
  }
  return QStringLiteral("other");
}

ResourceType toResourceType(const QString& text) {
  for (const auto& [value, name] : kTypeNames) {
    if (text == QLatin1String(name)) {
      return value;
    }
  }
  // Reached for an empty text as well as for "Database", which differs in case.
  return ResourceType::Other;
}

QString toStorageName(ResourcePortAllocationStrategy strategy) {
  return strategy == ResourcePortAllocationStrategy::Random ? QStringLiteral("random") : QStringLiteral("sequential");
}

// Text for display; toStorageName gives the form for storing.
QString displayLabel(ResourcePortAllocationStrategy strategy) {
  return strategy == ResourcePortAllocationStrategy::Random ? QStringLiteral("随机分配") : QStringLiteral("顺序分配");
}
