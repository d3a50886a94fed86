#pragma once

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "features/passwords/domain/password_entry.h"
#include "features/passwords/domain/password_vault.h"

class QLabel;
class QVBoxLayout;
class ShellServices;

// The passwords route's middle pane: every vault in state order, in every state of the module,
// with its create, edit, delete and select actions.
class PasswordsVaultPane : public ShellPage {
  Q_OBJECT
 public:
  explicit PasswordsVaultPane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QCoro::Task<void> promptCreatePasswordVault();
  QCoro::Task<void> promptEditPasswordVault(QString vaultId);
  QCoro::Task<void> promptDeletePasswordVault(QString vaultId);

 private:
  QWidget* buildRow(const WorkspaceState& state, const PasswordVault& vault, bool selected);

  ShellServices& services_;
  QLabel* count_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  DrawnList<PasswordVault> drawnVaults_;
  DrawnList<PasswordEntry> drawnEntries_;
  QString drawnActive_;
};
