#include "host/password_secure_store_channel_handler.h"
#include "passwords/ui/passwords_shell_fixture.h"
#include "test_session_bus.h"

namespace {

// The passwords route with the real host handler of the secure store on the shared channels,
// speaking to whatever Secret Service the private session bus has.
class QuickUnlockThroughTheHost : public PasswordsShellTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestSessionBus::address().isEmpty()) << "no dbus-daemon";
    handler_.registerOn(HostChannels::shared());
    PasswordsShellTest::SetUp();
  }
  void TearDown() override {
    PasswordsShellTest::TearDown();
    HostChannels::shared().setHostHandler(OrvikPasswordSecureStoreChannelHandler::serviceName, {});
  }

  OrvikPasswordSecureStoreChannelHandler handler_{std::chrono::seconds(8)};
};

TEST_F(QuickUnlockThroughTheHost, TheMasterPasswordRoundTripsThroughTheSecretService) {
  TestSecretService secrets;
  ASSERT_TRUE(secrets.isRunning()) << secrets.error().toStdString();
  const QString master = QStringLiteral(" Keyring#Master 2024 ");
  initialise(master);
  lock();
  ASSERT_NE(quickUnlockButton(), nullptr);
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return toast() == QStringLiteral("已通过系统安全存储快速解锁。"); }));
  EXPECT_EQ(page->gateTitle(), QString());
  EXPECT_TRUE(PasswordsModuleSession::unlockedFor(root()));
  // The secret lives in the service only.
  EXPECT_TRUE(filesContaining(homeDir_.path(), master).isEmpty());

  // A copy that no longer unlocks is removed from the service.
  ASSERT_TRUE(await(handler_.savePassword(root(), QStringLiteral("an older master"))));
  lock();
  QTest::mouseClick(quickUnlockButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return !page->busy() && !page->errorText().isEmpty(); }));
  EXPECT_EQ(page->errorText(), QStringLiteral("快速解锁凭据已失效，请手动输入主密码。"));
  EXPECT_EQ(await(handler_.readPassword(root())), std::nullopt);
}

TEST_F(QuickUnlockThroughTheHost, WithoutASecretServiceThereIsNoQuickUnlock) {
  initialise(QString::fromLatin1(kMaster));
  lock();
  EXPECT_FALSE(page->quickUnlockAvailable());
  EXPECT_EQ(quickUnlockButton(), nullptr);
  unlockWith(QString::fromLatin1(kMaster), [&] { return page->gateTitle().isEmpty(); });
  EXPECT_TRUE(page->errorText().isEmpty());
}

}  // namespace
