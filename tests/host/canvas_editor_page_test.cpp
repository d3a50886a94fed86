// The built drawing editor page: a small page with its script, the script's parts, stylesheet and
// fonts beside it, working in the real canvas web view (a rectangle drawn with the mouse comes back as one scene
// report).
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QWebEngineView>
#include <memory>

#include "app/platform/host_channels.h"
#include "features/canvases/infrastructure/canvas_host_page.h"
#include "host/canvas_web_view.h"
#include "support/test_support.h"

namespace {

constexpr int kEditorPageWaitMs = 240000;

QByteArray builtPage() {
  QFile file(QStringLiteral(VERDALIS_CANVAS_HOST_PAGE));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << VERDALIS_CANVAS_HOST_PAGE;
  return file.readAll();
}

QString builtFile(const QString& name) {
  return QFileInfo(QStringLiteral(VERDALIS_CANVAS_HOST_PAGE)).dir().absoluteFilePath(name);
}

// The page's script parts, by their paths below the page.
QStringList builtScriptParts() {
  QStringList parts;
  QDirIterator it(builtFile("chunks"), {QStringLiteral("*.js")}, QDir::Files);
  while (it.hasNext()) parts.append(QStringLiteral("chunks/") + QFileInfo(it.next()).fileName());
  return parts;
}

std::optional<QJsonObject> asObject(const QString& text) {
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
  if (!document.isObject()) {
    return std::nullopt;
  }
  return document.object();
}

// How many of the page's messages are of the type.
qsizetype ofType(const QStringList& messages, const QString& type) {
  return std::count_if(messages.begin(), messages.end(), [&type](const QString& text) {
    const auto object = asObject(text);
    return object && object->value("type").toString() == type;
  });
}

// Presses at from, moves to to in ten steps and lets go there.
void dragWithTheMouse(QWidget* surface, QPoint from, QPoint to) {
  QTest::mouseMove(surface, from);
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 10; ++step) {
    QTest::mouseMove(surface, from + (to - from) * step / 10);
  }
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to);
}

// Shows the view and keeps every message its page posts.
void showRecording(OrvikCanvasPlatformView& view, HostChannels& channels, QStringList& messages) {
  view.resize(1100, 760);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  channels.setLibraryHandler(view.channelName(), [&messages](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    messages.append(call.value.toString());
    co_return HostAnswer::ofValue();
  });
}

// Loads the built page with the scene in it.
void loadPage(OrvikCanvasPlatformView& view, HostChannels& channels, const Json& scene) {
  await(channels.callHost(
      view.channelName(),
      HostMethodCall{"reload", QVariantMap{{"html", QString::fromUtf8(renderCanvasHostPage(builtPage(), scene))},
                                           {"assets", builtFile(".")}}}));
}

// What the page's script returns, once it has run.
QVariant pageValue(OrvikCanvasPlatformView& view, const QString& script) {
  std::optional<QVariant> result;
  view.webView()->page()->runJavaScript(script, [&result](const QVariant& value) { result = value; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kEditorPageWaitMs)) << script.toStdString();
  return result.value_or(QVariant());
}

// The centre of the page's element that the selector names, in the view's coordinates.
std::optional<QPoint> centreOf(OrvikCanvasPlatformView& view, const QString& selector) {
  const QVariantList centre =
      pageValue(view, QStringLiteral("(function(){var b=document.querySelector('%1');if(!b)return null;"
                                     "var r=b.getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()")
                          .arg(selector))
          .toList();
  if (centre.size() != 2) {
    return std::nullopt;
  }
  return QPoint(centre[0].toInt(), centre[1].toInt());
}

// Waits until a timer the page starts now has fired: the page's own timers run in order, so every
// report a change made before still had waiting for its pause has been posted by then.
void letThePageSettle(OrvikCanvasPlatformView& view, const QStringList& messages) {
  const qsizetype before = messages.count("settled");
  view.webView()->page()->runJavaScript(
      "setTimeout(function(){window.webkit.messageHandlers.orvikCanvasHost.postMessage('settled');}, 1000);");
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count("settled") > before; }, kEditorPageWaitMs));
}

// The page's scene reports, from the index'th message on.
QList<QJsonObject> sceneReports(const QStringList& messages, qsizetype from = 0) {
  QList<QJsonObject> reports;
  for (qsizetype i = from; i < messages.size(); ++i) {
    const auto object = asObject(messages[i]);
    if (object && object->value("type").toString() == "sceneChanged") reports.append(*object);
  }
  return reports;
}

