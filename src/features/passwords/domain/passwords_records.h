#pragma once

// Every record of the passwords module.
#include "features/passwords/domain/password_entry.h"          // IWYU pragma: export
#include "features/passwords/domain/password_module_status.h"  // IWYU pragma: export
#include "features/passwords/domain/password_vault.h"          // IWYU pragma: export
