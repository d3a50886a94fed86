// Site icons downloaded from local servers and stored beside their links.
#include <QBuffer>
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
  // The current sources are copied into saved_ before the body replaces them. Both servers are
  // members, so they already run when their addresses are taken here.
  NavigationIconsTest() : saved_(navIconSources()) {
    NavSiteIconService::shared().reset();
    navIconSources() = NavIconSources{firstService_.url(QString()), secondService_.url(QString())};
  }
  ~NavigationIconsTest() override {
    // The sources and the icon service are shared by the whole process, so both are put back for
    // later tests. This body runs before the members are destroyed, so the servers still exist
    // during the reset.
    navIconSources() = saved_;
    NavSiteIconService::shared().reset();
  }
  // A link file for the target; answers its id.
  QString link(const QString& title, const QString& target) {
    // The title becomes the file name as it stands, so it must not hold characters a file name
    // cannot have.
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
  // The site has a port, a path and a token to show what leaves the machine: the first service
  // gets scheme, host and port, the second only the host, and neither gets the path or the token.
  // The slash that ends the first service address must not be doubled.
  const QStringList sources = navIconSourceUrls(QUrl(QStringLiteral("http://example.com:8080/private/path?token=1")),
                                                NavIconSources{QStringLiteral("https://one.test/"),
                                                               QStringLiteral("https://two.test")});
  EXPECT_EQ(sources[0], QStringLiteral("https://one.test/s2/favicons?domain_url=http%3A%2F%2Fexample.com%3A8080&sz=64"));
  EXPECT_EQ(sources[1], QStringLiteral("https://two.test/ip3/example.com.ico"));
  EXPECT_EQ(sources[2], QStringLiteral("http://example.com:8080/favicon.ico"));
  // An ftp site has no favicon.ico to fetch over the web, so only the two services remain of the
  // usual three sources.
  EXPECT_EQ(navIconSourceUrls(QUrl(QStringLiteral("ftp://files.example.com/x")), NavIconSources{}).size(), 2);
  EXPECT_FALSE(navIconBytesUsable(QByteArray("<html><body>not an icon at all</body></html>")));
  EXPECT_TRUE(navIconBytesUsable(encodedTestImage("PNG")));
}

// Only public names reach the outside services; a machine of this network is asked itself.
TEST(NavigationIconRules, OnlyPublicHostsGoToTheServices) {
  const NavIconSources services{QStringLiteral("https://one.test"), QStringLiteral("https://two.test")};
  struct Case {
    const char* site;
    bool outside;
  };
  const std::vector<Case> cases = {
      {"https://example.com/x", true},
      {"http://sub.example.org:8080/", true},
      {"https://8.8.8.8/", true},
      {"https://[2001:4860:4860::8888]/", true},
      {"http://localhost:3000/", false},
      {"http://127.0.0.1/", false},
      {"http://127.1.2.3/", false},
      {"http://[::1]/", false},
      {"http://[::ffff:192.168.1.1]/", false},
      {"http://10.1.2.3/", false},
      {"http://172.16.0.9/", false},
      {"http://172.31.255.1/", false},
      {"http://192.168.0.1/", false},
      {"http://169.254.10.10/", false},
      {"http://100.64.1.1/", false},
      {"http://0.0.0.0/", false},
      {"http://[fe80::1]/", false},
      {"http://[fd12:3456::1]/", false},
      {"http://nas/", false},
      {"http://printer.local/", false},
      {"http://router.LAN./", false},
      {"https://wiki.corp.internal/page", false},
      {"http://app.localhost/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.site);
    const QUrl site(QString::fromLatin1(c.site));
    const QStringList sources = navIconSourceUrls(site, services);
    // The authority keeps the port and the brackets of an IPv6 host, so the site itself is asked
    // at exactly the address the user gave.
    const QString own = site.scheme() + QStringLiteral("://") + site.authority() + QStringLiteral("/favicon.ico");
    ASSERT_FALSE(sources.isEmpty());
    EXPECT_EQ(sources.last(), own);
    // A public web site has both services and itself as sources, a private one only itself.
    EXPECT_EQ(sources.size(), c.outside ? 3 : 1);
  }
  // Nothing is asked for a private host that is not a web site.
  EXPECT_TRUE(navIconSourceUrls(QUrl(QStringLiteral("ftp://10.0.0.1/x")), services).isEmpty());
}

// A large icon of one bit is scaled in grey tones, not into a pattern of black and white dots:
// a fine checkerboard becomes an even grey at the tile's size.
TEST(NavigationIconRules, LargeOneBitIconsScaleSmoothly) {
  // 72 is exactly twice the target of 36 and 73 just misses it, so both an even and an uneven
  // scale are tried.
  for (const int size : {72, 73, 96, 256}) {
    SCOPED_TRACE(size);
    QImage mono(size, size, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) mono.setPixel(x, y, (x + y) % 2);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(mono.save(&buffer, "PNG"));
    QImage read;
    ASSERT_TRUE(read.loadFromData(png, "PNG"));
    // If the PNG were read back with more than one bit per pixel, the test would no longer reach
    // the case it is about.
    ASSERT_EQ(read.depth(), 1);
    const QImage fitted = navFitIconImage(read, 36);
    ASSERT_EQ(fitted.size(), QSize(36, 36));
    int dots = 0;
    // Four pixels at each edge are left out, and only the inner part from 4 to 31 is judged.
    for (int y = 4; y < 32; ++y) {
      for (int x = 4; x < 32; ++x) {
        const int grey = qGray(fitted.pixel(x, y));
        // An even mix of black 0 and white 255 lies near 127. A value below 40 or above 215 means
        // that a single dot of the pattern survived.
        if (grey < 40 || grey > 215) ++dots;
      }
    }
    EXPECT_EQ(dots, 0);
  }
}

}  // namespace
