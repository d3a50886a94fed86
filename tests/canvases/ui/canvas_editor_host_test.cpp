// The drawing editor bridge on a fake view: the page it renders, what it sends on the view's
// channel, how it reads the page's messages, and its loading and error layers.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QFuture>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <memory>

#include "app/platform/host_views.h"
#include "features/canvases/infrastructure/canvas_host_page.h"
#include "features/canvases/presentation/canvas_editor_host.h"
#include <qcoro/qcorofuture.h>

#include "support/fake_host.h"
#include "support/test_support.h"

namespace {

// The channel of a view is this type followed by a dot and the view's id, so view 3 listens on
// "orvik.canvas.macos.3".
const QString kViewType = QStringLiteral("orvik.canvas.macos");

// Stands in for the host's view factory: each view is a plain widget with a FakeHost on its
// channel, recording what the bridge sends.
class FakeCanvasViews {
 public:
  struct View {
    qint64 id = 0;
    std::optional<QVariantMap> arguments;
    // The widget belongs to its Qt parent, so this pointer turns null when the editor deletes it,
    // which the dispose test relies on.
    QPointer<QWidget> widget;
    // Held by pointer so that a test can drop the recording host and put a new one on the same
    // channel.
    std::unique_ptr<FakeHost> host;
    QString channel() const { return QStringLiteral("orvik.canvas.macos.") + QString::number(id); }
    // Returns copies in the order of sending, so front() is the first such call and back() the
    // latest.
    std::vector<FakeHost::RecordedCall> callsOf(const QString& method) const {
      std::vector<FakeHost::RecordedCall> found;
      for (const auto& call : host->calls) {
        if (call.method == method) {
          found.push_back(call);
        }
      }
      return found;
    }
  };

  FakeCanvasViews() {
    // The factory captures this object, so it must not stay registered longer than the object
    // lives.
    HostViews::shared().registerFactory(kViewType, [this](qint64 id, const std::optional<QVariantMap>& arguments,
                                                          QWidget* parent) {
      auto view = std::make_unique<View>();
      view->id = id;
      view->arguments = arguments;
      view->widget = new QWidget(parent);
      view->host = std::make_unique<FakeHost>(QStringList{view->channel()});
      // Goes through the member on each call, so a test can replace the answer after the view has
      // been made.
      view->host->answer = [this](const HostMethodCall& call) { return answer(call); };
      views.push_back(std::move(view));
      // The local pointer is empty after the move, so the widget is fetched from the stored view.
      return views.back()->widget.data();
    });
  }
  // An empty factory takes the place of the one that points into this object.
  ~FakeCanvasViews() { HostViews::shared().registerFactory(kViewType, {}); }

  // Needs at least one view; call it after waitForView.
  View& last() { return *views.back(); }

  // Each view is allocated on its own, so a reference from last() stays valid when the vector
  // grows.
  std::vector<std::unique_ptr<View>> views;
  // By default every call succeeds and returns no value.
  std::function<HostAnswer(const HostMethodCall&)> answer = [](const HostMethodCall&) { return HostAnswer::ofValue(); };
};

// Two calls with the same arguments give separate objects with the same dump. The resend test uses
// this to show that scenes are compared by content and not by pointer.
CanvasScene sceneNamed(const std::string& name, int elements = 0) {
  Json scene = Json::object();
  scene["type"] = "excalidraw";
  scene["version"] = 2;
  scene["name"] = name;
  scene["elements"] = Json::array();
  for (int i = 0; i < elements; ++i) {
    scene["elements"].push_back(Json{{"id", "e" + std::to_string(i)}, {"type", "rectangle"}});
  }
  return std::make_shared<const Json>(std::move(scene));
}

// A page file for the run, chosen before the first editor reads it.
class PageFile {
 public:
  explicit PageFile(const QByteArray& bytes) {
    writeFileText(root_.file("host.html"), QString::fromUtf8(bytes));
    // The path must be set before an Editor exists, so tests create the PageFile first. Being
    // destroyed in reverse order, the editor is then gone before the path is reset and the folder
    // removed.
    setCanvasHostPagePathForTesting(root_.file("host.html"));
  }
  ~PageFile() { setCanvasHostPagePathForTesting({}); }
  QString path() const { return root_.file("host.html"); }

