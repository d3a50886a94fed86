/*
 * Asks for a name or a confirmation and then carries out the canvas operation through
 * CanvasesActions; it also decides which space and canvas count as current. Each flow is a
 * coroutine that is suspended while its dialog is open and again while the operation runs, and the
 * widget or the shell may go in the meantime. The flows that report a result afterwards therefore
 * watch both through QPointer. Records and ids are taken by value, so they do not depend on the
 * state they were read from.
 */
#include "features/canvases/presentation/canvases_prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <exception>

#include "base/exception_text.h"
#include "app/shell/ask_text.h"
#include "app/shell/canvas_aware_dialog.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/canvases/canvases_actions.h"

namespace canvases_prompts {

namespace {

// A dialog with one name field: confirmed only with a name that is not blank.
QCoro::Task<std::optional<QString>> askName(QWidget* context, QString title, QString label, QString confirm,
                                            QString initial, int fieldWidth) {
  // An empty result means the dialog was cancelled. Otherwise the name comes back trimmed: "  Plan
  // " becomes "Plan".
  AskTextOptions options{.objectName = QStringLiteral("canvasNameDialog"),
                         .title = title,
                         .label = label,
                         .initialText = initial,
                         .confirmLabel = confirm,
                         .validator = refuseBlankText,
                         .minimumWidth = 360,
                         .fieldMinimumWidth = fieldWidth,
                         .spacing = 10};
  auto showing = showCanvasAwareDialog<QString>(context, askTextDialog(std::move(options)));
  const std::optional<QString> name = co_await std::move(showing);
  if (!name) co_return std::nullopt;
  co_return name->trimmed();
}

// This dialog is not shown through showCanvasAwareDialog(), so the shared dialog-open flag is set
// here by hand.
QCoro::Task<bool> confirm(QWidget* context, QString title, QString message) {
  CanvasAwareDialogs::shared().setDialogOpen(true);
  bool confirmed = false;
  try {
    auto asking = showConfirmationDialog(context, {QStringLiteral("canvasConfirmationDialog"), title, message,
                                                   QStringLiteral("删除"), DialogChoiceLook::destructive});
    confirmed = co_await std::move(asking);
  } catch (...) {
    // Without this reset an exception from the dialog would leave the flag set after the dialog is
    // gone.
    CanvasAwareDialogs::shared().setDialogOpen(false);
    throw;
  }
  CanvasAwareDialogs::shared().setDialogOpen(false);
  co_return confirmed;
}

}  // namespace

// Returns a pointer into state, valid only as long as its list of spaces is unchanged; null when
// there are no spaces. With spaces a and b and an active id that matches neither, the result is a.
const CanvasWorkspace* currentCanvasWorkspace(const WorkspaceState& state) {
  const std::vector<CanvasWorkspace>& spaces = listItems(state.canvasWorkspaces);
  if (spaces.empty()) {
    return nullptr;
  }
  for (const CanvasWorkspace& space : spaces) {
    if (space.id == state.activeCanvasWorkspaceId) {
      return &space;
    }
  }
  return &spaces.front();
}

// Looks only inside the current space, so an active id that belongs to a canvas of another space
// gives this space's first canvas.
const CanvasFile* currentCanvas(const WorkspaceState& state) {
  const CanvasWorkspace* space = currentCanvasWorkspace(state);
  if (space == nullptr || space->canvases.empty()) {
    return nullptr;
  }
  for (const CanvasFile& canvas : space->canvases) {
    if (canvas.id == state.activeCanvasId) {
      return &canvas;
    }
  }
  return &space->canvases.front();
}

QCoro::Task<void> createCanvas(ShellServices& services, QWidget* context, QString workspaceId) {
  QPointer<QWidget> guard(context);
  QPointer<ShellServices> shell(&services);
  auto asking = askName(context, QStringLiteral("新建画布"), QStringLiteral("画布名称"), QStringLiteral("创建"), QString(), 0);
  const std::optional<QString> name = co_await std::move(asking);
  // services is a plain reference and may be used after the wait only once shell shows that it
  // still exists.
  if (!name || shell.isNull()) {
    co_return;
  }
  WorkspaceController& controller = services.controller();
  // The exception is kept rather than reported at once, so that the check below comes before any
  // message, of success or failure.
  std::exception_ptr failure;
  std::optional<CanvasFile> created;
  try {
    auto creating = CanvasesActions(controller).createCanvas(*name, workspaceId);
    created = co_await std::move(creating);
  } catch (...) {
    failure = std::current_exception();
  }
  // By now the operation has run. If the shell or the widget is gone, only the message is dropped,
  // not the canvas.
  if (shell.isNull() || guard.isNull()) {
    co_return;
  }
  // There are three outcomes: an exception, a refusal without one (no value returned), and a
  // created canvas.
  if (failure) {
    services.showPlanMessage(QStringLiteral("创建画布失败：") + exceptionText(failure, QStringLiteral("Unknown error")));
  } else if (!created) {
    services.showPlanMessage(QStringLiteral("创建画布失败：当前画布空间无效或名称为空。"));
  } else {
    services.showPlanMessage(QStringLiteral("已创建画布：") + created->name);
  }
}

// Takes the same steps as createCanvas(), with the same checks after each wait, but needs no space
// to begin with.
QCoro::Task<void> createCanvasWorkspace(ShellServices& services, QWidget* context) {
  QPointer<QWidget> guard(context);
  QPointer<ShellServices> shell(&services);
  auto asking =
      askName(context, QStringLiteral("新建画布空间"), QStringLiteral("标题"), QStringLiteral("创建"), QString(), 420);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name || shell.isNull()) {
    co_return;
  }
  WorkspaceController& controller = services.controller();
  std::exception_ptr failure;
  std::optional<CanvasWorkspace> created;
  try {
    auto creating = CanvasesActions(controller).createCanvasWorkspace(*name);
    created = co_await std::move(creating);
  } catch (...) {
    failure = std::current_exception();
  }
  if (shell.isNull() || guard.isNull()) {
    co_return;
  }
  if (failure) {
    services.showPlanMessage(QStringLiteral("创建画布空间失败：") + exceptionText(failure, QStringLiteral("Unknown error")));
  } else if (!created) {
    services.showPlanMessage(QStringLiteral("创建画布空间失败：当前输入无效。"));
  } else {
    services.showPlanMessage(QStringLiteral("已创建画布空间：") + created->name);
  }
}

