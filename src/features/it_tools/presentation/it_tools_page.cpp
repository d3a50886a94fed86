/*
 * Shows one tool card at a time in a stack, or a placeholder when the category, tool or tab is
 * absent. sync brings the tabs up to date, looks up the current selection, gets the card from
 * cardFor, fills it and then raises it. Cards are created on first use and stay in the stack, so
 * returning to a tool finds the same widget again.
 */
#include "features/it_tools/presentation/it_tools_page.h"

#include <QFrame>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/it_tools/presentation/it_tool_card.h"
#include "features/it_tools/presentation/it_tool_catalogue_card.h"
#include "features/it_tools/presentation/it_tools_pane.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

// Static initialisation runs this registration, so no function here calls it. The first factory
// builds the page and the second the menu pane.
const ShellRouteRegistration itToolsRoute(WorkspaceRoute::itTools,
                                          {[](ShellServices& services) -> ShellPage* { return new ItToolsPage(services); },
                                           [](ShellServices& services) -> ShellPage* { return new ItToolsPane(services); }});

QWidget* placeholderCard() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("itToolsPlaceholder"));
  card->setMaximumWidth(360);
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(glyphIcon(QStringLiteral("handyman"), QColor(AppColors::seed), 32).pixmap(32, 32));
  auto* title = new QLabel(QStringLiteral("请先从左侧选择一个工具。"));
  setTextStyle(title, 15, QFont::Bold);
  title->setWordWrap(true);
  auto* hint = new QLabel(QStringLiteral("菜单区现在按“工具分类 -> 工具”组织内容，点击后会在这里打开该工具工作台。"));
  hint->setWordWrap(true);
  setStyleRole(hint, QStringLiteral("secondary"));
  layout->addWidget(icon);
  layout->addWidget(title);
  layout->addWidget(hint);
  return card;
}

}  // namespace

QWidget* buildItToolsTabbedPageContent(QWidget* content, bool hasSelection, QWidget* parent) {
  // A selection with null content also falls through to the placeholder. With a null parent the
  // content keeps the parent it has.
  if (hasSelection && content) {
    if (parent) content->setParent(parent);
    return content;
  }
  auto* centre = new QWidget(parent);
  auto* layout = new QVBoxLayout(centre);
  // Equal stretches above and below keep the card vertically centred.
  layout->addStretch(1);
  layout->addWidget(placeholderCard(), 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return centre;
}

ItToolsPage::ItToolsPage(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), tools_(ItToolsUiState::of(services)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget;
  layout->addWidget(stack_);
  placeholder_ = buildItToolsTabbedPageContent(nullptr, false);
  stack_->addWidget(placeholder_);
  // A restore or a close that selects nothing changes the tabs without a notification.
  connect(&tools_, &ItToolsUiState::tabsChanged, this, [this] {
    // The signal brings no state with it, so the current one is read from the controller. A hidden
    // page ignores the signal.
    if (isVisible()) sync(services_.controller().state());
  });
}

// The placeholder is a plain widget, so the cast yields null for it.
ItToolCard* ItToolsPage::currentCard() const { return qobject_cast<ItToolCard*>(stack_->currentWidget()); }

ItToolCard* ItToolsPage::cardFor(const QString& toolId) {
  // value gives null for an id not in the hash, which leads on to creating the card.
  if (ItToolCard* card = cards_.value(toolId)) return card;
  ItToolCard* card = nullptr;
  if (const ItToolCardFactory* factory = itToolCardFactory(toolId)) {
    // The stack is passed as parent and owns the card; cards_ only keeps a pointer for lookup.
    card = (*factory)(services_, tools_, stack_);
  } else {
    // A tool whose card is not built yet shows its catalogue entry, never a made-up result.
    card = new ItToolCatalogueCard(services_, tools_, toolId, stack_);
  }
  card->setObjectName(QStringLiteral("itToolCard-") + toolId);
  cards_.insert(toolId, card);
  stack_->addWidget(card);
  return card;
}

void ItToolsPage::sync(const WorkspaceState& state) {
  // This has to run before currentTab is read, so that the lookup sees the updated tabs.
  tools_.syncTabs();
  const ITToolCategory* category = currentItToolCategory(state);
  const ITToolItem* tool = currentItTool(state);
  const std::optional<ItToolTabEntry> tab = tools_.tabs().currentTab(state);
  if (!category || !tool || !tab) {
    stack_->setCurrentWidget(placeholder_);
    return;
  }
  ItToolCard* card = cardFor(tool->id);
  // The card is filled before it is raised, so the contents of its previous tab are not shown
  // first.
  card->sync(ItToolCardContext{state, *category, *tool, *tab});
  stack_->setCurrentWidget(card);
}
