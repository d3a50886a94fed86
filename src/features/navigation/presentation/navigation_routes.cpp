// The navigator's route (its page and its space pane) and its quick-create tile.
#include "app/diagnostics/detached_task.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_route_registry.h"
#include "features/navigation/presentation/navigation_page.h"
#include "features/navigation/presentation/navigation_prompts.h"
#include "features/navigation/presentation/navigation_space_pane.h"

namespace {

// Constructed during static initialization, so the route is registered before main runs. The
// factories run only when called, and each makes a fresh widget without a parent.
const ShellRouteRegistration navigatorRoute(
    WorkspaceRoute::navigator,
    {[](ShellServices& services) -> ShellPage* { return new NavigationPage(services); },
     [](ShellServices& services) -> ShellPage* { return new NavigationSpacePane(services); }});

const QuickCreateRegistration navLinkTile(
    QuickCreateTile::navLink,
    {{}, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
       // No category is passed, so initialCategoryId stays nullopt. The page becomes the context
       // widget that the prompt is tied to.
       auto prompt = NavigationPrompts::promptCreateNavItem(services, page);
       co_await std::move(prompt);
     }});

}  // namespace
