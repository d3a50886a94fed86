/*
 * Tests the functions through which the application asks its host platform for pickers, file
 * opening, notifications, stored passwords and window control. A typical test creates an
 * AllChannelsHost, sets its answer, runs a bridge function through await() and compares the
 * recorded calls or the result. The bridges take no host as a parameter, so the lifetime of that
 * object decides whether they find one, and several tests use scopes to have a host or none.
 * Notification clicks go the other way, from the host into the library, through
 * HostChannels::shared(). The last two tests need no fake host: one builds its own channel
 * registry, the other looks up capabilities through nested widgets.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <functional>
#include <vector>

#include "app/desktop/platform_capabilities_scope.h"
#include "app/platform/directory_access.h"
#include "app/platform/directory_picker.h"
#include "app/platform/host_channels.h"
#include "app/platform/password_secure_store.h"
#include "app/platform/system_file_launcher.h"
#include "app/platform/system_notifications.h"
#include "app/platform/window_control.h"
#include "support/fake_host.h"
#include "support/test_support.h"

namespace {

// Covers all the channels, so a call sent on the wrong one is still recorded and fails the channel
// comparison, where it would otherwise look like an absent host.
const QStringList kAllChannels = {kDirectoryPickerChannel, kSystemFileLauncherChannel, kSystemNotificationsChannel,
                                  kPasswordSecureStoreChannel, kWindowControlChannel};

// Every test plays the host on all five channels.
class AllChannelsHost : public FakeHost {
 public:
  AllChannelsHost() : FakeHost(kAllChannels) {}
};

// Writes a real file, because copySystemImage() refuses a path that does not exist. The clipboard
// test recognises the image by its size of 4 by 3. The path is usable only as long as root lives.
QString writeImage(const TempRoot& root) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString path = root.file("red.png");
  // Not an ASSERT, because a fatal assertion returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(image.save(path));
  return path;
}

// Builds an argument map in which each value keeps the QVariant type it was written with, which
// matters for the type check below. A repeated key would replace the earlier value.
QVariantMap map(std::initializer_list<std::pair<QString, QVariant>> entries) {
  QVariantMap result;
  for (const auto& [key, value] : entries) {
    result.insert(key, value);
  }
  return result;
}

// Every bridge sends its exact method name and argument map on its channel.
TEST(HostBridges, SendExactMethodsAndArguments) {
  TempRoot root;
  const QString image = writeImage(root);
  struct Case {
    const char* name;
    std::function<void()> run;
    QString channel;
    QString method;
    // Empty when the method is sent without any arguments. That differs from a map without
    // entries, and the has_value() comparison below keeps the two apart.
    std::optional<QVariantMap> arguments;
  };
  // An invalid QVariant stands for null. A picker without a start directory still sends the key
  // initialDirectory, with this value, and does not leave it out.
  const QVariant null;
  // Inputs with blanks around them show what is trimmed: the bookmark, the target to open or
  // reveal, the image path and the storage root, so " /data/root " is sent as "/data/root". A
  // password is not trimmed: two blanks go out as two blanks. Withdrawing an exclusion rect is a
  // method of its own that carries just the id, and not setTitlebarExclusionRect with empty
  // numbers.
  const std::vector<Case> cases = {
      {"pick directory, defaults", [] { await(pickDirectorySelection()); }, kDirectoryPickerChannel, "pickDirectory",
       map({{"initialDirectory", null}, {"prompt", QStringLiteral("选择文件夹")}})},
      {"pick directory, given", [] { await(pickDirectorySelection(QStringLiteral("/start"), QStringLiteral("确定"))); },
       kDirectoryPickerChannel, "pickDirectory", map({{"initialDirectory", "/start"}, {"prompt", QStringLiteral("确定")}})},
      {"pick file", [] { await(pickFileSelection(QStringLiteral("选择文件"))); }, kDirectoryPickerChannel, "pickFile",
       map({{"initialDirectory", null}, {"prompt", QStringLiteral("选择文件")}})},
      {"pick local application", [] { await(pickFilePath(QStringLiteral("/apps"))); }, kDirectoryPickerChannel,
       "pickFile", map({{"initialDirectory", "/apps"}, {"prompt", QStringLiteral("选择本地应用")}})},
      {"data-root bookmark is trimmed", [] { await(activateMacOSDirectoryBookmark(QStringLiteral(" L3Jvb3Q= \n"))); },
       kDirectoryPickerChannel, "activateDirectoryBookmark", map({{"bookmarkBase64", "L3Jvb3Q="}})},
      {"export bookmark", [] { await(activateMacOSExportDirectoryBookmark(QStringLiteral("L291dA=="))); },
       kDirectoryPickerChannel, "activateExportDirectoryBookmark", map({{"bookmarkBase64", "L291dA=="}})},
      {"clear export access", [] { await(clearMacOSExportDirectoryAccess()); }, kDirectoryPickerChannel,
       "clearActiveExportDirectoryAccess", std::nullopt},
      {"open", [] { await(openSystemPath(QStringLiteral(" https://example.org \t"))); }, kSystemFileLauncherChannel,
       "openPath", map({{"target", "https://example.org"}})},
      {"reveal", [] { await(revealSystemPath(QStringLiteral("/tmp/a b.txt\n"))); }, kSystemFileLauncherChannel,
       "revealPath", map({{"target", "/tmp/a b.txt"}})},
      {"copy image", [image] { await(copySystemImage(u' ' + image)); }, kSystemFileLauncherChannel, "copyImage",
       map({{"target", image}})},
      {"notification permission", [] { await(requestSystemNotificationPermission()); }, kSystemNotificationsChannel,
       "requestPermission", std::nullopt},
      {"reminder",
       [] { await(showSystemReminderNotification(QStringLiteral("event-1"), QStringLiteral("站会"), QStringLiteral("10:00"))); },
       kSystemNotificationsChannel, "showReminderNotification",
       map({{"id", "event-1"}, {"title", QStringLiteral("站会")}, {"body", "10:00"}})},
      {"has password", [] { await(passwordQuickUnlockAvailable(QStringLiteral(" /data/root "))); },
       kPasswordSecureStoreChannel, "hasPassword", map({{"storageRootPath", "/data/root"}})},
      {"read password", [] { await(readPasswordQuickUnlock(QStringLiteral("/data/root"))); }, kPasswordSecureStoreChannel,
       "readPassword", map({{"storageRootPath", "/data/root"}})},
      {"save password of blanks is sent unchanged",
       [] { await(savePasswordQuickUnlock(QStringLiteral("/data/root\n"), QStringLiteral("  "))); },
       kPasswordSecureStoreChannel, "savePassword", map({{"storageRootPath", "/data/root"}, {"password", "  "}})},
      {"delete password", [] { await(clearPasswordQuickUnlock(QStringLiteral("/data/root"))); },
       kPasswordSecureStoreChannel, "deletePassword", map({{"storageRootPath", "/data/root"}})},
      {"zoom", [] { await(toggleMainWindowZoom()); }, kWindowControlChannel, "toggleMainWindowZoom", std::nullopt},
      {"close", [] { await(closeMainWindow()); }, kWindowControlChannel, "closeMainWindow", std::nullopt},
      {"double click switch", [] { await(setMacOSTitlebarDoubleClickEnabled(false)); }, kWindowControlChannel,
       "setTitlebarDoubleClickEnabled", map({{"enabled", false}})},
      {"exclusion rect",
       [] { await(setMacOSTitlebarExclusionRect(QStringLiteral("boards-toolbar-actions"), QRectF(194, 4, 112, 42))); },
       kWindowControlChannel, "setTitlebarExclusionRect",
       map({{"id", "boards-toolbar-actions"}, {"x", 194.0}, {"y", 4.0}, {"width", 112.0}, {"height", 42.0}})},
      {"exclusion withdrawn", [] { await(setMacOSTitlebarExclusionRect(QStringLiteral("notes-menu-search"), std::nullopt)); },
       kWindowControlChannel, "clearTitlebarExclusionRect", map({{"id", "notes-menu-search"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new host for each case, so that its list holds only the call made by this case.
    AllChannelsHost host;
    // copyImage is answered with true because any other answer would send copySystemImage() on to
    // the local clipboard. A null value is enough for the other methods.
    host.answer = [](const HostMethodCall& call) {
      return call.method == QLatin1String("copyImage") ? HostAnswer::ofValue(true) : HostAnswer::ofValue();
    };
    c.run();
    // Fatal, because the following lines read calls[0]. It also catches a bridge that calls the
    // host twice.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].channel, c.channel);
    EXPECT_EQ(host.calls[0].method, c.method);
    ASSERT_EQ(host.calls[0].arguments.has_value(), c.arguments.has_value());
    if (c.arguments) {
      EXPECT_EQ(*host.calls[0].arguments, *c.arguments);
      // Comparing QVariants treats the int 194 and the double 194.0 as equal, so the map
      // comparison alone would let a changed number type through. The type ids are therefore
      // compared as well.
      for (const auto& [key, value] : c.arguments->asKeyValueRange()) {
        EXPECT_EQ(host.calls[0].arguments->value(key).typeId(), value.typeId()) << key.toStdString();
      }
    }
  }
}

// Blank inputs give the neutral result without bothering the host.
TEST(HostBridges, BlankInputsAnswerWithoutCallingTheHost) {
  TempRoot root;
  // One host serves all the calls, so the check at the end covers them together. For the functions
  // that return nothing, such as openSystemPath(), the empty call list is the only evidence.
  AllChannelsHost host;
  EXPECT_FALSE(await(activateMacOSDirectoryBookmark(QStringLiteral("  \n"))));
  EXPECT_FALSE(await(activateMacOSDirectoryBookmark(std::nullopt)));
  EXPECT_FALSE(await(activateMacOSExportDirectoryBookmark(QString())));
  await(openSystemPath(QStringLiteral(" ")));
  await(revealSystemPath(QString()));
  // This path is not blank, but no such file exists. copySystemImage() finds that out before it
  // asks the host.
  EXPECT_FALSE(await(copySystemImage(root.file("missing.png"))));
  EXPECT_FALSE(await(copySystemImage(QStringLiteral("  "))));
  EXPECT_FALSE(await(passwordQuickUnlockAvailable(QStringLiteral("\t"))));
  EXPECT_FALSE(await(readPasswordQuickUnlock(QString())));
  EXPECT_FALSE(await(savePasswordQuickUnlock(QStringLiteral(" "), QStringLiteral("secret"))));
  // An empty password is refused here, although one made of two blanks is sent in the table above.
  // The check is for emptiness, without trimming.
  EXPECT_FALSE(await(savePasswordQuickUnlock(QStringLiteral("/root"), QString())));
  await(clearPasswordQuickUnlock(QStringLiteral("  ")));
  EXPECT_TRUE(host.calls.empty());
}

// The ways in which a service can be unavailable: no host object at all, a host that does not know
// the method, and a host that reports an error of its own.
enum class HostFailure { noHandler, notImplemented, platformError };

// Optional services give their neutral result whether the host lacks them or fails.
TEST(HostBridges, OptionalServicesAreNeutralWhenTheHostCannotServe) {
  for (const HostFailure failure : {HostFailure::noHandler, HostFailure::notImplemented, HostFailure::platformError}) {
    SCOPED_TRACE(int(failure));
    // Left empty in the noHandler pass, so that no host exists then. In the other passes it is
    // destroyed at the end of the pass, and the next one starts without it.
    std::optional<AllChannelsHost> host;
    if (failure != HostFailure::noHandler) {
      host.emplace();
      host->answer = [failure](const HostMethodCall&) {
        return failure == HostFailure::notImplemented
                   ? HostAnswer::notImplemented()
                   : HostAnswer::ofError("unavailable", "The service is not available.", "detail");
      };
    }
    // Only the export bookmark belongs here. Activating the data-root bookmark throws when there
    // is no host, as the next test checks.
    EXPECT_FALSE(await(activateMacOSExportDirectoryBookmark(QStringLiteral("L291dA=="))));
    EXPECT_NO_THROW(await(clearMacOSExportDirectoryAccess()));
    EXPECT_NO_THROW(await(openSystemPath(QStringLiteral("/tmp"))));
    EXPECT_NO_THROW(await(revealSystemPath(QStringLiteral("/tmp"))));
    EXPECT_FALSE(await(requestSystemNotificationPermission()));
    EXPECT_FALSE(await(showSystemReminderNotification("event-1", "title", "body")));
    EXPECT_FALSE(await(passwordQuickUnlockAvailable(QStringLiteral("/root"))));
    EXPECT_FALSE(await(readPasswordQuickUnlock(QStringLiteral("/root"))));
    EXPECT_FALSE(await(savePasswordQuickUnlock(QStringLiteral("/root"), QStringLiteral("pw"))));
    EXPECT_NO_THROW(await(clearPasswordQuickUnlock(QStringLiteral("/root"))));
    EXPECT_NO_THROW(await(setMacOSTitlebarDoubleClickEnabled(true)));
    EXPECT_NO_THROW(await(setMacOSTitlebarExclusionRect("a", QRectF(0, 0, 1, 1))));
    EXPECT_NO_THROW(await(setMacOSTitlebarExclusionRect("a", std::nullopt)));
  }
}

// The pickers, the data-root activation and the window commands pass errors on as the
// caller needs them; a wrong answer type is an ordinary error everywhere.
TEST(HostBridges, PassErrorsWhereTheCallerMustKnow) {
  const auto platformError = [](const HostMethodCall&) {
    return HostAnswer::ofError("access_denied", "Failed to start accessing the selected directory.", "/root");
  };
  {
    // The braces end this host's life before the checks further down, which need a state without
    // any host.
    AllChannelsHost host;
    host.answer = platformError;
    // Written out in place of EXPECT_THROW so that the code and details of the error can be read.
    // ADD_FAILURE() covers the case in which nothing is thrown.
    try {
      await(pickDirectorySelection());
      ADD_FAILURE() << "expected an error";
    } catch (const HostPlatformError& error) {
      EXPECT_EQ(error.error().code, "access_denied");
      EXPECT_EQ(error.error().details, QVariant("/root"));
    }
    EXPECT_THROW(await(pickFileSelection("p")), HostPlatformError);
    EXPECT_THROW(await(pickFilePath(std::nullopt)), HostPlatformError);
    EXPECT_THROW(await(toggleMainWindowZoom()), HostPlatformError);
    EXPECT_THROW(await(closeMainWindow()), HostPlatformError);
    // An error reported by the host becomes an empty selection here, while a missing host throws
    // further down. The caller can thus tell a bookmark the host turned down from a platform
    // without the service.
    EXPECT_FALSE(await(activateMacOSDirectoryBookmark(QStringLiteral("L3Jvb3Q="))));
  }
  // No host at all.
  EXPECT_THROW(await(pickDirectorySelection()), HostServiceMissing);
  EXPECT_THROW(await(pickFileSelection("p")), HostServiceMissing);
  EXPECT_THROW(await(activateMacOSDirectoryBookmark(QStringLiteral("L3Jvb3Q="))), HostServiceMissing);
  EXPECT_THROW(await(toggleMainWindowZoom()), HostServiceMissing);
  EXPECT_THROW(await(closeMainWindow()), HostServiceMissing);
  // DesktopDirectoryAccess passes the missing service on as well, so it is not mistaken for a user
  // who picked nothing.
  EXPECT_THROW(await(DesktopDirectoryAccess().pickDataRoot()), HostServiceMissing);

  AllChannelsHost host;
  // Answers everything with a wrong type: the pick methods with a map whose path is the number 5,
  // readPassword with the number 7, and the rest with a text where a bool is due.
  host.answer = [](const HostMethodCall& call) {
    if (call.method.startsWith(QLatin1String("pick"))) {
      return HostAnswer::ofValue(QVariantMap{{"path", 5}});
    }
    return HostAnswer::ofValue(call.method == QLatin1String("readPassword") ? QVariant(7) : QVariant("yes"));
  };
  // A map with a number as its path throws, whereas a bare number as the whole answer counts as no
  // selection in the next test.
  EXPECT_THROW(await(pickDirectorySelection()), HostAnswerTypeError);
  // From here on these are services that stay neutral when the host is missing or reports an
  // error. A wrong answer type is not absorbed in the same way and reaches the caller.
  EXPECT_THROW(await(requestSystemNotificationPermission()), HostAnswerTypeError);
  EXPECT_THROW(await(showSystemReminderNotification("i", "t", "b")), HostAnswerTypeError);
  EXPECT_THROW(await(passwordQuickUnlockAvailable("/root")), HostAnswerTypeError);
  EXPECT_THROW(await(readPasswordQuickUnlock("/root")), HostAnswerTypeError);
}

// How picker and activation answers become selections.
TEST(HostBridges, ReadsPickedPathAnswers) {
  struct Case {
    const char* name;
    QVariant answer;
    std::optional<PickedFileSystemPath> expected;
  };
  // A path is trimmed, and if it is blank or absent the whole answer is no selection, even with a
  // bookmark beside it. A blank bookmark drops only itself: the path "/d" with the bookmark "  "
  // gives "/d" without a bookmark.
  const std::vector<Case> cases = {
      {"nothing", QVariant(), std::nullopt},
      {"bare path", QVariant(" /home/u/data \n"), PickedFileSystemPath{"/home/u/data", std::nullopt}},
      {"blank bare path", QVariant("  "), std::nullopt},
      {"path and bookmark", QVariantMap{{"path", "/d"}, {"bookmarkBase64", " L2Q= "}}, PickedFileSystemPath{"/d", "L2Q="}},
      {"blank bookmark", QVariantMap{{"path", "/d"}, {"bookmarkBase64", "  "}}, PickedFileSystemPath{"/d", std::nullopt}},
      {"blank path", QVariantMap{{"path", " "}, {"bookmarkBase64", "L2Q="}}, std::nullopt},
      {"no path", QVariantMap{{"bookmarkBase64", "L2Q="}}, std::nullopt},
      {"number", QVariant(12), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllChannelsHost host;
    host.answer = [&c](const HostMethodCall&) { return HostAnswer::ofValue(c.answer); };
    // The picker and both activations must read an answer alike, so one expected value serves all
    // three.
    EXPECT_EQ(await(pickDirectorySelection()), c.expected);
    EXPECT_EQ(await(activateMacOSDirectoryBookmark(QStringLiteral("L2Q="))), c.expected);
    EXPECT_EQ(await(activateMacOSExportDirectoryBookmark(QStringLiteral("L2Q="))), c.expected);
    const auto root = await(DesktopDirectoryAccess().pickDataRoot());
    // pickDataRoot() returns a type of its own, so presence is compared first and then the two
    // fields, and only when both sides have a value.
    EXPECT_EQ(root.has_value(), c.expected.has_value());
    if (root && c.expected) {
      EXPECT_EQ(*root, (DirectoryAccessSelection{c.expected->path, c.expected->bookmarkBase64}));
    }
  }
}

// The quick-unlock store reports what the host did: a refused save is false, a read comes back
// exactly as stored (blanks around a master password are part of it).
TEST(HostBridges, QuickUnlockReportsTheHostsAnswers) {
  struct Case {
    QVariant answer;
    bool saved;
    bool available;
    std::optional<QString> read;
  };
  // A null answer counts as false for saving and for availability. For reading, a text made only
  // of blanks counts as no password, while blanks around other characters are kept.
  const std::vector<Case> cases = {
      {QVariant(true), true, true, std::nullopt},
      {QVariant(false), false, false, std::nullopt},
      {QVariant(), false, false, std::nullopt},
      {QVariant(" hunter2 \n"), false, false, QStringLiteral(" hunter2 \n")},
      {QVariant("   "), false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toString().toStdString());
    AllChannelsHost host;
    host.answer = [&c](const HostMethodCall& call) {
      // One answer is used for methods that expect different types, and a wrong type would throw.
      // A text meant for a bool method is therefore replaced by false, and a bool meant for
      // readPassword by null. This is why the rows with a text expect false for saved and
      // available.
      const bool boolMethod = call.method != QLatin1String("readPassword");
      if (boolMethod && isHostText(c.answer)) {
        return HostAnswer::ofValue(false);
      }
      if (!boolMethod && isHostBool(c.answer)) {
        return HostAnswer::ofValue();
      }
      return HostAnswer::ofValue(c.answer);
    };
    EXPECT_EQ(await(savePasswordQuickUnlock("/root", "pw")), c.saved);
    EXPECT_EQ(await(passwordQuickUnlockAvailable("/root")), c.available);
    EXPECT_EQ(await(readPasswordQuickUnlock("/root")), c.read);
  }
}

// The host copies the image when it can; otherwise the library puts it on the clipboard itself.
TEST(HostBridges, CopyImageFallsBackToTheLocalClipboard) {
  TempRoot root;
  const QString image = writeImage(root);
  const QString notImage = root.file("note.txt");
  writeFileText(notImage, "plain");
  // Both false and null mean that the host did not copy, so either one must lead to the local
  // clipboard.
  for (const QVariant& hostAnswer : {QVariant(false), QVariant()}) {
    AllChannelsHost host;
    host.answer = [hostAnswer](const HostMethodCall&) { return HostAnswer::ofValue(hostAnswer); };
    // Without this, the image left by the previous pass would satisfy the size check even if
    // nothing was copied.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(await(copySystemImage(image)));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(4, 3));
    // The file exists, so the host is asked, but it holds plain text and the local copy yields no
    // image either. Together with the first copy this makes the 2 calls expected below.
    EXPECT_FALSE(await(copySystemImage(notImage)));
    EXPECT_EQ(host.calls.size(), 2u);
  }
  AllChannelsHost host;
  host.answer = [](const HostMethodCall&) { return HostAnswer::ofValue(true); };
  // The loop left its image on the clipboard. It has to be cleared for the null check below to
  // show that nothing was copied locally.
  QGuiApplication::clipboard()->clear();
  EXPECT_TRUE(await(copySystemImage(image)));
  EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull()) << "the host's copy is not repeated";
}

// Clicks reported by the host reach the latest registered callback, trimmed; blank ids and
// other calls reach nobody.
TEST(HostBridges, NotificationClicksReachTheLatestCallback) {
  QStringList first;
  QStringList second;
  // The callback takes its id by value, so the coroutine has a copy of its own. Registering
  // another callback further down replaces this one and does not add to it.
  registerSystemNotificationTapHandler([&first](QString id) -> QCoro::Task<void> {
    first.append(id);
    co_return;
  });
  // Plays the host's side by calling into the library. The answer must be a null value for blank
  // ids too, so the host gets the same reply whether or not a callback ran.
  const auto click = [](QVariant id) {
    const HostAnswer answer = await(HostChannels::shared().callLibrary(
        kSystemNotificationsChannel, HostMethodCall{"notificationActivated", QVariantMap{{"id", id}}}));
    EXPECT_TRUE(answer.isValue());
    EXPECT_TRUE(answer.value().isNull());
  };
  click(" event-1 \n");
  // None of the next four calls reaches the callback: a blank id, a null id, another method name,
  // and the right method without arguments. The list first therefore keeps its single entry.
  click("  ");
  click(QVariant());
  await(HostChannels::shared().callLibrary(kSystemNotificationsChannel, HostMethodCall{"somethingElse", QVariantMap{{"id", "x"}}}));
  await(HostChannels::shared().callLibrary(kSystemNotificationsChannel, HostMethodCall{"notificationActivated", std::nullopt}));
  registerSystemNotificationTapHandler([&second](QString id) -> QCoro::Task<void> {
    second.append(id);
    co_return;
  });
  // A number is accepted as an id and arrives as the text "42". Only the second list grows, which
  // shows that the first callback is no longer used.
  click(42);
  EXPECT_EQ(first, QStringList{"event-1"});
  EXPECT_EQ(second, QStringList{"42"});
}

TEST(HostChannelRegistry, CallsReachOnlyTheirSideAndChannel) {
  // A registry of its own, so the handlers set here do not touch the shared one that the bridges
  // use.
  HostChannels channels;
  // At this level a channel without a handler is an ordinary answer and not an exception.
  EXPECT_TRUE(await(channels.callHost("a", {"m", std::nullopt})).isNotImplemented());
  channels.setHostHandler("b", [](HostMethodCall call) -> QCoro::Task<HostAnswer> {
    co_return HostAnswer::ofValue(call.method + "@b");
  });
  channels.setHostHandler("a", [](HostMethodCall) -> QCoro::Task<HostAnswer> {
    co_return HostAnswer::ofError("bad_thing", "Bad thing.");
  });
  // The names come in the order of registration, b before a, and not sorted.
  EXPECT_EQ(channels.hostChannelNames(), (QStringList{"b", "a"}));
  EXPECT_EQ(await(channels.callHost("b", {"m", std::nullopt})).value(), QVariant("m@b"));
  const HostAnswer error = await(channels.callHost("a", {"m", std::nullopt}));
  ASSERT_TRUE(error.isError());
  EXPECT_EQ(error.error().code, "bad_thing");
  // The handler for b was set for calls to the host. A call to the library on the same channel
  // name does not find it.
  EXPECT_TRUE(await(channels.callLibrary("b", {"m", std::nullopt})).isNotImplemented());
  // An empty handler takes the channel out: calls are answered as not implemented again, and the
  // name leaves the list.
  channels.setHostHandler("b", {});
  EXPECT_TRUE(await(channels.callHost("b", {"m", std::nullopt})).isNotImplemented());
  EXPECT_EQ(channels.hostChannelNames(), QStringList{"a"});
}

TEST(PlatformCapabilitiesScope, HandsTheNearestCapabilitiesDown) {
  // Two separate objects, so that comparing the pointers tells which scope answered.
  auto outerCaps = std::make_shared<DesktopPlatformCapabilities>();
  auto innerCaps = std::make_shared<DesktopPlatformCapabilities>();
  PlatformCapabilitiesScope outer(outerCaps);
  auto* inner = new PlatformCapabilitiesScope(innerCaps);
  outer.setContent(inner);
  auto* leaf = new QWidget;
  inner->setContent(leaf);
  // The search goes upwards from the given widget. leaf meets the inner scope first, while a
  // search from the parent of inner starts above it and ends at the outer one.
  EXPECT_EQ(PlatformCapabilitiesScope::of(leaf), innerCaps);
  EXPECT_EQ(PlatformCapabilitiesScope::of(inner->parentWidget()), outerCaps);
  // No scope lies above this widget. The lookup throws then and does not return a null pointer, so
  // callers need no null check.
  QWidget orphan;
  EXPECT_THROW(PlatformCapabilitiesScope::of(&orphan), std::logic_error);

  QSignalSpy changed(inner, &PlatformCapabilitiesScope::capabilitiesChanged);
  // Setting the same pointer again is no change and must not emit the signal.
  inner->setCapabilities(innerCaps);
  EXPECT_EQ(changed.count(), 0);
  // The copy has the same contents but is another object, and it does emit. The scope compares
  // pointers, not values.
  inner->setCapabilities(std::make_shared<DesktopPlatformCapabilities>(*innerCaps));
  EXPECT_EQ(changed.count(), 1);
}

}  // namespace
