#pragma once

#include <QString>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class QWidget;
class ShellServices;
struct WorkspaceState;

// The seven tiles of the quick-create sheet, in the sheet's order.
enum class QuickCreateTile { task, board, note, folder, scheduleEvent, canvas, navLink };

// What a module plugs into its tile. The action runs with the page that opened the sheet
// (for dialog placement) once the sheet has closed; a tile without an action is disabled.
struct QuickCreateTileRegistration {
  // Empty: the tile's own subtitle for the state.
  std::function<QString(const WorkspaceState&)> subtitle;
  std::function<QCoro::Task<void>(ShellServices&, QWidget* page)> action;
};

// Replaces the tile's registration (an empty one takes it back).
void registerQuickCreateTile(QuickCreateTile tile, QuickCreateTileRegistration registration);

// Registers at load time: `static QuickCreateRegistration note(QuickCreateTile::note, {...});`
struct QuickCreateRegistration {
  QuickCreateRegistration(QuickCreateTile tile, QuickCreateTileRegistration registration) {
    registerQuickCreateTile(tile, std::move(registration));
  }
};

// One tile as the sheet shows it for a state.
struct QuickCreateTileView {
  QuickCreateTile tile;
  QString title;
  QString icon;
  QString subtitle;
  std::function<QCoro::Task<void>(ShellServices&, QWidget* page)> action;
};

std::vector<QuickCreateTileView> quickCreateTiles(const WorkspaceState& state);
QString defaultQuickCreateSubtitle(QuickCreateTile tile, const WorkspaceState& state);
