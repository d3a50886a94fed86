/*
 * Carries out the page's changes to the navigator and brings the workspace state in line with the
 * disk afterwards. An action takes the data root and its arguments by value, runs a storage job on
 * the navigator's queue, waits for it, and as a rule reads the whole tree again into the state.
 * Damaged metadata makes a job answer nothing, and the refusal is kept for the page to pick up.
 * What is known of the metadata is held per data root in three maps behind one mutex. The
 * controller may be gone after any wait, so it is held by a QPointer and checked again before use.
 */
#include "features/navigation/navigation_actions.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_controller.h"
#include "app/storage/write_queue.h"
#include "base/date_time.h"

namespace {

using Storage = NavigationModuleStorage;

// Guards all three maps below. Jobs write refusals from the queue while the page asks from its own
// side, so none of the maps may be touched without it.
QMutex& problemsMutex() {
  static QMutex mutex;
  return mutex;
}

// The metadata problem found by the last reload, by data root. Each reload overwrites it, so a
// clean read leaves an empty text.
QHash<QString, QString>& problems() {
  static QHash<QString, QString> map;
  return map;
}

// Whether the last reload found metadata that may be started anew, by data root.
QHash<QString, bool>& startables() {
  static QHash<QString, bool> map;
  return map;
}

// Refused changes the page has not yet taken, by data root. A second refusal replaces the first,
// so only the latest is told.
QHash<QString, QString>& refusals() {
  static QHash<QString, QString> map;
  return map;
}

// Runs one operation whole on the navigator's queue. A metadata file that does not read cleanly
// refuses the operation before it changes anything: it answers nothing (false, none, empty),
// is logged, and, when told, the page hears of it at its next look (takeRefusal).
template <typename Work>
auto queued(const QString& root, Work work, bool told = true) {
  // The job owns copies of the root and the work, because it may run after the caller's frame has
  // moved on. All jobs of one data root share a key and with it a queue.
  return WriteQueue::run(NavigationActions::queueKey(root), [root, work = std::move(work), told] {
    try {
      // Only a metadata error is turned into an empty answer; any other exception leaves the job.
      return work();
    } catch (const NavigationMetadataError& error) {
      const QString problem = QString::fromStdString(error.what());
      DiagnosticLog::error(QStringLiteral("navigation.meta.damaged"), QStringLiteral("change refused: ") + problem);
      if (told) {
        const QMutexLocker lock(&problemsMutex());
        refusals().insert(root, problem);
      }
      // The empty value of whatever type the work returns: false, no id, an empty list, or nothing
      // for void.
      return decltype(work())();
    }
  });
}

// Reads the tree through the queue, so it sees the changes queued before it, and puts the result
// into the state. The parameters are taken by value because a coroutine's references could dangle
// across the wait.
QCoro::Task<void> reloadInto(QPointer<WorkspaceController> owner, bool notify, std::optional<QString> preferred) {
  if (!owner) co_return;
  const QString root = owner->state().storage.path;
  if (root.isEmpty()) co_return;
  auto reading = queued(root, [root] { return Storage::read(root); });
  NavigationSnapshot snapshot = co_await std::move(reading);
  {
    // The lock ends with this block. The mutex is not recursive, so a listener that asks for
    // metadataProblem during notify() below would hang if it were still held.
    const QMutexLocker lock(&problemsMutex());
    problems().insert(root, snapshot.metadataProblem);
    startables().insert(root, snapshot.metadataStartable);
  }
  // The controller may have been destroyed during the read. What was learned about the metadata is
  // stored by then either way.
  if (!owner) co_return;
  // Other operations may have changed the state meanwhile: resolve against it now.
  WorkspaceState next = owner->state();
  // Must come before the spaces are moved out of the snapshot two lines down.
  next.activeNavSpaceId =
      NavigationActions::resolveNextActiveNavSpaceId(snapshot.spaces, next.activeNavSpaceId, preferred);
  next.navSpaces = makeSharedList(std::move(snapshot.spaces));
  next.navCategories = makeSharedList(std::move(snapshot.categories));
  owner->replaceState(std::move(next));
  if (notify) owner->notify();
}

// An operation that answers an id: reloads only when it made or changed something.
template <typename Work>
QCoro::Task<std::optional<QString>> changeThenReload(QPointer<WorkspaceController> owner, QString root, Work work,
                                                     bool preferResult = false) {
  if (root.isEmpty()) co_return std::nullopt;
  auto running = queued(root, std::move(work));
  const std::optional<QString> id = co_await std::move(running);
  // No id means either a refusal or nothing to do. Only a refusal needs a notification, so that
  // the page looks and takes it; the state has not changed.
  if (!id) {
    if (owner && NavigationActions::hasRefusal(root)) owner->notify();
    co_return std::nullopt;
  }
  // With preferResult the answered id is tried as the next active space, which makes sense only
  // for work that answers a space id.
  auto reload = reloadInto(owner, true, preferResult ? id : std::nullopt);
  co_await std::move(reload);
  co_return id;
}

// For work without an id to answer. It cannot tell whether anything changed, so it reloads in each
// case, and the notification of that reload also lets the page find a refusal.
template <typename Work>
QCoro::Task<void> runThenReload(QPointer<WorkspaceController> owner, QString root, Work work, bool told = true) {
  if (root.isEmpty()) co_return;
  auto running = queued(root, std::move(work), told);
  co_await std::move(running);
  auto reload = reloadInto(owner, true, std::nullopt);
  co_await std::move(reload);
}

}  // namespace

