#pragma once

#include <vector>

// The four built-in categories with their texts, in display order. Each tool registers itself
// from its own folder under tools/ with its category and its place there.
struct ItToolCategoryOrder {
  const char* id;
  const char* name;
  const char* description;
  const char* focus;
};

const std::vector<ItToolCategoryOrder>& itToolCatalogueOrder();
