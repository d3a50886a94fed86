#include "host/canvas_web_view.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <memory>
#include <unistd.h>

#include <qcoro/qcorofuture.h>

#include "app/platform/host_views.h"
#include "host/host_log.h"

namespace {

constexpr char kScheme[] = "orvik-canvas";
constexpr char kHostName[] = "canvas-host";

bool isOurPage(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHostName);
}

// The only bridge the page gets: window.webkit.messageHandlers.orvikCanvasHost.postMessage,
// carried over the web channel to the view. Runs in the main frame only, before the page's
// own scripts.
QString bridgeScriptSource() {
  QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (channelScript.open(QIODevice::ReadOnly)) {
    source = QString::fromUtf8(channelScript.readAll());
  }
  source += QStringLiteral(R"JS(
;(function () {
  var pending = [];
  var bridge = null;
  function send(kind, text) {
    if (bridge) { bridge.post(kind, text); } else { pending.push([kind, text]); }
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.orvikCanvasBridge;
    pending.splice(0).forEach(function (m) { bridge.post(m[0], m[1]); });
  });
  var handler = Object.freeze({
    postMessage: function (body) {
      if (typeof body === "string") { send("text", body); return; }
      if (body === null || typeof body !== "object") { return; }
      var text;
      try { text = JSON.stringify(body); } catch (e) { return; }
      if (typeof text === "string") { send("json", text); }
    }
  });
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: Object.freeze({ orvikCanvasHost: handler }) }),
    writable: false, configurable: false
  });
})();
)JS");
  return source;
}

}  // namespace

// Serves the view's page text at the fixed base address, and the page's own files (its script,
// stylesheet and fonts) from the folder the library named, and nothing else.
class CanvasPageSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  explicit CanvasPageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}
  QByteArray page;
  QString assetsFolder;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET" || !isOurPage(url)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    if (url.path() == QLatin1String("/") || url.path().isEmpty()) {
      auto* buffer = new QBuffer(job);
      buffer->setData(page);
      buffer->open(QIODevice::ReadOnly);
      job->reply("text/html;charset=utf-8", buffer);
      return;
    }
    const QByteArray type = canvasAssetContentType(url.path());
    const QString file = canvasAssetFile(assetsFolder, url.path());
    if (type.isEmpty() || file.isEmpty()) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* device = new QFile(file, job);
    if (!device->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    job->reply(type, device);
  }
};

// Refuses every request but our own page and data: addresses, and remembers what was asked.
class CanvasRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  explicit CanvasRequestInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
  QList<QUrl> requested;

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    requested.append(url);
    const bool allowed = isOurPage(url) || url.scheme() == QLatin1String("data");
    if (!allowed) {
      info.block(true);
      hostLog(QStringLiteral("[canvas_web_view] refused a request to ") + url.scheme() + QStringLiteral(":"));
    }
  }
};

// The object the page's bridge script talks to.
class CanvasPageBridge : public QObject {
  Q_OBJECT

 public:
  explicit CanvasPageBridge(OrvikCanvasPlatformView* view) : QObject(view), view_(view) {}

  Q_INVOKABLE void post(const QString& kind, const QString& text) { view_->receivePagePost(kind, text); }

 private:
  OrvikCanvasPlatformView* view_;
};

namespace {

// A page that keeps its view's rules on navigation and hands new windows (a link opened by
// the drawing) to the same rules instead of opening them.
class CanvasWebPage : public QWebEnginePage {
 public:
  CanvasWebPage(QWebEngineProfile* profile, OrvikCanvasPlatformView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    return view_->acceptNavigation(url, type == NavigationTypeLinkClicked, isMainFrame);
  }

  QWebEnginePage* createWindow(WebWindowType) override;

 private:
  OrvikCanvasPlatformView* view_;
};

// Catches the first address a new window wants and closes again. Pages may open windows only
// on a user's gesture (JavascriptCanOpenWindows is off), so the address counts as clicked.
class LinkCatcherPage : public QWebEnginePage {
 public:
  LinkCatcherPage(QWebEngineProfile* profile, OrvikCanvasPlatformView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame && !caught_) {
      caught_ = true;
      view_->acceptNavigation(url, true, false);
      deleteLater();
    }
    return false;
  }