 private:
  TempRoot root_;
};

// Plays the page's side of the channel. A map travels as named arguments and everything else as a
// single value, the two forms in which the bridge has to read a message.
void message(const QString& channel, const QVariant& argument) {
  HostMethodCall call{QStringLiteral("message"), std::nullopt};
  if (argument.typeId() == QMetaType::QVariantMap) {
    call.arguments = argument.toMap();
  } else {
    call.value = argument;
  }
  // Waits for the handler to finish, so a test can check its effects right after sending.
  await(HostChannels::shared().callLibrary(channel, std::move(call)));
}

// The order of the members matters: host is destroyed first, while the views it talks to and the
// list its callback fills still exist. The views come first so that the factory is registered
// before the editor is built.
struct Editor {
  FakeCanvasViews views;
  std::vector<Json> reported;
  std::unique_ptr<CanvasEditorHost> host;

  explicit Editor(CanvasScene scene = sceneNamed("Plan")) {
    host = std::make_unique<CanvasEditorHost>(QStringLiteral("canvas-1"), std::move(scene),
                                              [this](const Json& scene) { reported.push_back(scene); });
    host->resize(800, 600);
    // Without showing the host, its error layer would never count as visible and errorShown would
    // stay empty.
    host->show();
  }
  FakeCanvasViews::View& view() { return views.last(); }
  // The view appears some time after the constructor returns, and the recorded "reload" shows that
  // the bridge has also handed it the page.
  void waitForView() { QTRY_TRUE(!views.views.empty() && !view().callsOf("reload").empty()); }
  void send(const QVariant& argument) { message(view().channel(), argument); }
  // Sends the two messages in the page's usual order: "hostLoaded" ends the loading state, "ready"
  // allows scenes to be pushed.
  void becomeReady() {
    waitForView();
    send(QStringLiteral(R"({"type":"hostLoaded"})"));
    send(QStringLiteral(R"({"type":"ready"})"));
  }
  QStringList scenesSent() {
    QStringList sent;
    for (const auto& call : view().callsOf("setScene")) {
      sent.append(call.value.toString());
    }
    return sent;
  }
  QString errorShown() const {
    auto* layer = host->findChild<QScrollArea*>("canvasHostError");
    // Returns an empty string when the layer is missing or hidden, so comparing with "" means that
    // no error is shown.
    return layer != nullptr && layer->isVisible() ? host->findChild<QLabel*>("canvasHostErrorText")->text() : QString();
  }
};

const QByteArray kPage = QByteArrayLiteral(
    "<html><script>var a = \"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\";"
    "var b=\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"; var c = '__ORVIK_INITIAL_SCENE_BASE64_VALUE__';</script></html>");

}  // namespace

TEST(CanvasEditorHost, RendersThePageLoadsItAndPushesTheSceneWhenReady) {
  PageFile file(kPage);
  // The name holds quotes and non-Latin text, which would break the script string if the scene
  // went in as plain JSON.
  const CanvasScene scene = sceneNamed("计划 \"A\"");
  Editor editor(scene);
  EXPECT_EQ(editor.host->objectName(), "canvas-1-mac-host");
  editor.waitForView();
  const QByteArray base64 = QByteArray::fromStdString(scene->dump()).toBase64();
  // The double quotes are part of what is replaced, and are put back around the Base64 text.
  const QString expected = QString::fromUtf8(QByteArray(kPage)
                                                 .replace("\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\"", "\"" + base64 + "\""));
  // Both quoted markers are filled; the single-quoted one is not the marker.
  EXPECT_EQ(editor.view().arguments->value("html").toString(), expected);
  EXPECT_EQ(editor.view().callsOf("reload").front().arguments->value("html").toString(), expected);
  EXPECT_EQ(editor.host->channelName(), editor.view().channel());
  // The host has the page but has heard nothing from it yet, so the editor still shows loading and
  // holds the scene back.
  EXPECT_TRUE(editor.host->isLoading());
  EXPECT_TRUE(editor.scenesSent().isEmpty());

  editor.send(QStringLiteral(R"({"type":"hostLoaded"})"));
  EXPECT_FALSE(editor.host->isLoading());
  EXPECT_FALSE(editor.host->isReady());
  EXPECT_TRUE(editor.scenesSent().isEmpty());
  // Sent as a map here, while "hostLoaded" went as text.
  editor.send(QVariantMap{{"type", "ready"}});
  EXPECT_TRUE(editor.host->isReady());
  QTRY_EQ(editor.scenesSent(), QStringList{QString::fromStdString(scene->dump())});
  // A scene that was sent successfully becomes the last known scene of the page.
  EXPECT_EQ(editor.host->lastSceneJson(), QString::fromStdString(scene->dump()));
}

TEST(CanvasEditorHost, APageWithoutTheMarkerLoadsUnchanged) {
  const QByteArray plain = "<html><body>no marker, and __ORVIK_INITIAL_SCENE_BASE64_VALUE__ unquoted</body></html>";
  PageFile file(plain);
  Editor editor;
  editor.waitForView();
  EXPECT_EQ(editor.view().arguments->value("html").toString(), QString::fromUtf8(plain));
}

TEST(CanvasEditorHost, MessagesAsTextOrMapAreReadAlikeAndOtherValuesIgnored) {
  PageFile file(kPage);
  struct Case {
    const char* label;
    QVariant argument;
    QString error;  // empty: no error layer
  };
  // A missing or null message falls back to a fixed text, and a number or object is shown as its
  // JSON. An array is ignored even though it holds a valid error, and so are broken JSON and
  // unknown types.
  const std::vector<Case> cases{
      {"text", QStringLiteral(R"({"type":"error","message":"boom"})"), "boom"},
      {"map", QVariantMap{{"type", "error"}, {"message", "boom"}}, "boom"},
      {"no message", QStringLiteral(R"({"type":"error"})"), "Unknown error"},
      {"null message", QStringLiteral(R"({"type":"error","message":null})"), "Unknown error"},
      {"number message", QStringLiteral(R"({"type":"error","message":42})"), "42"},
      {"object message", QStringLiteral(R"({"type":"error","message":{"a":1}})"), R"({"a":1})"},
      {"array", QStringLiteral(R"([{"type":"error"}])"), ""},
      {"number", 42, ""},
      {"malformed", QStringLiteral(R"({"type":"error")"), ""},
      {"other type", QStringLiteral(R"({"type":"zoomed"})"), ""},
      {"no type", QStringLiteral(R"({"message":"x"})"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new editor for each case, since an error takes away the ready state.
    Editor editor;
    editor.becomeReady();
    editor.send(c.argument);
    EXPECT_EQ(editor.errorShown(), c.error);
    // An error ends the ready state, and an ignored message must leave it alone.
    EXPECT_EQ(editor.host->isReady(), c.error.isEmpty());
    EXPECT_FALSE(editor.host->isLoading());
  }
}

TEST(CanvasEditorHost, SceneReportsReachTheOwnerAsObjects) {
  PageFile file(kPage);
  Editor editor;
  editor.becomeReady();
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":{"elements":[{"id":"a"}]}})"));
  // The scene may also come as a string that holds JSON, which has to be parsed a second time.
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":"{\"elements\":[{\"id\":\"b\"}]}"})"));
  editor.send(QVariantMap{{"type", "sceneChanged"}, {"scene", QVariantMap{{"elements", QVariantList{}}}}});
  // Missing, not an object, or text that is no object: ignored.
  editor.send(QStringLiteral(R"({"type":"sceneChanged"})"));
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":[1]})"));
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":"[1]"})"));
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":3})"));
  // Seven reports were sent and the last four are ignored, which leaves three.
  ASSERT_EQ(editor.reported.size(), 3u);
  EXPECT_EQ(editor.reported[0].dump(), R"({"elements":[{"id":"a"}]})");
  EXPECT_EQ(editor.reported[1].dump(), R"({"elements":[{"id":"b"}]})");
  EXPECT_EQ(editor.reported[2].dump(), R"({"elements":[]})");
  // The ignored reports must not disturb the last known scene either.
  EXPECT_EQ(editor.host->lastSceneJson(), R"({"elements":[]})");
}

