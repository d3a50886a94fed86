#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "app/state/workspace_state.h"
#include "model/it_tools/it_tool_category.h"
#include "model/it_tools/it_tool_tab_entry.h"

class ShellServices;
class ItToolsUiState;

// What every tool card is drawn from: the state with the current category, tool and tab.
struct ItToolCardContext {
  const WorkspaceState& state;
  const ITToolCategory& category;
  const ITToolItem& tool;
  const ItToolTabEntry& tab;
};

// The working card of one tool: created once per shell the first time its tool is shown, and
// synced with the current tab after every change while shown.
class ItToolCard : public QWidget {
  Q_OBJECT
 public:
  ItToolCard(ShellServices& services, ItToolsUiState& tools, QWidget* parent = nullptr)
      : QWidget(parent), services_(services), tools_(tools) {}
  virtual void sync(const ItToolCardContext& context) = 0;

 protected:
  ShellServices& services() const { return services_; }
  ItToolsUiState& tools() const { return tools_; }

 private:
  ShellServices& services_;
  ItToolsUiState& tools_;
};

using ItToolCardFactory = std::function<ItToolCard*(ShellServices& services, ItToolsUiState& tools, QWidget* parent)>;

// A tool's folder registers its card: `const ItToolCardRegistration card("tool-json", factory);`
// A tool whose card is not registered gets the generic catalogue card.
struct ItToolCardRegistration {
  ItToolCardRegistration(const char* toolId, ItToolCardFactory factory);
};
// The registered factory of that tool, or null.
const ItToolCardFactory* itToolCardFactory(const QString& toolId);
