// Site icons downloaded from local servers and stored beside their links.
#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include "features/navigation/infrastructure/nav_site_icons.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"
#include "support/local_http_server.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

class NavigationIconsTest : public ::testing::Test {
 protected:
  NavigationIconsTest() : saved_(navIconSources()) {
    NavSiteIconService::shared().reset();
    navIconSources() = NavIconSources{firstService_.url(QString()), secondService_.url(QString())};
  }
  ~NavigationIconsTest() override {
    navIconSources() = saved_;
    NavSiteIconService::shared().reset();
  }
  // A link file for the target; answers its id.
  QString link(const QString& title, const QString& target) {
    const QString id = QStringLiteral("navigation/S/C/") + title + QStringLiteral(".txt");
    QDir().mkpath(dir_.file(QStringLiteral("navigation/S/C")));
    writeFileText(dir_.file(id), QStringLiteral("url: ") + target + QStringLiteral("\n---\n"));
    return id;
  }
  QString iconOf(const QString& id) const { return NavigationModuleStorage::itemIconPathFor(dir_.file(id)); }
  void request(const QString& id, const QString& target) {
    NavSiteIconService::shared().request(dir_.path(), id, target, iconOf(id));
  }
  static void waitIdle() { QTRY_EQ(NavSiteIconService::shared().runningCount(), 0); }

  TempRoot dir_;
  NavIconSources saved_;
  LocalHttpServer firstService_{QByteArray(), 404};
  LocalHttpServer secondService_{QByteArray(), 404};
};

TEST(NavigationIconRules, TargetsAndSources) {
  for (const char* local : {"C:\\Apps\\x.exe", "\\\\server\\share", "./run", "../up", ".\\win", "/"}) {
    EXPECT_TRUE(navIsLikelyLocalTarget(QString::fromUtf8(local))) << local;
    EXPECT_FALSE(navNormalizeWebsiteUri(QString::fromUtf8(local))) << local;
  }
  EXPECT_EQ(navNormalizeWebsiteUri(QStringLiteral(" example.com/a?b=1 "))->toString(),
            QStringLiteral("https://example.com/a?b=1"));
  EXPECT_EQ(navNormalizeWebsiteUri(QStringLiteral("ftp://files.example.com/x"))->scheme(), QStringLiteral("ftp"));
  const QStringList sources = navIconSourceUrls(QUrl(QStringLiteral("http://example.com:8080/private/path?token=1")),
                                                NavIconSources{QStringLiteral("https://one.test/"),
                                                               QStringLiteral("https://two.test")});
  EXPECT_EQ(sources[0], QStringLiteral("https://one.test/s2/favicons?domain_url=http%3A%2F%2Fexample.com%3A8080&sz=64"));
  EXPECT_EQ(sources[1], QStringLiteral("https://two.test/ip3/example.com.ico"));
  EXPECT_EQ(sources[2], QStringLiteral("http://example.com:8080/favicon.ico"));
  EXPECT_EQ(navIconSourceUrls(QUrl(QStringLiteral("ftp://files.example.com/x")), NavIconSources{}).size(), 2);
  EXPECT_FALSE(navIconBytesUsable(QByteArray("<html><body>not an icon at all</body></html>")));
  EXPECT_TRUE(navIconBytesUsable(encodedTestImage("PNG")));
}

TEST_F(NavigationIconsTest, TheSiteIconIsStoredByteForByteWithoutCookies) {
  const QByteArray png = encodedTestImage("PNG", QSize(16, 16));
  LocalHttpServer site(png);
  site.setExtraHeaders("Set-Cookie: session=secret; Path=/\r\n");
  const QString target = site.url(QStringLiteral("/private/page?token=abc"));
  const QString first = link(QStringLiteral("First"), target);
  QSignalSpy stored(&NavSiteIconService::shared(), &NavSiteIconService::iconStored);
  request(first, target);
  QTRY_EQ(stored.count(), 1);
  EXPECT_EQ(readFileBytes(iconOf(first)), png);
  ASSERT_EQ(site.requests().size(), 1);
  const QByteArray head = site.requests().front().toLower();
  EXPECT_TRUE(head.startsWith("get /favicon.ico ")) << head.constData();
  EXPECT_TRUE(head.contains("user-agent: tamsivel/1.0")) << head.constData();
  // The services were asked first, and saw the origin alone.
  ASSERT_EQ(firstService_.requests().size(), 1);
  const QByteArray asked = firstService_.requests().front();
  EXPECT_TRUE(asked.contains("domain_url=" + QUrl::toPercentEncoding(site.url(QString())) + "&sz=64"))
      << asked.constData();
  EXPECT_FALSE(asked.contains("private")) << asked.constData();
  EXPECT_FALSE(asked.contains("token")) << asked.constData();
  ASSERT_EQ(secondService_.requests().size(), 1);
  EXPECT_TRUE(secondService_.requests().front().startsWith("GET /ip3/127.0.0.1.ico "));

  // The cookie the site set is never sent back.
  const QString second = link(QStringLiteral("Second"), target);
  request(second, target);
  QTRY_EQ(stored.count(), 2);
  ASSERT_EQ(site.requests().size(), 2);
  EXPECT_FALSE(site.requests()[1].toLower().contains("cookie")) << site.requests()[1].constData();
}

TEST_F(NavigationIconsTest, PagesAndOversizedBodiesAreNotStored) {
  LocalHttpServer page(QByteArray("<!DOCTYPE html><html><head><title>Home</title></head><body>hi</body></html>"));
  LocalHttpServer huge(QByteArray(2 * 1024 * 1024, 'x'));
  const QString pageLink = link(QStringLiteral("Page"), page.url(QStringLiteral("/")));
  const QString hugeLink = link(QStringLiteral("Huge"), huge.url(QStringLiteral("/")));
  request(pageLink, page.url(QStringLiteral("/")));
  request(hugeLink, huge.url(QStringLiteral("/")));
  QTRY_TRUE(page.requests().size() == 1 && huge.requests().size() == 1);
  waitIdle();
  EXPECT_FALSE(QFileInfo::exists(iconOf(pageLink)));
  EXPECT_FALSE(QFileInfo::exists(iconOf(hugeLink)));
  // A site that failed is not asked again in this run.
  request(pageLink, page.url(QStringLiteral("/")));
  waitIdle();
  EXPECT_EQ(page.requests().size(), 1);
}

TEST_F(NavigationIconsTest, LocalTargetsAndMissingLinksWriteNothing) {
  const QByteArray png = encodedTestImage("PNG", QSize(16, 16));
  LocalHttpServer site(png);
  const QString local = link(QStringLiteral("Local"), QStringLiteral("./tool"));
  request(local, QStringLiteral("./tool"));
  // The link file is gone before its icon arrives: nothing is written for it.
  const QString gone = QStringLiteral("navigation/S/C/Gone.txt");
  request(gone, site.url(QStringLiteral("/")));
  QTRY_EQ(site.requests().size(), 1);
  waitIdle();
  EXPECT_EQ(firstService_.requests().size(), 1);
  EXPECT_FALSE(QFileInfo::exists(iconOf(local)));
  EXPECT_FALSE(QFileInfo::exists(iconOf(gone)));
}

}  // namespace
