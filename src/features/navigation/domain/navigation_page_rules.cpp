/*
 * Answers the navigator page's questions about the workspace state and stored addresses without
 * changing either. The first group picks the current space, resolves its category ids and filters
 * copies of those categories for display; the tag list is built on the same steps. The second
 * group reads the address text, and in places the file system, to decide what to open, how to
 * start it, and which title, folder or icon path belongs to it.
 */
#include "features/navigation/domain/navigation_page_rules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "app/storage/path_utils.h"
#include "features/navigation/domain/navigation_import.h"

namespace {

// The needle must already be lowercase; only the haystack is lowered here.
bool contains(const QString& haystack, const QString& needle) { return haystack.toLower().contains(needle); }

}  // namespace

// The pointer is borrowed from the state's list, so do not keep it past a change to the spaces.
const NavSpace* currentNavSpace(const WorkspaceState& state) {
  const std::vector<NavSpace>& spaces = listItems(state.navSpaces);
  for (const NavSpace& space : spaces) {
    if (space.id == state.activeNavSpaceId) return &space;
  }
  return spaces.empty() ? nullptr : &spaces.front();
}

std::vector<NavCategory> categoriesForNavSpace(const WorkspaceState& state, const NavSpace& space) {
  const std::vector<NavCategory>& all = listItems(state.navCategories);
  std::vector<NavCategory> out;
  for (const QString& id : space.categoryIds) {
    // Searching from the back is what makes the last of several equal ids win.
    const auto found = std::find_if(all.rbegin(), all.rend(), [&id](const NavCategory& c) { return c.id == id; });
    if (found != all.rend()) out.push_back(*found);
  }
  return out;
}

std::vector<NavCategory> visibleNavigatorCategories(const WorkspaceState& state, const NavigatorFilter& filter) {
  const NavSpace* space = currentNavSpace(state);
  if (space == nullptr) return {};
  const QString q = filter.query.toLower();
  std::vector<NavCategory> out;
  for (const NavCategory& category : categoriesForNavSpace(state, *space)) {
    const bool categoryMatches = !q.isEmpty() && (contains(category.name, q) || contains(category.description, q));
    // Starts without links so that only passing ones are added; the state's own category stays
    // whole.
    NavCategory copy{category.id, category.name, category.description, {}};
    for (const NavItem& item : category.items) {
      if (filter.favoritesOnly && !item.favorite) continue;
      if (filter.tag && !item.tags.contains(*filter.tag)) continue;
      // A match on the category's name or description lets all its links through the text search,
      // but the favourites and tag filters above have already been applied.
      bool passes = q.isEmpty() || categoryMatches || contains(item.title, q) || contains(item.url, q) ||
                    contains(item.description, q);
      for (const QString& tag : item.tags) passes = passes || contains(tag, q);
      if (passes) copy.items.push_back(item);
    }
    // While searching, a category left without links stays only if its own name or description
    // matched, and with favourites on it goes even then. A tag filter alone does not remove it, so
    // it is shown empty.
    if ((!q.isEmpty() || filter.favoritesOnly) && copy.items.empty() && (!categoryMatches || filter.favoritesOnly)) {
      continue;
    }
    out.push_back(std::move(copy));
  }
  return out;
}

QStringList availableNavigatorTags(const WorkspaceState& state) {
  const NavSpace* space = currentNavSpace(state);
  QStringList tags;
  if (space == nullptr) return tags;
  for (const NavCategory& category : categoriesForNavSpace(state, *space)) {
    for (const NavItem& item : category.items) {
      for (const QString& tag : item.tags) {
        const QString text = tag.trimmed();
        if (!text.isEmpty() && !tags.contains(text)) tags.append(text);
      }
    }
  }
  // "API" and "api" are different tags that compare equal here; the stable sort keeps them in the
  // order found.
  std::stable_sort(tags.begin(), tags.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
  return tags;
}

int navCategoryPlace(const WorkspaceState& state, const QString& categoryId) {
  const std::vector<NavCategory>& all = listItems(state.navCategories);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].id == categoryId) return static_cast<int>(i);
  }
  return -1;
}

