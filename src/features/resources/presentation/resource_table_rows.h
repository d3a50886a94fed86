#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "app/state/workspace_state.h"

// The register page's sections, in the page's order; a section's id is what the state keeps.
enum class ResourceManagementSection { hosts, ports, portPlans, redisDatabasePlans, redisDatabaseUsages };

QString resourceSectionId(ResourceManagementSection section);
// The section whose id equals the text exactly, else hosts.
ResourceManagementSection activeResourceSection(const QString& id);

// One row of a section's table: the record's id, one text per column (the last one is the
// action cell), and the whole note for the note cell's tooltip.
struct ResourceTableRow {
  QString id;
  QStringList cells;
  QString note;
};

struct ResourceTableShape {
  QStringList headers;
  int noteColumn = -1;
  QString emptyTitle;
  QString emptyDescription;
};

const ResourceTableShape& resourceTableShape(ResourceManagementSection section);
// The rows of the section for the state's scope, in the page's order.
std::vector<ResourceTableRow> resourceTableRows(ResourceManagementSection section, const WorkspaceState& state);

// The hosts of the scope ("全部": all), by display name in plain character order.
std::vector<const ResourceHost*> scopedResourceHosts(const WorkspaceState& state);
// "随机", "指定" or "顺序" for a stored strategy.
QString resourceStrategyText(const QString& strategy);
// The note cell: the note as typed when it holds more than blanks, else "—".
QString resourceNoteCell(const QString& note);
