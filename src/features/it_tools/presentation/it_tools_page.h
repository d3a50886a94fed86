#pragma once

#include <QHash>
#include <QString>

#include "app/shell/shell_page.h"

class QStackedWidget;
class ShellServices;
class ItToolCard;
class ItToolsUiState;

// The placeholder of the tools page, or the content when there is a selection: centred, at
// most 360 wide, a tool icon, "请先从左侧选择一个工具。" and the hint below it.
QWidget* buildItToolsTabbedPageContent(QWidget* content, bool hasSelection, QWidget* parent = nullptr);

// The itTools route's page: the current tool's card in its current tab, one card at a time.
// The router gives a tool the card its folder registered, and the generic catalogue card to a
// tool without one. Without a category, tool and tab the placeholder stands.
class ItToolsPage : public ShellPage {
  Q_OBJECT
 public:
  explicit ItToolsPage(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  // The card shown, or null while the placeholder stands.
  ItToolCard* currentCard() const;

 private:
  ItToolCard* cardFor(const QString& toolId);

  ShellServices& services_;
  ItToolsUiState& tools_;
  QStackedWidget* stack_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QHash<QString, ItToolCard*> cards_;
};
