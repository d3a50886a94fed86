#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "model/canvases/canvases_records.h"

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QStackedWidget;
class CanvasEditorHost;
class ShellServices;

// The canvases route's page: the drawing editor of the current canvas (once opened, until
// "Hide"), or what stands in its place: no space, no canvas, the open-editor placeholder, the
// scene being read or refused, or, while a dialog is open, a note that the editor is hidden
// for it. Every opening reads the scene file as it is on disk; while it is open, a change of
// the file by another program is loaded (or, when the drawing changed too, kept aside). An
// editor that goes (another canvas, "Hide", a dialog, the window closing, quit) first hands
// over the drawing its page has not reported yet.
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
  // Hands over what the editors' pages hold and waits for every canvas write (the quit's flush).
  QCoro::Task<void> flushForQuit();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  // Lets the editor go after it handed over its last drawing.
  void retireEditor();
  QCoro::Task<void> loadScene(QString canvasId);
  QCoro::Task<void> checkSceneOnDisk();
  void watchScene(const QString& file);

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
  QList<QPointer<CanvasEditorHost>> retiring_;
  // The canvas whose scene this opening read from disk, the one being read, and one refused.
  QString loadedCanvasId_;
  QString loadingCanvasId_;
  QString refusedCanvasId_;
  QString refusedText_;
  QFileSystemWatcher* watcher_ = nullptr;
  QString watchedFile_;
  QTimer diskCheck_;
};
