#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "model/canvases/canvases_records.h"

class QWidget;
class ShellServices;
struct WorkspaceState;

// The canvases' dialogs and what follows them (toasts, operations). Every dialog goes through
// showCanvasAwareDialog, so the editor's web view is off the screen while it is open.
namespace canvases_prompts {

QCoro::Task<void> createCanvas(ShellServices& services, QWidget* context, QString workspaceId);
QCoro::Task<void> createCanvasWorkspace(ShellServices& services, QWidget* context);
QCoro::Task<void> renameCanvas(ShellServices& services, QWidget* context, CanvasFile canvas);
QCoro::Task<void> deleteCanvas(ShellServices& services, QWidget* context, CanvasFile canvas);
QCoro::Task<void> renameCanvasWorkspace(ShellServices& services, QWidget* context, CanvasWorkspace space);
QCoro::Task<void> confirmDeleteCanvasWorkspace(ShellServices& services, QWidget* context, CanvasWorkspace space);
QCoro::Task<void> openCanvasWorkspaceFolder(ShellServices& services, CanvasWorkspace space);

// The current space and canvas: the active ones, else the first.
const CanvasWorkspace* currentCanvasWorkspace(const WorkspaceState& state);
const CanvasFile* currentCanvas(const WorkspaceState& state);

}  // namespace canvases_prompts
