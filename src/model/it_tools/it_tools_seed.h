#pragma once

#include <vector>

#include "model/it_tools/it_tool_category.h"

// The built-in tool catalogue a stored catalogue is completed with. The tools fill it with their
// categories; until then every start begins with an empty catalogue.
inline std::vector<ITToolCategory> buildDefaultITToolCategories() { return {}; }
