// Loading the drawing editor page in the canvas web view up to its "ready", beside the floor:
// a blank page of as many bytes as the page and every file of its own it loaded up to "ready"
// (its script and the script's parts, stylesheet, fonts), loaded to "hostLoaded". At "ready" the
// page must show its toolbar and have mounted the scene's 5,000 shapes. Target: at most 1.5x.
// Run under a display:
//   xvfb-run -a bench_canvas_host_load <host.html> [runs]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

#include "app/platform/host_channels.h"
#include "features/canvases/infrastructure/canvas_host_page.h"
#include "host/canvas_web_view.h"

namespace {

constexpr int kElements = 5000;

struct PageLoad {
  double untilMs = -1;   // to the awaited message
  double loadedMs = -1;  // to "hostLoaded"
  QList<QUrl> requested;
  QString timeline;  // the page's own account of its load's steps, in ms from its start
  bool toolbarShown = false;  // when it said "ready"
  int elementsMounted = -1;   // as the page marked them then
};

// CPU time (ms) used so far by this process and the processes it started (the web engine's
// zygotes and renderers).
double busyMs() {
  QHash<qint64, qint64> parentOf;
  QHash<qint64, double> used;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ... utime stime": the name may hold spaces, so read past its bracket.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) continue;
    parentOf.insert(pid, fields[1].toLongLong());
    used.insert(pid, (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK)));
  }
  const qint64 self = getpid();
  double total = 0;
  for (auto it = used.cbegin(); it != used.cend(); ++it) {
    qint64 pid = it.key();
    for (int depth = 0; pid > 1 && depth < 8; ++depth, pid = parentOf.value(pid, 0)) {
      if (pid == self) {
        total += it.value();
        break;
      }
    }
  }
  return total;
}

// Each load starts from a quiet state, as a first open does: the last view's teardown (its
// renderer ending, the profile's release) goes on after the view has gone, and a load that
// shares the cores with it is slower, so whichever load followed the editor page paid for it.
void waitUntilQuiet() {
  constexpr int kStepMs = 250;
  constexpr double kQuietMs = 10;  // CPU used in one step
  double last = busyMs();
  for (int step = 0; step < 80; ++step) {
    QTest::qWait(kStepMs);
    const double now = busyMs();
    if (now - last < kQuietMs) return;
    last = now;
  }
  std::fprintf(stderr, "the process never became quiet; measuring anyway\n");
}

PageLoad loadPage(const QString& html, const QString& assets, const QString& until, int viewId) {
  waitUntilQuiet();
  HostChannels channels;
  PageLoad load;
  bool reached = false;
  QElapsedTimer timer;
  OrvikCanvasPlatformView view(viewId, channels, std::nullopt);
  view.resize(1100, 760);
  view.show();
  channels.setLibraryHandler(view.channelName(), [&](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    const QString text = call.value.toString();
    if (load.loadedMs < 0 && text.contains(QStringLiteral("hostLoaded"))) load.loadedMs = double(timer.nsecsElapsed()) / 1e6;
    reached = reached || text.contains(until);
    co_return HostAnswer::ofValue();
  });
  timer.start();
  channels.callHost(view.channelName(), HostMethodCall{"reload", QVariantMap{{"html", html}, {"assets", assets}}});
  if (!QTest::qWaitFor([&] { return reached; }, 180000)) return load;
  load.untilMs = double(timer.nsecsElapsed()) / 1e6;
  load.requested = view.requestedUrls();
  bool checked = false;
  view.webView()->page()->runJavaScript(
      "(function(){var m=performance.getEntriesByName('scene-mounted')[0];"
      "return [!!document.querySelector('[data-testid=\"toolbar-rectangle\"]'),m?m.detail:-1];})()",
      [&](const QVariant& value) {
        const QVariantList shown = value.toList();
        load.toolbarShown = shown.value(0).toBool();
        load.elementsMounted = shown.value(1, -1).toInt();
        checked = true;
      });
  if (!QTest::qWaitFor([&] { return checked; }, 10000)) return load;
  bool told = false;
  // The page's steps: its response and parse, its own marks (its script running, the scene read,
  // the editor made, the scene mounted) and its first paint.
  view.webView()->page()->runJavaScript(
      "(function(){var t=function(v){return Math.round(v||0);};var n=performance.getEntriesByType('navigation')[0]||{};"
      "var out=['response '+t(n.responseEnd),'interactive '+t(n.domInteractive),"
      "'content loaded '+t(n.domContentLoadedEventEnd),'load '+t(n.loadEventStart)];"
      "performance.getEntriesByType('mark').concat(performance.getEntriesByType('paint'))"
      ".forEach(function(m){out.push(m.name+' '+t(m.startTime));});"
      "out.push('now '+t(performance.now()));return out.join(', ');})()",
      [&](const QVariant& value) {
        load.timeline = value.toString();
        told = true;
      });
  if (!QTest::qWaitFor([&] { return told; }, 10000)) load.timeline = QStringLiteral("(the page told nothing)");
  return load;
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
  for (int i = 0; i < kElements; ++i) {
    scene["elements"].push_back(Json{{"id", std::string("e").append(std::to_string(i))}, {"type", "rectangle"}, {"x", i % 400 * 10},
                                     {"y", i / 400 * 10}, {"width", 8}, {"height", 8}, {"version", 1},
                                     {"versionNonce", i}, {"seed", i}, {"isDeleted", false}});
  }
  const QString html = QString::fromUtf8(renderCanvasHostPage(asset, scene));
  const QString assets = QFileInfo(file).absolutePath();
  int id = 0;
  // A first load, not counted, names the files the page loads up to "ready".
  const PageLoad first = loadPage(html, assets, QStringLiteral("\"ready\""), ++id);
  if (first.untilMs < 0) {
    std::fprintf(stderr, "the page never reported ready\n");
    return 1;
  }
  qint64 loadedAtStart = html.toUtf8().size();
  QSet<QString> counted;
  for (const QUrl& url : first.requested) {
    const QString path = canvasAssetFile(assets, url.path());
    if (path.isEmpty() || counted.contains(path)) continue;
    counted.insert(path);
    loadedAtStart += QFileInfo(path).size();
  }
  std::printf("the page loads %lld bytes in %lld files of its own up to ready; its first load: %s\n",
              static_cast<long long>(loadedAtStart), static_cast<long long>(counted.size() + 1),
              qPrintable(first.timeline));
  const QString blank = QStringLiteral("<!DOCTYPE html><html><body><!--%1--></body></html>")
                            .arg(QString(qsizetype(loadedAtStart), QLatin1Char('x')));
  for (int run = 0; run < runs; ++run) {
    const PageLoad page = loadPage(html, assets, QStringLiteral("\"ready\""), ++id);
    const PageLoad floor = loadPage(blank, assets, QStringLiteral("hostLoaded"), ++id);
    if (!page.toolbarShown || page.elementsMounted != kElements) {
      std::fprintf(stderr, "run %d: at \"ready\" the page showed no toolbar or not the scene (%d elements)\n", run + 1,
                   page.elementsMounted);
      return 1;
    }
    std::printf("run %d: page to ready %.0f ms (loaded at %.0f ms), blank page of the same size to hostLoaded %.0f ms, "
                "ratio %.2fx\n",
                run + 1, page.untilMs, page.loadedMs, floor.untilMs, floor.untilMs > 0 ? page.untilMs / floor.untilMs : 0.0);
    std::printf("  its steps: %s\n  the floor's: %s\n", qPrintable(page.timeline), qPrintable(floor.timeline));
    std::fflush(stdout);
  }
  return 0;
}
