#pragma once

// Every record of the link navigator.
#include "features/navigation/domain/nav_category.h"  // IWYU pragma: export
#include "features/navigation/domain/nav_item.h"      // IWYU pragma: export
#include "features/navigation/domain/nav_space.h"     // IWYU pragma: export
