// The canvas web view on small pages of our own: its channel, the page's bridge, the scene
// script and the rules that keep the page from reaching anything outside the program.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QAccessible>
#include <QJsonObject>
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>
#include <memory>

#include "app/platform/host_channels.h"
#include "app/platform/host_views.h"
#include "app/shell/painted_item_view.h"
#include "app/shell/pressable_row.h"
#include "host/canvas_web_view.h"
#include "support/test_support.h"

namespace {

// Web pages start a browser process: give them far longer than a widget needs. Only a
// condition ends the wait early; nothing here depends on how long it took.
constexpr int kPageWaitMs = 60000;
// Re-evaluates the condition while the event loop runs, which is what lets page messages arrive
// during the wait. A timeout is an EXPECT failure, so the test goes on, and the condition's own
// text is printed with it.
#define WAIT_FOR(condition) EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, kPageWaitMs)) << #condition

// A view on a private registry with everything it sends to the library recorded.
struct ViewUnderTest {
  // Declared before the view, so it is destroyed after it: the view is built with a reference to
  // this registry. The two recording lists outlive the view for the same reason.
  HostChannels channels;
  QStringList messages;
  QList<QUrl> opened;
  std::unique_ptr<OrvikCanvasPlatformView> view;

  // The recording lambdas capture this, so the object has to stay where it was built. Creation
  // only shows the view; a test must still call reload to get a page.
  explicit ViewUnderTest(qint64 viewId, std::optional<QVariantMap> arguments = std::nullopt) {
    view = std::make_unique<OrvikCanvasPlatformView>(viewId, channels, arguments, nullptr,
                                                     [this](const QUrl& url) { opened.append(url); });
    view->resize(640, 480);
    view->show();
    // Plays the library's end of the channel. Each call gets an empty value as its answer, but
    // only the text of "message" calls is recorded. The call is taken by value so that the
    // coroutine's frame owns it.
    channels.setLibraryHandler(view->channelName(), [this](HostMethodCall call) -> QCoro::Task<HostAnswer> {
      if (call.method == QLatin1String("message")) {
        messages.append(call.value.toString());
      }
      co_return HostAnswer::ofValue();
    });
  }

  // Goes through the registry by channel name, as the library's calls do, and waits for the
  // answer. The value travels apart from the arguments: setScene takes its scene as the value and
  // its tag as an argument.
  HostAnswer call(const QString& method, std::optional<QVariantMap> arguments = std::nullopt, QVariant value = {}) {
    return await(channels.callHost(view->channelName(), HostMethodCall{method, std::move(arguments), std::move(value)}));
  }
  // An answered reload does not show that the page's script has run, so tests follow it with a
  // wait for something the page posts.
  HostAnswer reload(const QString& html) { return call("reload", QVariantMap{{"html", html}}); }
  // Matches whole messages: "outside refused" does not count as "outside".
  int count(const QString& message) const { return int(messages.count(message)); }
};

// The script goes in unescaped, so a closing script tag inside it would end the element early.
// Difficult text is therefore sent through setScene and not written into the page.
QString page(const QString& script) {
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>%1</script></body></html>")
      .arg(script);
}

// Ends with a function body, so a test can append its own statements directly after it.
const QString kPost = QStringLiteral("function post(m){window.webkit.messageHandlers.orvikCanvasHost.postMessage(m);}");
const QString kHostLoaded = QStringLiteral(R"({"type":"hostLoaded"})");

}  // namespace

TEST(CanvasWebView, TwoViewsKeepTheirChannelsApart) {
  ViewUnderTest first(101);
  ViewUnderTest second(102);
  EXPECT_EQ(first.view->channelName(), "orvik.canvas.macos.101");
  EXPECT_EQ(second.view->channelName(), "orvik.canvas.macos.102");
  EXPECT_TRUE(first.reload(page(kPost + "post('first');")).isValue());
  EXPECT_TRUE(second.reload(page(kPost + "post('second');")).isValue());
  // Messages arrive asynchronously. Waiting for both pages first gives the checks below their
  // meaning, since an early look would find the other page's text absent in any case.
  WAIT_FOR(first.count(kHostLoaded) == 1 && second.count(kHostLoaded) == 1 && first.count("first") == 1 &&
           second.count("second") == 1);
  EXPECT_FALSE(first.messages.contains("second"));
  EXPECT_FALSE(second.messages.contains("first"));
  // A method the view does not know.
  EXPECT_TRUE(first.call("zoom").isNotImplemented());
}

