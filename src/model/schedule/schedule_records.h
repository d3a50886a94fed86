#pragma once

// Every record and rule of the schedule module.
#include "model/schedule/schedule_category.h"  // IWYU pragma: export
#include "model/schedule/schedule_dates.h"     // IWYU pragma: export
#include "model/schedule/schedule_edit.h"      // IWYU pragma: export
#include "model/schedule/schedule_event.h"     // IWYU pragma: export
