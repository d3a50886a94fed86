// Pasted link lists and the exported page.
#include <QDir>

#include "app/platform/directory_picker.h"
#include "app/platform/system_file_launcher.h"
#include "app/platform/directory_access.h"
#include "features/navigation/domain/navigation_export.h"
#include "features/navigation/domain/navigation_import.h"
#include "features/navigation/infrastructure/navigation_export_writer.h"
#include "support/fake_clock.h"
#include "support/fake_host.h"
#include "support/test_support.h"

namespace {

TEST(NavigationImport, ParsesEachLineForm) {
  struct Case {
    const char* line;
    const char* title;
    const char* url;
  };
  const Case cases[] = {
      {"Figma | https://figma.com", "Figma", "https://figma.com"},
      {"A | B | https://x.org", "A | B", "https://x.org"},
      {"| https://x.org", "|", "https://x.org"},
      {"ends with bar |", "ends with bar |", "ends with bar |"},
      {"Design tool https://figma.com/file", "Design tool", "https://figma.com/file"},
      {"Shout HTTPS://X.ORG", "Shout HTTPS://X.ORG", "Shout HTTPS://X.ORG"},
      {"https://www.github.com/a", "github.com", "https://www.github.com/a"},
      {"example.com/path", "example.com/path", "example.com/path"},
      {"  Name |  /opt/app  ", "Name", "/opt/app"},
  };
  for (const Case& c : cases) {
    const std::vector<NavItemDraft> drafts = parseNavImportDrafts(QString::fromUtf8(c.line), {});
    // The drafts are indexed below, so the test stops here unless the line gave exactly one.
    ASSERT_EQ(drafts.size(), 1u) << c.line;
    EXPECT_EQ(drafts[0].title, QString::fromUtf8(c.title)) << c.line;
    EXPECT_EQ(drafts[0].url, QString::fromUtf8(c.url)) << c.line;
    EXPECT_TRUE(drafts[0].description.isEmpty());
    EXPECT_FALSE(drafts[0].favorite);
  }
  // Blank lines and Windows line ends vanish, but a repeated address is kept, which leaves three
  // drafts. Tags split only at the ASCII comma, so the full-width comma stays inside "设计，x" and
  // the blank last tag is dropped.
  const std::vector<NavItemDraft> many =
      parseNavImportDrafts(QStringLiteral(" a.org \r\n\r\n   \nb.org\na.org"), splitNavTags(QStringLiteral("设计, 研究,设计，x, ")));
  ASSERT_EQ(many.size(), 3u);
  EXPECT_EQ(many[0].url, QStringLiteral("a.org"));
  EXPECT_EQ(many[2].url, QStringLiteral("a.org"));
  EXPECT_EQ(many[1].tags, (QStringList{"设计", "研究", "设计，x"}));
  EXPECT_TRUE(parseNavImportDrafts(QStringLiteral(" \n\t\n"), {}).empty());
}

// Builds a link in memory only; no file stands behind its id.
NavItem item(const QString& title, const QString& url) {
  NavItem link;
  link.id = QStringLiteral("navigation/S/C/") + title + QStringLiteral(".txt");
  link.title = title;
  link.url = url;
  return link;
}

// The ids are the same whatever the name, so a page with two spaces needs a second one built by
// hand, as in the test below.
NavExportSpace space(const QString& name, std::vector<NavItem> items) {
  NavCategory category{QStringLiteral("navigation/S/C"), QStringLiteral("Cat"), QString(), std::move(items)};
  return NavExportSpace{NavSpace{QStringLiteral("navigation/S"), name, QString(), {category.id}}, {category}};
}

TEST(NavigationExportPage, EscapesAndLinksSafely) {
  EXPECT_EQ(navExportEscapeHtml(QStringLiteral(R"(&<>"')")), QStringLiteral("&amp;&lt;&gt;&quot;&#39;"));
  // Text that already looks escaped is escaped again, so the page shows it just as the user typed
  // it.
  EXPECT_EQ(navExportEscapeHtml(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
  // Browsers drop tabs, line breaks and leading control characters before they read the scheme of
  // a link, so a plain comparison with "javascript:" would miss some of these.
  for (const char* unsafe : {"javascript:alert(1)", " JavaScript:alert(1)", "java\tscript:x", "java\nscript:x",
                             "VBScript:x", "data:text/html,<b>", "\x01javascript:x"}) {
    EXPECT_EQ(navExportSafeHref(QString::fromUtf8(unsafe)), QStringLiteral("#")) << unsafe;
  }
  // Only the scheme at the start counts; the same word inside a query leaves the address
  // unchanged.
  EXPECT_EQ(navExportSafeHref(QStringLiteral("https://x.org/?a=javascript:")), QStringLiteral("https://x.org/?a=javascript:"));
  for (const char* local : {"http://localhost:3000", "https://localhost", "http://10.0.0.1/x", "/opt/app",
                            "file:///tmp/a", "example.com"}) {
    EXPECT_TRUE(navExportIsLikelyLocalTarget(QString::fromUtf8(local))) << local;
  }
  EXPECT_FALSE(navExportIsLikelyLocalTarget(QStringLiteral("https://example.com")));
  // Each UTF-8 byte outside the plain set is percent-encoded, while the slashes stay as
  // separators.
  EXPECT_EQ(navExportFileUrl(QStringLiteral("/data/导航 图/a b.icon.png")),
            QStringLiteral("file:///data/%E5%AF%BC%E8%88%AA%20%E5%9B%BE/a%20b.icon.png"));
  EXPECT_EQ(navExportFileUrl(QStringLiteral("file:///kept as is")), QStringLiteral("file:///kept as is"));

  NavItem evil = item(QStringLiteral("<b>Evil</b>"), QStringLiteral("javascript:alert(1)"));
  // Left unescaped, the quote would end the attribute that holds the icon path and let onerror
  // become an attribute of its own.
  evil.iconPath = QStringLiteral("/r/x\"onerror=\"alert(1).icon.png");
  evil.emoji = QStringLiteral("<i>");
  evil.favorite = true;
  evil.tags = {QStringLiteral(" t&t "), QStringLiteral(" ")};
  const QString html = buildNavigationExportHtml({space(QStringLiteral("R&D <Lab>"), {evil})}, QStringLiteral("R&D <Lab>"));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>R&amp;D &lt;Lab&gt;</title>")));
  // A page with a single space has nothing to switch between, so it gets no sidebar.
  EXPECT_FALSE(html.contains(QStringLiteral("class=\"sidebar\"")));
  EXPECT_FALSE(html.contains(QStringLiteral("href=\"javascript"), Qt::CaseInsensitive));
  EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"#\" target=\"_blank\" rel=\"noreferrer noopener\">&lt;b&gt;Evil&lt;/b&gt;</a>")));
  // The link has an icon, so its emoji waits hidden as the fallback. The link without icon or
  // emoji further down shows a default character at once, without "hidden".
  EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"icon-fallback\" hidden>&lt;i&gt;</span>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"tag\">#t&amp;t</span>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"star\" title=\"已收藏\">&#9733;</span>")));
  EXPECT_FALSE(html.contains(QStringLiteral("\"onerror")));
  EXPECT_FALSE(html.contains(QStringLiteral("innerHTML")));
  // The sections are numbered by position, not by space id, and the buttons of the sidebar use the
  // same numbers to find them.
  EXPECT_TRUE(html.contains(QStringLiteral("<section class=\"space-section\" data-space=\"s0\">")));

