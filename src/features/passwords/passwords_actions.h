#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/state/workspace_state.h"

class WorkspaceController;

// What the entry dialog hands over for a new or edited entry.
struct PasswordEntryDraft {
  QString vaultId;
  QString title;
  QString account;
  QString password;  // taken exactly as typed
  QString website;
  QString notes;
  QStringList tags;
  bool favorite = false;
};

// The controller's passwords operations, reached as PasswordsActions(controller). The vault and
// entry operations build new lists, replace the state and notify and persist (a blank name or
// title changes nothing). The gate operations (inspect, unlock, lock, initialise, import,
// migrate) run after every persist asked for before them, on a worker of their own (never the
// root I/O queue, so they hold no later save), and end in a reload of the module's data with
// notification; their failures reach the caller.
class PasswordsActions {
 public:
  explicit PasswordsActions(WorkspaceController& controller) : controller_(controller) {}

  // --- vaults ----------------------------------------------------------------------------------
  void createPasswordVault(const QString& name, const QString& description);
  void updatePasswordVault(const QString& vaultId, const QString& name, const QString& description);
  void deletePasswordVault(const QString& vaultId);
  void selectPasswordVault(const QString& vaultId);
  // The indexes of a list drag: newIndex may be the count (the end).
  void reorderPasswordVaults(int oldIndex, int newIndex);

  // --- entries ---------------------------------------------------------------------------------
  void createPasswordEntry(const PasswordEntryDraft& draft);
  void updatePasswordEntry(const QString& entryId, const PasswordEntryDraft& draft);
  void deletePasswordEntry(const QString& entryId);
  void selectPasswordEntry(const QString& entryId);
  void markPasswordEntryUsed(const QString& entryId);
  std::optional<PasswordEntry> passwordEntryById(const QString& entryId) const;

  // Re-reads the store at the state's root; the selection stays where it still can.
  QCoro::Task<void> reloadPasswordsFromStorage(bool notify);

  // --- the module's gate -------------------------------------------------------------------------
  QCoro::Task<PasswordModuleStatus> inspectPasswordModule();
  // False for a wrong password or a root without a secure store; nothing is reloaded then.
  QCoro::Task<bool> unlockPasswordModule(QString masterPassword);
  QCoro::Task<void> lockPasswordModule();
  QCoro::Task<void> initializePasswordModule(QString masterPassword);
  QCoro::Task<void> importKdbxPasswordVault(QString modulePassword, QString sourcePassword, QString sourcePath);
  QCoro::Task<void> migrateLegacyPasswordsToKdbx(QString masterPassword);

  // --- rules (pure) ---------------------------------------------------------------------------
  static QString resolveNextActivePasswordVaultId(const std::vector<PasswordVault>& vaults,
                                                  const std::optional<QString>& preferredVaultId = std::nullopt);
  static QString resolveNextActivePasswordEntryId(const std::vector<PasswordEntry>& entries, const QString& vaultId,
                                                  const std::optional<QString>& preferredEntryId = std::nullopt);
  // Each tag trimmed, blanks and later duplicates dropped.
  static QStringList normalizePasswordTags(const QStringList& tags);

 private:
  // Coroutines outlive the actions object (often a temporary): they keep only the controller.
  static QCoro::Task<void> reloadInto(QPointer<WorkspaceController> owner, bool notify);
  template <typename Work>
  static auto runGate(QPointer<WorkspaceController> owner, Work work);
  template <typename Work>
  static QCoro::Task<void> runGateThenReload(QPointer<WorkspaceController> owner, Work work);

  // Initialise or migrate: the storage operation on the root with the new master password.
  QCoro::Task<void> runWithNewMasterPassword(void (*operation)(const QString& root, const QString& password),
                                             QString masterPassword);

  const WorkspaceState& state() const;
  void commit(WorkspaceState next);

  WorkspaceController& controller_;
};
