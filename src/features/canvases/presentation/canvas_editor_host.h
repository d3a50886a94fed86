#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/platform/host_channels.h"
#include "model/canvases/canvas_file.h"

class QLabel;
class QPushButton;
class QScrollArea;
class CanvasLoadingLayer;

// The drawing editor of one canvas: a native web view from the host showing the editor page
// with the canvas's scene in it, under a loading layer until the page answers and an error
// layer when something failed. It talks to the view only over the view's own channel, and
// hands every scene the page reports to the owner of the canvas the page showed then. Its owner
// moves it to another canvas (the loaded page is given the next scene, never loaded again), and
// gives it the stored scene after every change (the resend rule decides whether the page needs
// it).
class CanvasEditorHost : public QWidget {
  Q_OBJECT

 public:
  // Told every scene the page reports; its work is not awaited.
  using SceneChanged = std::function<void(const Json& scene)>;

  CanvasEditorHost(QString canvasId, CanvasScene scene, SceneChanged onSceneChanged, QWidget* parent = nullptr);
  ~CanvasEditorHost() override;

  const QString& canvasId() const { return canvasId_; }
  // The owner's new scene for the same canvas. While the page is ready it is pushed when its
  // JSON text differs from the last one exchanged with the page.
  void setScene(CanvasScene scene);

  // Shows another canvas in the same page: its scene is sent once the page is ready, and the
  // page's reports from then on go to onSceneChanged; a report the page still makes for the
  // canvas it left goes to that canvas's owner.
  void showCanvas(QString canvasId, CanvasScene scene, SceneChanged onSceneChanged);

  // Asks the page for a drawing it has not reported yet (its report waits for a pause) and
  // hands it to the owner at once. Ends when the page answered, or after boundMs.
  QCoro::Task<void> flushPendingScene(int boundMs = kFlushBoundMs);
  static constexpr int kFlushBoundMs = 2000;

  // "Reload Canvas Host": renders the page anew from the current scene and loads it.
  void reloadHost();

  bool isLoading() const { return loading_; }
  bool isReady() const { return ready_; }
  const std::optional<QString>& errorMessage() const { return errorMessage_; }
  // The host's view, once it exists.
  QWidget* nativeView() const { return view_; }
  // "orvik.canvas.macos.<view id>", once the view exists.
  const QString& channelName() const { return channel_; }
  const std::optional<QString>& lastSceneJson() const { return lastSceneJson_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> prepareHost();
  QCoro::Task<QByteArray> renderHostPage();
  // The page rendered from the current scene; none when it failed (the error layer shows) or
  // the editor went away meanwhile.
  QCoro::Task<std::optional<QByteArray>> renderOrShowError();
  void createView();
  QCoro::Task<void> runReload();
  QCoro::Task<HostAnswer> handleMacMethodCall(HostMethodCall call);
  void handleRawWebMessage(const QVariant& argument);
  // A scene the page reported, as a JSON object or its text, for the canvas of its tag.
  void takeReportedScene(const Json& field, qint64 tag);
  QCoro::Task<void> sendSceneToWebView(QString sceneJson, qint64 tag);
  void fail(const QString& message);
  void rebuild();

  QString canvasId_;
  CanvasScene scene_;
  SceneChanged onSceneChanged_;
  // Which canvas the page shows: 0 for the one the page was loaded with, then one more for each
  // canvas shown after it. The owners of the last few, by tag, for the page's late reports.
  qint64 sceneTag_ = 0;
  std::map<qint64, std::pair<QString, SceneChanged>> owners_;

  QString channel_;
  bool loading_ = true;
  bool ready_ = false;
  bool disposed_ = false;
  std::optional<QString> errorMessage_;
  std::optional<QByteArray> renderedPage_;
  std::optional<QString> lastSceneJson_;

  QPointer<QWidget> view_;
  CanvasLoadingLayer* loadingLayer_ = nullptr;
  QScrollArea* errorLayer_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QPushButton* reloadButton_ = nullptr;
};