// The field starts with the present name, and cancelling changes nothing. An exception from the
// operation is not caught here but leaves through the task.
QCoro::Task<void> renameCanvas(ShellServices& services, QWidget* context, CanvasFile canvas) {
  WorkspaceController& controller = services.controller();
  auto asking =
      askName(context, QStringLiteral("重命名画布"), QStringLiteral("画布名称"), QStringLiteral("保存"), canvas.name, 0);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name) {
    co_return;
  }
  auto renaming = CanvasesActions(controller).renameCanvas(canvas.id, *name);
  co_await std::move(renaming);
}

QCoro::Task<void> deleteCanvas(ShellServices& services, QWidget* context, CanvasFile canvas) {
  WorkspaceController& controller = services.controller();
  auto asking = confirm(context, QStringLiteral("删除画布"),
                        QStringLiteral("删除“") + canvas.name +
                            QStringLiteral("”后，对应的 `.excalidraw` 文件也会被移除。"));
  // Nothing is deleted before the answer; closing the question without confirming ends here.
  if (!co_await std::move(asking)) {
    co_return;
  }
  auto deleting = CanvasesActions(controller).deleteCanvas(canvas.id);
  co_await std::move(deleting);
}

QCoro::Task<void> renameCanvasWorkspace(ShellServices& services, QWidget* context, CanvasWorkspace space) {
  WorkspaceController& controller = services.controller();
  auto asking =
      askName(context, QStringLiteral("编辑画布空间"), QStringLiteral("标题"), QStringLiteral("保存"), space.name, 420);
  const std::optional<QString> name = co_await std::move(asking);
  if (!name) {
    co_return;
  }
  auto renaming = CanvasesActions(controller).renameCanvasWorkspace(*name, space.id);
  co_await std::move(renaming);
}

QCoro::Task<void> confirmDeleteCanvasWorkspace(ShellServices& services, QWidget* context, CanvasWorkspace space) {
  QPointer<QWidget> guard(context);
  QPointer<ShellServices> shell(&services);
  auto asking = confirm(context, QStringLiteral("删除画布空间"),
                        QStringLiteral("删除“") + space.name + QStringLiteral("”后，其中的画布文件也会一起移除。"));
  const bool confirmed = co_await std::move(asking);
  // The widget counts here too: if it went while the question was open, even a confirmed deletion
  // is not carried out.
  if (!confirmed || shell.isNull() || guard.isNull()) {
    co_return;
  }
  auto deleting = CanvasesActions(services.controller()).deleteCanvasWorkspace(space.id);
  const bool deleted = co_await std::move(deleting);
  // False is the action's refusal, which the message explains as the last space having to stay. A
  // successful deletion is not announced.
  if (!deleted && !shell.isNull() && !guard.isNull()) {
    services.showPlanMessage(QStringLiteral("至少需要保留一个画布空间。"));
  }
}

QCoro::Task<void> openCanvasWorkspaceFolder(ShellServices& services, CanvasWorkspace space) {
  const QString relative = space.relativePath.trimmed();
  if (relative.isEmpty()) {
    services.showPlanMessage(QStringLiteral("当前画布空间还没有对应的本地目录。"));
    co_return;
  }
  // Backslashes in the stored relative path become slashes: storage path "/data" and "a\b" give
  // "/data/a/b".
  const QString path = services.controller().state().storage.path + u'/' + QString(relative).replace(u'\\', u'/');
  // isDir() is false for a missing path and also for a plain file, so both get the same message.
  if (!QFileInfo(path).isDir()) {
    services.showPlanMessage(QStringLiteral("这个画布空间目录在磁盘上不存在。"));
    co_return;
  }
  auto opening = services.openPathInSystem(path);
  co_await std::move(opening);
}

}  // namespace canvases_prompts
