#pragma once

// Every record of the tool catalogue and its tabs.
#include "features/it_tools/domain/it_tool_category.h"
#include "features/it_tools/domain/it_tool_item.h"
#include "features/it_tools/domain/it_tool_run_record.h"
#include "features/it_tools/domain/it_tool_tab_entry.h"