// What the page holds but has not reported (its report waits for a pause) is asked for and
// handed over at once; a page that does not answer holds the flush no longer than its bound.
TEST(CanvasEditorHost, AFlushHandsOverWhatThePageHasNotReported) {
  PageFile file(kPage);
  Editor editor;
  // Must finish by itself although no view exists to answer.
  await(editor.host->flushPendingScene());  // no page yet: nothing to ask
  editor.becomeReady();
  QString unreported = QStringLiteral(R"({"elements":[{"id":"late"}]})");
  editor.views.answer = [&unreported](const HostMethodCall& call) {
    // The exchange hands the scene over once and leaves an empty string, so a second request would
    // find nothing.
    return call.method == "takePendingScene" ? HostAnswer::ofValue(std::exchange(unreported, QString()))
                                             : HostAnswer::ofValue();
  };
  await(editor.host->flushPendingScene());
  ASSERT_EQ(editor.reported.size(), 1u);
  EXPECT_EQ(editor.reported[0].dump(), R"({"elements":[{"id":"late"}]})");
  // A flushed scene counts as reported, so the resend rule knows that the page already has it.
  EXPECT_EQ(editor.host->lastSceneJson(), R"({"elements":[{"id":"late"}]})");
  EXPECT_EQ(editor.view().callsOf("takePendingScene").size(), 1u);
  // Everything reported already: the page answers nothing, and nothing is handed over.
  editor.views.answer = [](const HostMethodCall&) { return HostAnswer::ofValue(); };
  await(editor.host->flushPendingScene());
  EXPECT_EQ(editor.reported.size(), 1u);

  // A page that hangs: the flush ends at its bound, and a late answer changes nothing.
  QPromise<void> hanging;
  hanging.start();
  const QFuture<void> released = hanging.future();
  // Replaces the recording host on this channel by one whose answer waits until the test finishes
  // the promise.
  HostChannels::shared().setHostHandler(editor.view().channel(), [released](HostMethodCall) -> QCoro::Task<HostAnswer> {
    // Copied into the coroutine's own frame before it suspends, because the wait consumes the
    // future it is given.
    QFuture<void> wait = released;
    co_await std::move(wait);
    co_return HostAnswer::ofValue(QStringLiteral(R"({"elements":[{"id":"too-late"}]})"));
  });
  // A small bound, so the test need not sit through the default one.
  await(editor.host->flushPendingScene(10));
  EXPECT_EQ(editor.reported.size(), 1u);
  // Now the held answer is released, and the events are run so that it would arrive if anything
  // still listened.
  hanging.finish();
  QCoreApplication::processEvents();
  EXPECT_EQ(editor.reported.size(), 1u);
}

