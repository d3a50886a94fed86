/*
 * Finds or creates the passwords UI state as a direct child of the shell services, and announces
 * each stored status, even an equal one.
 */
#include "features/passwords/presentation/passwords_ui_state.h"

#include "app/shell/shell_services.h"

PasswordsUiState& PasswordsUiState::of(ShellServices& services) {
  if (auto* state = services.findChild<PasswordsUiState*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *state;
  }
  return *new PasswordsUiState(&services);
}

void PasswordsUiState::setModuleStatus(const PasswordModuleStatus& status) {
  moduleStatus_ = status;
  Q_EMIT changed();
}
