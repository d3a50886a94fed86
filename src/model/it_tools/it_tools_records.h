#pragma once

// Every record of the tool catalogue and its tabs.
#include "model/it_tools/it_tool_category.h"
#include "model/it_tools/it_tool_item.h"
#include "model/it_tools/it_tool_run_record.h"
#include "model/it_tools/it_tool_tab_entry.h"
