#pragma once

#include <QPushButton>
#include <QVariantAnimation>
#include <QString>

#include "app/shell/shell_page.h"
#include "model/it_tools/it_tool_category.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ShellServices;
class ItToolsUiState;

// A row of the menu: a flat button (its press opens the tool) with the title, an optional
// summary and a star button at the right.
class ItToolMenuRow : public QPushButton {
  Q_OBJECT
 public:
  ItToolMenuRow(const ITToolItem& tool, bool active, bool withSummary, QWidget* parent = nullptr);
  QToolButton* starButton() const { return star_; }
  const QString& toolId() const { return toolId_; }
  bool isActive() const { return active_; }
  // Moves between the plain and the highlighted look over 140 ms.
  void setActive(bool active);
  // 0 plain … 1 highlighted; between the two while the change runs.
  double lookProgress() const;

 private:
  void applyLook(double t);

  QString toolId_;
  QLabel* title_ = nullptr;
  bool withSummary_ = false;
  bool active_ = false;
  QToolButton* star_ = nullptr;
  QVariantAnimation look_;
};

// Every favourite tool, categories in catalogue order and tools in list order.
std::vector<ITToolItem> favoriteItTools(const WorkspaceState& state);

// The itTools route's middle pane: "工具分类" with the counts, the favourites (only while a
// tool is one) and one collapsible card per category. Categories start collapsed and are
// never saved; a header selects and expands, only the chevron collapses; a row opens the
// tool's tab through the tab model; a star toggles the favourite.
class ItToolsPane : public ShellPage {
  Q_OBJECT
 public:
  static constexpr int kFavoritesMaxHeight = 216;

  explicit ItToolsPane(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  QLabel* countsLabel() const { return counts_; }
  QWidget* favoritesCard() const { return favorites_; }

 private:
  void rebuild(const WorkspaceState& state);
  // Only the current tool or category changed: the rows and cards take their new looks in place.
  void markActive(const WorkspaceState& state);
  QWidget* buildFavorites(const WorkspaceState& state, const std::vector<ITToolItem>& favorites);
  QWidget* buildCategory(const WorkspaceState& state, const ITToolCategory& category);
  ItToolMenuRow* buildRow(const ITToolItem& tool, bool active, bool withSummary, bool favoriteRow);
  void openTool(const QString& toolId);

  ShellServices& services_;
  ItToolsUiState& tools_;
  QLabel* counts_ = nullptr;
  QVBoxLayout* favoritesHolder_ = nullptr;
  QWidget* favorites_ = nullptr;
  QScrollArea* categoriesScroll_ = nullptr;
  DrawnList<ITToolCategory> drawn_;
  QString drawnCategoryId_;
  QString drawnToolId_;
  bool dirty_ = true;
};
