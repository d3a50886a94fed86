/*
 * Runs the navigator's commands as coroutines: most ask through a dialog, hand the answer to
 * NavigationActions, then tell NavigationUiState which category to scroll to. A wait can outlast
 * the shell or the widget that asked, so a QPointer to each is taken before the first co_await and
 * tested before anything belonging to it is touched again. An empty optional from a dialog means
 * there is nothing to save, and one from an action means there is no id to scroll to or select;
 * either way the command ends quietly. Category and item ids also serve as paths under the storage
 * root, which is how the folder and file commands find their targets.
 */
#include "features/navigation/presentation/navigation_prompts.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_access.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/navigation/domain/navigation_page_rules.h"
#include "features/navigation/infrastructure/navigation_export_writer.h"
#include "features/navigation/navigation_actions.h"
#include "features/navigation/presentation/navigation_editor_dialogs.h"
#include "features/navigation/presentation/navigation_export_dialog.h"
#include "features/navigation/presentation/navigation_import_dialog.h"
#include "features/navigation/presentation/navigation_ui_state.h"

namespace NavigationPrompts {

namespace {

// Returns a list of its own, so callers may keep it across a wait while the state changes. It is
// empty both when no space is current and when the current space has no categories, and callers
// treat the two alike.
std::vector<NavCategory> currentCategories(ShellServices& services) {
  const WorkspaceState& state = services.controller().state();
  const NavSpace* space = currentNavSpace(state);
  return space ? categoriesForNavSpace(state, *space) : std::vector<NavCategory>{};
}

// Leftover search text could filter out the link or category about to be saved, so prompts call
// this once the user has confirmed and before the write starts. Without a search field it does
// nothing.
void clearSearch(ShellServices& services) {
  if (QLineEdit* field = services.searchField()) field->clear();
}

// The folder that category and item ids are resolved against.
QString rootOf(ShellServices& services) { return services.controller().state().storage.path; }

}  // namespace

QCoro::Task<void> promptCreateNavItem(ShellServices& services, QWidget* context,
                                      std::optional<QString> initialCategoryId) {
  const QPointer<ShellServices> shell(&services);
  const std::vector<NavCategory> categories = currentCategories(services);
  if (categories.empty()) {
    services.showPlanMessage(QStringLiteral("请先在当前空间里创建分组。"));
    co_return;
  }
  NavigationUiState& ui = NavigationUiState::of(services);
  // The caller's category wins, then the selected one, then the first. value_or evaluates its
  // argument even when it is not needed, so front() runs every time and relies on the empty check
  // above.
  const QString preselected =
      initialCategoryId.value_or(ui.selectedCategoryId().value_or(categories.front().id));
  auto editing = showNavItemDialog(context, categories, preselected, std::nullopt);
  const std::optional<NavItemEditorResult> result = co_await std::move(editing);
  // services is a plain reference, so it may only be used below this line because shell was found
  // alive. The same test follows the dialog in the other prompts.
  if (!result || !shell) co_return;
  clearSearch(services);
  // A new link without a star would be invisible under the favourites filter, so the filter is
  // dropped; a starred one leaves it on.
  if (ui.favoritesOnly() && !result->favorite) ui.setFavoritesOnly(false);
  auto creating = NavigationActions(services.controller())
                      .createNavItem(result->categoryId, result->title, result->url, result->description,
                                     result->emoji, result->tags, result->favorite);
  const std::optional<QString> id = co_await std::move(creating);
  if (shell && id) NavigationUiState::of(*shell).scrollToCategory(result->categoryId);
}

// Takes the id and the item by value because the coroutine frame must own them while the dialog is
// open; a reference to the caller's data could dangle by then. With no categories it ends without
// a message.
QCoro::Task<void> promptEditNavItem(ShellServices& services, QWidget* context, QString categoryId, NavItem item) {
  const QPointer<ShellServices> shell(&services);
  const std::vector<NavCategory> categories = currentCategories(services);
  if (categories.empty()) co_return;
  auto editing = showNavItemDialog(context, categories, categoryId, item);
  const std::optional<NavItemEditorResult> result = co_await std::move(editing);
  if (!result || !shell) co_return;
  clearSearch(services);
  NavigationUiState& ui = NavigationUiState::of(services);
  if (ui.favoritesOnly() && !result->favorite) ui.setFavoritesOnly(false);
  // The link is found by its old id, while the category comes from the dialog, so one call covers
  // both an edit and a move to another category. The scroll below follows the chosen category, not
  // the one the link was in.
  auto updating = NavigationActions(services.controller())
                      .updateNavItem(item.id, result->categoryId, result->title, result->url, result->description,
                                     result->emoji, result->tags, result->favorite);
  const std::optional<QString> id = co_await std::move(updating);
  if (shell && id) NavigationUiState::of(*shell).scrollToCategory(result->categoryId);
}

// The title in the question and the id that is deleted both come from the copy in the frame, so a
// state change while the dialog is open cannot make them refer to different links.
QCoro::Task<void> promptDeleteNavItem(ShellServices& services, QWidget* context, NavItem item) {
  const QPointer<ShellServices> shell(&services);
  auto asking = showConfirmationDialog(
      context, Confirmation{QStringLiteral("navDeleteItemDialog"), QStringLiteral("删除链接"),
                            QStringLiteral("删除“") + item.title + QStringLiteral("”？"), QStringLiteral("删除"),
                            DialogChoiceLook::emphasised});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) co_return;
  auto deleting = NavigationActions(services.controller()).deleteNavItem(item.id);
  co_await std::move(deleting);
}