TEST(CanvasEditorHost, TheResendRuleSendsOnlyWhatThePageLacks) {
  PageFile file(kPage);
  Editor editor(sceneNamed("Plan"));
  editor.becomeReady();
  // The first push has to be over before the counts below mean anything.
  QTRY_EQ(editor.scenesSent().size(), 1);

  // The owner gives back the same scene: nothing to send.
  editor.host->setScene(sceneNamed("Plan"));
  // The page reports a scene without a name; the owner stores it named: pushed back once.
  editor.send(QStringLiteral(R"({"type":"sceneChanged","scene":{"type":"excalidraw","version":2,"elements":[]}})"));
  const CanvasScene named = sceneNamed("Plan");
  // The page's last report had no name, so this scene differs and is sent. The repeated calls find
  // it equal to what was sent, and the count stays at 2.
  editor.host->setScene(named);
  editor.host->setScene(named);
  QTRY_EQ(editor.scenesSent().size(), 2);
  EXPECT_EQ(editor.scenesSent().back(), QString::fromStdString(named->dump()));
  editor.host->setScene(named);
  // Runs the pending events, so that a push queued by mistake would show in the count.
  QTest::qWait(0);
  EXPECT_EQ(editor.scenesSent().size(), 2);
}

// Another canvas goes into the loaded page as its next scene with a tag of its own; each report
// goes to the canvas whose tag it carries, so one the page still makes for the canvas it left
// never lands on the new one.
TEST(CanvasEditorHost, AnotherCanvasIsSentToTheLoadedPageAndReportsGoToTheCanvasOfTheirTag) {
  PageFile file(kPage);
  Editor editor(sceneNamed("First"));
  editor.becomeReady();
  QTRY_EQ(editor.scenesSent().size(), 1);
  std::vector<Json> second;
  editor.host->showCanvas(QStringLiteral("canvas-2"), sceneNamed("Second", 1),
                          [&second](const Json& scene) { second.push_back(scene); });
  QTRY_EQ(editor.scenesSent().size(), 2);
  EXPECT_EQ(editor.scenesSent().back(), QString::fromStdString(sceneNamed("Second", 1)->dump()));
  const auto sent = editor.view().callsOf("setScene");
  ASSERT_TRUE(sent.back().arguments.has_value());
  // The first canvas went out with no arguments at all; tags start at 1 with the first switch.
  EXPECT_EQ(sent.back().arguments->value("tag").toLongLong(), 1);
  EXPECT_FALSE(sent.front().arguments.has_value());
  // Still the one reload from the start and the one view: switching canvases does not load the
  // page again.
  EXPECT_EQ(editor.view().callsOf("reload").size(), 1u);
  EXPECT_EQ(editor.views.views.size(), 1u);
  EXPECT_EQ(editor.host->canvasId(), "canvas-2");

  struct Case {
    const char* report;
    int toFirst;
    int toSecond;
  };
  // Tag 0 and no tag both mean the first canvas, and 1 the second. Tag 7 was never given out, so
  // that report is dropped. The text "1" is not a number and is treated as if there were no tag.
  for (const Case& c : std::vector<Case>{{R"({"type":"sceneChanged","scene":{"name":"late"},"tag":0})", 1, 0},
                                         {R"({"type":"sceneChanged","scene":{"name":"untagged"}})", 1, 0},
                                         {R"({"type":"sceneChanged","scene":{"name":"new"},"tag":1})", 0, 1},
                                         {R"({"type":"sceneChanged","scene":{"name":"unknown"},"tag":7})", 0, 0},
                                         {R"({"type":"sceneChanged","scene":{"name":"odd"},"tag":"1"})", 1, 0}}) {
    SCOPED_TRACE(c.report);
    // The lists grow over the cases, so only the difference made by this report is checked.
    const size_t first = editor.reported.size();
    const size_t next = second.size();
    editor.send(QString::fromUtf8(c.report));
    EXPECT_EQ(editor.reported.size() - first, size_t(c.toFirst));
    EXPECT_EQ(second.size() - next, size_t(c.toSecond));
  }
  // Only the shown canvas's report counts for the resend rule.
  EXPECT_EQ(editor.host->lastSceneJson(), QStringLiteral(R"({"name":"new"})"));

  // A flush asked while the page showed the second canvas, answered after a third was chosen:
  // the drawing is the second canvas's.
  QPromise<void> held;
  held.start();
  const QFuture<void> released = held.future();
  HostChannels::shared().setHostHandler(editor.view().channel(), [released](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    // Other calls, such as the "setScene" of the third canvas, are answered at once; only the
    // flush is held.
    if (call.method != "takePendingScene") co_return HostAnswer::ofValue();
    QFuture<void> wait = released;
    co_await std::move(wait);
    co_return HostAnswer::ofValue(QStringLiteral(R"({"name":"pending"})"));
  });
  std::vector<Json> third;
  // Started but not awaited, so that the switch to the third canvas falls between the question and
  // its answer.
  auto flushing = editor.host->flushPendingScene();
  editor.host->showCanvas(QStringLiteral("canvas-3"), sceneNamed("Third"), [&third](const Json& scene) { third.push_back(scene); });
  held.finish();
  await(std::move(flushing));
  // One scene came from the report tagged 1 and the other from the flush.
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second.back().dump(), R"({"name":"pending"})");
  EXPECT_TRUE(third.empty());
  // The recording host again, with what it recorded (the calls above went past it).
  std::vector<FakeHost::RecordedCall> recorded = std::move(editor.view().host->calls);
  // The old host has to go before the new one is built. A direct assignment would build the new
  // one first, with both on the same channel for a moment.
  editor.view().host.reset();
  editor.view().host = std::make_unique<FakeHost>(QStringList{editor.view().channel()});
  editor.view().host->calls = std::move(recorded);

  // A canvas chosen before the page is ready goes with "ready", tagged.
  editor.send(QStringLiteral(R"({"type":"error","message":"gone"})"));
  editor.host->showCanvas(QStringLiteral("canvas-4"), sceneNamed("Fourth"), [](const Json&) {});
  QTest::qWait(0);
  // Two recorded scenes, First and Second; the third canvas was sent while the other handler was
  // in place.
  EXPECT_EQ(editor.scenesSent().size(), 2);
  editor.send(QStringLiteral(R"({"type":"ready"})"));
  QTRY_EQ(editor.scenesSent().size(), 3);
  // The third canvas used up tag 2, although its call was not recorded.
  EXPECT_EQ(editor.view().callsOf("setScene").back().arguments->value("tag").toLongLong(), 3);
}

