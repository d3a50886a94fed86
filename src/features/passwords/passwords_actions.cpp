/*
 * Turns user actions on vaults and entries into new workspace states, and runs the master password
 * operations away from the calling thread. An edit copies the current state, swaps in a rebuilt
 * list, settles which vault and entry are active and hands the result to commit, which announces
 * and persists it. Unlocking, locking, setting up, importing and migrating first wait for the
 * persists already asked for, then work on the gate's pool, and then reload vaults and entries
 * from storage into the state. The coroutines hold the controller through a QPointer and test it
 * after a wait before they touch it again.
 */
#include "features/passwords/passwords_actions.h"

#include <algorithm>

#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "features/passwords/domain/password_health.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

namespace {

// The gate's work (bcrypt, key derivations of whole vault files) runs here, not on the root I/O
// queue: a slow unlock or import never holds the saves queued behind it.
QThreadPool* passwordGatePool() {
  // With one worker, an unlock, a lock and an import queued together run one after another, so two
  // of them never change the session or the vault files side by side.
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-password-gate"), 1);
  return pool;
}

// The result points into the vector passed in, so it holds only while that vector exists and is
// not changed. An unknown id gives null.
const PasswordEntry* findEntry(const std::vector<PasswordEntry>& entries, const QString& entryId) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const PasswordEntry& e) { return e.id == entryId; });
  return it == entries.end() ? nullptr : &*it;
}

bool hasVault(const std::vector<PasswordVault>& vaults, const QString& vaultId) {
  return std::any_of(vaults.begin(), vaults.end(), [&](const PasswordVault& v) { return v.id == vaultId; });
}

// The draft's fields on an entry; id, group path and last use stay.
void applyDraft(PasswordEntry& entry, const PasswordEntryDraft& draft, const QString& timestamp) {
  // The vault comes from the draft too, so editing an entry can move it to another vault.
  entry.vaultId = draft.vaultId;
  entry.title = draft.title.trimmed();
  entry.account = draft.account.trimmed();
  // Taken as typed, unlike the trimmed fields around it: a space at either end may be part of the
  // password.
  entry.password = draft.password;
  entry.website = draft.website.trimmed();
  entry.notes = draft.notes.trimmed();
  entry.tags = PasswordsActions::normalizePasswordTags(draft.tags);
  entry.favorite = draft.favorite;
  entry.updatedAt = timestamp;
}

}  // namespace

// ---- controller glue ----------------------------------------------------------------------------

const WorkspaceState& PasswordsActions::state() const { return controller_.state(); }

// The state is replaced first, so that the notification and the persist both work on the new one.
void PasswordsActions::commit(WorkspaceState next) {
  controller_.replaceState(std::move(next));
  controller_.notifyAndPersist();
}

// ---- rules ----------------------------------------------------------------------------------------

QString PasswordsActions::resolveNextActivePasswordVaultId(const std::vector<PasswordVault>& vaults,
                                                           const std::optional<QString>& preferredVaultId) {
  if (vaults.empty()) {
    return QString();
  }
  // A preferred id counts only while a vault still has it; a stale or absent one falls through to
  // the first vault in list order.
  if (preferredVaultId && hasVault(vaults, *preferredVaultId)) {
    return *preferredVaultId;
  }
  return vaults.front().id;
}

// No preference and an empty preference mean different things here. With entries e1 and e2 in the
// vault, nullopt gives e1, an empty or blank text gives no selection, "e2" gives e2, and the id of
// a deleted entry gives e1. A vault without entries gives an empty id whatever is preferred.
QString PasswordsActions::resolveNextActivePasswordEntryId(const std::vector<PasswordEntry>& entries,
                                                           const QString& vaultId,
                                                           const std::optional<QString>& preferredEntryId) {
  std::vector<const PasswordEntry*> taking;
  for (const PasswordEntry& entry : entries) {
    // An empty vault id sets no limit: entries of every vault are candidates. Callers that want no
    // selection when there is no vault have to handle that case themselves.
    if (vaultId.isEmpty() || entry.vaultId == vaultId) {
      taking.push_back(&entry);
    }
  }
  if (taking.empty()) {
    return QString();
  }
  if (!preferredEntryId) {
    return taking.front()->id;
  }
  const QString preferred = preferredEntryId->trimmed();
  // The user may have a vault open with no entry chosen, as after selectPasswordVault; keeping the
  // empty id stops a reload from picking an entry for them.
  if (preferred.isEmpty()) {
    return QString();
  }
  const bool present =
      std::any_of(taking.begin(), taking.end(), [&](const PasswordEntry* entry) { return entry->id == preferred; });
  return present ? preferred : taking.front()->id;
}