// The navigator's root folder serves as the key, so reads and writes of one data root line up on
// the same queue while another root has its own.
QString NavigationActions::queueKey(const QString& root) { return Storage::navigationRootPath(root); }

// Answers a copy made under the lock. The text is empty for a clean read and for a root that was
// not read yet.
QString NavigationActions::metadataProblem(const QString& root) {
  const QMutexLocker lock(&problemsMutex());
  return problems().value(root);
}

bool NavigationActions::metadataCanStartAnew(const QString& root) {
  const QMutexLocker lock(&problemsMutex());
  return startables().value(root);
}

// Hands a refusal over once: it is removed on the way, so a second call answers empty until
// another change is refused. hasRefusal looks without removing.
QString NavigationActions::takeRefusal(const QString& root) {
  const QMutexLocker lock(&problemsMutex());
  return refusals().take(root);
}

bool NavigationActions::hasRefusal(const QString& root) {
  const QMutexLocker lock(&problemsMutex());
  return refusals().contains(root);
}

// The reload that follows also renews the stored problem, so metadataProblem answers for the new
// file from then on.
QCoro::Task<void> NavigationActions::startMetadataAnew() {
  const QString dataRoot = root();
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                            [dataRoot] { Storage::startMetadataAnew(dataRoot); });
  co_await std::move(task);
}

const WorkspaceState& NavigationActions::state() const { return controller_.state(); }

QString NavigationActions::root() const { return controller_.state().storage.path; }

// Tries the preferred space, then the current one, then the first. With spaces A and B and current
// B it stays at B; if B is gone it falls to A. No spaces give an empty id, which createNavCategory
// replaces by the default one.
QString NavigationActions::resolveNextActiveNavSpaceId(const std::vector<NavSpace>& spaces, const QString& currentId,
                                                       const std::optional<QString>& preferredId) {
  if (spaces.empty()) return QString();
  const auto has = [&spaces](const QString& id) {
    return std::any_of(spaces.begin(), spaces.end(), [&id](const NavSpace& space) { return space.id == id; });
  };
  if (preferredId && has(*preferredId)) return *preferredId;
  if (has(currentId)) return currentId;
  return spaces.front().id;
}

// The pointer leads into the list held by the given state. Copy what is needed before that state
// is replaced or a coroutine waits, as markNavItemVisited does with the tags.
const NavItem* NavigationActions::navItemById(const WorkspaceState& state, const QString& itemId) {
  for (const NavCategory& category : listItems(state.navCategories)) {
    for (const NavItem& item : category.items) {
      if (item.id == itemId) return &item;
    }
  }
  return nullptr;
}