// Needs no existing category, unlike creating a link, so this also works in an empty space.
QCoro::Task<void> promptCreateNavCategory(ShellServices& services, QWidget* context) {
  const QPointer<ShellServices> shell(&services);
  auto editing = showNavCategoryDialog(context, std::nullopt);
  const std::optional<NavCategoryEditorResult> result = co_await std::move(editing);
  if (!result || !shell) co_return;
  clearSearch(services);
  auto creating = NavigationActions(services.controller()).createNavCategory(result->name, result->description);
  const std::optional<QString> id = co_await std::move(creating);
  if (shell && id) NavigationUiState::of(*shell).scrollToCategory(*id);
}

QCoro::Task<void> promptEditNavCategory(ShellServices& services, QWidget* context, NavCategory category) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  auto editing = showNavCategoryDialog(context, category);
  const std::optional<NavCategoryEditorResult> result = co_await std::move(editing);
  if (!result || !shell) co_return;
  auto updating =
      NavigationActions(services.controller()).updateNavCategory(category.id, result->name, result->description);
  const std::optional<QString> id = co_await std::move(updating);
  // Uses the id the update returned rather than category.id, so the scroll still finds its target
  // if the edit gave the category a new id.
  if (shell && view && id) NavigationUiState::of(*shell).scrollToCategory(*id);
}

QCoro::Task<void> promptDeleteNavCategory(ShellServices& services, QWidget* context, NavCategory category) {
  const QPointer<ShellServices> shell(&services);
  // Every stored link counts, also those the filters hide.
  int count = 0;
  // The category passed in may hold only the links that pass the filters, so the count is looked
  // up in the state by id. With 3 stored links the question names the 3 that go too; with none, or
  // with no match, count stays 0 and only the category is named.
  for (const NavCategory& stored : listItems(services.controller().state().navCategories)) {
    if (stored.id == category.id) count = static_cast<int>(stored.items.size());
  }
  const QString message = count == 0 ? QStringLiteral("删除“") + category.name + QStringLiteral("”？")
                                      : QStringLiteral("删除“") + category.name + QStringLiteral("”以及其中的 ") +
                                            QString::number(count) + QStringLiteral(" 个链接？");
  auto asking = showConfirmationDialog(context, Confirmation{QStringLiteral("navDeleteCategoryDialog"),
                                                             QStringLiteral("删除分组"), message,
                                                             QStringLiteral("删除"), DialogChoiceLook::emphasised});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) co_return;
  auto deleting = NavigationActions(services.controller()).deleteNavCategory(category.id);
  co_await std::move(deleting);
}

// The space dialog answers with the same name and description record as the category dialog. Once
// stored, the new space becomes the current one.
QCoro::Task<void> promptCreateNavSpace(ShellServices& services, QWidget* context) {
  const QPointer<ShellServices> shell(&services);
  auto editing = showNavSpaceDialog(context, std::nullopt);
  const std::optional<NavCategoryEditorResult> result = co_await std::move(editing);
  if (!result || !shell) co_return;
  auto creating = NavigationActions(services.controller()).createNavSpace(result->name, result->description);
  const std::optional<QString> id = co_await std::move(creating);
  if (shell && id) NavigationActions(shell->controller()).selectNavSpace(*id);
}

QCoro::Task<void> promptRenameNavSpace(ShellServices& services, QWidget* context, NavSpace space) {
  const QPointer<ShellServices> shell(&services);
  auto editing = showNavSpaceDialog(context, space);
  const std::optional<NavCategoryEditorResult> result = co_await std::move(editing);
  if (!result || !shell) co_return;
  auto renaming =
      NavigationActions(services.controller()).renameNavSpace(space.id, result->name, result->description);
  const std::optional<QString> id = co_await std::move(renaming);
  // Selects the renamed space by its returned id, so renaming a space that was not current also
  // switches to it.
  if (shell && id) NavigationActions(shell->controller()).selectNavSpace(*id);
}