// Keeps the first occurrence and its position, and compares with case: " work", "Work", "work "
// and "" become "work" and "Work".
QStringList PasswordsActions::normalizePasswordTags(const QStringList& tags) {
  QStringList normalized;
  for (const QString& tag : tags) {
    const QString trimmed = tag.trimmed();
    if (!trimmed.isEmpty() && !normalized.contains(trimmed)) {
      normalized.append(trimmed);
    }
  }
  return normalized;
}

// Returns a copy, so the caller can keep it after a later commit has replaced the state.
std::optional<PasswordEntry> PasswordsActions::passwordEntryById(const QString& entryId) const {
  const PasswordEntry* entry = findEntry(listItems(state().passwordEntries), entryId);
  return entry ? std::optional<PasswordEntry>(*entry) : std::nullopt;
}

// ---- vaults ---------------------------------------------------------------------------------------

void PasswordsActions::createPasswordVault(const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    return;
  }
  PasswordVault vault;
  vault.id = makeTimeId(QStringLiteral("password-vault-"));
  vault.name = trimmed;
  vault.description = description.trimmed();
  vault.format = QStringLiteral("kdbx");
  // The list in the state is shared, so the change is made on a copy and put into the next state
  // as a new list.
  std::vector<PasswordVault> vaults = listItems(state().passwordVaults);
  vaults.push_back(vault);
  WorkspaceState next = state();
  next.passwordVaults = makeSharedList(std::move(vaults));
  next.activePasswordVaultId = vault.id;
  // The new vault has no entries yet, and the entry active before belongs to another vault.
  next.activePasswordEntryId = QString();
  commit(std::move(next));
}

void PasswordsActions::updatePasswordVault(const QString& vaultId, const QString& name, const QString& description) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) {
    return;
  }
  std::vector<PasswordVault> vaults = listItems(state().passwordVaults);
  for (PasswordVault& vault : vaults) {
    if (vault.id == vaultId) {
      vault = vault.copyWith(trimmed, description.trimmed());
    }
  }
  WorkspaceState next = state();
  next.passwordVaults = makeSharedList(std::move(vaults));
  commit(std::move(next));
}

// Removes the vault together with its entries, then picks the first remaining vault and that
// vault's first entry as active.
void PasswordsActions::deletePasswordVault(const QString& vaultId) {
  std::vector<PasswordVault> vaults;
  for (const PasswordVault& vault : listItems(state().passwordVaults)) {
    if (vault.id != vaultId) {
      vaults.push_back(vault);
    }
  }
  std::vector<PasswordEntry> entries;
  for (const PasswordEntry& entry : listItems(state().passwordEntries)) {
    if (entry.vaultId != vaultId) {
      entries.push_back(entry);
    }
  }
  WorkspaceState next = state();
  next.activePasswordVaultId = resolveNextActivePasswordVaultId(vaults);
  // Without this test an empty vault id would make the resolver consider every entry, including
  // one whose vault is not in the list.
  next.activePasswordEntryId = next.activePasswordVaultId.isEmpty()
                                   ? QString()
                                   : resolveNextActivePasswordEntryId(entries, next.activePasswordVaultId);
  // The lists are moved only now because the resolver calls above still read them.
  next.passwordVaults = makeSharedList(std::move(vaults));
  next.passwordEntries = makeSharedList(std::move(entries));
  commit(std::move(next));
}

void PasswordsActions::selectPasswordVault(const QString& vaultId) {
  WorkspaceState next = state();
  // An id that no vault has selects the first vault instead of leaving the selection unchanged.
  next.activePasswordVaultId = resolveNextActivePasswordVaultId(listItems(state().passwordVaults), vaultId);
  next.activePasswordEntryId = QString();
  commit(std::move(next));
}