// Finds the category that holds the link in the state, with the same limit on the pointer's life
// as navItemById.
const NavCategory* NavigationActions::navCategoryForItem(const WorkspaceState& state, const QString& itemId) {
  for (const NavCategory& category : listItems(state.navCategories)) {
    for (const NavItem& item : category.items) {
      if (item.id == itemId) return &category;
    }
  }
  return nullptr;
}

QCoro::Task<void> NavigationActions::reloadNavigationFromStorage(bool notify, std::optional<QString> preferred) {
  auto task = reloadInto(QPointer<WorkspaceController>(&controller_), notify, std::move(preferred));
  co_await std::move(task);
}

// ---- spaces -----------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> NavigationActions::createNavSpace(QString name, QString description) {
  const QString dataRoot = root();
  // The closing true makes the new space the active one after the reload.
  auto task = changeThenReload(
      QPointer<WorkspaceController>(&controller_), dataRoot,
      [dataRoot, name, description] { return Storage::createSpace(dataRoot, name, description); }, true);
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NavigationActions::renameNavSpace(QString spaceId, QString name,
                                                                      QString description) {
  const QString dataRoot = root();
  // The answered id, not the one passed in, is used to choose the active space after the reload,
  // so the selection follows even if the two differ.
  auto task = changeThenReload(
      QPointer<WorkspaceController>(&controller_), dataRoot,
      [dataRoot, spaceId, name, description] { return Storage::updateSpace(dataRoot, spaceId, name, description); },
      true);
  co_return co_await std::move(task);
}

QCoro::Task<bool> NavigationActions::deleteNavSpace(QString spaceId) {
  // The last space cannot be deleted: the answer is false and nothing is queued.
  if (!canDeleteNavSpace()) co_return false;
  const QString dataRoot = root();
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                            [dataRoot, spaceId] { Storage::deleteSpace(dataRoot, spaceId); });
  co_await std::move(task);
  co_return true;
}

// Shows the new order at once and writes it afterwards. If the write is refused or fails, the old
// order is put back.
QCoro::Task<void> NavigationActions::reorderNavSpaces(int oldIndex, int newIndex) {
  const QPointer<WorkspaceController> owner(&controller_);
  // A copy, not a reference: the state is replaced below, and the old list is needed for going
  // back.
  const WorkspaceState kept = state();
  std::vector<NavSpace> spaces = listItems(kept.navSpaces);
  const int count = static_cast<int>(spaces.size());
  // newIndex names a gap in the list before the removal, so it may equal the count, meaning the
  // end.
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) co_return;
  NavSpace moved = spaces[oldIndex];
  spaces.erase(spaces.begin() + oldIndex);
  // Taking the space out shifts the later gaps down by one. Moving A in A, B, C from 0 to 3 leaves
  // B, C and inserts at 2, giving B, C, A; moving C from 2 to 0 needs no shift and gives C, A, B.
  spaces.insert(spaces.begin() + (oldIndex < newIndex ? newIndex - 1 : newIndex), std::move(moved));
  controller_.replaceState(kept.copyWith({.navSpaces = makeSharedList(std::move(spaces))}));
  controller_.notify();
  const QString dataRoot = root();
  try {
    // The indices go to the storage as they came in, without the shift made for the list above.
    auto task = queued(dataRoot, [dataRoot, oldIndex, newIndex] {
      return Storage::reorderSpaces(dataRoot, oldIndex, newIndex);
    });
    const bool reordered = co_await std::move(task);
    if (!reordered) {
      // Nothing was written (refused, or the order did not fit): the old order shows again.
      if (owner) {
        // Only the spaces are put back, on top of the state as it is now, so other changes made
        // during the wait are kept.
        owner->replaceState(owner->state().copyWith({.navSpaces = kept.navSpaces}));
        owner->notify();
      }
      co_return;
    }
  } catch (...) {
    // A failed write goes back in the same way, then the exception is passed on to the caller.
    if (owner) {
      owner->replaceState(owner->state().copyWith({.navSpaces = kept.navSpaces}));
      owner->notify();
    }
    throw;
  }
  // Replaces the order shown in advance by what the storage now holds.
  auto reload = reloadInto(owner, true, std::nullopt);
  co_await std::move(reload);
}

