#pragma once

#include <QPointer>

#include "app/shell/shell_page.h"
#include "model/canvases/canvases_records.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class CanvasEditorHost;
class ShellServices;

// The canvases route's page: the drawing editor of the current canvas (once opened, until
// "Hide"), or what stands in its place: no space, no canvas, the open-editor placeholder, or,
// while a dialog is open, a note that the editor is hidden for it.
class CanvasesPage : public ShellPage {
  Q_OBJECT
 public:
  explicit CanvasesPage(ShellServices& services, QWidget* parent = nullptr);
  void sync(const WorkspaceState& state) override;

  bool editorVisible() const { return editorVisible_; }
  void showEditor();
  void hideEditor();
  CanvasEditorHost* editor() const { return editor_; }
  // The text the page shows in place of the editor (empty while the editor shows).
  QString placeholderText() const;

 private:
  void refresh();

  ShellServices& services_;
  bool editorVisible_ = false;
  QStackedWidget* stack_ = nullptr;
  QLabel* message_ = nullptr;
  QWidget* openPanel_ = nullptr;
  QLabel* currentName_ = nullptr;
  QWidget* editorPanel_ = nullptr;
  QPushButton* hideButton_ = nullptr;
  QPointer<CanvasEditorHost> editor_;
  QString editorCanvasId_;
  CanvasScene editorScene_;
};