QJsonObject elementOf(const QJsonObject& report, const QString& id) {
  for (const QJsonValue& element : report.value("scene").toObject().value("elements").toArray()) {
    if (element.toObject().value("id").toString() == id) return element.toObject();
  }
  return {};
}

}  // namespace

TEST(CanvasEditorPage, IsASmallPageThatNamesItsScriptStylesheetAndFontsBesideIt) {
  const QByteArray page = builtPage();
  ASSERT_FALSE(page.isEmpty());
  EXPECT_LT(page.size(), 4096);
  EXPECT_EQ(page.count("\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\""), 1);
  // The editor's script starts as soon as it is loaded; the scene's script comes last, so a large
  // scene still arriving holds up nothing but the scene itself.
  const qsizetype script = page.indexOf("<script type=\"module\" async src=\"host.js\"></script>");
  EXPECT_GE(script, 0);
  EXPECT_GT(page.indexOf("\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\""), script);
  // The page's language, which the editor waits for before it draws, is fetched beside the script,
  // and the script itself with the head's files, not after them.
  EXPECT_TRUE(page.contains("<link rel=\"modulepreload\" href=\"chunks/zh-CN-"));
  const qsizetype preload = page.indexOf("<link rel=\"modulepreload\" href=\"host.js\">");
  EXPECT_GE(preload, 0);
  EXPECT_LT(preload, page.indexOf("</head>"));
  EXPECT_TRUE(page.contains("<link rel=\"stylesheet\" href=\"host.css\">"));
  ASSERT_FALSE(readFileBytes(builtFile("host.js")).isEmpty());
  // The parts the editor loads on demand (languages, diagram import) are files of their own.
  const QStringList parts = builtScriptParts();
  EXPECT_GT(parts.size(), 20);
  // Every font is named by its address on the page's own origin, and is there to be served.
  const QByteArray prefix = canvasPageBaseUrl().toString().toUtf8() + "fonts/";
  int fonts = 0;
  for (const QString& file : QStringList{QStringLiteral("host.js")} + parts) {
    const QByteArray script = readFileBytes(builtFile(file));
    EXPECT_FALSE(script.contains("./fonts/")) << file.toStdString();
    EXPECT_FALSE(canvasAssetFile(builtFile("."), "/" + file).isEmpty()) << file.toStdString();
    for (qsizetype at = script.indexOf(prefix); at >= 0; at = script.indexOf(prefix, at + 1)) {
      const qsizetype end = script.indexOf(".woff2", at);
      ASSERT_GT(end, at);
      const QString name = QString::fromUtf8(script.mid(at + prefix.size(), end + 6 - at - prefix.size()));
      EXPECT_TRUE(QFileInfo(builtFile("fonts/" + name)).isFile()) << name.toStdString();
      EXPECT_FALSE(canvasAssetFile(builtFile("."), "/fonts/" + name).isEmpty()) << name.toStdString();
      ++fonts;
    }
  }
  EXPECT_GT(fonts, 10);
  // The stylesheet's interface fonts too: no font is inlined into it.
  const QByteArray style = readFileBytes(builtFile("host.css"));
  EXPECT_FALSE(style.contains("data:font/"));
  int styleFonts = 0;
  for (qsizetype at = style.indexOf("url(\"./fonts/"); at >= 0; at = style.indexOf("url(\"./fonts/", at + 1)) {
    const qsizetype end = style.indexOf(".woff2\"", at);
    ASSERT_GT(end, at);
    const QString name = QString::fromUtf8(style.mid(at + 7, end + 6 - at - 7));
    EXPECT_FALSE(canvasAssetFile(builtFile("."), "/" + name).isEmpty()) << name.toStdString();
    ++styleFonts;
  }
  EXPECT_GT(styleFonts, 0);
}

