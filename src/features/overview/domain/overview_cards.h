#pragma once

#include <QDate>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <vector>

#include "model/workspace/workspace_route.h"

struct WorkspaceState;

// One module card of the start page, computed afresh from the state at every build.
struct OverviewCard {
  QString key;  // "boards", "notes", "schedule", "navigator"
  QString title;
  QString subtitle;
  QString icon;
  QStringList stats;
  QRgb accent;
  WorkspaceRoute route;
  QString matchText;  // the card's match words joined by blanks, lower-cased
};

// The four cards in their order.
std::vector<OverviewCard> buildOverviewCards(const WorkspaceState& state, const QDate& today);
// The cards whose match words contain the query (trimmed, lower-cased); all for a blank one.
std::vector<OverviewCard> matchingOverviewCards(const std::vector<OverviewCard>& cards, const QString& query);