bool NavigationActions::canDeleteNavSpace() const { return listItems(state().navSpaces).size() > 1; }

// Changes only the state, nothing on disk. An unknown id or the space already active does nothing,
// so listeners are not woken without cause.
void NavigationActions::selectNavSpace(const QString& spaceId) {
  const std::vector<NavSpace>& spaces = listItems(state().navSpaces);
  const bool known =
      std::any_of(spaces.begin(), spaces.end(), [&spaceId](const NavSpace& space) { return space.id == spaceId; });
  if (!known || state().activeNavSpaceId == spaceId) return;
  controller_.replaceState(state().copyWith({.activeNavSpaceId = spaceId}));
  controller_.notify();
}

// ---- categories -------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> NavigationActions::createNavCategory(QString name, QString description) {
  const QString dataRoot = root();
  // Taken now, before the job is queued, so switching spaces during the wait does not send the
  // category elsewhere. Without an active space it goes to the default one.
  QString spaceId = state().activeNavSpaceId;
  if (spaceId.isEmpty()) spaceId = NavSpace::defaultId();
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot, [dataRoot, spaceId, name, description] {
    return Storage::createCategory(dataRoot, spaceId, name, description);
  });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NavigationActions::updateNavCategory(QString categoryId, QString name,
                                                                         QString description) {
  const QString dataRoot = root();
  // The reader names a category after its folder and builds the link ids on it. After a rename,
  // ids held from before may match nothing, so the tree is read again instead of patching the
  // state.
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                               [dataRoot, categoryId, name, description] {
                                 return Storage::updateCategory(dataRoot, categoryId, name, description);
                               });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NavigationActions::duplicateNavCategory(QString categoryId) {
  const QString dataRoot = root();
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                               [dataRoot, categoryId] { return Storage::duplicateCategory(dataRoot, categoryId); });
  co_return co_await std::move(task);
}

QCoro::Task<void> NavigationActions::moveNavCategory(QString categoryId, int delta) {
  // No distance means no move, which spares a queued job and a full reload.
  if (delta == 0) co_return;
  const QString dataRoot = root();
  // The move counts within the space active at the time of the call, even if another is chosen
  // before the job runs.
  const QString spaceId = state().activeNavSpaceId;
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot, [dataRoot, spaceId, categoryId, delta] {
    Storage::moveCategory(dataRoot, spaceId, categoryId, delta);
  });
  co_await std::move(task);
}

QCoro::Task<void> NavigationActions::deleteNavCategory(QString categoryId) {
  const QString dataRoot = root();
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                            [dataRoot, categoryId] { Storage::deleteCategory(dataRoot, categoryId); });
  co_await std::move(task);
}

// ---- links ------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> NavigationActions::createNavItem(QString categoryId, QString title, QString url,
                                                                     QString description,
                                                                     std::optional<QString> emoji, QStringList tags,
                                                                     bool favorite) {
  const QString dataRoot = root();
  // Copies the arguments into the job. Only locals may be used in it: naming a member would
  // capture this, and the object may be gone when the job runs.
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot, [=] {
    return Storage::createItem(dataRoot, categoryId, title, url, description, emoji, tags, favorite);
  });
  co_return co_await std::move(task);
}

// Creates the whole list in one queued job, so an import costs one reload however many links it
// brings.
QCoro::Task<QStringList> NavigationActions::createNavItems(QString categoryId, std::vector<NavItemDraft> drafts) {
  if (drafts.empty()) co_return QStringList();
  const QPointer<WorkspaceController> owner(&controller_);
  const QString dataRoot = root();
  // This action queues its job directly, without the helpers that check for an empty root, so it
  // has to check for itself.
  if (dataRoot.isEmpty()) co_return QStringList();
  auto task = queued(dataRoot, [dataRoot, categoryId, drafts] { return Storage::createItems(dataRoot, categoryId, drafts); });
  const Storage::CreatedItems created = co_await std::move(task);
  // Only the first failure is logged. The reload follows all the same, so the links that were made
  // appear, and their ids are answered.
  if (!created.firstFailure.isEmpty()) {
    DiagnosticLog::error(QStringLiteral("navigation.import"), created.firstFailure);
  }
  auto reload = reloadInto(owner, true, std::nullopt);
  co_await std::move(reload);
  co_return created.ids;
}

