#pragma once

#include <QObject>
#include <optional>

#include "model/passwords/password_module_status.h"

class ShellServices;

// The passwords route's UI state of one shell, shared by its page and its vault pane: the
// module status the page learnt last. It lives as long as the shell's services.
class PasswordsUiState : public QObject {
  Q_OBJECT
 public:
  // The state of that shell, created on first use.
  static PasswordsUiState& of(ShellServices& services);

  const std::optional<PasswordModuleStatus>& moduleStatus() const { return moduleStatus_; }
  void setModuleStatus(const PasswordModuleStatus& status);
  // Whether the data root holds a secure store, which is what keeps a new vault.
  bool hasSecureStore() const { return moduleStatus_ && moduleStatus_->mode == PasswordStorageMode::kdbxVaults; }

 Q_SIGNALS:
  void changed();

 private:
  using QObject::QObject;

  std::optional<PasswordModuleStatus> moduleStatus_;
};