 private:
  OrvikCanvasPlatformView* view_;
  bool caught_ = false;
};

QWebEnginePage* CanvasWebPage::createWindow(WebWindowType) { return new LinkCatcherPage(profile(), view_); }

}  // namespace

QByteArray canvasAssetContentType(const QString& path) {
  if (path.endsWith(QLatin1String(".js"))) {
    return "text/javascript;charset=utf-8";
  }
  if (path.endsWith(QLatin1String(".css"))) {
    return "text/css;charset=utf-8";
  }
  if (path.endsWith(QLatin1String(".woff2"))) {
    return "font/woff2";
  }
  return {};
}

QString canvasAssetFile(const QString& folder, const QString& path) {
  // Plain names below the folder only: no "..", no hidden names, no other characters.
  static const QRegularExpression plainPath(
      QStringLiteral("^/([A-Za-z0-9_-][A-Za-z0-9_.-]*/)*[A-Za-z0-9_-][A-Za-z0-9_.-]*$"));
  if (folder.isEmpty() || !plainPath.match(path).hasMatch() || path.contains(QLatin1String(".."))) {
    return {};
  }
  const QString base = QFileInfo(folder).canonicalFilePath();
  const QFileInfo file(QDir(folder).filePath(path.mid(1)));
  const QString real = file.canonicalFilePath();
  if (base.isEmpty() || real.isEmpty() || !file.isFile() || !real.startsWith(base + u'/')) {
    return {};
  }
  return real;
}

QUrl canvasPageBaseUrl() { return QUrl(QStringLiteral("%1://%2/").arg(QLatin1String(kScheme), QLatin1String(kHostName))); }

#if defined(__SANITIZE_ADDRESS__)
// Chromium inside Qt WebEngine frees some of its own objects with a size other than the one it
// allocated them with; that check would stop every process that links this library and shows a
// web page (the host tests; the program, which loads it later, sets the same in its loader).
// Every other check stays on.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

void prepareCanvasWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static bool registered = false;
  if (!registered) {
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so the page gets what browsers give only to secure origins (crypto.subtle).
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
  }
  // The page reaches screen readers only with renderer accessibility on, which Chromium takes
  // only at start; a reader may come after the program, so it is always on (the page is small:
  // the drawing itself is one canvas).
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--force-renderer-accessibility")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --force-renderer-accessibility").trimmed());
  }
  // Chromium will not start its sandbox as root (tests and CI run so); everyone else keeps it.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

OrvikCanvasPlatformView::OrvikCanvasPlatformView(qint64 viewId, HostChannels& channels,
                                                 const std::optional<QVariantMap>& creationArguments,
                                                 QWidget* parent, LinkOpener openLink)
    : QWidget(parent),
      channelName_(canvasViewChannelName(viewId)),
      channels_(&channels),
      openLink_(openLink ? std::move(openLink) : LinkOpener([](const QUrl& url) { QDesktopServices::openUrl(url); })) {
  if (creationArguments) {
    hostHtml_ = hostTextArgument(*creationArguments, QStringLiteral("html"));
    assetsFolder_ = hostTextArgument(*creationArguments, QStringLiteral("assets"));
  }
  // Its own profile in memory only: no cache, cookies or storage on disk, and the page
  // scheme and the interceptor apply to this view alone.
  profile_ = new QWebEngineProfile(this);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setSpellCheckEnabled(false);
  schemeHandler_ = new CanvasPageSchemeHandler(this);
  profile_->installUrlSchemeHandler(kScheme, schemeHandler_);
  interceptor_ = new CanvasRequestInterceptor(this);
  profile_->setUrlRequestInterceptor(interceptor_);
  connect(profile_, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest* download) { download->cancel(); });

  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);

  QWebEngineScript bridgeScript;
  bridgeScript.setName(QStringLiteral("orvik-canvas-bridge"));
  bridgeScript.setSourceCode(bridgeScriptSource());
  bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridgeScript.setWorldId(QWebEngineScript::MainWorld);
  bridgeScript.setRunsOnSubFrames(false);
  profile_->scripts()->insert(bridgeScript);

  page_ = new CanvasWebPage(profile_, this);
  connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
          [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            page_->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          });
  connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (!isOurPage(info.url())) {
      return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      sendMessage(QStringLiteral(R"({"type":"hostLoaded"})"));
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      sendError(info.errorString().isEmpty() ? QStringLiteral("The canvas page failed to load.") : info.errorString());
    }
  });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            if (status != QWebEnginePage::NormalTerminationStatus) {
              sendError(QStringLiteral("The canvas page stopped (exit code %1).").arg(exitCode));
            }
          });

  bridge_ = new CanvasPageBridge(this);
  webChannel_ = new QWebChannel(this);
  webChannel_->registerObject(QStringLiteral("orvikCanvasBridge"), bridge_);
  page_->setWebChannel(webChannel_, QWebEngineScript::MainWorld);

  webView_ = new QWebEngineView(this);
  webView_->setPage(page_);
  webView_->setContextMenuPolicy(Qt::NoContextMenu);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(webView_);

  QPointer<OrvikCanvasPlatformView> self(this);
  channels_->setHostHandler(channelName_, [self](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    if (self.isNull()) {
      co_return HostAnswer::notImplemented();
    }
    auto task = self->handleMethodCall(std::move(call));
    co_return co_await std::move(task);
  });
}