QCoro::Task<std::optional<QString>> NavigationActions::updateNavItem(QString itemId, QString targetCategoryId,
                                                                     QString title, QString url, QString description,
                                                                     std::optional<QString> emoji, QStringList tags,
                                                                     bool favorite) {
  const QString dataRoot = root();
  // A link's id holds its category and file name, so a new title or target category can change it.
  // Callers go on with the answered id, not with the one they passed.
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot, [=] {
    return Storage::updateItem(dataRoot, itemId, targetCategoryId, title, url, description, emoji, tags, favorite);
  });
  co_return co_await std::move(task);
}

QCoro::Task<void> NavigationActions::toggleNavItemFavorite(QString itemId) {
  // A link the state does not know is not queued at all.
  if (navItemById(state(), itemId) == nullptr) co_return;
  const QString dataRoot = root();
  // Flipped inside the queued job: a second click before the first is written flips its result.
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                               [dataRoot, itemId] { return Storage::toggleItemFavorite(dataRoot, itemId); });
  co_await std::move(task);
}

QCoro::Task<std::optional<QString>> NavigationActions::duplicateNavItem(QString itemId) {
  const QString dataRoot = root();
  auto task = changeThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                               [dataRoot, itemId] { return Storage::duplicateItem(dataRoot, itemId); });
  co_return co_await std::move(task);
}

QCoro::Task<void> NavigationActions::markNavItemVisited(QString itemId) {
  const NavItem* item = navItemById(state(), itemId);
  if (item == nullptr) co_return;
  const QString dataRoot = root();
  // Time and tags are taken before the wait: the visit gets the moment of the click, not of the
  // write, and item points into a state that may be replaced meanwhile.
  const QString visit = currentTimestamp();
  const QStringList tags = item->tags;
  // Opening a link is no change the user asked for: a refused visit is only logged.
  auto task = runThenReload(
      QPointer<WorkspaceController>(&controller_), dataRoot,
      [dataRoot, itemId, visit, tags] { Storage::updateItemLastVisit(dataRoot, itemId, visit, tags); }, false);
  co_await std::move(task);
}

QCoro::Task<void> NavigationActions::moveNavItem(QString categoryId, int delta, QString itemId) {
  // As in moveNavCategory, no distance queues nothing. Otherwise the reload shows the stored
  // order, whether or not the link could move.
  if (delta == 0) co_return;
  const QString dataRoot = root();
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot, [dataRoot, categoryId, delta, itemId] {
    Storage::moveItem(dataRoot, categoryId, itemId, delta);
  });
  co_await std::move(task);
}

QCoro::Task<void> NavigationActions::deleteNavItem(QString itemId) {
  const QString dataRoot = root();
  auto task = runThenReload(QPointer<WorkspaceController>(&controller_), dataRoot,
                            [dataRoot, itemId] { Storage::deleteItem(dataRoot, itemId); });
  co_await std::move(task);
}

// The data root is a parameter, not read from the state, so the icon goes to the root the caller
// names even if another has been opened since. It does not reload: readItem finds the icon beside
// the link file at the next read. False is also the answer when damaged metadata refuses the
// write.
QCoro::Task<bool> NavigationActions::storeSiteIcon(QString dataRoot, QString itemId, QByteArray bytes) {
  if (dataRoot.isEmpty()) co_return false;
  auto task = queued(dataRoot, [dataRoot, itemId, bytes] { return Storage::writeIcon(dataRoot, itemId, bytes); });
  co_return co_await std::move(task);
}
