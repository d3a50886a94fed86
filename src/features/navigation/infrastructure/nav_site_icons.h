#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <optional>

#include "app/platform/capped_http_fetch.h"

// Where site icons are asked for besides the site itself: two favicon services, by their
// address up to the host ("https://host"). Configuration: tests point them at local servers.
struct NavIconSources {
  QString firstService = QStringLiteral("https://www.google.com");
  QString secondService = QStringLiteral("https://icons.duckduckgo.com");
};
NavIconSources& navIconSources();

// A target that names something on this machine: a drive path, a "\\" path, a "./" or "../"
// path, or an existing file or folder (relative ones against the working folder).
bool navIsLikelyLocalTarget(const QString& target);
// The web address a target stands for (https when it names no scheme), or none for a local
// target or one without a host.
std::optional<QUrl> navNormalizeWebsiteUri(const QString& target);
// Whether a host may be named to an outside service: not a loopback, private, link-local or
// other non-public address, nor a single-label, ".local", ".lan" or ".internal" name.
bool navIsPublicHostName(const QString& host);
// The addresses tried for a site's icon, in order: the two services, which see the site's
// origin only (never its path or query), then the site's "/favicon.ico" for an http(s) site.
// A host that is not public goes to the site itself only.
QStringList navIconSourceUrls(const QUrl& site, const NavIconSources& sources);
// A large icon fitted into a square of side pixels, smoothly, in colour: an icon of one bit
// or a palette is turned into ARGB first, as scaling it as it is draws a dot pattern.
QImage navFitIconImage(const QImage& image, int side);
// Bytes worth keeping as a site icon: at least 32 of them, and they decode as an image.
bool navIconBytesUsable(const QByteArray& bytes);

// Downloads missing site icons and stores them beside their link files. At most four
// downloads run at once and at most one per site; a site whose every source failed is not
// asked again while the program runs. Each icon gets 15 seconds and 1 MiB at most. A quit
// stops them all: an icon only shows, so nothing of it is worth a wait.
class NavSiteIconService : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxRunning = 4;
  static NavSiteIconService& shared();
  NavSiteIconService();

  // Asks for the icon of a link whose icon file is missing; nothing happens for a local
  // target, a site that failed before, or an icon already asked for and not yet done.
  void request(const QString& root, const QString& itemId, const QString& target, const QString& iconPath);
  // What each download may take (tests shorten it).
  HttpFetchLimits& limits() { return limits_; }
  // Ends the running downloads and drops the waiting ones; later requests do nothing.
  void stopAll();
  // Forgets the failed sites and the pending requests, and takes requests again (tests).
  void reset();
  int runningCount() const { return running_; }

 Q_SIGNALS:
  // An icon file was written: views showing it draw it now.
  void iconStored(const QString& iconPath);

 private:
  struct Job {
    QString root;
    QString itemId;
    QString iconPath;
    QUrl site;
  };
  void pump();
  void finish(const Job& job, bool stored, bool fetched);

  std::deque<Job> pending_;
  QSet<QString> busyHosts_;
  QSet<QString> failedHosts_;
  QSet<QString> queuedIcons_;
  int running_ = 0;
  quint64 generation_ = 0;
  bool stopped_ = false;
  HttpFetchCancel* fetchCancel_ = nullptr;
  HttpFetchLimits limits_{1024 * 1024, std::chrono::milliseconds(15000), std::chrono::milliseconds(6000)};
};
