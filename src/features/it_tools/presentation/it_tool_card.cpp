/*
 * Keeps one process-wide map from tool id to card factory, filled by registration objects and read
 * by lookup.
 */
#include "features/it_tools/presentation/it_tool_card.h"

#include <QHash>

namespace {

QHash<QString, ItToolCardFactory>& cardFactories() {
  // Created on first use, so it exists even for registrations made during static initialisation.
  static QHash<QString, ItToolCardFactory> factories;
  return factories;
}

}  // namespace

ItToolCardRegistration::ItToolCardRegistration(const char* toolId, ItToolCardFactory factory) {
  cardFactories().insert(QString::fromUtf8(toolId), std::move(factory));
}

const ItToolCardFactory* itToolCardFactory(const QString& toolId) {
  const auto found = cardFactories().constFind(toolId);
  return found == cardFactories().cend() ? nullptr : &found.value();
}
