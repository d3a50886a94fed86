#include "features/canvases/presentation/canvases_page.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_theme.h"
#include "app/shell/canvas_aware_dialog.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "features/canvases/canvases_actions.h"
#include "features/canvases/presentation/canvas_editor_host.h"
#include "features/canvases/presentation/canvases_pane.h"
#include "features/canvases/presentation/canvases_prompts.h"

namespace {

const ShellRouteRegistration canvasesRoute(WorkspaceRoute::canvases,
                                           {[](ShellServices& services) -> ShellPage* { return new CanvasesPage(services); },
                                            [](ShellServices& services) -> ShellPage* { return new CanvasesPane(services); }});

// "新建画布": a canvas in the current space, or a space first when there is none.
const QuickCreateRegistration canvasTile(QuickCreateTile::canvas,
                                         {{}, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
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

CanvasesPage::CanvasesPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("canvasesPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  message_ = new QLabel(stack_);
  message_->setObjectName(QStringLiteral("canvasesMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(AppColors::secondaryText)));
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
  note->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(AppColors::hintText)));
  auto* open = new QPushButton(glyphIcon(QStringLiteral("open_in_new"), Qt::white, 16), QStringLiteral("打开画布编辑器"),
                               column);
  open->setObjectName(QStringLiteral("canvasOpenEditor"));
  open->setAccessibleName(open->text());
  open->setCursor(Qt::PointingHandCursor);
  open->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;padding:8px 18px;}")
                          .arg(cssColor(AppColors::seed)));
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
  hideButton_->setStyleSheet(QStringLiteral("QPushButton{background:white;border:1px solid %1;border-radius:14px;"
                                            "padding:4px 12px;}")
                                 .arg(cssColor(AppColors::outlineBorder)));
  connect(hideButton_, &QPushButton::clicked, this, &CanvasesPage::hideEditor);
  auto* toolbarStrip = new QWidget();
  toolbarStrip->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->toolbarRegion = new MacOSTitlebarDoubleClickRegion(QStringLiteral("canvases-toolbar-region"), toolbarStrip, panel);
  // Clicks in the strip belong to the editor below it; only the title bar reads the area.
  panel->toolbarRegion->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->pillRegion = new MacOSTitlebarExclusionRegion(QStringLiteral("canvases-toolbar-hide"), hideButton_, panel);
  stack_->addWidget(panel);

  connect(&CanvasAwareDialogs::shared(), &CanvasAwareDialogs::dialogOpenChanged, this, [this] { refresh(); });
  // The editor's last scene is handed over before the program quits.
  services_.addQuitFlush(this, [controller = &services_.controller()]() -> QCoro::Task<void> {
    auto waiting = CanvasesActions(*controller).waitForCanvasWrites();
    co_await std::move(waiting);
  });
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

QString CanvasesPage::placeholderText() const {
  return stack_->currentWidget() == message_ ? message_->text() : QString();
}

void CanvasesPage::sync(const WorkspaceState&) { refresh(); }

void CanvasesPage::refresh() {
  const WorkspaceState& state = services_.controller().state();
  const CanvasWorkspace* space = canvases_prompts::currentCanvasWorkspace(state);
  const CanvasFile* canvas = canvases_prompts::currentCanvas(state);
  // Only this page's own view is hidden for a dialog, and only while the page is on screen.
  const bool dialogOpen = CanvasAwareDialogs::shared().dialogOpen() && (isVisible() || editor_ != nullptr);
  // The editor's page stays loaded while a dialog hides it and when another canvas is chosen;
  // it goes only when no canvas is to be edited.
  if (space == nullptr || canvas == nullptr || !editorVisible_) {
    if (editor_ != nullptr) {
      static_cast<EditorPanel*>(editorPanel_)->editor = nullptr;
      delete editor_.data();
    }
    editorCanvasId_.clear();
    editorScene_.reset();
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
  } else if (editorVisible_) {
    const QString id = canvas->id;
    WorkspaceController* controller = &services_.controller();
    const auto save = [controller, id](const Json& scene) {
      startDetached(CanvasesActions(*controller).saveCanvasScene(id, scene));
    };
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
    stack_->setCurrentWidget(editorPanel_);
    static_cast<EditorPanel*>(editorPanel_)->layoutChildren();
  } else {
    currentName_->setText(QStringLiteral("当前画布：<b>%1</b>").arg(canvas->name.toHtmlEscaped()));
    stack_->setCurrentWidget(openPanel_);
  }
}
