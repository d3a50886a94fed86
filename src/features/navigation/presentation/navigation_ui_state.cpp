/*
 * Keeps one set of navigator choices for each shell, as a child object of the shell services. The
 * three setters emit changed() only when the value differs, so a listener that writes the same
 * value back causes no loop. syncWith repairs the choices against the workspace but emits nothing.
 */
#include "features/navigation/presentation/navigation_ui_state.h"

#include "app/shell/shell_services.h"

NavigationUiState& NavigationUiState::of(ShellServices& services) {
  // The empty name matches a child of whatever name. A new state gets the services as QObject
  // parent, which deletes it.
  if (auto* state = services.findChild<NavigationUiState*>(QString(), Qt::FindDirectChildrenOnly)) return *state;
  return *new NavigationUiState(&services);
}

void NavigationUiState::setSelectedCategoryId(std::optional<QString> id) {
  if (id == selectedCategoryId_) return;
  selectedCategoryId_ = std::move(id);
  Q_EMIT changed();
}

void NavigationUiState::setSelectedTag(std::optional<QString> tag) {
  if (tag == selectedTag_) return;
  selectedTag_ = std::move(tag);
  Q_EMIT changed();
}

void NavigationUiState::setFavoritesOnly(bool on) {
  if (on == favoritesOnly_) return;
  favoritesOnly_ = on;
  Q_EMIT changed();
}

void NavigationUiState::toggleCollapsed(const QString& categoryId) {
  if (!collapsed_.remove(categoryId)) collapsed_.insert(categoryId);
  Q_EMIT changed();
}

void NavigationUiState::syncWith(const WorkspaceState& state) {
  QSet<QString> existing;
  for (const NavCategory& category : listItems(state.navCategories)) existing.insert(category.id);
  QSet<QString> keptCollapsed;
  for (const QString& id : collapsed_) {
    if (existing.contains(id)) keptCollapsed.insert(id);
  }
  collapsed_ = keptCollapsed;
  const NavSpace* space = currentNavSpace(state);
  if (space == nullptr || space->categoryIds.isEmpty()) {
    selectedCategoryId_.reset();
  } else if (!selectedCategoryId_ || !space->categoryIds.contains(*selectedCategoryId_)) {
    // With "b" selected and a space holding "a" and "c", the selection becomes "a".
    selectedCategoryId_ = space->categoryIds.first();
  }
  if (selectedTag_ && !availableNavigatorTags(state).contains(*selectedTag_)) selectedTag_.reset();
}

void NavigationUiState::scrollToCategory(const QString& categoryId) {
  setSelectedCategoryId(categoryId);
  // Sent even when the category was already selected, so asking again scrolls again.
  Q_EMIT scrollRequested(categoryId);
}