  const QString two = buildNavigationExportHtml(
      {space(QStringLiteral("One"), {item(QStringLiteral("A"), QStringLiteral("https://a.org"))}),
       NavExportSpace{NavSpace{QStringLiteral("navigation/T"), QStringLiteral("Two"), QString(), {}}, {}}},
      QStringLiteral("导航"));
  EXPECT_TRUE(two.contains(QStringLiteral(
      "<button type=\"button\" class=\"space-button\" data-space-target=\"s0\" aria-current=\"true\">")));
  EXPECT_TRUE(two.contains(QStringLiteral("<span class=\"space-stats\">1 个分组 · 1 个链接</span>")));
  // Only the first space starts visible; the second is in the page but hidden until it is chosen.
  EXPECT_TRUE(two.contains(QStringLiteral("<section class=\"space-section\" data-space=\"s1\" hidden>")));
  EXPECT_TRUE(two.contains(QStringLiteral("<p class=\"empty\">这个空间还没有分组。</p>")));
  EXPECT_TRUE(two.contains(QStringLiteral("<span class=\"icon-fallback\">&#127760;</span>")));
  EXPECT_TRUE(two.contains(QStringLiteral("id=\"nav-search\"")));
}

class NavigationExportWriterTest : public ::testing::Test {
 protected:
  NavigationExportWriterTest() {
    // The lambda captures the fixture and reads pick_ and openOk_ at each call, so a test can
    // change the answers between two runs. An empty pick_ answers with no value, which the
    // exporter takes as a cancelled choice.
    host_.answer = [this](const HostMethodCall& call) {
      if (call.method == QLatin1String("pickDirectory")) {
        return pick_ ? HostAnswer::ofValue(*pick_) : HostAnswer::ofValue();
      }
      if (call.method == QLatin1String("openPath")) {
        return openOk_ ? HostAnswer::ofValue() : HostAnswer::ofError(QStringLiteral("open_failed"), QStringLiteral("no"));
      }
      return HostAnswer::ofValue();
    };
  }
  NavigationExportResult run(std::vector<NavExportSpace> spaces) {
    return await(NavigationExporter::exportSpaces(DesktopDirectoryAccess(), std::move(spaces), QStringLiteral("R&D <Lab>")));
  }
  int calls(const char* method) const {
    return static_cast<int>(std::count_if(host_.calls.begin(), host_.calls.end(),
                                          [method](const FakeHost::RecordedCall& c) { return c.method == QLatin1String(method); }));
  }

