/*
 * Keeps what modules plug into the quick-create tiles and builds the list the sheet shows. Titles,
 * icons and order are fixed in a table here, while actions and optional subtitles come from a map
 * filled by registration. Building the list walks the table and looks up each tile, so a tile
 * nobody registered still appears, without an action.
 */
#include "app/shell/quick_create_registry.h"

#include <array>
#include <map>

#include "app/state/workspace_state.h"

namespace {

// The map is created on first use because registrations run from static objects in other source
// files, whose initialization order is not defined.
std::map<QuickCreateTile, QuickCreateTileRegistration>& registrations() {
  static std::map<QuickCreateTile, QuickCreateTileRegistration> map;
  return map;
}

struct TileLook {
  QuickCreateTile tile;
  const char* title;
  const char* icon;
};

// The order here is the order of the tiles on the sheet. The titles are not ASCII and are decoded
// as UTF-8 later.
constexpr std::array<TileLook, 7> tileLooks = {{
    {QuickCreateTile::task, "新建任务", "add_task"},
    {QuickCreateTile::board, "新建看板", "view_kanban"},
    {QuickCreateTile::note, "新建笔记", "note_add"},
    {QuickCreateTile::folder, "新建目录", "create_new_folder"},
    {QuickCreateTile::scheduleEvent, "新建日程", "event"},
    {QuickCreateTile::canvas, "新建画布", "draw"},
    {QuickCreateTile::navLink, "新建导航链接", "add_link"},
}};

// Falls back to the first space when the active id matches none; null only if there are no spaces.
const CanvasWorkspace* currentCanvasSpace(const WorkspaceState& state) {
  const auto& spaces = *state.canvasWorkspaces;
  for (const CanvasWorkspace& space : spaces) {
    if (space.id == state.activeCanvasWorkspaceId) {
      return &space;
    }
  }
  return spaces.empty() ? nullptr : &spaces.front();
}

const NavSpace* currentNavSpace(const WorkspaceState& state) {
  const auto& spaces = *state.navSpaces;
  for (const NavSpace& space : spaces) {
    if (space.id == state.activeNavSpaceId) {
      return &space;
    }
  }
  return spaces.empty() ? nullptr : &spaces.front();
}

}  // namespace

void registerQuickCreateTile(QuickCreateTile tile, QuickCreateTileRegistration registration) {
  // An empty registration stays in the map with empty functions, which has the same effect as
  // having none.
  registrations()[tile] = std::move(registration);
}

QString defaultQuickCreateSubtitle(QuickCreateTile tile, const WorkspaceState& state) {
  switch (tile) {
    // The modules that own these tiles give their subtitles with their registrations.
    case QuickCreateTile::task:
    case QuickCreateTile::board:
    case QuickCreateTile::note:
    case QuickCreateTile::folder:
      return QString();
    case QuickCreateTile::scheduleEvent:
      return QStringLiteral("默认从今天开始");
    case QuickCreateTile::canvas: {
      const CanvasWorkspace* space = currentCanvasSpace(state);
      return space ? space->name : QStringLiteral("新建画布空间");
    }
    case QuickCreateTile::navLink: {
      const NavSpace* space = currentNavSpace(state);
      return space ? space->name : QString();
    }
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return QString();
}

std::vector<QuickCreateTileView> quickCreateTiles(const WorkspaceState& state) {
  std::vector<QuickCreateTileView> tiles;
  for (const TileLook& look : tileLooks) {
    QuickCreateTileView view{look.tile, QString::fromUtf8(look.title), QString::fromUtf8(look.icon), QString(), {}};
    auto it = registrations().find(look.tile);
    const bool registered = it != registrations().end();
    if (registered) {
      view.action = it->second.action;
    }
    // A module may register an action alone; its tile then takes the default subtitle.
    view.subtitle = registered && it->second.subtitle ? it->second.subtitle(state)
                                                      : defaultQuickCreateSubtitle(look.tile, state);
    tiles.push_back(std::move(view));
  }
  return tiles;
}
