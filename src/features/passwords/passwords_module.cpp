// The passwords module as the kernel knows it: its row of the whole-state read and write (the
// vault index; vault files are written by its own operations), its folder, its part of the
// state's JSON form and its reload after each load.
#include "app/state/workspace_controller.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_state_json.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"
#include "features/passwords/passwords_actions.h"

namespace {

using namespace state_json;

QStringList readPasswords(const QString& root, WorkspaceRead& read) {
  PasswordsModuleStorage::restrictFileModes(root);
  WorkspaceState& state = read.state;
  PasswordsRead passwords =
      PasswordsModuleStorage::read(root, listItems(state.passwordEntries), listItems(state.passwordVaults));
  state.passwordVaults = makeSharedList(std::move(passwords.snapshot.vaults));
  state.passwordEntries = makeSharedList(std::move(passwords.snapshot.entries));
  state.passwordsGeneration = PasswordsGeneration{passwords.generation};
  read.leftUnread += passwords.leftAlone;
  return {};
}

void writePasswords(const QString& root, const WorkspaceState& state) {
  PasswordsModuleStorage::write(root, listItems(state.passwordVaults), listItems(state.passwordEntries),
                                state.passwordsGeneration.value);
}

QString resolvePasswordEntry(const std::vector<PasswordEntry>& entries, const QString& vaultId, const QString& stored) {
  const QString wanted = stored.trimmed();
  if (wanted.isEmpty()) return QString();
  for (const PasswordEntry& entry : entries) {
    if (entry.vaultId == vaultId && entry.id == wanted) return wanted;
  }
  return QString();
}

// The vault selection may name a vault not read yet; the entry must be the vault's.
void readPasswordsJson(const Json& json, const WorkspaceState& fallback, WorkspaceState& state) {
  state.passwordVaults = recordsOr(json, "passwordVaults", fallback.passwordVaults);
  state.passwordEntries = recordsOr(json, "passwordEntries", fallback.passwordEntries);
  state.activePasswordVaultId = nonBlankOr(textOr(json, "activePasswordVaultId", fallback.activePasswordVaultId),
                                           firstId(listItems(state.passwordVaults)));
  state.activePasswordEntryId =
      resolvePasswordEntry(listItems(state.passwordEntries), state.activePasswordVaultId,
                           textOr(json, "activePasswordEntryId", fallback.activePasswordEntryId));
  if (const Json* generation = jsonField(json, "passwordsGeneration"); generation && generation->is_number_unsigned()) {
    state.passwordsGeneration = PasswordsGeneration{generation->get<quint64>()};
  }
}

QCoro::Task<void> reloadPasswords(WorkspaceController& controller) {
  auto task = PasswordsActions(controller).reloadPasswordsFromStorage(false);
  co_await std::move(task);
}

// The passwords route opens on the first vault with no entry chosen.
void enterPasswordsRoute(WorkspaceRoute route, WorkspaceState& next) {
  if (route != WorkspaceRoute::passwords) {
    return;
  }
  const std::vector<PasswordVault>& vaults = listItems(next.passwordVaults);
  next.activePasswordVaultId = vaults.empty() ? QString() : vaults.front().id;
  next.activePasswordEntryId = QString();
}

const WorkspaceModuleRegistration passwordsRegistration({
    .name = "passwords",
    .label = "密码库",
    .fields = {WorkspaceStateField::passwordVaults, WorkspaceStateField::passwordEntries,
               WorkspaceStateField::passwordsGeneration},
    // The entry the reload picks after each load.
    .unstoredFields = {WorkspaceStateField::activePasswordEntryId},
    .inWriteScope = true,
    // Written only when changed: every vault file write is a key derivation or a re-encryption.
    .onlyWhenChanged = true,
    .damagedLog = "passwords.corrupt",
    .read = readPasswords,
    .write = writePasswords,
    .folders = {{"passwords", false, true}},
    .readJson = readPasswordsJson,
    .reload = reloadPasswords,
    .enterRoute = enterPasswordsRoute,
    // The master password belongs to the root it was typed for: the next root starts locked.
    .leaveRoot = [] { PasswordsModuleSession::close(); },
});

}  // namespace
