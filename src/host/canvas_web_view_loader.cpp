#include "host/canvas_web_view_loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <dlfcn.h>

#include "app/desktop/app_main.h"
#include "app/platform/host_views.h"
#include "host/canvas_web_view.h"
#include "host/host_log.h"

// Qt's own (exported from Qt GUI, declared only in its private headers): the context every
// shared OpenGL context, the web engine's included, is made to share with.
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

constexpr char kLibraryFile[] = "libVerdalisCanvasWebView.so";
constexpr char kCreateSymbol[] = "verdalisCreateCanvasWebView";

using CreateView = QWidget* (*)(qint64, HostChannels*, const std::optional<QVariantMap>*, QWidget*);

QOpenGLContext* ownShareContext = nullptr;

void dropShareContext() {
  if (qt_gl_global_share_context() == ownShareContext) {
    qt_gl_set_global_share_context(nullptr);
  }
  delete ownShareContext;
  ownShareContext = nullptr;
}

// What the web engine's library would do at application start when linked: a global context to
// share, and contexts made shared from now on.
void shareOpenGlContexts() {
  if (qt_gl_global_share_context() == nullptr) {
    ownShareContext = new QOpenGLContext;
    ownShareContext->setFormat(QSurfaceFormat::defaultFormat());
    ownShareContext->create();
    qt_gl_set_global_share_context(ownShareContext);
    qAddPostRoutine(dropShareContext);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The library's folder: where libApp itself was loaded from.
QString libraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&verdalisAppMain), &info) == 0 || info.dli_fname == nullptr) {
    return QCoreApplication::applicationDirPath();
  }
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

struct Loaded {
  bool tried = false;
  CreateView create = nullptr;
};

Loaded& loaded() {
  static Loaded state;
  return state;
}

CreateView loadLibrary() {
  Loaded& state = loaded();
  if (state.tried) {
    return state.create;
  }
  state.tried = true;
  shareOpenGlContexts();
  const QByteArray path = QFile::encodeName(libraryFolder() + u'/' + QLatin1String(kLibraryFile));
  void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    hostLog(QStringLiteral("[canvas_web_view] cannot load ") + QString::fromLocal8Bit(path) + QStringLiteral(": ") +
            QString::fromLocal8Bit(::dlerror()));
    return nullptr;
  }
  // Never closed: the web engine cannot be unloaded once started.
  state.create = reinterpret_cast<CreateView>(::dlsym(handle, kCreateSymbol));
  if (state.create == nullptr) {
    hostLog(QStringLiteral("[canvas_web_view] no entry in ") + QString::fromLocal8Bit(path));
  }
  return state.create;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The web engine frees some of its own objects with a size other than the one it allocated them
// with; that check would stop the program once a canvas is shown (the library it is loaded from
// comes too late to set it). Every other check stays on.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

void registerCanvasWebViewLoader(HostViews& views, HostChannels& channels) {
  views.registerFactory(
      canvasViewType(),
      [&channels](qint64 viewId, const std::optional<QVariantMap>& arguments, QWidget* parent) -> QWidget* {
        const CreateView create = loadLibrary();
        return create != nullptr ? create(viewId, &channels, &arguments, parent) : nullptr;
      });
}

void unregisterCanvasWebViewLoader(HostViews& views) { views.registerFactory(canvasViewType(), {}); }

bool canvasWebViewLibraryLoaded() { return loaded().create != nullptr; }
