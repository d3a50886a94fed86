/*
 * Shows the canvas route as a stack of three layers: a message, a panel that offers to open the
 * editor, and the editor itself under its title strip and hide button. Every change of workspace
 * state, dialog or visibility ends in refresh, which picks the layer from the controller's state
 * and a few remembered canvas ids. An opening goes round twice: refresh starts loadScene, which
 * records the outcome by id and calls refresh again, and only then is the editor created or given
 * the scene. Drawings travel back through the save callback given to the editor. Leaving,
 * retiring, quitting and disk checks each ask the page for its unreported drawing first.
 */
#include "features/canvases/presentation/canvases_page.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/app_theme.h"
#include "app/shell/canvas_aware_dialog.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/storage/path_utils.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/presentation/canvas_editor_host.h"
#include "features/canvases/presentation/canvases_pane.h"
#include "features/canvases/presentation/canvases_prompts.h"

namespace {

// The registration runs in this object's constructor during static initialisation, so nothing in
// this file calls it. The first factory makes the page, the second the pane that belongs to the
// same route.
const ShellRouteRegistration canvasesRoute(WorkspaceRoute::canvases,
                                           {[](ShellServices& services) -> ShellPage* { return new CanvasesPage(services); },
                                            [](ShellServices& services) -> ShellPage* { return new CanvasesPane(services); }});

// "新建画布": a canvas in the current space, or a space first when there is none.
const QuickCreateRegistration canvasTile(QuickCreateTile::canvas,
                                         {{}, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                            // Looked up when the tile is used, so the choice
                                            // follows the space that is current at that moment.
                                            // The pointer is not used again after the co_await,
                                            // when the state may have moved on.
                                            const CanvasWorkspace* space =
                                                canvases_prompts::currentCanvasWorkspace(services.controller().state());
                                            if (space != nullptr) {
                                              auto creating = canvases_prompts::createCanvas(services, page, space->id);
                                              co_await std::move(creating);
                                            } else {
                                              auto creating = canvases_prompts::createCanvasWorkspace(services, page);
                                              co_await std::move(creating);
                                            }
                                          }});

// The "Hide" pill sits over the editor's top right corner, outside the page's own toolbar.
class EditorPanel : public QWidget {
 public:
  explicit EditorPanel(QWidget* parent) : QWidget(parent) {}
  // Null while there is no editor. retireEditor must clear it before the editor is deleted,
  // because layoutChildren follows it on every resize.
  QWidget* editor = nullptr;
  // The top 56 px double as the title bar while the editor is up; the pill stays a control.
  QWidget* toolbarRegion = nullptr;
  QWidget* pillRegion = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    layoutChildren();
  }

 public:
  // Stacking depends on the order here: the strip is raised over the editor, then the pill over
  // the strip. With a width of 800 and a pill of 80 by 28, the pill lands at x = 800 - 80 - 12 =
  // 708 and y = (56 - 28) / 2 = 14. refresh calls this too, since a new editor would otherwise
  // have no geometry until the next resize.
  void layoutChildren() {
    if (editor != nullptr) {
      editor->setGeometry(rect());
    }
    if (toolbarRegion != nullptr) {
      toolbarRegion->setGeometry(0, 0, width(), 56);
      toolbarRegion->raise();
    }
    if (pillRegion != nullptr) {
      pillRegion->adjustSize();
      pillRegion->move(width() - pillRegion->width() - 12, (56 - pillRegion->height()) / 2);
      pillRegion->raise();
    }
  }
};

}  // namespace