TEST(CanvasWebView, ReloadWithoutHtmlLoadsTheStoredTextAndStillReports) {
  ViewUnderTest empty(103);
  // Neither creation nor this call supplies any HTML, yet the call succeeds and a load is still
  // reported.
  EXPECT_TRUE(empty.call("reload").isValue());
  WAIT_FOR(empty.count(kHostLoaded) == 1);

  ViewUnderTest created(104, QVariantMap{{"html", page(kPost + "post('from creation');")}});
  // Creating the view loads nothing.
  QTest::qWait(0);
  EXPECT_TRUE(created.messages.isEmpty());
  // An html argument that is not text does not fail the call. The text given at creation is loaded
  // instead, which its post proves.
  EXPECT_TRUE(created.call("reload", QVariantMap{{"html", 42}}).isValue());
  WAIT_FOR(created.count(kHostLoaded) == 1 && created.count("from creation") == 1);
}

TEST(CanvasWebView, ASceneReachesThePageUnchangedAndOnlyAsText) {
  ViewUnderTest view(105);
  // The page posts back what it receives, and posts a tag only when a second argument was passed.
  // "defined" comes after the hook is set, so waiting for it ensures that setScene finds the hook.
  view.reload(page(kPost + "window.OrvikCanvasHost={setScene:function(t,g){post(t);if(g!==undefined)post('tag '+g);}};"
                           "post('defined');"));
  WAIT_FOR(view.count("defined") == 1);
  // Holds what a careless script literal would break on: quotes, backslashes, a closing script
  // tag, the line separator U+2028 and a character that needs a surrogate pair. The escapes inside
  // are part of the JSON text, so parsing and rewriting it on the way could show up as a
  // difference.
  const QString scene = QStringLiteral(
      "{\"name\":\"say \\\"hi\\\"\",\"text\":\"a\\\\b\\nc\\r\\td / </script> \u2028 \u00e9\u4e2d\u6587 \U0001F600\"}");
  EXPECT_TRUE(view.call("setScene", std::nullopt, scene).isValue());
  WAIT_FOR(view.messages.contains(scene));
  // Being the last message also shows that no tag post has followed it, as would happen if the
  // page had been given a second argument.
  EXPECT_EQ(view.messages.last(), scene);

  // A scene placed in the arguments is refused; it counts only as the call's value, and there only
  // as text.
  const HostAnswer map = view.call("setScene", QVariantMap{{"scene", scene}});
  ASSERT_TRUE(map.isError());
  EXPECT_EQ(map.error().code, "invalid_args");
  EXPECT_EQ(map.error().message, "Expected scene JSON string.");
  EXPECT_EQ(view.call("setScene", std::nullopt, 12).error().code, "invalid_args");

  // A whole-number tag goes beside the scene as a number; nothing else does.
  EXPECT_TRUE(view.call("setScene", QVariantMap{{"tag", qint64(3)}}, QStringLiteral("{}")).isValue());
  WAIT_FOR(view.count("tag 3") == 1);
  // Refused in turn: a tag that is text, a fractional tag, a good tag with a second key beside it,
  // and an unknown key alone. The scene "{}" is acceptable each time, so the arguments must be the
  // cause.
  for (const QVariantMap& arguments : {QVariantMap{{"tag", "3"}}, QVariantMap{{"tag", 2.5}},
                                       QVariantMap{{"tag", 1}, {"scene", scene}}, QVariantMap{{"other", 1}}}) {
    EXPECT_EQ(view.call("setScene", arguments, QStringLiteral("{}")).error().code, "invalid_args");
  }
}

