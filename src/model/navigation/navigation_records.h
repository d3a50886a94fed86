#pragma once

// Every record of the link navigator.
#include "model/navigation/nav_category.h"  // IWYU pragma: export
#include "model/navigation/nav_item.h"      // IWYU pragma: export
#include "model/navigation/nav_space.h"     // IWYU pragma: export
