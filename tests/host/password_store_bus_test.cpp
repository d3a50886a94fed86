/*
 * Checks the password store handler by sending it method names and argument maps through
 * HostChannels, with and without a Secret Service on the session bus. The fixture starts no
 * service; a test that needs one creates a TestSecretService, which lasts to the end of its scope.
 * The tests look at answers alone, so what the store holds is read back through further calls.
 */
#include "app/platform/host_channels.h"
#include "host/password_secure_store_channel_handler.h"
#include "support/test_support.h"
#include "test_session_bus.h"

namespace {

class PasswordStoreOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestSessionBus::address().isEmpty()) << "no dbus-daemon";
    handler_.registerOn(channels_);
  }
  HostAnswer call(const QString& method, std::optional<QVariantMap> arguments) {
    return await(channels_.callHost("orvik.passwordSecureStore", {method, std::move(arguments)}));
  }
  static QVariantMap root(const QString& path) { return {{"storageRootPath", path}}; }

  HostChannels channels_;
  OrvikPasswordSecureStoreChannelHandler handler_{std::chrono::seconds(8)};
};

// Without a Secret Service there is simply no stored password, and nothing is kept elsewhere.
// With one, a data root's password round-trips, a second save replaces it, and a root with
// blanks around it is the same item.
TEST_F(PasswordStoreOnBus, StoresOnlyInTheSecretService) {
  // Unlike the root, the password must come back with its outer blanks intact, as the read below
  // checks.
  const QString password = QStringLiteral(" correct horse 电池 ");
  QVariantMap save = root("/data/root-a");
  save.insert("password", password);
  EXPECT_EQ(call("savePassword", save).value(), QVariant(false));
  EXPECT_EQ(call("hasPassword", root("/data/root-a")).value(), QVariant(false));
  EXPECT_TRUE(call("readPassword", root("/data/root-a")).value().isNull());
  EXPECT_EQ(call("deletePassword", root("/data/root-a")).value(), QVariant(false));

  TestSecretService secrets;
  ASSERT_TRUE(secrets.isRunning()) << secrets.error().toStdString();
  // The same handler failed to save a moment ago; it must notice the service that has appeared
  // since.
  EXPECT_EQ(call("savePassword", save).value(), QVariant(true));
  EXPECT_EQ(call("hasPassword", root(" /data/root-a\n")).value(), QVariant(true));
  EXPECT_EQ(call("readPassword", root("/data/root-a")).value(), QVariant(password));
  EXPECT_EQ(call("hasPassword", root("/data/root-b")).value(), QVariant(false));

  // insert overwrites the value under an existing key, so the map now holds the padded root and,
  // after the next line, the new password.
  save.insert("storageRootPath", "\t/data/root-a ");
  save.insert("password", "second");
  EXPECT_EQ(call("savePassword", save).value(), QVariant(true));
  EXPECT_EQ(call("readPassword", root("/data/root-a")).value(), QVariant("second"));
  EXPECT_EQ(call("savePassword", root("/data/root-c")).value(), QVariant(true)) << "a missing password is empty";
  // An empty password is still a stored one: it reads as "" where a missing item reads as null,
  // and hasPassword answers true.
  EXPECT_EQ(call("readPassword", root("/data/root-c")).value(), QVariant(""));
  EXPECT_EQ(call("hasPassword", root("/data/root-c")).value(), QVariant(true));

  EXPECT_EQ(call("deletePassword", root("/data/root-a")).value(), QVariant(true));
  EXPECT_EQ(call("hasPassword", root("/data/root-a")).value(), QVariant(false));
  EXPECT_EQ(call("deletePassword", root("/data/root-a")).value(), QVariant(true)) << "nothing left counts as deleted";
  EXPECT_EQ(call("deletePassword", root("/data/root-c")).value(), QVariant(true));
}

TEST_F(PasswordStoreOnBus, RejectsMalformedCallsBeforeTouchingTheStore) {
  struct Case {
    const char* name;
    QString method;
    std::optional<QVariantMap> arguments;
    std::optional<bool> answer;  // none: not implemented
  };
  // The root is checked before the method name, so an unknown method with a blank root answers
  // false and needs a real root to be reported as not implemented. Reading with a blank root also
  // gives false, not the null that a valid root without a stored password gives.
  const std::vector<Case> cases = {
      {"read, blank root", "readPassword", root("  "), false},
      {"has, missing root", "hasPassword", QVariantMap{}, false},
      {"save, number root", "savePassword", QVariantMap{{"storageRootPath", 3}, {"password", "x"}}, false},
      {"delete, blank root", "deletePassword", root("\n"), false},
      {"unknown, blank root", "listPasswords", root(""), false},
      {"unknown, real root", "listPasswords", root("/data"), std::nullopt},
      {"no arguments", "readPassword", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HostAnswer answer = call(c.method, c.arguments);
    // Tests whether an answer is expected, not its value: an optional holding false still takes
    // this branch.
    if (c.answer) {
      EXPECT_EQ(answer.value(), QVariant(*c.answer));
    } else {
      EXPECT_TRUE(answer.isNotImplemented());
    }
  }
}

}  // namespace
