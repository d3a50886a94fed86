#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/platform/host_channels.h"

class HostViews;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class CanvasPageBridge;
class CanvasPageSchemeHandler;
class CanvasRequestInterceptor;

// The view type the library asks for, and the name of one view's own channel.
inline QString canvasViewType() { return QStringLiteral("orvik.canvas.macos"); }
inline QString canvasViewChannelName(qint64 viewId) {
  return QStringLiteral("orvik.canvas.macos.") + QString::number(viewId);
}

// Where every page is loaded from: a fixed address on our own scheme, which no network
// resolves; the page itself is served from memory.
QUrl canvasPageBaseUrl();

// A page file's content type by its name (a script, a stylesheet or a font), or empty for any
// other name.
QByteArray canvasAssetContentType(const QString& path);
// The file a page address path names inside folder: a plain relative name (no "..", no hidden
// names) of a regular file that really lies inside it, links resolved; else empty.
QString canvasAssetFile(const QString& folder, const QString& path);

// What Qt WebEngine needs before its first object: shared GL contexts, our page scheme,
// renderer accessibility, and (only when running as root, where Chromium refuses its sandbox)
// the sandbox off. Called before the QApplication exists by what links this library, and again
// (harmlessly) by verdalisCreateCanvasWebView.
void prepareCanvasWebEngine();

// One canvas web view: a web page that reaches nothing outside the application. It loads the
// page text it is given ("html") only on "reload", serves the page's own files from the folder
// named "assets", runs "setScene" in the page (the scene text, and a "tag" when given), answers
// "takePendingScene" with the drawing the page has not reported yet, and relays what the
// page posts to "orvikCanvasHost" as "message" on its channel "orvik.canvas.macos.<id>".
class OrvikCanvasPlatformView : public QWidget {
  Q_OBJECT

 public:
  // Opens links the user clicks in a drawing (http and https only).
  using LinkOpener = std::function<void(const QUrl&)>;

  OrvikCanvasPlatformView(qint64 viewId, HostChannels& channels, const std::optional<QVariantMap>& creationArguments,
                          QWidget* parent = nullptr, LinkOpener openLink = {});
  ~OrvikCanvasPlatformView() override;

  const QString& channelName() const { return channelName_; }
  QWebEngineView* webView() const { return webView_; }
  const QString& hostHtml() const { return hostHtml_; }
  // Every address the page asked the network layer for, in order, refused or not.
  const QList<QUrl>& requestedUrls() const;
  // The addresses of links handed to the system, in order.
  const QList<QUrl>& openedLinks() const { return openedLinks_; }

  // Answers a page's wish to follow a link: our page may load, a user's click on a web link
  // goes to the system's browser, everything else stays where it is.
  bool acceptNavigation(const QUrl& url, bool userClicked, bool isMainFrame);

  // The text as a JavaScript string literal (a JSON string), or "\"\"" when it cannot be written.
  static QString javaScriptStringLiteral(const QString& text);

  // From the page's bridge object: "text" passes the posted text unchanged, "json" a posted
  // object or array as its JSON text (checked here again); anything else is dropped.
  void receivePagePost(const QString& kind, const QString& text);

 private:
  QCoro::Task<HostAnswer> handleMethodCall(HostMethodCall call);
  QCoro::Task<HostAnswer> setScene(const HostMethodCall& call);
  QCoro::Task<HostAnswer> takePendingScene();
  // What the script evaluates to in the page's main world.
  QCoro::Task<QVariant> runScript(QString script);
  void reload(const HostMethodCall& call);
  void sendMessage(const QString& text);
  void sendError(const QString& message);

  QString channelName_;
  HostChannels* channels_ = nullptr;
  QString hostHtml_;
  QString assetsFolder_;
  LinkOpener openLink_;
  QList<QUrl> openedLinks_;
  QWebEngineProfile* profile_ = nullptr;
  CanvasPageSchemeHandler* schemeHandler_ = nullptr;
  CanvasRequestInterceptor* interceptor_ = nullptr;
  QWebEnginePage* page_ = nullptr;
  QWebEngineView* webView_ = nullptr;
  QWebChannel* webChannel_ = nullptr;
  CanvasPageBridge* bridge_ = nullptr;
};

// Registers the factory of "orvik.canvas.macos": each view it makes is an
// OrvikCanvasPlatformView on the given channels.
void registerCanvasWebViewFactory(HostViews& views, HostChannels& channels);
void unregisterCanvasWebViewFactory(HostViews& views);

// The library's entry for the host that loads it when the first view is asked for: readies the
// web engine (after the application exists, before any web engine object) and makes one view.
extern "C" Q_DECL_EXPORT QWidget* verdalisCreateCanvasWebView(qint64 viewId, HostChannels* channels,
                                                              const std::optional<QVariantMap>* creationArguments,
                                                              QWidget* parent);