// Builds the three layers once; only the editor inside the last one comes and goes. The message
// layer is added first and so is the current one, with no text, until the first refresh.
CanvasesPage::CanvasesPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("canvasesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  message_ = new QLabel(stack_);
  // Plain text, because refresh puts file names and ids into this label and any markup in them
  // must show as written.
  message_->setTextFormat(Qt::PlainText);
  message_->setObjectName(QStringLiteral("canvasesMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  setStyleRole(message_, QStringLiteral("secondary"));
  stack_->addWidget(message_);

  openPanel_ = new QWidget(stack_);
  auto* outer = new QVBoxLayout(openPanel_);
  outer->addStretch(1);
  auto* column = new QWidget(openPanel_);
  column->setMaximumWidth(360);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setSpacing(10);
  auto* icon = new QLabel(column);
  icon->setPixmap(glyphIcon(QStringLiteral("dashboard"), QColor::fromRgba(AppColors::seed), 40).pixmap(40, 40));
  icon->setAlignment(Qt::AlignCenter);
  currentName_ = new QLabel(column);
  currentName_->setObjectName(QStringLiteral("canvasCurrentName"));
  currentName_->setAlignment(Qt::AlignCenter);
  currentName_->setTextFormat(Qt::RichText);
  currentName_->setWordWrap(true);
  auto* note = new QLabel(QStringLiteral("画布编辑器可以在这里直接打开，随时进入或隐藏。"), column);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setStyleRole(note, QStringLiteral("hint"));
  auto* open = new QPushButton(glyphIcon(QStringLiteral("open_in_new"), Qt::white, 16), QStringLiteral("打开画布编辑器"),
                               column);
  open->setObjectName(QStringLiteral("canvasOpenEditor"));
  open->setAccessibleName(open->text());
  open->setCursor(Qt::PointingHandCursor);
  setButtonPadding(open, 8, 18);
  setStyleRole(open, QStringLiteral("accent"));
  connect(open, &QPushButton::clicked, this, &CanvasesPage::showEditor);
  columnLayout->addWidget(icon);
  columnLayout->addWidget(currentName_);
  columnLayout->addWidget(note);
  columnLayout->addWidget(open, 0, Qt::AlignHCenter);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  stack_->addWidget(openPanel_);

  auto* panel = new EditorPanel(stack_);
  editorPanel_ = panel;
  hideButton_ = new QPushButton(glyphIcon(QStringLiteral("visibility_off"), QColor::fromRgba(AppColors::iconDark), 16),
                                QStringLiteral("Hide"), panel);
  hideButton_->setObjectName(QStringLiteral("canvasHideEditor"));
  hideButton_->setAccessibleName(QStringLiteral("Hide"));
  hideButton_->setCursor(Qt::PointingHandCursor);
  setButtonPadding(hideButton_, 4, 12);
  setStyleRole(hideButton_, QStringLiteral("pillOutlined"));
  connect(hideButton_, &QPushButton::clicked, this, &CanvasesPage::hideEditor);
  auto* toolbarStrip = new QWidget();
  toolbarStrip->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->toolbarRegion = new MacOSTitlebarDoubleClickRegion(QStringLiteral("canvases-toolbar-region"), toolbarStrip, panel);
  // Clicks in the strip belong to the editor below it; only the title bar reads the area.
  panel->toolbarRegion->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->pillRegion = new MacOSTitlebarExclusionRegion(QStringLiteral("canvases-toolbar-hide"), hideButton_, panel);
  stack_->addWidget(panel);

  // A dialog opening or closing changes no workspace state, so sync would not notice it. Passing
  // this as context ends the connection with the page.
  connect(&CanvasAwareDialogs::shared(), &CanvasAwareDialogs::dialogOpenChanged, this, [this] { refresh(); });
  // The editor's last scene is handed over before the program quits.
  services_.addQuitFlush(this, [this] { return flushForQuit(); });

  watcher_ = new QFileSystemWatcher(this);
  // A file replaced by rename (as sync tools and this program write) shows in its folder.
  diskCheck_.setSingleShot(true);
  // Each signal starts the timer again, so a burst gives one check after it settles: signals at 0,
  // 50 and 120 ms lead to a single check at 320 ms.
  diskCheck_.setInterval(200);
  connect(watcher_, &QFileSystemWatcher::fileChanged, &diskCheck_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, &diskCheck_, qOverload<>(&QTimer::start));
  connect(&diskCheck_, &QTimer::timeout, this, [this] { startDetached(checkSceneOnDisk()); });
}

// Flushes the retired editors that still exist as well as the current one, then waits for the
// writes, because the saves started by those flushes are detached and would otherwise not be
// waited for. Editors are flushed one after another, each up to its own time limit, so two silent
// pages can take about 4 seconds.
QCoro::Task<void> CanvasesPage::flushForQuit() {
  QPointer<CanvasesPage> self(this);
  // A copy, since retiring_ can change during an await. The entries are guarded pointers, so an
  // editor deleted meanwhile, or no current editor at all, is skipped by the null test below.
  QList<QPointer<CanvasEditorHost>> editors = retiring_;
  editors.append(editor_);
  for (const QPointer<CanvasEditorHost>& editor : editors) {
    if (!editor.isNull()) {
      auto flushing = editor->flushPendingScene();
      co_await std::move(flushing);
    }
  }
  if (self.isNull()) {
    co_return;
  }
  auto waiting = CanvasesActions(services_.controller()).waitForCanvasWrites();
  co_await std::move(waiting);
}

// The editor is only flushed here, not retired, so its page stays loaded for when this page is
// shown again.
void CanvasesPage::hideEvent(QHideEvent* event) {
  ShellPage::hideEvent(event);
  // The window closing (it only hides) or another route: the drawing is saved now.
  if (editor_ != nullptr) {
    startDetached(editor_->flushPendingScene());
  }
}

// Takes the editor out of use at once but deletes it later, after its last drawing was handed
// over. A new editor can be created in the meantime; the old one still saves to its own canvas,
// because its callback holds that id. Without an editor this only resets what was remembered about
// one.
void CanvasesPage::retireEditor() {
  if (editor_ != nullptr) {
    QPointer<CanvasEditorHost> old = editor_;
    static_cast<EditorPanel*>(editorPanel_)->editor = nullptr;
    editor_ = nullptr;
    old->hide();
    // Keeps the editor reachable for flushForQuit while it waits to be flushed and deleted.
    retiring_.append(old);
    // The lambda captures nothing on purpose: a parameter is copied into the coroutine's frame,
    // while a capture would be gone with the lambda object once the coroutine is suspended.
    auto flushAndDelete = [](QPointer<CanvasEditorHost> old) -> QCoro::Task<void> {
      auto flushing = old->flushPendingScene();
      co_await std::move(flushing);
      // Tested again after the await, as the editor may have been destroyed with its parent in the
      // meantime.
      if (!old.isNull()) {
        delete old.data();
      }
    };
    // Not from inside refresh: the hand-over changes the state the refresh is reading.
    QTimer::singleShot(0, this, [old, flushAndDelete] { startDetached(flushAndDelete(old)); });
  }
  // Deleted editors leave null entries behind, which are swept out here at the next retirement.
  retiring_.removeAll(QPointer<CanvasEditorHost>());
  editorCanvasId_.clear();
  editorScene_.reset();
  watchScene(QString());
}

// Watches one scene file at a time; an empty path stops watching. refresh calls this on every
// pass, so an unchanged path returns early instead of rebuilding the watch.
void CanvasesPage::watchScene(const QString& file) {
  if (file == watchedFile_) {
    return;
  }
  // Qt prints a warning when it is asked to remove an empty list, hence the tests.
  if (!watcher_->files().isEmpty()) {
    watcher_->removePaths(watcher_->files());
  }
  if (!watcher_->directories().isEmpty()) {
    watcher_->removePaths(watcher_->directories());
  }
  watchedFile_ = file;
  if (!file.isEmpty()) {
    watcher_->addPath(file);
    // The folder is needed as well, because Qt stops watching a file path once that file is
    // removed or renamed.
    watcher_->addPath(QFileInfo(file).absolutePath());
  }
}

// Reads the file and records only the outcome, as a loaded or a refused id; the scene itself is
// taken by refresh from the controller's state. loadingCanvasId_ serves as the ticket of the read:
// if canvas B is chosen while A is being read, it becomes B and A's result is dropped at the check
// after the await.
QCoro::Task<void> CanvasesPage::loadScene(QString canvasId) {
  QPointer<CanvasesPage> self(this);
  loadingCanvasId_ = canvasId;
  CanvasesModuleStorage::SceneRead read;
  try {
    auto loading = CanvasesActions(services_.controller()).loadCanvasScene(canvasId);
    read = co_await std::move(loading);
  } catch (...) {
    // A thrown error takes the same path as an unreadable file. read.file is then still empty, so
    // the message below names the canvas id instead.
    read.status = CanvasesModuleStorage::SceneRead::Status::unreadable;
    DiagnosticLog::error(QStringLiteral("canvases.read"), std::current_exception());
  }
  if (self.isNull() || self->loadingCanvasId_ != canvasId) {
    co_return;
  }
  self->loadingCanvasId_.clear();
  const QString name = QFileInfo(read.file).fileName();
  using Status = CanvasesModuleStorage::SceneRead::Status;
  switch (read.status) {
    case Status::read:
      self->loadedCanvasId_ = canvasId;
      break;
    case Status::damaged:
      // A damaged file still counts as loaded, so the editor opens, and the message tells where
      // the original went.
      self->loadedCanvasId_ = canvasId;
      self->services_.showPlanMessage(QStringLiteral("画布文件“") + name +
                                      QStringLiteral("”无法读取，已按空白画布打开；原文件已另存为“") +
                                      QFileInfo(read.keptAsidePath).fileName() + QStringLiteral("”。"));
      break;
    case Status::tooLarge:
      // Remembering the refusal keeps refresh from starting the same read again without end. It
      // lasts until the editor is hidden, a dialog opens or another canvas is chosen; the next
      // opening then tries the file afresh.
      self->refusedCanvasId_ = canvasId;
      self->refusedText_ = QStringLiteral("画布文件“") + name +
                           QStringLiteral("”超过 32 MB，无法打开。文件保持原样，未做任何改动。");
      break;
    case Status::missing:
    case Status::unreadable:
      self->refusedCanvasId_ = canvasId;
      self->refusedText_ = QStringLiteral("画布文件“") + (name.isEmpty() ? canvasId : name) +
                           QStringLiteral("”无法读取，未打开。文件保持原样，未做任何改动。");
      break;
  }
  self->refresh();
}

// Runs after the watcher settles, which also happens after this program's own writes, so
// canvasChangedOnDisk decides whether anything is to be reloaded. The canvas id is compared after
// both awaits, because the user may have moved to another canvas, which makes the result
// worthless.
QCoro::Task<void> CanvasesPage::checkSceneOnDisk() {
  QPointer<CanvasesPage> self(this);
  if (editor_ == nullptr || editorCanvasId_.isEmpty()) {
    co_return;
  }
  const QString canvasId = editorCanvasId_;
  // A drawing not yet saved goes first: its save keeps the other program's version aside.
  auto flushing = editor_->flushPendingScene();
  co_await std::move(flushing);
  if (self.isNull() || self->editorCanvasId_ != canvasId) {
    co_return;
  }
  auto checking = CanvasesActions(services_.controller()).canvasChangedOnDisk(canvasId);
  const bool changed = co_await std::move(checking);
  if (!changed || self.isNull() || self->editorCanvasId_ != canvasId) {
    co_return;
  }
  auto loading = self->loadScene(canvasId);
  co_await std::move(loading);
}

void CanvasesPage::showEditor() {
  if (!editorVisible_) {
    editorVisible_ = true;
    refresh();
  }
}

void CanvasesPage::hideEditor() {
  if (editorVisible_) {
    editorVisible_ = false;
    refresh();
  }
}

// message_ keeps its last text while another layer is shown, so the text counts only when that
// label is on top.
QString CanvasesPage::placeholderText() const {
  return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void CanvasesPage::sync(const WorkspaceState&) { refresh(); }

// Decides everything visible from the current state and can be called at any time, also from the
// end of loadScene. The editor is settled first, then outdated ids are dropped, then one layer is
// chosen; the order of the branches matters, as a refusal must be found before the branch that
// starts a read.
void CanvasesPage::refresh() {
  const WorkspaceState& state = services_.controller().state();
  const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(state);
  const CanvasFile* canvas = canvases_prompts::currentCanvas(state);
  // Only this page's own view is hidden for a dialog, and only while the page is on screen.
  const bool dialogOpen = CanvasAwareDialogs::shared().dialogOpen() && (isVisible() || editor_ != nullptr);
  // True only with a canvas present, which is why the tests below may read canvas->id after
  // !showEditorNow.
  const bool showEditorNow = space != nullptr && canvas != nullptr && !dialogOpen && editorVisible_;
  // The editor's page stays loaded while a dialog hides it and when another canvas is chosen;
  // it goes only when no canvas is to be edited. Whenever it leaves the screen, it first hands
  // over the drawing its page has not reported yet, and its file is no longer watched.
  if (space == nullptr || canvas == nullptr || !editorVisible_) {
    retireEditor();
  } else if (editor_ != nullptr && stack_->currentWidget() == editorPanel_ &&
             (!showEditorNow || canvas->id != editorCanvasId_)) {
    // Must come before showCanvas further down, while the page's reports still belong to the
    // canvas being left.
    startDetached(editor_->flushPendingScene());
    watchScene(QString());
  }
  // Forgetting the loaded id makes each return to the editor read the file again. With canvas A
  // open, a dialog clears the id; when it closes, A no longer matches, the opening message shows
  // and loadScene runs before the editor comes back.
  if (!showEditorNow || canvas->id != loadedCanvasId_) {
    loadedCanvasId_.clear();
  }
  if (!showEditorNow || canvas->id != loadingCanvasId_) {
    loadingCanvasId_.clear();
  }
  if (!showEditorNow || canvas->id != refusedCanvasId_) {
    refusedCanvasId_.clear();
  }
  if (space == nullptr) {
    message_->setText(QStringLiteral("暂无画布空间"));
    stack_->setCurrentWidget(message_);
  } else if (dialogOpen) {
    message_->setText(QStringLiteral("A dialog is open, so the canvas editor is hidden temporarily."));
    stack_->setCurrentWidget(message_);
  } else if (canvas == nullptr) {
    message_->setText(QStringLiteral("请先在左侧选择一个画布。"));
    stack_->setCurrentWidget(message_);
  } else if (editorVisible_ && canvas->id == refusedCanvasId_) {
    message_->setText(refusedText_);
    stack_->setCurrentWidget(message_);
  } else if (editorVisible_ && (canvas->id != loadedCanvasId_ || !canvas->scene)) {
    // Every opening reads the file as it is on disk now. The read may end at once and refresh
    // the page from inside: it is the last thing done here.
    message_->setText(QStringLiteral("正在打开画布…"));
    stack_->setCurrentWidget(message_);
    // Further refreshes during the read find the id already set and do not start a second one.
    if (loadingCanvasId_ != canvas->id) {
      startDetached(loadScene(canvas->id));
    }
  } else if (editorVisible_) {
    // Copied because the save callback outlives this call and the canvas pointer. It also holds
    // the controller rather than the page, so a retired editor can still save; only the conflict
    // message needs the page and is dropped without it.
    const QString id = canvas->id;
    WorkspaceController* controller = &services_.controller();
    QPointer<CanvasesPage> self(this);
    auto onConflict = [self](QString keptPath) {
      if (!self.isNull()) {
        self->services_.showPlanMessage(QStringLiteral("文件已被其他程序修改，那一版本已另存为“") +
                                        QFileInfo(keptPath).fileName() + QStringLiteral("”。"));
      }
    };
    const auto save = [controller, id, onConflict](const Json& scene) {
      startDetached(CanvasesActions(*controller).saveCanvasScene(id, scene, onConflict));
    };
    // Three cases: no editor yet, an editor showing another canvas, or the same canvas with a new
    // scene. If none applies, the editor is left alone, so unrelated state changes do not reach
    // it.
    if (editor_ == nullptr) {
      editor_ = new CanvasEditorHost(id, canvas->scene, save, editorPanel_);
      static_cast<EditorPanel*>(editorPanel_)->editor = editor_;
      editorCanvasId_ = id;
      editorScene_ = canvas->scene;
      editor_->show();
    } else if (editorCanvasId_ != id) {
      editorCanvasId_ = id;
      editorScene_ = canvas->scene;
      editor_->showCanvas(id, canvas->scene, save);
    } else if (editorScene_ != canvas->scene) {
      editorScene_ = canvas->scene;
      editor_->setScene(canvas->scene);
    }
    // Takes up the watch again after a dialog or a switch had ended it. A canvas without a
    // relative path has no file to watch.
    watchScene(canvas->relativePath.isEmpty() ? QString()
                                              : QFileInfo(PathUtils::join(state.storage.path, canvas->relativePath))
                                                    .absoluteFilePath());
    stack_->setCurrentWidget(editorPanel_);
    static_cast<EditorPanel*>(editorPanel_)->layoutChildren();
  } else {
    // The label renders rich text for the bold name, so the name is escaped: a canvas called a<b
    // is inserted as a&lt;b and shows unchanged.
    currentName_->setText(QStringLiteral("当前画布：<b>%1</b>").arg(canvas->name.toHtmlEscaped()));
    stack_->setCurrentWidget(openPanel_);
  }
}
