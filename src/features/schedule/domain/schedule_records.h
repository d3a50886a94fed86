#pragma once

// Every record and rule of the schedule module.
#include "features/schedule/domain/schedule_category.h"  // IWYU pragma: export
#include "features/schedule/domain/schedule_dates.h"     // IWYU pragma: export
#include "features/schedule/domain/schedule_edit.h"      // IWYU pragma: export
#include "features/schedule/domain/schedule_event.h"     // IWYU pragma: export