TEST(CanvasEditorHost, NothingIsPushedUntilReadyAndReadyPushesTheSceneOfThatMoment) {
  PageFile file(kPage);
  Editor editor(sceneNamed("Old"));
  editor.waitForView();
  // Replaces the scene before the page is ready; "Old" is then never pushed, only embedded in the
  // page.
  editor.host->setScene(sceneNamed("New", 2));
  editor.send(QStringLiteral(R"({"type":"hostLoaded"})"));
  EXPECT_TRUE(editor.scenesSent().isEmpty());
  editor.send(QStringLiteral(R"({"type":"ready"})"));
  QTRY_EQ(editor.scenesSent(), QStringList{QString::fromStdString(sceneNamed("New", 2)->dump())});

  // After an error "hostLoaded" clears the layer but nothing is pushed until "ready".
  editor.send(QStringLiteral(R"({"type":"error","message":"gone"})"));
  editor.send(QStringLiteral(R"({"type":"hostLoaded"})"));
  EXPECT_EQ(editor.errorShown(), "");
  editor.host->setScene(sceneNamed("Newer"));
  QTest::qWait(0);
  // The one push from before the error; "Newer" is still waiting for a "ready".
  EXPECT_EQ(editor.scenesSent().size(), 1);
}

TEST(CanvasEditorHost, FailuresOfTheHostShowTheirLayer) {
  PageFile file(kPage);
  Editor editor;
  // The page loads normally and only the push of the scene fails.
  editor.views.answer = [](const HostMethodCall& call) {
    return call.method == "setScene" ? HostAnswer::ofError("js_error", "page broke") : HostAnswer::ofValue();
  };
  editor.becomeReady();
  QTRY_EQ(editor.errorShown(), "Failed to send the canvas scene into the host: js_error page broke");
  EXPECT_TRUE(editor.host->isReady());
  // The push failed, so the page is not taken to have the scene.
  EXPECT_FALSE(editor.host->lastSceneJson().has_value());

  // From here a reload fails, which the button below sets off.
  editor.views.answer = [](const HostMethodCall& call) {
    return call.method == "reload" ? HostAnswer::ofError("load_failed", "no page") : HostAnswer::ofValue();
  };
  // The layer's button, through its accessible press action.
  auto* button = editor.host->findChild<QPushButton*>("canvasHostReload");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->accessibleName(), "Reload Canvas Host");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(editor.errorShown(), "Canvas host reload failed: load_failed no page");
  // One from the first load and one from the button.
  EXPECT_EQ(editor.view().callsOf("reload").size(), 2u);
  // A failed reload must end the loading state, or the error would sit under a spinner for good.
  EXPECT_FALSE(editor.host->isLoading());
  EXPECT_FALSE(editor.host->isReady());
}