  TempRoot dir_;
  // The fixed time makes the file name predictable: 21 March 2026, 09:08:07 gives 20260321-090807.
  FakeClock clock_{QDateTime(QDate(2026, 3, 21), QTime(9, 8, 7))};
  FakeHost host_{{kDirectoryPickerChannel, kSystemFileLauncherChannel}};
  std::optional<QVariant> pick_;
  bool openOk_ = true;
};

TEST_F(NavigationExportWriterTest, WritesOpensAndReports) {
  EXPECT_EQ(run({}).message, QStringLiteral("没有可导出的空间"));
  const std::vector<NavExportSpace> one{space(QStringLiteral("R&D <Lab>"), {})};
  EXPECT_EQ(run(one).message, QStringLiteral("已取消导出"));
  EXPECT_EQ(calls("openPath"), 0);

  // The folder "out" does not exist yet, so the export has to make it before writing.
  pick_ = QVariant(dir_.file(QStringLiteral("out")));
  const NavigationExportResult opened = run(one);
  EXPECT_TRUE(opened.success);
  EXPECT_EQ(opened.message, QStringLiteral("已导出并在浏览器中打开"));
  EXPECT_EQ(opened.filePath, dir_.file(QStringLiteral("out/导航-20260321-090807.html")));
  EXPECT_TRUE(readFileText(opened.filePath).contains(QStringLiteral("<title>R&amp;D &lt;Lab&gt;</title>")));

  openOk_ = false;
  const NavigationExportResult refused = run(one);
  // The page is already written when opening fails, so the export still counts as a success and
  // the message gives the path. The clock has not moved, so the path is the same as in the first
  // run.
  EXPECT_TRUE(refused.success);
  EXPECT_EQ(refused.message, QStringLiteral("已导出：") + opened.filePath);

  // A folder that cannot be made: the error, cut to 160 characters.
  writeFileText(dir_.file(QStringLiteral("file")), QStringLiteral("x"));
  // "file" is a regular file, so no folder can be made below it. The very long name also makes for
  // a long error text.
  pick_ = QVariant(dir_.file(QStringLiteral("file/") + QString(300, u'd')));
  const NavigationExportResult failed = run(one);
  EXPECT_FALSE(failed.success);
  EXPECT_TRUE(failed.message.startsWith(QStringLiteral("导出失败："))) << failed.message.toStdString();
  EXPECT_TRUE(failed.filePath.isEmpty());
  // The mark for the cut comes on top of the limit: 170 characters become 160 and one ellipsis.
  EXPECT_EQ(NavigationExporter::describeError(QString(170, u'e')), QString(160, u'e') + QStringLiteral("…"));
}

}  // namespace
