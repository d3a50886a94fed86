#pragma once

#include <array>
#include <string_view>

// The documented orders the kernel walks the registered modules in. A module registers itself
// from its own folder; its name goes here, and a test fails when a registration and these lists
// disagree.

// The module table: the whole-state read and write go through its rows in this order, and the
// reloads after a load run in it.
inline constexpr std::array<std::string_view, 11> kWorkspaceModuleOrder = {
    "boards",      "schedule", "passwords", "canvases",  "stickies", "resources",
    "preferences", "uiState",  "notes",     "navigator", "itTools",
};

// The folders of a new data root, in the order they are created.
inline constexpr std::array<std::string_view, 9> kWorkspaceRootFolderOrder = {
    "boards", "canvases", "notes", "schedule", "stickies", "navigation", "passwords", "resources", "settings",
};