// newIndex is a gap in the list as it stands before the move, so it may equal the count, which
// means behind the last vault. Indexes out of range change nothing.
void PasswordsActions::reorderPasswordVaults(int oldIndex, int newIndex) {
  std::vector<PasswordVault> vaults = listItems(state().passwordVaults);
  const int count = static_cast<int>(vaults.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
    return;
  }
  PasswordVault moved = vaults[static_cast<std::size_t>(oldIndex)];
  vaults.erase(vaults.begin() + oldIndex);
  // Taking the vault out shifts the later ones down by one. In A, B, C, moving 0 to 3 inserts at 2
  // and gives B, C, A; moving 2 to 0 needs no correction and gives C, A, B.
  const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
  vaults.insert(vaults.begin() + target, std::move(moved));
  WorkspaceState next = state();
  next.passwordVaults = makeSharedList(std::move(vaults));
  commit(std::move(next));
}

// ---- entries --------------------------------------------------------------------------------------

void PasswordsActions::createPasswordEntry(const PasswordEntryDraft& draft) {
  if (draft.title.trimmed().isEmpty()) {
    return;
  }
  const QString timestamp = currentTimestamp();
  PasswordEntry entry;
  // This id is no UUID text. When the vault file is saved, the KDBX entry gets a UUID of its own
  // and the session's memo maps this id to it, so the state can go on using the id.
  entry.id = makeTimeId(QStringLiteral("password-entry-"));
  applyDraft(entry, draft, timestamp);
  std::vector<PasswordEntry> entries = listItems(state().passwordEntries);
  entries.push_back(entry);
  WorkspaceState next = state();
  next.passwordEntries = makeSharedList(std::move(entries));
  next.activePasswordVaultId = draft.vaultId;
  next.activePasswordEntryId = entry.id;
  commit(std::move(next));
}

void PasswordsActions::updatePasswordEntry(const QString& entryId, const PasswordEntryDraft& draft) {
  if (draft.title.trimmed().isEmpty()) {
    return;
  }
  const QString timestamp = currentTimestamp();
  std::vector<PasswordEntry> entries = listItems(state().passwordEntries);
  for (PasswordEntry& entry : entries) {
    if (entry.id == entryId) {
      applyDraft(entry, draft, timestamp);
    }
  }
  WorkspaceState next = state();
  next.passwordEntries = makeSharedList(std::move(entries));
  // The active vault follows the draft, so an entry moved by the edit stays in view.
  next.activePasswordVaultId = draft.vaultId;
  next.activePasswordEntryId = entryId;
  commit(std::move(next));
}

void PasswordsActions::deletePasswordEntry(const QString& entryId) {
  // A reference into the current state, not a copy: it and the pointer found in it are used only
  // before commit replaces that state.
  const std::vector<PasswordEntry>& current = listItems(state().passwordEntries);
  const PasswordEntry* deleted = findEntry(current, entryId);
  if (deleted == nullptr) {
    return;
  }
  const QString deletedVaultId = deleted->vaultId;
  std::vector<PasswordEntry> entries;
  for (const PasswordEntry& entry : current) {
    if (entry.id != entryId) {
      entries.push_back(entry);
    }
  }
  WorkspaceState next = state();
  // The deleted entry's vault stays active if it still exists, and its first remaining entry
  // becomes active. Deleting e2 from e1, e2, e3 therefore selects e1, not the neighbour e3.
  next.activePasswordVaultId = resolveNextActivePasswordVaultId(listItems(state().passwordVaults), deletedVaultId);
  next.activePasswordEntryId = next.activePasswordVaultId.isEmpty()
                                   ? QString()
                                   : resolveNextActivePasswordEntryId(entries, next.activePasswordVaultId);
  next.passwordEntries = makeSharedList(std::move(entries));
  commit(std::move(next));
}

void PasswordsActions::selectPasswordEntry(const QString& entryId) {
  const PasswordEntry* entry = findEntry(listItems(state().passwordEntries), entryId);
  if (entry == nullptr) {
    return;
  }
  WorkspaceState next = state();
  // Setting the vault as well keeps the two active ids consistent when the entry belongs to a
  // vault other than the one shown.
  next.activePasswordVaultId = entry->vaultId;
  next.activePasswordEntryId = entry->id;
  commit(std::move(next));
}