OrvikCanvasPlatformView::~OrvikCanvasPlatformView() {
  channels_->setHostHandler(channelName_, {});
  // Every page goes before the profile it was made with.
  delete webView_;
  webView_ = nullptr;
  qDeleteAll(findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly));
  page_ = nullptr;
}

const QList<QUrl>& OrvikCanvasPlatformView::requestedUrls() const { return interceptor_->requested; }

bool OrvikCanvasPlatformView::acceptNavigation(const QUrl& url, bool userClicked, bool isMainFrame) {
  if (isOurPage(url)) {
    return isMainFrame;
  }
  if (!isMainFrame && (url == QUrl(QStringLiteral("about:blank")) || url == QUrl(QStringLiteral("about:srcdoc")))) {
    return true;
  }
  const QString scheme = url.scheme().toLower();
  if (userClicked && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid()) {
    openedLinks_.append(url);
    openLink_(url);
  }
  return false;
}

QString OrvikCanvasPlatformView::javaScriptStringLiteral(const QString& text) {
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  if (json.size() < 2 || json.front() != '[' || json.back() != ']') {
    return QStringLiteral("\"\"");
  }
  return QString::fromUtf8(json.mid(1, json.size() - 2));
}

void OrvikCanvasPlatformView::receivePagePost(const QString& kind, const QString& text) {
  if (kind == QLatin1String("text")) {
    sendMessage(text);
    return;
  }
  if (kind != QLatin1String("json")) {
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || document.isNull()) {
    return;
  }
  sendMessage(QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

QCoro::Task<HostAnswer> OrvikCanvasPlatformView::handleMethodCall(HostMethodCall call) {
  if (call.method == QLatin1String("setScene")) {
    auto task = setScene(call);
    co_return co_await std::move(task);
  }
  if (call.method == QLatin1String("reload")) {
    reload(call);
    co_return HostAnswer::ofValue();
  }
  if (call.method == QLatin1String("takePendingScene")) {
    auto task = takePendingScene();
    co_return co_await std::move(task);
  }
  co_return HostAnswer::notImplemented();
}

void OrvikCanvasPlatformView::reload(const HostMethodCall& call) {
  if (call.arguments && isHostText(call.arguments->value(QStringLiteral("html")))) {
    hostHtml_ = call.arguments->value(QStringLiteral("html")).toString();
  }
  if (call.arguments && isHostText(call.arguments->value(QStringLiteral("assets")))) {
    assetsFolder_ = call.arguments->value(QStringLiteral("assets")).toString();
  }
  schemeHandler_->page = hostHtml_.toUtf8();
  schemeHandler_->assetsFolder = assetsFolder_;
  page_->load(canvasPageBaseUrl());
}

QCoro::Task<HostAnswer> OrvikCanvasPlatformView::setScene(const HostMethodCall& call) {
  // Beside the scene text, only a whole-number "tag": which of the library's canvases the page
  // shows from now on (its reports carry it back).
  std::optional<qint64> tag;
  if (call.arguments) {
    const QVariant value = call.arguments->value(QStringLiteral("tag"));
    bool whole = false;
    const qint64 number = value.toLongLong(&whole);
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                         value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::ULongLong;
    if (call.arguments->size() != 1 || !numeric || !whole) {
      co_return HostAnswer::ofError(QStringLiteral("invalid_args"), QStringLiteral("Expected scene JSON string."));
    }
    tag = number;
  }
  if (!isHostText(call.value)) {
    co_return HostAnswer::ofError(QStringLiteral("invalid_args"), QStringLiteral("Expected scene JSON string."));
  }
  // The scene only ever enters the script as a string literal, the tag as a number.
  const QString script = QStringLiteral(
                             "(function(){try{window.OrvikCanvasHost?.setScene(%1%2);return null;}"
                             "catch(e){return {orvikError:String((e&&e.message)||e)};}})()")
                             .arg(javaScriptStringLiteral(call.value.toString()),
                                  tag ? QStringLiteral(",") + QString::number(*tag) : QString());
  auto running = runScript(script);
  const QVariant value = co_await std::move(running);
  const QVariantMap answer = value.toMap();
  if (answer.contains(QStringLiteral("orvikError"))) {
    co_return HostAnswer::ofError(QStringLiteral("js_error"), answer.value(QStringLiteral("orvikError")).toString());
  }
  co_return HostAnswer::ofValue();
}

QCoro::Task<HostAnswer> OrvikCanvasPlatformView::takePendingScene() {
  // The page's drawing not yet reported, as JSON text, or null when it has reported all.
  const QString script = QStringLiteral(
      "(function(){try{var h=window.OrvikCanvasHost;"
      "return h&&h.takePendingScene?h.takePendingScene():null;}catch(e){return null;}})()");
  auto running = runScript(script);
  const QVariant value = co_await std::move(running);
  co_return HostAnswer::ofValue(isHostText(value) ? value : QVariant());
}

QCoro::Task<QVariant> OrvikCanvasPlatformView::runScript(QString script) {
  struct Outcome {
    QPromise<void> promise;
    QVariant value;
  };
  auto outcome = std::make_shared<Outcome>();
  outcome->promise.start();
  QFuture<void> finished = outcome->promise.future();
  page_->runJavaScript(script, QWebEngineScript::MainWorld, [outcome](const QVariant& value) {
    outcome->value = value;
    outcome->promise.finish();
  });
  co_await std::move(finished);
  co_return QVariant(outcome->value);
}

void OrvikCanvasPlatformView::sendMessage(const QString& text) {
  // The library's answer is not awaited.
  channels_->callLibrary(channelName_, HostMethodCall{QStringLiteral("message"), std::nullopt, text});
}

void OrvikCanvasPlatformView::sendError(const QString& message) {
  const QJsonObject error{{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("message"), message}};
  sendMessage(QString::fromUtf8(QJsonDocument(error).toJson(QJsonDocument::Compact)));
}

void registerCanvasWebViewFactory(HostViews& views, HostChannels& channels) {
  views.registerFactory(canvasViewType(),
                        [&channels](qint64 viewId, const std::optional<QVariantMap>& arguments, QWidget* parent) {
                          return new OrvikCanvasPlatformView(viewId, channels, arguments, parent);
                        });
}

void unregisterCanvasWebViewFactory(HostViews& views) { views.registerFactory(canvasViewType(), {}); }

QWidget* verdalisCreateCanvasWebView(qint64 viewId, HostChannels* channels,
                                     const std::optional<QVariantMap>* creationArguments, QWidget* parent) {
  prepareCanvasWebEngine();
  return new OrvikCanvasPlatformView(viewId, *channels, *creationArguments, parent);
}

#include "canvas_web_view.moc"
