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

// Presses at from, moves to to in ten steps and lets go there.
void dragWithTheMouse(QWidget* surface, QPoint from, QPoint to) {
  QTest::mouseMove(surface, from);
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 10; ++step) {
    QTest::mouseMove(surface, from + (to - from) * step / 10);
  }
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, to);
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
  // The page's language, which the editor waits for before it draws, is fetched beside the script.
  EXPECT_TRUE(page.contains("<link rel=\"modulepreload\" href=\"chunks/zh-CN-"));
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
  view.resize(1100, 760);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  channels.setLibraryHandler(view.channelName(), [&messages](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    messages.append(call.value.toString());
    co_return HostAnswer::ofValue();
  });
  const Json scene = Json::parse(R"({"type":"excalidraw","version":2,"source":"https://excalidraw.com",
      "name":"Plan","elements":[],"appState":{"viewBackgroundColor":"#ffffff","gridSize":null},"files":{}})");
  const QString html = QString::fromUtf8(renderCanvasHostPage(builtPage(), scene));
  await(channels.callHost(view.channelName(),
                          HostMethodCall{"reload", QVariantMap{{"html", html}, {"assets", builtFile(".")}}}));
  auto hasType = [&messages](const QString& type) {
    return std::count_if(messages.begin(), messages.end(), [&type](const QString& text) {
      const auto object = asObject(text);
      return object && object->value("type").toString() == type;
    });
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return hasType("ready") == 1 || hasType("error") > 0; }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  ASSERT_EQ(hasType("error"), 0) << messages.join('\n').toStdString();
  // The page's script may report "ready" before the web view reports the load finished.
  ASSERT_TRUE(QTest::qWaitFor([&] { return hasType("hostLoaded") > 0; }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  EXPECT_EQ(hasType("hostLoaded"), 1);
  // The scene pushed on "ready" is the one the page shows: it reports nothing back.
  await(channels.callHost(view.channelName(), HostMethodCall{"setScene", std::nullopt, canvasSceneJsonText(scene)}));

  QWidget* surface = view.webView()->focusProxy();
  ASSERT_NE(surface, nullptr);
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  surface->setFocus();
  // The rectangle tool, chosen with the mouse in the editor's toolbar.
  QVariant toolCentre;
  view.webView()->page()->runJavaScript(
      "(function(){var b=document.querySelector('[data-testid=\"toolbar-rectangle\"]');"
      "if(!b)return null;var r=b.getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()",
      [&toolCentre](const QVariant& value) { toolCentre = value.isNull() ? QVariant(QVariantList{}) : value; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return toolCentre.isValid(); }, kEditorPageWaitMs));
  const QVariantList centre = toolCentre.toList();
  ASSERT_EQ(centre.size(), 2);
  const QPoint tool(centre[0].toInt(), centre[1].toInt());
  QTest::mouseMove(surface, tool);
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, tool);
  dragWithTheMouse(surface, QPoint(420, 320), QPoint(620, 470));

  ASSERT_TRUE(QTest::qWaitFor([&] { return hasType("sceneChanged") >= 1; }, kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  // A timer the page starts now fires after any report the drawing still had pending (the
  // page's own timers run in order), so once it has posted, no further report is on its way.
  view.webView()->page()->runJavaScript(
      "setTimeout(function(){window.webkit.messageHandlers.orvikCanvasHost.postMessage('settled');}, 1000);");
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains("settled"); }, kEditorPageWaitMs));
  ASSERT_EQ(hasType("sceneChanged"), 1) << messages.join('\n').toStdString();
  QJsonObject reported;
  for (const QString& text : messages) {
    const auto object = asObject(text);
    if (object && object->value("type").toString() == "sceneChanged") {
      reported = object->value("scene").toObject();
    }
  }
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
  await(channels.callHost(
      view.channelName(),
      HostMethodCall{"reload", QVariantMap{{"html", QString::fromUtf8(renderCanvasHostPage(builtPage(), scene))},
                                           {"assets", builtFile(".")}}}));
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
  QJsonArray reported;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const QString& text : messages) {
          const auto object = asObject(text);
          if (object && object->value("type").toString() == "sceneChanged") {
            reported = object->value("scene").toObject().value("elements").toArray();
          }
        }
        return !reported.isEmpty();
      },
      kEditorPageWaitMs))
      << messages.join('\n').toStdString();
  QMap<QString, double> xs;
  for (const QJsonValue& element : reported) {
    xs.insert(element.toObject().value("id").toString(), element.toObject().value("x").toDouble());
  }
  EXPECT_EQ(xs.keys(), (QStringList{"left", "moved", "right"}));
  EXPECT_GT(xs.value("moved"), 500);
  EXPECT_EQ(xs.value("left"), 100);
  EXPECT_EQ(xs.value("right"), 820);
}
