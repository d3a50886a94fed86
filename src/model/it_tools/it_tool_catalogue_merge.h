#pragma once

#include <vector>

#include "model/it_tools/it_tool_category.h"

// A stored catalogue completed with what the built-in one has and it lacks: each stored
// category in order, with the tools of its built-in twin (same id) that it lacks appended in
// built-in order, then the built-in categories whose ids it lacks. Stored tools and texts are
// never removed, reordered or changed.
std::vector<ITToolCategory> mergeMissingDefaultItTools(const std::vector<ITToolCategory>& stored,
                                                       const std::vector<ITToolCategory>& builtIn);