// A second build with an unchanged lockfile bundles again without installing anything.
TEST(CanvasEditorPage, ARebuildWithAnUnchangedLockfileInstallsNothing) {
  const QString work = QFileInfo(QStringLiteral(VERDALIS_CANVAS_HOST_PAGE)).dir().absoluteFilePath("../../../canvas_host_build");
  ASSERT_TRUE(QFileInfo::exists(work + "/.installed-lock")) << work.toStdString();
  TempRoot out;
  const ToolRun run = runTool("bash", {QStringLiteral(VERDALIS_PROJECT_DIR "/scripts/build-canvas-host"), work,
                                       out.file("host.html")});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_FALSE(run.out.contains("npm ci")) << run.out.toStdString();
  EXPECT_EQ(readFileBytes(out.file("host.html")).size(), builtPage().size());
}

TEST(CanvasEditorPage, ARectangleDrawnWithTheMouseComesBackAsOneSceneReport) {
  HostChannels channels;
  QStringList messages;
  OrvikCanvasPlatformView view(1, channels, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(showRecording(view, channels, messages));
  const Json scene = Json::parse(R"({"type":"excalidraw","version":2,"source":"https://excalidraw.com",
      "name":"Plan","elements":[],"appState":{"viewBackgroundColor":"#ffffff","gridSize":null},"files":{}})");
  loadPage(view, channels, scene);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ofType(messages, "ready") == 1 || ofType(messages, "error") > 0; },
                              kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  ASSERT_EQ(ofType(messages, "error"), 0) << messages.join('\n').toStdString();
  // The page's script may report "ready" before the web view reports the load finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ofType(messages, "hostLoaded") > 0; }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  EXPECT_EQ(ofType(messages, "hostLoaded"), 1);
  // The scene pushed on "ready" is the one the page shows: it reports nothing back.
  await(channels.callHost(view.channelName(), HostMethodCall{"setScene", std::nullopt, canvasSceneJsonText(scene)}));

  QWidget* surface = view.webView()->focusProxy();
  ASSERT_NE(surface, nullptr);
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  surface->setFocus();
  // The rectangle tool, chosen with the mouse in the editor's toolbar.
  const std::optional<QPoint> toolAt = centreOf(view, R"([data-testid=\"toolbar-rectangle\"])");
  ASSERT_TRUE(toolAt.has_value());
  const QPoint tool = *toolAt;
  QTest::mouseMove(surface, tool);
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, tool);
  dragWithTheMouse(surface, QPoint(420, 320), QPoint(620, 470));

  ASSERT_TRUE(QTest::qWaitFor([&] { return ofType(messages, "sceneChanged") >= 1; }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  letThePageSettle(view, messages);
  ASSERT_EQ(ofType(messages, "sceneChanged"), 1) << messages.join('\n').toStdString();
  const QJsonObject reported = sceneReports(messages)[0].value("scene").toObject();
  const QJsonArray elements = reported.value("elements").toArray();
  ASSERT_EQ(elements.size(), 1) << QJsonDocument(reported).toJson().toStdString();
  EXPECT_EQ(elements[0].toObject().value("type").toString(), "rectangle");
  EXPECT_GT(elements[0].toObject().value("width").toDouble(), 50);

  // Everything the page asked for was its own page, its files or data: addresses, and its script
  // came as a file of its own; of its parts, only what it uses.
  int partsAsked = 0;
  for (const QUrl& url : view.requestedUrls()) {
    EXPECT_TRUE(url.scheme() == canvasPageBaseUrl().scheme() || url.scheme() == "data") << url.toString().toStdString();
    partsAsked += url.path().startsWith("/chunks/") ? 1 : 0;
  }
  EXPECT_TRUE(view.requestedUrls().contains(canvasPageBaseUrl().resolved(QUrl("host.js"))));
  EXPECT_GT(partsAsked, 0);
  EXPECT_LT(partsAsked, builtScriptParts().size() / 2);
  if (!qEnvironmentVariableIsEmpty("VERDALIS_CANVAS_SHOT")) {
    view.grab().save(qEnvironmentVariable("VERDALIS_CANVAS_SHOT"));
  }
}

// "ready" comes once the editor shows its toolbar and has the scene it was given, as it was given:
// asked at that moment it has nothing of its own to report, and the given shapes are there to move.
TEST(CanvasEditorPage, IsReadyOnlyOnceItsToolbarAndTheGivenSceneAreShown) {
  HostChannels channels;
  QStringList messages;
  QVariant atReady;
  OrvikCanvasPlatformView view(2, channels, std::nullopt);
  view.resize(1100, 760);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  channels.setLibraryHandler(view.channelName(), [&](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    const QString text = call.value.toString();
    messages.append(text);
    const auto object = asObject(text);
    if (object && object->value("type").toString() == "ready") {
      view.webView()->page()->runJavaScript(
          "(function(){var h=window.OrvikCanvasHost;"
          "return [!!document.querySelector('[data-testid=\"toolbar-rectangle\"]'),"
          "h?h.takePendingScene():'no host'];})()",
          [&atReady](const QVariant& value) { atReady = value; });
    }
    co_return HostAnswer::ofValue();
  });
  // Shapes as a hand-written scene has them, without the fields the editor fills in itself.
  const Json scene = Json::parse(R"({"type":"excalidraw","version":2,"elements":[
      {"id":"moved","type":"rectangle","x":400,"y":300,"width":200,"height":150,"backgroundColor":"#ffc9c9",
       "fillStyle":"solid","version":1,"versionNonce":1,"seed":1,"isDeleted":false},
      {"id":"left","type":"rectangle","x":100,"y":560,"width":60,"height":40,"version":1,"versionNonce":2,"seed":2,
       "isDeleted":false},
      {"id":"right","type":"ellipse","x":820,"y":560,"width":60,"height":40,"version":1,"versionNonce":3,"seed":3,
       "isDeleted":false}],"appState":{"viewBackgroundColor":"#ffffff"},"files":{}})");
  loadPage(view, channels, scene);
  ASSERT_TRUE(QTest::qWaitFor([&] { return atReady.isValid(); }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  const QVariantList shown = atReady.toList();
  ASSERT_EQ(shown.size(), 2) << messages.join('\n').toStdString();
  EXPECT_TRUE(shown[0].toBool());
  EXPECT_TRUE(shown[1].isNull()) << shown[1].toString().left(200).toStdString();

  // The filled rectangle, dragged with the mouse, comes back beside the other two.
  QWidget* surface = view.webView()->focusProxy();
  ASSERT_NE(surface, nullptr);
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  dragWithTheMouse(surface, QPoint(500, 375), QPoint(650, 375));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sceneReports(messages).isEmpty(); }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  const QJsonArray reported = sceneReports(messages).last().value("scene").toObject().value("elements").toArray();
  QMap<QString, double> xs;
  for (const QJsonValue& element : reported) {
    xs.insert(element.toObject().value("id").toString(), element.toObject().value("x").toDouble());
  }
  EXPECT_EQ(xs.keys(), (QStringList{"left", "moved", "right"}));
  EXPECT_GT(xs.value("moved"), 500);
  EXPECT_EQ(xs.value("left"), 100);
  EXPECT_EQ(xs.value("right"), 820);
}

