#pragma once

// Every record of the passwords module.
#include "model/passwords/password_entry.h"          // IWYU pragma: export
#include "model/passwords/password_module_status.h"  // IWYU pragma: export
#include "model/passwords/password_vault.h"          // IWYU pragma: export