TEST(CanvasWebView, SetSceneBeforeThePageDefinesItsHostAnswersNothingAndAThrowIsAJsError) {
  ViewUnderTest view(106);
  view.reload(page(kPost + "post('plain');"));
  WAIT_FOR(view.count("plain") == 1);
  // The page has run but has no OrvikCanvasHost. That is an ordinary success, not a js_error, so a
  // scene may be sent before the page is ready for one.
  EXPECT_TRUE(view.call("setScene", std::nullopt, QStringLiteral("{}")).isValue());

  view.reload(page(kPost + "window.OrvikCanvasHost={setScene:function(t){throw new Error('bad scene '+t);}};post('thrower');"));
  WAIT_FOR(view.count("thrower") == 1);
  const HostAnswer thrown = view.call("setScene", std::nullopt, QStringLiteral("{}"));
  ASSERT_TRUE(thrown.isError());
  EXPECT_EQ(thrown.error().code, "js_error");
  // The page's own error text is passed on without an "Error:" prefix. The "{}" in it is the scene
  // that the hook was given.
  EXPECT_EQ(thrown.error().message, "bad scene {}");
}

TEST(CanvasWebView, PostsAreForwardedAsTextAsJsonOrDropped) {
  ViewUnderTest view(107);
  view.reload(page(kPost + R"(post('{"type":"ready"}'); post({type:"sceneChanged",scene:{elements:[1]}});
      post([1,"two"]); post(42); post(true); post(null); post(undefined); post('end');)"));
  // "end" is posted last, so its arrival means the earlier posts have been dealt with and a
  // missing one was dropped, not late.
  WAIT_FOR(view.count("end") == 1);
  QStringList posted = view.messages;
  // The load report can fall anywhere among the posts, so it is taken out before they are checked
  // by position.
  posted.removeAll(kHostLoaded);
  // Eight posts give four messages: text passes as it is, the object and the array become JSON,
  // and 42, true, null and undefined are dropped.
  ASSERT_EQ(posted.size(), 4) << posted.join(" | ").toStdString();
  EXPECT_EQ(posted[0], R"({"type":"ready"})");
  // Compared as parsed objects because the order of keys in the JSON text does not matter. The
  // array has a fixed order, so its text is compared directly.
  EXPECT_EQ(QJsonDocument::fromJson(posted[1].toUtf8()).object(),
            QJsonDocument::fromJson(R"({"type":"sceneChanged","scene":{"elements":[1]}})").object());
  EXPECT_EQ(posted[2], R"([1,"two"])");
  EXPECT_EQ(posted[3], "end");
}

TEST(CanvasWebView, ThePageReachesNothingOutside) {
  ViewUnderTest view(108);
  // Each request posts one word on success and another on failure, so the test can wait for the
  // failures and then check that no success came. The .invalid domain is reserved and resolves to
  // nothing, so no real server is involved.
  view.reload(page(kPost + R"(
      fetch('http://127.0.0.1:9/x').then(function(){post('fetched');}, function(){post('fetch refused');});
      var img = new Image(); img.onerror = function(){post('image refused');}; img.src = 'https://example.invalid/a.png';
      fetch('file:///etc/hostname').then(function(){post('file read');}, function(){post('file refused');});
      post(typeof window.webkit.messageHandlers.orvikCanvasHost.postMessage);)"));
  WAIT_FOR(view.count("fetch refused") == 1 && view.count("image refused") == 1 && view.count("file refused") == 1);
  EXPECT_EQ(view.count("fetched"), 0);
  EXPECT_EQ(view.count("file read"), 0);
  // The page posts the type of postMessage, so this shows that the bridge is a real function in
  // the same page whose requests fail.
  EXPECT_EQ(view.count("function"), 1);
  // Navigation away by script is refused: the page stays ours and reports no second load.
  view.reload(page(kPost + "post('before'); location.href='https://example.invalid/';"));
  WAIT_FOR(view.count("before") == 1);
  // A further load on the same view shows that it still works after the page tried to leave.
  view.reload(page(kPost + "post('after');"));
  WAIT_FOR(view.count("after") == 1);
  EXPECT_TRUE(view.view->webView()->url().scheme() == canvasPageBaseUrl().scheme());
  // Navigation started by script is not passed to the system either; that needs a user's click.
  EXPECT_TRUE(view.opened.isEmpty());
  // The interceptor saw the outside requests (and refused them).
  EXPECT_TRUE(view.view->requestedUrls().contains(QUrl("http://127.0.0.1:9/x")));
}

// Readers (and the web engine itself, when its page takes the focus) ask about the page's own
// widgets, whose classes carry no type information: the program's reader factories must leave
// them to Qt without casting them.
TEST(CanvasWebView, ReadersAskingAboutThePagesWidgetsGetQtsAnswer) {
  struct PaintedList : PaintedItemView {
    void pressAccessibleItem(int) override {}
  } paintedList;
  QListWidget rowList;
  makePressableRowList(&rowList);
  ViewUnderTest view(109);
  view.reload(page(kPost + "post('shown');"));
  WAIT_FOR(view.count("shown") == 1);
  view.view->webView()->setFocus();
  // The search is recursive, so it reaches the widgets that the web engine creates for itself. The
  // check below keeps the loop from passing with nothing to ask.
  const QList<QWidget*> inside = view.view->findChildren<QWidget*>();
  ASSERT_FALSE(inside.isEmpty());
  for (QWidget* widget : inside) {
    QAccessibleInterface* answer = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(answer, nullptr);
    // The answer must describe the very widget that was asked about, not just be some interface.
    EXPECT_EQ(answer->object(), widget);
  }
}

TEST(CanvasWebView, OnlyAUserClickOnAWebLinkGoesToTheSystem) {
  ViewUnderTest view(109);
  // Handing on takes both a click and an http or https address. The same kind of https address is
  // handed on when clicked and not when script starts it, while file and javascript addresses are
  // refused even when clicked.
  struct Case {
    const char* url;
    bool clicked;
    bool mainFrame;
    bool handedOn;
  };
  for (const Case& c : std::vector<Case>{{"https://example.org/a", true, true, true},
                                         {"http://example.org/b", true, true, true},
                                         {"https://example.org/c", false, true, false},
                                         {"file:///etc/passwd", true, true, false},
                                         {"javascript:alert(1)", true, true, false},
                                         {"data:text/html,hi", true, false, false}}) {
    SCOPED_TRACE(c.url);
    // Cleared for each case so that the count below is that case's own.
    view.opened.clear();
    // The view refuses even the links it hands on: the page stays in place while the address goes
    // to the opener.
    EXPECT_FALSE(view.view->acceptNavigation(QUrl(c.url), c.clicked, c.mainFrame));
    EXPECT_EQ(view.opened.size(), c.handedOn ? 1 : 0);
  }
  // The page's own address is accepted without a click, since loading the page needs it, but only
  // in the main frame.
  EXPECT_TRUE(view.view->acceptNavigation(canvasPageBaseUrl(), false, true));
  EXPECT_FALSE(view.view->acceptNavigation(canvasPageBaseUrl(), false, false));
}

TEST(CanvasWebView, StringLiteralsAreJsonStrings) {
  // The result includes its surrounding quotes and can stand in a script as it is. The line break
  // in the input becomes a backslash and an n, because a raw one would end the literal.
  EXPECT_EQ(OrvikCanvasPlatformView::javaScriptStringLiteral("a\"b\\c\nd"), R"("a\"b\\c\nd")");
  // Empty text still gives two quotes; without them a call built from it would lack its argument.
  EXPECT_EQ(OrvikCanvasPlatformView::javaScriptStringLiteral(""), R"("")");
}

TEST(CanvasWebView, TheFactoryMakesViewsWhoseChannelsCloseWithThem) {
  HostViews views;
  HostChannels channels;
  registerCanvasWebViewFactory(views, channels);
  QWidget parent;
  const std::optional<HostView> made = views.create(canvasViewType(), QVariantMap{{"html", "<p>x</p>"}}, &parent);
  ASSERT_TRUE(made.has_value());
  const QString channel = canvasViewChannelName(made->viewId);
  EXPECT_TRUE(channels.hasHostHandler(channel));
  EXPECT_EQ(static_cast<OrvikCanvasPlatformView*>(made->widget)->hostHtml(), "<p>x</p>");
  // Deleting the widget also takes it out of its parent, so the parent does not delete it again
  // later.
  delete made->widget;
  EXPECT_FALSE(channels.hasHostHandler(channel));
  // A call on the closed channel gets an answer at once instead of reaching the deleted view.
  EXPECT_TRUE(await(channels.callHost(channel, HostMethodCall{"reload", std::nullopt})).isNotImplemented());
  unregisterCanvasWebViewFactory(views);
  EXPECT_FALSE(views.create(canvasViewType(), std::nullopt, &parent).has_value());
}

// The page's own files come from the folder the library named, as what they are; nothing else
// is served, whatever the address (read here as the page's fetch shim reads them).
TEST(CanvasWebView, ThePageGetsItsScriptStylesheetAndFontsFromItsFolderAndNothingElse) {
  TempRoot root;
  const QString folder = root.file("page");
  QDir().mkpath(folder + "/fonts/Family");
  writeFileText(folder + "/app.js", kPost + "post('script ran');");
  writeFileText(folder + "/look.css", "body{margin:0}");
  // Not a real font: only its length matters. The page posts the number of bytes it received, so
  // "font 1234" proves that the whole file came through.
  QByteArray font(1234, 'f');
  writeFileBytes(folder + "/fonts/Family/Face.woff2", font);
  writeFileText(root.file("secret.js"), "post('outside');");
  writeFileText(folder + "/notes.txt", "text");
  ViewUnderTest view(110);
  // A status other than 200 and a network error both post "refused", so the test does not depend
  // on which one occurs. notes.txt does lie in the folder and is refused for its kind, while
  // secret.js lies one level above it.
  const QString html = QStringLiteral(
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"look.css\"></head><body>"
      "<script src=\"app.js\"></script><script>"
      "function tryFetch(path, label){var x=new XMLHttpRequest();x.open('GET',path);x.responseType='arraybuffer';"
      "x.onload=function(){post(x.status===200?label+' '+x.response.byteLength:label+' refused');};"
      "x.onerror=function(){post(label+' refused');};x.send();}"
      "tryFetch('fonts/Family/Face.woff2','font');tryFetch('/%2E%2E/secret.js','outside');"
      "tryFetch('notes.txt','text');tryFetch('fonts/Family/Missing.woff2','missing');"
      "</script></body></html>");
  EXPECT_TRUE(view.call("reload", QVariantMap{{"html", html}, {"assets", folder}}).isValue());
  WAIT_FOR(view.count("script ran") == 1 && view.count("font 1234") == 1 && view.count("outside refused") == 1 &&
           view.count("text refused") == 1 && view.count("missing refused") == 1);
  // Only secret.js posts this bare word, so it would mean that the outside script had run.
  EXPECT_EQ(view.count("outside"), 0);
}

TEST(CanvasWebView, OnlyPlainNamesOfRegularFilesInsideTheFolderAreServed) {
  TempRoot root;
  const QString folder = root.file("page");
  QDir().mkpath(folder + "/fonts");
  writeFileText(folder + "/host.js", "1");
  writeFileText(folder + "/.hidden.js", "1");
  writeFileText(root.file("outside.js"), "1");
  // The link has a plain name and lies inside the folder, but its target does not.
  ASSERT_TRUE(QFile::link(root.file("outside.js"), folder + "/link.js"));
  // A directory with a script's name, to show that the ending alone is not enough.
  QDir().mkpath(folder + "/folder.js");
  struct Case {
    const char* path;
    bool served;
  };
  // "/fonts/../host.js" would lead to a file that is served, yet it is refused: dots are rejected,
  // not resolved. A trailing slash, a doubled slash and a blank in the name are rejected too.
  for (const Case& c : std::vector<Case>{{"/host.js", true},
                                         {"/fonts/../host.js", false},
                                         {"/../outside.js", false},
                                         {"/.hidden.js", false},
                                         {"/link.js", false},
                                         {"/folder.js", false},
                                         {"/missing.js", false},
                                         {"/host.js/", false},
                                         {"//host.js", false},
                                         {"/a b.js", false},
                                         {"/", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(!canvasAssetFile(folder, QString::fromUtf8(c.path)).isEmpty(), c.served);
  }
  // With no folder named, nothing is served, even under a name that is good elsewhere.
  EXPECT_TRUE(canvasAssetFile(QString(), "/host.js").isEmpty());
  EXPECT_EQ(canvasAssetContentType("/host.js"), "text/javascript;charset=utf-8");
  EXPECT_EQ(canvasAssetContentType("/host.css"), "text/css;charset=utf-8");
  EXPECT_EQ(canvasAssetContentType("/fonts/a.woff2"), "font/woff2");
  // An empty type marks a kind of file that is not served, which is why the page test sees
  // notes.txt refused.
  EXPECT_TRUE(canvasAssetContentType("/notes.txt").isEmpty());
}