// Each canvas keeps its own undo steps: after a switch neither Ctrl+Z nor the toolbar's undo button
// applies a step of the canvas left, not even to a shape both share (a copied canvas keeps its
// shapes' ids), whether the switch comes after the left canvas's report or while that report still
// waits for its pause, with Ctrl+Z then pressed before the page has run anything else.
TEST(CanvasEditorPage, NoUndoStepOfTheCanvasLeftReachesTheNextOne) {
  HostChannels channels;
  QStringList messages;
  OrvikCanvasPlatformView view(3, channels, std::nullopt);
  ASSERT_NO_FATAL_FAILURE(showRecording(view, channels, messages));
  const auto scene = [](const QString& elements) {
    return Json::parse(QStringLiteral(R"({"type":"excalidraw","version":2,"elements":[%1],)"
                                      R"("appState":{"viewBackgroundColor":"#ffffff"},"files":{}})")
                           .arg(elements)
                           .toStdString());
  };
  const auto filled = [](const char* id, int x, int y, int width, int height) {
    return QStringLiteral(R"({"id":"%1","type":"rectangle","x":%2,"y":%3,"width":%4,"height":%5,)"
                          R"("backgroundColor":"#a5d8ff","fillStyle":"solid","version":1,"versionNonce":1,"seed":1,)"
                          R"("isDeleted":false})")
        .arg(QLatin1String(id))
        .arg(x)
        .arg(y)
        .arg(width)
        .arg(height);
  };
  const Json first = scene(filled("shared", 400, 300, 200, 150));
  const Json second = scene(filled("shared", 100, 560, 60, 40) + "," + filled("copied", 700, 250, 150, 100));
  const Json third = scene(filled("copied", 200, 200, 150, 100));
  loadPage(view, channels, first);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ofType(messages, "ready") == 1 || ofType(messages, "error") > 0; },
                              kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  ASSERT_EQ(ofType(messages, "error"), 0) << messages.join('\n').toStdString();
  const auto show = [&](const Json& shown, int tag) {
    await(channels.callHost(view.channelName(),
                            HostMethodCall{"setScene", QVariantMap{{"tag", tag}}, canvasSceneJsonText(shown)}));
  };
  const auto undoShowsDisabled = [&] {
    return pageValue(view, "document.querySelector('[data-testid=\"button-undo\"]').disabled").toBool();
  };
  const auto shownAsGiven = [&] { return pageValue(view, "window.OrvikCanvasHost.takePendingScene()").isNull(); };
  // What reaches the page from the keyboard and mouse: keys with Ctrl, and the mouse let go.
  view.webView()->page()->runJavaScript(
      "(function(){var post=function(text){window.webkit.messageHandlers.orvikCanvasHost.postMessage(text);};"
      "document.addEventListener('keydown',function(e){if(e.ctrlKey&&e.isTrusted)post('ctrl '+e.key);},true);"
      "window.addEventListener('pointerup',function(){post('let go');},true);})()");
  show(first, 1);

  QWidget* surface = view.webView()->focusProxy();
  ASSERT_NE(surface, nullptr);
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  surface->setFocus();
  // The first canvas gets an undo step: its shape moved right.
  dragWithTheMouse(surface, QPoint(500, 375), QPoint(650, 375));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sceneReports(messages).isEmpty(); }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  ASSERT_EQ(sceneReports(messages).size(), 1) << messages.join('\n').toStdString();
  EXPECT_EQ(sceneReports(messages)[0].value("tag").toInt(), 1);
  EXPECT_GT(elementOf(sceneReports(messages)[0], "shared").value("x").toDouble(), 500);

  // The switch after the report: nothing to undo, and the toolbar says so.
  show(second, 2);
  letThePageSettle(view, messages);
  const qsizetype atSecond = messages.size();
  EXPECT_TRUE(undoShowsDisabled());
  QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains("ctrl z"); }, kEditorPageWaitMs));
  const std::optional<QPoint> undo = centreOf(view, R"([data-testid=\"button-undo\"])");
  ASSERT_TRUE(undo.has_value());
  const qsizetype letGo = messages.count("let go");
  QTest::mouseMove(surface, *undo);
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, *undo);
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count("let go") > letGo; }, kEditorPageWaitMs));
  letThePageSettle(view, messages);
  EXPECT_TRUE(sceneReports(messages, atSecond).isEmpty()) << messages.join('\n').toStdString();
  EXPECT_TRUE(shownAsGiven());
  EXPECT_TRUE(undoShowsDisabled());

  // The second canvas gets an undo step of its own, and the switch comes the moment the mouse is let
  // go, its report still waiting; Ctrl+Z comes before the page runs anything else.
  view.webView()->page()->runJavaScript(
      QStringLiteral("window.addEventListener('pointerup',function(){setTimeout(function(){"
                     "window.OrvikCanvasHost.setScene(JSON.stringify(%1),3);"
                     "document.querySelector('.excalidraw-container').dispatchEvent(new KeyboardEvent('keydown',"
                     "{key:'z',code:'KeyZ',ctrlKey:true,bubbles:true,cancelable:true}));"
                     "window.webkit.messageHandlers.orvikCanvasHost.postMessage('switched');},0);},"
                     "{capture:true,once:true});")
          .arg(canvasSceneJsonText(third)));
  letThePageSettle(view, messages);
  dragWithTheMouse(surface, QPoint(775, 300), QPoint(775, 420));
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains("switched"); }, kEditorPageWaitMs));
  letThePageSettle(view, messages);
  const QList<QJsonObject> reports = sceneReports(messages, atSecond);
  ASSERT_EQ(reports.size(), 1) << messages.join('\n').toStdString();
  EXPECT_EQ(reports[0].value("tag").toInt(), 2);
  EXPECT_GT(elementOf(reports[0], "copied").value("y").toDouble(), 300);
  EXPECT_EQ(elementOf(reports[0], "shared").value("x").toDouble(), 100);
  EXPECT_TRUE(shownAsGiven());
  EXPECT_TRUE(undoShowsDisabled());
}