void PasswordsActions::markPasswordEntryUsed(const QString& entryId) {
  const QString timestamp = currentTimestamp();
  std::vector<PasswordEntry> entries = listItems(state().passwordEntries);
  for (PasswordEntry& entry : entries) {
    if (entry.id == entryId) {
      // Only the last use changes; updatedAt stays, since using an entry does not edit it.
      entry.lastUsedAt = timestamp;
    }
  }
  WorkspaceState next = state();
  next.passwordEntries = makeSharedList(std::move(entries));
  commit(std::move(next));
}

// ---- reload ---------------------------------------------------------------------------------------

QCoro::Task<void> PasswordsActions::reloadPasswordsFromStorage(bool notify) {
  auto task = reloadInto(QPointer<WorkspaceController>(&controller_), notify);
  co_await std::move(task);
}

// Needs a live owner at the call, as it is read before the first wait. Everything the worker needs
// is copied out up front, because the state may be replaced while the read runs.
QCoro::Task<void> PasswordsActions::reloadInto(QPointer<WorkspaceController> owner, bool notify) {
  const WorkspaceState& before = owner->state();
  const QString root = before.storage.path;
  // Storage falls back on these lists when there is no secure store and the older layout is read.
  std::vector<PasswordEntry> fallbackEntries = listItems(before.passwordEntries);
  std::vector<PasswordVault> fallbackVaults = listItems(before.passwordVaults);
  auto reading = runOn(
      rootIoQueue(), [root, fallbackEntries = std::move(fallbackEntries), fallbackVaults = std::move(fallbackVaults)] {
        PasswordsRead read = PasswordsModuleStorage::read(root, fallbackEntries, fallbackVaults);
        // The page lists every entry with its health as soon as the state arrives.
        warmPasswordHealthFacts(read.snapshot.entries);
        return read;
      });
  PasswordsRead read = co_await std::move(reading);
  // The controller may have been destroyed during the read; the result is then dropped.
  if (!owner) {
    co_return;
  }
  // Other operations may have run while the store was read: resolve against the state now.
  WorkspaceState next = owner->state();
  // A selection made while the read was running is kept if the vault, and likewise the entry, is
  // in what was read.
  const QString vaultId = resolveNextActivePasswordVaultId(read.snapshot.vaults, next.activePasswordVaultId);
  const QString entryId = resolveNextActivePasswordEntryId(read.snapshot.entries, vaultId, next.activePasswordEntryId);
  next.activePasswordVaultId = vaultId;
  next.activePasswordEntryId = vaultId.isEmpty() ? QString() : entryId;
  next.passwordVaults = makeSharedList(std::move(read.snapshot.vaults));
  next.passwordEntries = makeSharedList(std::move(read.snapshot.entries));
  // Ties the entries to the session they were read under. PasswordsModuleStorage::write accepts
  // only a state of the current generation, so this must change together with the lists.
  next.passwordsGeneration = PasswordsGeneration{read.generation};
  owner->replaceState(std::move(next));
  if (notify) {
    owner->notifyAndPersist();
  }
}

// ---- the gate -------------------------------------------------------------------------------------

// Waits for the persists asked for so far (their snapshots belong to the session as it is),
// then runs the work on the gate's own worker with the state's root.
template <typename Work>
auto PasswordsActions::runGate(QPointer<WorkspaceController> owner, Work work) {
  using Result = std::invoke_result_t<Work&, const QString&>;
  // The lambda captures nothing and takes owner and work as parameters, which are kept in the
  // coroutine's frame. Captures would live in the temporary lambda object, which is gone once this
  // statement ends while the coroutine is still waiting.
  return [](QPointer<WorkspaceController> owner, Work work) -> QCoro::Task<Result> {
    // Read before the wait, so the work uses the root that was current when the operation was
    // asked for, and owner is not needed afterwards.
    const QString root = owner->state().storage.path;
    auto persisted = owner->whenPersisted();
    co_await std::move(persisted);
    auto running = runOn(passwordGatePool(), [root, work = std::move(work)]() mutable { return work(root); });
    co_return co_await std::move(running);
  }(std::move(owner), std::move(work));
}