QString navigatorOpenTarget(const QString& url) {
  const QString t = url.trimmed();
  if (t.isEmpty() || PathUtils::isAbsolute(t)) return t;
  if (t.startsWith(QStringLiteral("./")) || t.startsWith(QStringLiteral("../")) ||
      t.startsWith(QStringLiteral(".\\")) || t.startsWith(QStringLiteral("..\\"))) {
    return t;
  }
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
  if (scheme.match(t).hasMatch() || QFileInfo::exists(t)) return t;
  static const QRegularExpression site(
      QStringLiteral("^(localhost|\\d{1,3}(?:\\.\\d{1,3}){3}|(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,})(?::\\d+)?(?:[/?#].*)?$"),
      QRegularExpression::CaseInsensitiveOption);
  if (site.match(t).hasMatch()) return QStringLiteral("https://") + t;
  return t;
}

QString navTileTooltip(const NavItem& item) {
  QStringList lines;
  if (!item.url.trimmed().isEmpty()) lines.append(item.url.trimmed());
  if (!item.description.trimmed().isEmpty()) lines.append(item.description.trimmed());
  QStringList tags;
  for (const QString& tag : item.tags) {
    if (!tag.trimmed().isEmpty()) tags.append(tag.trimmed());
  }
  if (!tags.isEmpty()) lines.append(QStringLiteral("标签：") + tags.join(QStringLiteral("、")));
  return lines.join(u'\n');
}

QString navigatorTitleFromLocalPath(const QString& path) {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) return QString();
  const QString last = QString(trimmed).replace(u'\\', u'/').split(u'/').last().trimmed();
  if (last.isEmpty()) return trimmed;
  const qsizetype dot = last.lastIndexOf(u'.');
  // "C:\apps\Tool.v2.exe" gives "Tool.v2", while ".profile" stays whole because its only dot is at
  // 0.
  return dot > 0 ? last.left(dot) : last;
}

std::optional<QString> initialDirectoryForLocalAppPicker(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QFileInfo info(t);
  if (info.isFile()) return info.absolutePath();
  if (info.isDir()) return info.absoluteFilePath();
  // Nothing exists at this path, so the folder is worked out from the text alone.
  if (PathUtils::isAbsolute(t)) return PathUtils::parentOf(t);
  return std::nullopt;
}

QStringList navEditorTags(const QString& text) { return splitNavTags(text); }

QString absoluteNavPath(const QString& root, const QString& id) {
  const QString t = id.trimmed();
  if (t.isEmpty()) return root;
  return root + u'/' + QString(t).replace(u'\\', u'/');
}

QString absoluteNavItemIconPath(const QString& root, const NavItem& item) {
  const QString stored = item.iconPath.value_or(QString()).trimmed();
  if (!stored.isEmpty()) return stored;
  QString path = absoluteNavPath(root, item.id);
  const qsizetype dot = path.lastIndexOf(u'.');
  // Cuts an extension only when the last dot follows the last slash: "a/b.url" ends as
  // "a/b.icon.png", while "v1.2/tool" keeps its folder name and becomes "v1.2/tool.icon.png".
  if (dot > path.lastIndexOf(u'/')) path.truncate(dot);
  return path + QStringLiteral(".icon.png");
}

std::optional<NavLocalLaunch> navLocalLaunchFor(const QString& target) {
  const QString t = target.trimmed();
  if (t.isEmpty()) return std::nullopt;
  const QFileInfo info(t);
  if (!info.isFile()) return std::nullopt;
  // Tested before the executable bit, since a desktop entry may carry that bit too but has to be
  // started through gio.
  if (t.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive)) {
    return NavLocalLaunch{QStringLiteral("gio"), {QStringLiteral("launch"), info.absoluteFilePath()}};
  }
  if (info.isExecutable()) return NavLocalLaunch{info.absoluteFilePath(), {}};
  return std::nullopt;
}
