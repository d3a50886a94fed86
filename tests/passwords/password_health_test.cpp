/*
 * Checks the rules behind the password health view: what counts as weak, stale or reused, and the
 * label, tone and score that follow. The entries are built in memory and judged against the fixed
 * time kNow, so nothing depends on the clock or on disk. Reuse is worked out once over the whole
 * list, and the resulting id set is then passed in for each single entry. The last test covers the
 * display texts and which website addresses may be opened.
 */
#include <gtest/gtest.h>

#include "features/passwords/domain/password_health.h"

namespace {

// The id doubles as the title, and the vault is the same for each entry. An omitted website or
// updatedAt stays a null string, which stands for a field never filled in.
PasswordEntry entry(const QString& id, const QString& password, const QString& website = QString(),
                    const QString& updatedAt = QString()) {
  PasswordEntry value;
  value.id = id;
  value.vaultId = QStringLiteral("v");
  value.title = id;
  value.password = password;
  value.website = website;
  value.updatedAt = updatedAt;
  return value;
}

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0));

TEST(PasswordHealth, WeakPasswords) {
  // Length is taken after trimming but classes before it: "abcdefghij1 " has eleven characters
  // once trimmed, and its blank still adds a third class to letters and digits. Ten characters of
  // one class are weak, ten of three classes are not.
  const std::vector<std::pair<QString, bool>> cases = {
      {QString(), true},
      {QStringLiteral("Ab1!Ab1!A"), true},           // nine characters, whatever they are
      {QStringLiteral("abcdefghij"), true},          // one class
      {QStringLiteral("abcdEFGH12"), false},         // three classes
      {QStringLiteral("abcd 12345"), false},         // the blank is another character
      {QStringLiteral("  Ab1!Ab1!  "), true},        // eight once trimmed
      {QStringLiteral("abcdefghij1 "), false},       // trailing blank counts as a class
      {QStringLiteral("密码密码密码abc12"), false},  // other scripts are other characters
  };
  for (const auto& [password, weak] : cases) {
    EXPECT_EQ(isWeakPassword(password), weak) << password.toStdString();
  }
}

TEST(PasswordHealth, StaleAfterHalfAYear) {
  // The format drops seconds, so the offsets are whole minutes or hours: one minute past 180 days
  // is stale, one hour short of it is not.
  const auto at = [](const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
  EXPECT_TRUE(isStalePassword(at(kNow.addDays(-180).addSecs(-60)), kNow));
  EXPECT_FALSE(isStalePassword(at(kNow.addDays(-180).addSecs(3600)), kNow));
  EXPECT_TRUE(isStalePassword(kNow.date().addDays(-200).toString(Qt::ISODate), kNow));  // a date alone
  EXPECT_FALSE(isStalePassword(at(kNow.addDays(400)), kNow));
  // A text that gives no date counts as not stale, so a missing or broken time raises no warning.
  for (const char* text : {"", "   ", "yesterday", "2026-13-45 10:00"}) {
    EXPECT_FALSE(isStalePassword(QString::fromUtf8(text), kNow)) << text;
  }
}

TEST(PasswordHealth, ReusedLabelsAndScores) {
  // The reuse check ignores outer blanks, so b matches a despite its trailing one. c and d share
  // an empty password and must not be reported as reused.
  const auto entries = makeSharedList<PasswordEntry>({
      entry(QStringLiteral("a"), QStringLiteral("Shared#Pass2024")),
      entry(QStringLiteral("b"), QStringLiteral("Shared#Pass2024 "), QStringLiteral("https://b.example")),
      entry(QStringLiteral("c"), QString()),
      entry(QStringLiteral("d"), QString()),
      entry(QStringLiteral("e"), QStringLiteral("Unique#Strong99")),
      entry(QStringLiteral("f"), QStringLiteral("Unique#Other99"), QString(), QStringLiteral("2025-01-01 09:00")),
      entry(QStringLiteral("g"), QStringLiteral("weak"), QStringLiteral("w.example")),
  });
  const QSet<QString> reused = reusedPasswordEntryIds(entries);
  EXPECT_EQ(reused, (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));

  struct Case {
    int index;
    QString label;
    QRgb tone;
    int score;
  };
  // The index refers to the position in entries above, so the order there matters. Against e's 95,
  // a loses 25 for reuse and f loses 15 for its old update; b, with a website, stands 5 above a.
  const std::vector<Case> cases = {
      {0, QStringLiteral("重复使用"), 0xFFC48A2D, 70},
      {1, QStringLiteral("重复使用"), 0xFFC48A2D, 75},
      {2, QStringLiteral("弱密码"), 0xFFC16455, 0},
      {4, QStringLiteral("状态良好"), 0xFF2F8A57, 95},
      {5, QStringLiteral("久未更新"), 0xFF2D68C4, 80},
      {6, QStringLiteral("弱密码"), 0xFFC16455, 65},
  };
  for (const Case& c : cases) {
    const PasswordEntry& e = (*entries)[c.index];
    const PasswordHealth health = passwordHealth(e, reused, kNow);
    EXPECT_EQ(passwordHealthLabel(health), c.label) << e.id.toStdString();
    EXPECT_EQ(passwordHealthTone(health), c.tone) << e.id.toStdString();
    EXPECT_EQ(passwordSecurityScore(e, reused, kNow), c.score) << e.id.toStdString();
  }
}

TEST(PasswordHealth, MaskHostAndOpenableAddress) {
  // The mask has twelve bullets even for one character, so it does not give away the length.
  EXPECT_EQ(maskPassword(QStringLiteral("x")), QString(12, QChar(0x2022)));
  EXPECT_EQ(maskPassword(QStringLiteral("   ")), QStringLiteral("未设置密码"));
  EXPECT_EQ(hostnameLabel(QStringLiteral(" https://github.com/login?next=1 ")), QStringLiteral("github.com"));
  EXPECT_EQ(hostnameLabel(QStringLiteral("example.com/x")), QStringLiteral("example.com/x"));
  EXPECT_EQ(hostnameLabel(QStringLiteral("  ")), QStringLiteral("未填写网址"));

  const std::vector<std::pair<QString, std::optional<QString>>> opens = {
      {QStringLiteral("example.com"), QStringLiteral("https://example.com")},
      {QStringLiteral(" http://a.example/x "), QStringLiteral("http://a.example/x")},
      {QStringLiteral("HTTPS://b.example"), QStringLiteral("HTTPS://b.example")},
      {QStringLiteral("file:///etc/passwd"), std::nullopt},
      {QStringLiteral("/usr/bin/xterm"), std::nullopt},
      {QStringLiteral("javascript:alert(1)"), std::nullopt},
      {QStringLiteral("smb://host/share"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& [website, url] : opens) {
    EXPECT_EQ(openableWebsiteUrl(website), url) << website.toStdString();
  }
}

}  // namespace
