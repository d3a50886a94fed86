#include <gtest/gtest.h>

#include "features/passwords/infrastructure/master_password_hash.h"

namespace {

// The vaults keep their own prefix and cost through the wrapper they share with the tools.
TEST(MasterPasswordHash, StaysTwoAAtCostTenThroughTheSharedWrapper) {
  const QString hash = hashMasterPassword(QStringLiteral("master-secret"));
  EXPECT_TRUE(hash.startsWith(QStringLiteral("$2a$10$")));
  EXPECT_EQ(hash.size(), 60);
  EXPECT_TRUE(verifyMasterPassword(QStringLiteral("master-secret"), hash));
  EXPECT_FALSE(verifyMasterPassword(QStringLiteral("master-secreT"), hash));
  try {
    verifyMasterPassword(QStringLiteral("x"), QStringLiteral("$2a$10$short"));
    FAIL() << "a foreign hash verified";
  } catch (const MasterPasswordHashError& error) {
    EXPECT_STREQ(error.what(), "主密码哈希无效。");
  }
}

}  // namespace