QCoro::Task<PasswordModuleStatus> PasswordsActions::inspectPasswordModule() {
  const QString root = state().storage.path;
  // Does not wait for pending persists, but shares the gate's single worker, so it runs after an
  // unlock or import that is already queued.
  auto inspecting = runOn(passwordGatePool(), [root] { return PasswordsModuleStorage::inspect(root); });
  co_return co_await std::move(inspecting);
}

QCoro::Task<bool> PasswordsActions::unlockPasswordModule(QString masterPassword) {
  QPointer<WorkspaceController> owner(&controller_);
  auto unlocking = runGate(owner, [masterPassword](const QString& root) mutable {
    const bool unlocked = PasswordsModuleStorage::unlock(root, masterPassword);
    wipeText(masterPassword);
    return unlocked;
  });
  // Has to follow the capture above, which supplies the worker's password, and comes before the
  // wait because this frame lives through the whole key derivation.
  wipeText(masterPassword);
  const bool unlocked = co_await std::move(unlocking);
  // A wrong password leaves the state as it is. After a right one the reload brings in the
  // entries, which storage returns only while the session is open.
  if (unlocked && owner) {
    auto reload = reloadInto(owner, true);
    co_await std::move(reload);
  }
  co_return unlocked;
}

template <typename Work>
QCoro::Task<void> PasswordsActions::runGateThenReload(QPointer<WorkspaceController> owner, Work work) {
  // owner is passed as a copy because it is tested again below. An exception coming out of the
  // wait skips the reload.
  auto running = runGate(owner, std::move(work));
  co_await std::move(running);
  if (owner) {
    auto reload = reloadInto(owner, true);
    co_await std::move(reload);
  }
}

QCoro::Task<void> PasswordsActions::lockPasswordModule() {
  // The session closes only after earlier persists are done, as their snapshots belong to the open
  // session. The reload then replaces the state with what a closed session may read: the vaults of
  // the index without their entries.
  auto locking = runGateThenReload(QPointer<WorkspaceController>(&controller_),
                                   [](const QString&) { PasswordsModuleSession::close(); });
  co_await std::move(locking);
}

QCoro::Task<void> PasswordsActions::initializePasswordModule(QString masterPassword) {
  auto initializing =
      runWithNewMasterPassword(&PasswordsModuleStorage::initializeSecureStore, std::move(masterPassword));
  co_await std::move(initializing);
}

// Shared by setup and migration, whose storage functions both take the root and the new master
// password. The reload afterwards makes the state reflect the store just created.
QCoro::Task<void> PasswordsActions::runWithNewMasterPassword(void (*operation)(const QString& root,
                                                                               const QString& password),
                                                             QString masterPassword) {
  auto running = runGateThenReload(QPointer<WorkspaceController>(&controller_),
                                   [operation, masterPassword](const QString& root) mutable {
                                     operation(root, masterPassword);
                                     wipeText(masterPassword);
                                   });
  wipeText(masterPassword);
  co_await std::move(running);
}

QCoro::Task<void> PasswordsActions::importKdbxPasswordVault(QString modulePassword, QString sourcePassword,
                                                            QString sourcePath) {
  auto importing =
      runGateThenReload(QPointer<WorkspaceController>(&controller_),
                        [modulePassword, sourcePassword, sourcePath](const QString& root) mutable {
                          // modulePassword is for the secure store, sourcePassword opens the file
                          // being imported; the two may differ.
                          PasswordsModuleStorage::importKdbxVault(root, modulePassword, sourcePassword, sourcePath);
                          wipeText(modulePassword);
                          wipeText(sourcePassword);
                        });
  wipeText(modulePassword);
  wipeText(sourcePassword);
  co_await std::move(importing);
}

QCoro::Task<void> PasswordsActions::migrateLegacyPasswordsToKdbx(QString masterPassword) {
  auto migrating = runWithNewMasterPassword(&PasswordsModuleStorage::migrateLegacyToKdbx, std::move(masterPassword));
  co_await std::move(migrating);
}
