#pragma once

#include <array>
#include <string_view>
#include <vector>

// The documented orders the catalogue is assembled in. Each tool registers itself from its own
// folder under tools/; its id goes here, and a test fails when the registrations and these
// lists disagree.

struct ItToolCategoryOrder {
  const char* id;
  const char* name;
  const char* description;
  const char* focus;
  std::vector<const char*> toolIds;  // display order
};

// The four built-in categories with their texts and their tools, in display order.
const std::vector<ItToolCategoryOrder>& itToolCatalogueOrder();

// The sixteen tab tools in the order of their record maps in the runtime file.
inline constexpr std::array<std::string_view, 16> kItToolTabStateOrder = {
    "tool-json", "tool-url-encode", "tool-regex", "tool-time",   "tool-cron", "tool-local-port",
    "tool-http", "tool-dns",        "tool-port",  "tool-hash",   "tool-base64", "tool-jwt",
    "tool-password-generator", "tool-uuid", "tool-random", "tool-dice",
};
