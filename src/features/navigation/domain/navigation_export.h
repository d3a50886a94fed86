#pragma once

#include <QString>
#include <vector>

#include "model/navigation/navigation_records.h"

// One space of an exported page with the categories it shows, in the space's order.
struct NavExportSpace {
  NavSpace space;
  std::vector<NavCategory> categories;
  int linkCount() const;
};

// The whole self-contained page: inline style and script, a sidebar to switch spaces when
// there is more than one, a search box and one card per link. Every user text is escaped, and
// an address that would run script when followed gets no link target.
QString buildNavigationExportHtml(const std::vector<NavExportSpace>& spaces, const QString& title);

// "&" first, then "<", ">", '"' and "'".
QString navExportEscapeHtml(const QString& text);
// The href an address gets: "#" for a script or data address.
QString navExportSafeHref(const QString& address);
bool navExportIsLikelyLocalTarget(const QString& address);
QString navExportFileUrl(const QString& path);