TEST(CanvasEditorHost, AMissingPageShowsTheErrorLayerAndMakesNoView) {
  TempRoot root;
  // No PageFile here, because the file must not exist; the path is therefore reset by hand at the
  // end.
  setCanvasHostPagePathForTesting(root.file("missing/host.html"));
  {
    Editor editor;
    QTRY_TRUE(editor.errorShown().startsWith("Failed to load the local canvas host: "));
    EXPECT_TRUE(editor.errorShown().contains("missing/host.html"));
    // The page is read before a view is requested, so a failed read leaves the factory uncalled.
    EXPECT_TRUE(editor.views.views.empty());
    EXPECT_FALSE(editor.host->isLoading());
    // The read is not tried again during the run.
    writeFileText(root.file("missing/host.html"), "<html></html>");
    editor.host->reloadHost();
    QTRY_TRUE(editor.errorShown().startsWith("Failed to load the local canvas host: "));
    EXPECT_TRUE(editor.views.views.empty());
  }
  setCanvasHostPagePathForTesting({});
}

TEST(CanvasEditorHost, AReloadWhosePageCannotBeReadShowsTheErrorInsteadOfLoadingForEver) {
  {
    PageFile file(kPage);
    Editor editor;
    editor.becomeReady();
    // Choosing another path makes the next reload read again, and this time there is no file.
    setCanvasHostPagePathForTesting(file.path() + ".gone");
    editor.host->reloadHost();
    QTRY_TRUE(editor.errorShown().startsWith("Failed to load the local canvas host: "));
    EXPECT_FALSE(editor.host->isLoading());
  }
  setCanvasHostPagePathForTesting({});
}

