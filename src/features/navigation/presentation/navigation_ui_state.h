#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "features/navigation/domain/navigation_page_rules.h"

class ShellServices;

// The navigator page's state in one shell, shared by the page, the space pane and the prompts:
// the selected category, the tag filter, the collapsed sections and the favourites filter.
// Kept while other routes show, never written to disk.
class NavigationUiState : public QObject {
  Q_OBJECT
 public:
  static NavigationUiState& of(ShellServices& services);

  const std::optional<QString>& selectedCategoryId() const { return selectedCategoryId_; }
  const std::optional<QString>& selectedTag() const { return selectedTag_; }
  const QSet<QString>& collapsedCategoryIds() const { return collapsed_; }
  bool favoritesOnly() const { return favoritesOnly_; }

  void setSelectedCategoryId(std::optional<QString> id);
  void setSelectedTag(std::optional<QString> tag);
  void setFavoritesOnly(bool on);
  void toggleCollapsed(const QString& categoryId);
  // Brings the state in line with the workspace: drops gone categories and tags, selects the
  // current space's first category when the selection left it.
  void syncWith(const WorkspaceState& state);
  NavigatorFilter filter(const QString& query) const { return NavigatorFilter{query, favoritesOnly_, selectedTag_}; }
  // Selects the category and asks the page to bring its section into view.
  void scrollToCategory(const QString& categoryId);

 Q_SIGNALS:
  void changed();
  void scrollRequested(const QString& categoryId);

 private:
  using QObject::QObject;

  std::optional<QString> selectedCategoryId_;
  std::optional<QString> selectedTag_;
  QSet<QString> collapsed_;
  bool favoritesOnly_ = false;
};
