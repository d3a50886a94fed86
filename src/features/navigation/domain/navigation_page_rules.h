#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "app/state/workspace_state.h"

// The space shown: the one with the active id, else the first; none without spaces.
const NavSpace* currentNavSpace(const WorkspaceState& state);
// The space's categories in its order; an id without a category is skipped (the later of two
// categories with one id wins).
std::vector<NavCategory> categoriesForNavSpace(const WorkspaceState& state, const NavSpace& space);

// The filters of the navigator page.
struct NavigatorFilter {
  QString query;  // the shared search text, trimmed
  bool favoritesOnly = false;
  std::optional<QString> tag;
};
// The current space's categories as the page shows them: copies holding only the links that
// pass the filters; a category is left out only while searching or showing favourites.
std::vector<NavCategory> visibleNavigatorCategories(const WorkspaceState& state, const NavigatorFilter& filter);
// Every trimmed, non-empty tag of the current space's links, once each, sorted ignoring case.
QStringList availableNavigatorTags(const WorkspaceState& state);
// The position of the category in all categories, or -1.
int navCategoryPlace(const WorkspaceState& state, const QString& categoryId);

// What the system is given to open for a stored address: paths, addresses with a scheme and
// existing files as they are; a bare site name (or localhost, or four digit groups) gets
// "https://".
QString navigatorOpenTarget(const QString& url);
// A tile's tooltip: the address, the description and "标签：" with the tags.
QString navTileTooltip(const NavItem& item);
// The title a picked local file suggests: its name without its extension.
QString navigatorTitleFromLocalPath(const QString& path);
// The folder the local-application picker starts in, for the address typed so far.
std::optional<QString> initialDirectoryForLocalAppPicker(const QString& text);
// The tags typed into the editor: split at ASCII commas, trimmed, empty ones and repeats dropped.
QStringList navEditorTags(const QString& text);
// The absolute path of a root-relative id, and of a link's icon cache file.
QString absoluteNavPath(const QString& root, const QString& id);
QString absoluteNavItemIconPath(const QString& root, const NavItem& item);
// How a local target is started: a ".desktop" file through gio, an executable directly, or
// none (everything else goes to the system's opener).
struct NavLocalLaunch {
  QString program;
  QStringList arguments;
};
std::optional<NavLocalLaunch> navLocalLaunchFor(const QString& target);