TEST(CanvasEditorHost, NothingHappensAfterDispose) {
  PageFile file(kPage);
  Editor editor;
  editor.becomeReady();
  // Taken before the editor goes, to check afterwards what is left of its channel and widget.
  const QString channel = editor.view().channel();
  QPointer<QWidget> view = editor.view().widget;
  editor.host.reset();
  // The view went with the editor, and the channel no longer reaches it.
  EXPECT_TRUE(view.isNull());
  EXPECT_FALSE(HostChannels::shared().hasLibraryHandler(channel));
  // A message from a page that outlived its editor gets "not implemented" and does not reach the
  // owner's callback.
  const HostAnswer answer = await(HostChannels::shared().callLibrary(
      channel, HostMethodCall{"message", std::nullopt, QStringLiteral(R"({"type":"sceneChanged","scene":{}})")}));
  EXPECT_TRUE(answer.isNotImplemented());
  EXPECT_TRUE(editor.reported.empty());
}

TEST(CanvasHostPage, RenderingEmbedsBase64OfUtf8) {
  const Json scene = Json::parse(R"({"name":"中文 é","elements":[]})");
  const QByteArray rendered = renderCanvasHostPage("x=\"__ORVIK_INITIAL_SCENE_BASE64_VALUE__\";", scene);
  // The literal is already in the compact form that dump() gives, with the same key order and
  // plain UTF-8, so it encodes to the same Base64.
  const QByteArray base64 = QByteArray(R"({"name":"中文 é","elements":[]})").toBase64();
  // The quotes around the marker stay, so the result is still a valid script string.
  EXPECT_EQ(rendered, "x=\"" + base64 + "\";");
  EXPECT_EQ(QByteArray::fromBase64(base64), QByteArray(R"({"name":"中文 é","elements":[]})"));
}
