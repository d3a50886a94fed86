// Loading the drawing editor page in the canvas web view up to its "ready", beside the floor:
// a blank page of as many bytes as the page and the script and stylesheet it loads at start,
// loaded to "hostLoaded". Target: at most 1.5x. Run under a display:
//   xvfb-run -a bench_canvas_host_load <host.html>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "app/platform/host_channels.h"
#include "features/canvases/infrastructure/canvas_host_page.h"
#include "host/canvas_web_view.h"

namespace {

double loadMs(const QString& html, const QString& assets, const QString& until, int viewId) {
  HostChannels channels;
  bool reached = false;
  OrvikCanvasPlatformView view(viewId, channels, std::nullopt);
  view.resize(1100, 760);
  view.show();
  channels.setLibraryHandler(view.channelName(), [&](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    reached = reached || call.value.toString().contains(until);
    co_return HostAnswer::ofValue();
  });
  QElapsedTimer timer;
  timer.start();
  channels.callHost(view.channelName(), HostMethodCall{"reload", QVariantMap{{"html", html}, {"assets", assets}}});
  if (!QTest::qWaitFor([&] { return reached; }, 180000)) {
    return -1;
  }
  return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  prepareCanvasWebEngine();
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_canvas_host_load <host.html> [runs]\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray asset = file.readAll();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  Json scene = Json::parse(R"({"type":"excalidraw","version":2,"elements":[],"appState":{},"files":{}})");
  for (int i = 0; i < 5000; ++i) {
    scene["elements"].push_back(Json{{"id", "e" + std::to_string(i)}, {"type", "rectangle"}, {"x", i % 400 * 10},
                                     {"y", i / 400 * 10}, {"width", 8}, {"height", 8}, {"version", 1},
                                     {"versionNonce", i}, {"seed", i}, {"isDeleted", false}});
  }
  const QString html = QString::fromUtf8(renderCanvasHostPage(asset, scene));
  const QString assets = QFileInfo(file).absolutePath();
  qint64 loadedAtStart = html.toUtf8().size();
  for (const char* name : {"host.js", "host.css"}) {
    loadedAtStart += QFileInfo(QDir(assets).filePath(QString::fromLatin1(name))).size();
  }
  const QString blank = QStringLiteral("<!DOCTYPE html><html><body><!--%1--></body></html>")
                            .arg(QString(qsizetype(loadedAtStart), QLatin1Char('x')));
  int id = 0;
  for (int run = 0; run < runs; ++run) {
    const double page = loadMs(html, assets, QStringLiteral("\"ready\""), ++id);
    const double floor = loadMs(blank, assets, QStringLiteral("hostLoaded"), ++id);
    std::printf("run %d: page to ready %.0f ms, blank page of the same size to hostLoaded %.0f ms, ratio %.1fx\n",
                run + 1, page, floor, floor > 0 ? page / floor : 0.0);
  }
  return 0;
}