QCoro::Task<void> promptDeleteNavSpace(ShellServices& services, QWidget* context, NavSpace space) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  // Checked before asking, so the user is not made to confirm a deletion that cannot happen. The
  // state may change while the dialog is open, so the result of the deletion is checked again
  // below and gives the same message.
  if (!NavigationActions(services.controller()).canDeleteNavSpace()) {
    services.showPlanMessage(QStringLiteral("至少保留一个导航空间。"));
    co_return;
  }
  auto asking = showConfirmationDialog(
      context, Confirmation{QStringLiteral("navDeleteSpaceDialog"), QStringLiteral("删除空间"),
                            QStringLiteral("删除“") + space.name + QStringLiteral("”后，空间里的分组和链接也会一起删除。"),
                            QStringLiteral("删除"), DialogChoiceLook::destructive});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !shell) co_return;
  auto deleting = NavigationActions(services.controller()).deleteNavSpace(space.id);
  const bool deleted = co_await std::move(deleting);
  if (shell && view && !deleted) shell->showPlanMessage(QStringLiteral("至少保留一个导航空间。"));
}

QCoro::Task<void> promptImportNavItems(ShellServices& services, QWidget* context) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  const std::vector<NavCategory> categories = currentCategories(services);
  if (categories.empty()) {
    services.showPlanMessage(QStringLiteral("请先在当前空间里创建分组。"));
    co_return;
  }
  NavigationUiState& ui = NavigationUiState::of(services);
  auto asking = showNavImportDialog(context, categories, ui.selectedCategoryId().value_or(categories.front().id));
  const std::optional<NavImportResult> result = co_await std::move(asking);
  // A confirmed dialog without drafts ends like a cancelled one, before the search or the filter
  // is touched.
  if (!result || result->drafts.empty() || !shell) co_return;
  clearSearch(services);
  // Switched off without looking at the drafts, unlike for a single new link, since a batch may
  // mix starred and unstarred links.
  NavigationUiState::of(services).setFavoritesOnly(false);
  auto creating = NavigationActions(services.controller()).createNavItems(result->categoryId, result->drafts);
  const QStringList ids = co_await std::move(creating);
  if (!shell || !view || ids.isEmpty()) co_return;
  NavigationUiState::of(*shell).scrollToCategory(result->categoryId);
  // Reports the ids that came back, not the drafts sent: 5 drafts that yield 4 ids are announced
  // as 4.
  shell->showPlanMessage(QStringLiteral("已导入 ") + QString::number(ids.size()) + QStringLiteral(" 个链接。"));
}

QCoro::Task<void> showNavigatorExport(ShellServices& services, QWidget* context) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  // A copy, not a reference, because it is read again after the dialog closes. The spaces offered
  // and the spaces exported thus come from the same state.
  const WorkspaceState state = services.controller().state();
  auto asking = showNavigatorExportDialog(context, listItems(state.navSpaces));
  const std::optional<QSet<QString>> chosen = co_await std::move(asking);
  if (!chosen || chosen->isEmpty() || !view || !shell) co_return;
  std::vector<NavExportSpace> spaces;
  // Walks the stored list rather than the chosen set, because a QSet has no order; the export
  // keeps the order in which the spaces were offered.
  for (const NavSpace& space : listItems(state.navSpaces)) {
    if (!chosen->contains(space.id)) continue;
    NavExportSpace exported{space, {}};
    // The categories come as a temporary list, so moving them out leaves the state alone. Those
    // without links are skipped, but a chosen space is exported even if no category remains.
    for (NavCategory& category : categoriesForNavSpace(state, space)) {
      if (!category.items.empty()) exported.categories.push_back(std::move(category));
    }
    spaces.push_back(std::move(exported));
  }
  // One space gives the export its own name; two or more share the general title. This has to be
  // worked out before spaces is moved into the exporter.
  const QString title = spaces.size() == 1 ? spaces.front().space.name : QStringLiteral("导航");
  auto exporting = NavigationExporter::exportSpaces(DesktopDirectoryAccess(), std::move(spaces), title);
  const NavigationExportResult result = co_await std::move(exporting);
  // The exporter words its own outcome, and it is shown even if the widget that asked has gone.
  if (shell) shell->showPlanMessage(result.message, 2600);
}

// No result is read from the move, so the page scrolls to the category whether or not its place
// changed.
QCoro::Task<void> moveNavCategory(ShellServices& services, QString categoryId, int delta) {
  const QPointer<ShellServices> shell(&services);
  auto moving = NavigationActions(services.controller()).moveNavCategory(categoryId, delta);
  co_await std::move(moving);
  if (shell) NavigationUiState::of(*shell).scrollToCategory(categoryId);
}

