/*
 * Pins down the rules an update follows from manifest to download: how two versions are ordered,
 * what the downloaded file is called, which release applies to this platform and what text a
 * failure shows. The tests share no state, and apart from the one for inherited fields each walks
 * a table or list of cases. The manifest tests go from JSON text through fromJson to a release,
 * while a field of the wrong type leaves fromJson as an exception that humanizeAppUpdateError
 * turns into text for the user.
 */
#include <gtest/gtest.h>

#include "app/update/app_update_errors.h"
#include "app/update/app_update_file_name.h"
#include "app/update/app_update_manifest.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(CompareVersionStrings, NumbersFirstThenLettersThenCodeUnits) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Numbers compare by value, so 1.10.0 beats 1.9.9 although "1" sorts before "9" as text. With
  // equal numbers, a version holding letters ranks below one without, as ver1.5 against 1.5. When
  // both hold letters the text decides, so beta comes before rc.
  const Case cases[] = {
      {"1.10.0", "1.9.9", 1},
      {"1.4", "1.4.0", -1},          // equal numbers, proper prefix
      {"1.5.0-beta", "1.5.0", -1},   // only the first holds letters
      {"1.5.0-beta.2", "1.5.0", 1},  // a fourth number 2 against 0
      {"ver1.5", "1.5", -1},
      {"1.5.0-beta", "1.5.0-rc", -1},
      {"1.4.0", "1.4.0", 0},
      {"2", "10", -1},
      {"99999999999999999999.1", "0.1", 1},  // too long for 64 bits counts as 0, then code units decide
      {"1.5.0", "1.4.9", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compareVersionStrings(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
    // The swapped call must give the exact opposite, or sorting would depend on argument order.
    // The results are compared as -1, 0 and 1, not just by sign.
    EXPECT_EQ(compareVersionStrings(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(DownloadedPackageFileName, FollowsTheManifestNameTheServerAndTheInstallerType) {
  struct Case {
    const char* disposition;
    std::optional<const char*> fileName;
    const char* mime;
    const char* url;
    const char* expected;
  };
  // The manifest's name wins over the server's disposition, then comes the last part of the URL,
  // then a fixed name. A known installer type replaces the last suffix, which is why Verdalis-1.5
  // loses its ".5" and becomes Verdalis-1.dmg. A type such as text/plain leaves the suffix alone,
  // and a name without a suffix gets .bin, so ".." ends as "...bin".
  const Case cases[] = {
      {"", "setup", "application/x-apple-diskimage", "https://h/x", "setup.dmg"},
      {"", "Verdalis.zip", "application/x-apple-diskimage", "https://h/x", "Verdalis.dmg"},
      {"", "Verdalis-1.5", "application/x-apple-diskimage", "https://h/x", "Verdalis-1.dmg"},
      {"", "Verdalis-1.5.0.dmg", "text/plain", "https://h/download", "Verdalis-1.5.0.dmg"},
      {"", std::nullopt, "", "https://h/", "orvik_update.bin"},
      {"", "verdalis", "application/vnd.debian.binary-package", "https://h/x", "verdalis.deb"},
      {"", std::nullopt, "", "https://h/pkg/verdalis_1.5.0_amd64.deb", "verdalis_1.5.0_amd64.deb"},
      {"attachment; filename*=UTF-8''Verdalis%201.5.dmg", std::nullopt, "", "https://h/x", "Verdalis 1.5.dmg"},
      {"attachment; filename=\"server.deb\"", std::nullopt, "", "https://h/x", "server.deb"},
      {"attachment; filename=plain.zip; size=3", std::nullopt, "", "https://h/x", "plain.zip"},
      {"attachment; filename=\"server.deb\"", "manifest.deb", "", "https://h/x", "manifest.deb"},
      // The name stays one entry of the download folder.
      {"", "../../.bashrc", "", "https://h/x", ".._.._.bashrc"},
      {"attachment; filename=\"a/b\\c\"", std::nullopt, "", "https://h/x", "a_b_c.bin"},
      {"", "..", "", "https://h/x", "...bin"},
  };
  for (const Case& c : cases) {
    // A missing manifest name has to stay nullopt: it is what lets the server's name or the URL
    // take over.
    const std::optional<QString> fileName =
        c.fileName ? std::optional(QString::fromUtf8(*c.fileName)) : std::nullopt;
    EXPECT_EQ(resolveDownloadedPackageFileName(QString::fromUtf8(c.disposition), fileName, QString::fromUtf8(c.mime),
                                               QString::fromUtf8(c.url)),
              QString::fromUtf8(c.expected))
        << c.disposition << " | " << c.fileName.value_or("<none>") << " | " << c.mime << " | " << c.url;
  }
}

TEST(AppUpdateManifest, SelectsTheReleaseOfThisPlatform) {
  struct Case {
    const char* manifest;
    // No version here means that no release may be found at all, while a version without
    // packageUrl means a release that has no package.
    std::optional<const char*> version;
    std::optional<const char*> packageUrl;
  };
  // The expected values hold for a Linux build, since linux keys are the ones chosen and windows
  // keys are passed over.
  const Case cases[] = {
      // Preference order, whatever the document order.
      {R"({"platforms":{"linux":{"version":"1.5.0"},"linux-x86_64":{"version":"1.6.0"}}})", "1.6.0", std::nullopt},
      {R"({"platforms":{"linux-x64":{"version":"1.5.1"},"linux":{"version":"1.5.0"}}})", "1.5.1", std::nullopt},
      // A key with the platform's prefix, any letter case.
      {R"({"platforms":{"windows":{"version":"9.0.0"},"Linux-Beta":{"version":"1.7.0"}}})", "1.7.0", std::nullopt},
      // Only another platform: nothing, even with a higher top-level version.
      {R"({"version":"9.9.9","platforms":{"windows-x64":{"version":"2.0.0"}}})", std::nullopt, std::nullopt},
      // Without platforms the top-level release, its package chosen by key.
      {R"({"version":"1.5.0","packages":{"macos":{"url":"https://h/m"},"linux":{"url":"https://h/l","sha256":"ab"}}})",
       "1.5.0", "https://h/l"},
      {R"({"version":" ","packages":{"linux":{"url":"https://h/l"}}})", std::nullopt, std::nullopt},
      // A release's own url stands for its package when "package" has none.
      {R"({"platforms":{"linux":{"version":"1.5.0","package":{"sha256":"x"},"url":" https://h/own "}}})", "1.5.0",
       "https://h/own"},
      // Entries without version, blank keys and non-objects are skipped.
      {R"({"platforms":{"linux":{"version":""}," ":{"version":"3"},"linux-x64":5,"linux-arm":{"version":"1.8"}}})",
       "1.8", std::nullopt},
  };
  for (const Case& c : cases) {
    const AppUpdateManifest manifest = AppUpdateManifest::fromJson(parse(c.manifest));
    const std::optional<AppUpdatePlatformRelease> release = manifest.releaseForCurrentPlatform();
    // This has to be an ASSERT: if a release turned up where none is expected, the lines below
    // would dereference an empty c.version.
    ASSERT_EQ(release.has_value(), c.version.has_value()) << c.manifest;
    if (!release) {
      continue;
    }
    EXPECT_EQ(release->version, QString::fromUtf8(*c.version)) << c.manifest;
    EXPECT_EQ(release->package.has_value(), c.packageUrl.has_value()) << c.manifest;
    // The check above is an EXPECT and lets the test run on after a mismatch, so both sides are
    // tested again before either is dereferenced.
    if (release->package && c.packageUrl) {
      EXPECT_EQ(release->package->url, QString::fromUtf8(*c.packageUrl)) << c.manifest;
    }
  }
}

TEST(AppUpdateManifest, ReleaseFieldsFallBackToTheTopLevel) {
  const AppUpdateManifest manifest = AppUpdateManifest::fromJson(parse(R"({
    "publishedAt": "2026-03-01T08:00:00Z", "notes": [" a ", "", 3], "releasePageUrl": "https://h/page",
    "platforms": {
      "linux": {"version": "1.5.0", "publishedAt": " ", "notes": null, "releasePageUrl": ""},
      "linux-x64": {"version": "1.6.0", "notes": ["own"], "releasePageUrl": "https://h/own"}
    }})"));
  ASSERT_EQ(manifest.platforms.size(), 2u);
  // The linux entry has only blank, null or empty values beside its version, and each of those
  // counts as not given, so the top-level value takes its place.
  const AppUpdatePlatformRelease& inherited = manifest.platforms[0].second;
  // Notes are trimmed, blank ones dropped and a number turned into text, so [" a ", "", 3] gives
  // "a" and "3".
  EXPECT_EQ(inherited.notes, (QStringList{"a", "3"}));
  EXPECT_EQ(inherited.releasePageUrl, QStringLiteral("https://h/page"));
  ASSERT_TRUE(inherited.publishedAt);
  EXPECT_EQ(*inherited.publishedAt, manifest.publishedAt);
  const AppUpdatePlatformRelease& own = manifest.platforms[1].second;
  EXPECT_EQ(own.notes, QStringList{"own"});
  EXPECT_EQ(own.releasePageUrl, QStringLiteral("https://h/own"));
}

TEST(AppUpdateManifest, AWrongTypeFailsWithItsOwnTextAndEachErrorKindHasItsMessage) {
  for (const char* text : {R"({"version": 5})", R"({"notes": "one"})",
                           R"({"platforms":{"linux":{"version":"1","package":{"url":7}}}})"}) {
    try {
      AppUpdateManifest::fromJson(parse(text));
      // Reached only when fromJson accepted the wrong type without throwing.
      ADD_FAILURE() << text;
    } catch (...) {
      const QString message = humanizeAppUpdateError(std::current_exception());
      // The general format message in the table below does not contain this text, so the check
      // proves that the more exact message about the field came through.
      EXPECT_TRUE(message.contains(QStringLiteral("升级清单字段"))) << text << message.toStdString();
    }
  }
  struct Case {
    std::exception_ptr error;
    const char* message;
  };
  // Socket, HTTP and format errors hide their technical text behind a fixed message. Another
  // exception shows its own trimmed text, and a blank one falls back to the message for an unknown
  // error.
  const Case cases[] = {
      {std::make_exception_ptr(AppUpdateSocketError(QStringLiteral("refused"))), "无法连接升级服务，请稍后重试。"},
      {std::make_exception_ptr(AppUpdateHttpError(QStringLiteral("Unexpected manifest status: 500"))),
       "升级服务响应异常，请稍后重试。"},
      {std::make_exception_ptr(AppUpdateFormatError(QStringLiteral("bad"))), "升级清单格式不正确。"},
      {std::make_exception_ptr(std::runtime_error("  own text ")), "own text"},
      {std::make_exception_ptr(std::runtime_error(" ")), "升级过程发生未知错误。"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(humanizeAppUpdateError(c.error), QString::fromUtf8(c.message));
  }
}

}  // namespace