QCoro::Task<void> duplicateNavCategory(ShellServices& services, QWidget* context, QString categoryId) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  auto duplicating = NavigationActions(services.controller()).duplicateNavCategory(categoryId);
  const std::optional<QString> id = co_await std::move(duplicating);
  // If the widget has gone, the copy stays in place; only the scroll and the message are dropped.
  if (!id || !shell || !view) co_return;
  NavigationUiState::of(*shell).scrollToCategory(*id);
  shell->showPlanMessage(QStringLiteral("已复制分组。"));
}

// The id is the folder's path relative to the root. The disk is checked first, and a plain file at
// that path counts as missing too. Nothing is touched after the wait, so no guard is needed.
QCoro::Task<void> openNavCategoryFolder(ShellServices& services, QString categoryId) {
  const QString path = absoluteNavPath(rootOf(services), categoryId);
  if (!QFileInfo(path).isDir()) {
    services.showPlanMessage(QStringLiteral("这个分组文件夹在磁盘上不存在。"));
    co_return;
  }
  auto opening = services.openPathInSystem(path);
  co_await std::move(opening);
}

QCoro::Task<void> openNavItem(ShellServices& services, QWidget* context, NavItem item) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  const QString target = navigatorOpenTarget(item.url);
  // Stays true unless the process fails to start or opening the target throws; both failures then
  // meet in the one check below.
  bool opened = true;
  // A local application is started with its file as an argument, never through a shell.
  if (const std::optional<NavLocalLaunch> launch = navLocalLaunchFor(target)) {
    // Returns once the program has been started and does not wait for it to end.
    opened = QProcess::startDetached(launch->program, launch->arguments);
  } else {
    try {
      auto opening = services.openPathInSystem(target);
      co_await std::move(opening);
    } catch (...) {
      opened = false;
    }
  }
  if (!shell) co_return;
  // A link that failed to open is not marked as visited. The message needs the view, but the early
  // return does not.
  if (!opened) {
    if (view) shell->showPlanMessage(QStringLiteral("无法打开这个链接。"));
    co_return;
  }
  // This is the helper that takes a task, not QProcess::startDetached. The visit is recorded
  // without being awaited, so the command ends without waiting for it.
  startDetached(NavigationActions(shell->controller()).markNavItemVisited(item.id));
}

// Like opening a category folder, but the id must lead to a regular file; a folder at that path is
// reported as missing.
QCoro::Task<void> revealNavItemFile(ShellServices& services, NavItem item) {
  const QString path = absoluteNavPath(rootOf(services), item.id);
  if (!QFileInfo(path).isFile()) {
    services.showPlanMessage(QStringLiteral("这个链接文件在磁盘上不存在。"));
    co_return;
  }
  auto revealing = services.revealPathInSystem(path);
  co_await std::move(revealing);
}

// Copies the url as stored, not the target that opening would derive from it. Without a context
// the copy is made silently. Nothing is awaited, and the co_return is what makes this a coroutine
// like its siblings.
QCoro::Task<void> copyNavItemLink(ShellServices& services, QWidget* context, NavItem item) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(item.url);
  if (context) services.showPlanMessage(QStringLiteral("链接已复制。"));
  co_return;
}

QCoro::Task<void> duplicateNavItem(ShellServices& services, QWidget* context, QString categoryId, NavItem item) {
  const QPointer<ShellServices> shell(&services);
  const QPointer<QWidget> view(context);
  auto duplicating = NavigationActions(services.controller()).duplicateNavItem(item.id);
  const std::optional<QString> id = co_await std::move(duplicating);
  if (!id || !shell || !view) co_return;
  // The new id serves only as the sign of success; the scroll goes to the category the caller
  // named.
  NavigationUiState::of(*shell).scrollToCategory(categoryId);
  shell->showPlanMessage(QStringLiteral("已复制链接。"));
}

// Moves a link within its category, then scrolls to that category without reading a result from
// the move.
QCoro::Task<void> moveNavItem(ShellServices& services, QString categoryId, int delta, QString itemId) {
  const QPointer<ShellServices> shell(&services);
  auto moving = NavigationActions(services.controller()).moveNavItem(categoryId, delta, itemId);
  co_await std::move(moving);
  if (shell) NavigationUiState::of(*shell).scrollToCategory(categoryId);
}

QCoro::Task<void> toggleNavItemFavorite(ShellServices& services, NavItem item) {
  NavigationUiState& ui = NavigationUiState::of(services);
  // Un-starring under the favourites filter would hide the link the user just touched.
  if (ui.favoritesOnly() && item.favorite) ui.setFavoritesOnly(false);
  startDetached(NavigationActions(services.controller()).toggleNavItemFavorite(item.id));
  co_return;
}

}  // namespace NavigationPrompts
