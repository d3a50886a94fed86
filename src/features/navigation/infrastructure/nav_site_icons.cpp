/*
 * Fetches website icons in the background and stores them for the navigator. request filters and
 * queues a job, pump starts as many as the limits allow, and each runs as a detached coroutine
 * that tries its sources in order, writes the first usable image through the write queue and ends
 * in finish, which frees the slot and pumps again. The queue, the busy and failed origins and the
 * running count are shared by these steps and must change together. The free functions decide
 * which addresses are websites and who may be asked about them.
 */
#include "features/navigation/infrastructure/nav_site_icons.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <array>

#include "app/diagnostics/detached_task.h"
#include "app/storage/unwaited_pools.h"
#include "app/storage/write_queue.h"
#include "base/clock.h"
#include "features/navigation/infrastructure/navigation_module_storage.h"

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Tamsivel/1.0");

// The scheme, host and port alone, an address host in brackets.
QUrl originUrl(const QUrl& site, const QString& scheme) {
  QUrl origin;
  origin.setScheme(scheme);
  origin.setHost(site.host());
  origin.setPort(site.port());
  return origin;
}

// Lowercased, this is the key for busy and failed sites, so another port or scheme on the same
// host counts as a different site.
QString originOf(const QUrl& site) { return originUrl(site, site.scheme()).toString(); }

QString trimmedBase(QString base) {
  while (base.endsWith(u'/')) base.chop(1);
  return base;
}

}  // namespace

// Hands out a changeable reference; a running job reads it when it builds its list of sources.
NavIconSources& navIconSources() {
  static NavIconSources sources;
  return sources;
}

bool navIsLikelyLocalTarget(const QString& target) {
  const QString text = target.trimmed();
  if (text.isEmpty()) return false;
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
  if (drive.match(text).hasMatch() || text.startsWith(QStringLiteral("\\\\"))) return true;
  if (text.startsWith(QStringLiteral("./")) || text.startsWith(QStringLiteral("../")) ||
      text.startsWith(QStringLiteral(".\\")) || text.startsWith(QStringLiteral("..\\"))) {
    return true;
  }
  return QFileInfo::exists(text);
}

std::optional<QUrl> navNormalizeWebsiteUri(const QString& target) {
  const QString text = target.trimmed();
  if (text.isEmpty() || navIsLikelyLocalTarget(text)) return std::nullopt;
  QUrl url(text, QUrl::StrictMode);
  if (url.isValid() && !url.host().trimmed().isEmpty()) {
    if (url.scheme().isEmpty()) url.setScheme(QStringLiteral("https"));
    return url;
  }
  const QUrl secure(QStringLiteral("https://") + text, QUrl::StrictMode);
  if (secure.isValid() && !secure.host().trimmed().isEmpty()) return secure;
  return std::nullopt;
}

bool navIsPublicHostName(const QString& host) {
  QString name = host.trimmed().toLower();
  while (name.endsWith(u'.')) name.chop(1);
  if (name.startsWith(u'[') && name.endsWith(u']')) name = name.mid(1, name.size() - 2);
  if (name.isEmpty()) return false;
  QHostAddress address;
  if (address.setAddress(name)) {
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    if (address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast() ||
        address.isMulticast() || address.isBroadcast() || address == QHostAddress(QHostAddress::AnyIPv4) ||
        address == QHostAddress(QHostAddress::AnyIPv6)) {
      return false;
    }
    static const std::array<std::pair<const char*, int>, 5> privateV4 = {
        {{"0.0.0.0", 8}, {"10.0.0.0", 8}, {"100.64.0.0", 10}, {"172.16.0.0", 12}, {"192.168.0.0", 16}}};
    return std::none_of(privateV4.begin(), privateV4.end(), [&address](const auto& net) {
      return address.isInSubnet(QHostAddress(QString::fromLatin1(net.first)), net.second);
    });
  }
  // A name without a dot, such as "printer", can only be resolved locally, so it is not public.
  if (!name.contains(u'.')) return false;
  for (const char* suffix : {".local", ".lan", ".internal", ".localhost"}) {
    if (name.endsWith(QLatin1String(suffix))) return false;
  }
  return true;
}

QStringList navIconSourceUrls(const QUrl& site, const NavIconSources& sources) {
  const QString scheme = site.scheme().isEmpty() ? QStringLiteral("https") : site.scheme().toLower();
  const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
  QUrl ownUrl = originUrl(site, scheme);
  ownUrl.setPath(QStringLiteral("/favicon.ico"));
  const QString own = ownUrl.toString(QUrl::FullyEncoded);
  // A machine of this network is nobody else's business: only the site itself is asked.
  if (!navIsPublicHostName(site.host())) return web ? QStringList{own} : QStringList{};
  QUrl first(trimmedBase(sources.firstService) + QStringLiteral("/s2/favicons"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("domain_url"), QString::fromUtf8(QUrl::toPercentEncoding(originOf(site))));
  query.addQueryItem(QStringLiteral("sz"), QStringLiteral("64"));
  first.setQuery(query);
  const QString second =
      trimmedBase(sources.secondService) + QStringLiteral("/ip3/") + site.host() + QStringLiteral(".ico");
  // The site itself is asked over the web only.
  if (!web) return {first.toString(QUrl::FullyEncoded), second};
  return {first.toString(QUrl::FullyEncoded), second, own};
}

QImage navFitIconImage(const QImage& image, int side) {
  // Keeps the proportions, so 64 by 32 with side 32 becomes 32 by 16, not a square. Premultiplied
  // alpha keeps the colour of transparent pixels from bleeding into the edges while smoothing.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
      .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool navIconBytesUsable(const QByteArray& bytes) {
  if (bytes.size() < 32) return false;
  QImage image;
  // Decoding is the real test: an error page sent in place of an icon is long enough but does not
  // load as an image.
  return image.loadFromData(bytes);
}

NavSiteIconService& NavSiteIconService::shared() {
  static NavSiteIconService* service = new NavSiteIconService();
  return *service;
}

NavSiteIconService::NavSiteIconService() : fetchCancel_(new HttpFetchCancel(this)) {
  addQuitCancel(this, [this] { stopAll(); });
}

void NavSiteIconService::stopAll() {
  // Set before cancelling, so that finish does not record the cancelled sites as failed and
  // request takes nothing new.
  stopped_ = true;
  for (const Job& job : pending_) queuedIcons_.remove(job.iconPath);
  pending_.clear();
  fetchCancel_->cancel();
}

void NavSiteIconService::reset() {
  pending_.clear();
  failedHosts_.clear();
  queuedIcons_.clear();
  busyHosts_.clear();
  running_ = 0;
  // Jobs started earlier carry the old number and skip finish; otherwise they would lower the
  // running count that was just set to 0.
  ++generation_;
  stopped_ = false;
  // Downloads of before are not waited for any more.
  fetchCancel_->cancel();
  fetchCancel_->deleteLater();
  fetchCancel_ = new HttpFetchCancel(this);
}

void NavSiteIconService::request(const QString& root, const QString& itemId, const QString& target,
                                 const QString& iconPath) {
  // An icon that is already queued, being fetched or on disk is not asked for again, so repeated
  // calls for the same tile are cheap.
  if (stopped_ || root.isEmpty() || iconPath.isEmpty() || queuedIcons_.contains(iconPath) ||
      QFileInfo::exists(iconPath)) {
    return;
  }
  const std::optional<QUrl> site = navNormalizeWebsiteUri(target);
  if (!site) return;
  // A failed site is not retried until reset clears the set.
  if (failedHosts_.contains(originOf(*site).toLower())) return;
  queuedIcons_.insert(iconPath);
  pending_.push_back(Job{root, itemId, iconPath, *site});
  pump();
}

void NavSiteIconService::pump() {
  for (auto it = pending_.begin(); it != pending_.end() && running_ < kMaxRunning;) {
    const QString host = originOf(it->site).toLower();
    // One download per site at a time. The job keeps its place in the queue, and finish calls pump
    // again once the site is free.
    if (busyHosts_.contains(host)) {
      ++it;
      continue;
    }
    // The site may have failed after this job was queued; its path is released along with it.
    if (failedHosts_.contains(host)) {
      queuedIcons_.remove(it->iconPath);
      it = pending_.erase(it);
      continue;
    }
    Job job = *it;
    it = pending_.erase(it);
    busyHosts_.insert(host);
    ++running_;
    const quint64 generation = generation_;
    const QPointer<HttpFetchCancel> cancel(fetchCancel_);
    // Everything is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while parameters are kept in the coroutine's frame across each co_await.
    startDetached([](NavSiteIconService* self, Job job, HttpFetchLimits limits, quint64 generation,
                     QPointer<HttpFetchCancel> cancel) -> QCoro::Task<void> {
      bool stored = false;
      bool fetched = false;
      try {
        const qint64 started = currentStopwatchMicros();
        for (const QString& source : navIconSourceUrls(job.site, navIconSources())) {
          const qint64 spentMs = (currentStopwatchMicros() - started) / 1000;
          // All sources share one time limit: if it is 10 seconds and the first source took 4, the
          // next gets 6.
          const qint64 leftMs = limits.timeout.count() - spentMs;
          if (leftMs <= 0) break;
          HttpFetchLimits each = limits;
          each.timeout = std::chrono::milliseconds(leftMs);
          auto fetch = fetchCappedBytes(source, each, kUserAgent, cancel);
          const std::optional<QByteArray> bytes = co_await std::move(fetch);
          if (!cancel || cancel->isCancelled()) break;
          if (!bytes || !navIconBytesUsable(*bytes)) continue;
          // Set before the write, so a failed write is not blamed on the site and it may be asked
          // again.
          fetched = true;
          const QString root = job.root;
          const QString itemId = job.itemId;
          const QByteArray body = *bytes;
          auto write = WriteQueue::run(NavigationModuleStorage::navigationRootPath(root), [root, itemId, body] {
            return NavigationModuleStorage::writeIcon(root, itemId, body);
          });
          stored = co_await std::move(write);
          // The first usable image ends the search, even when it could not be stored.
          break;
        }
      } catch (const std::exception&) {
        stored = false;  // nothing is reported: the fallback symbol stays
      }
      if (generation == self->generation_) self->finish(job, stored, fetched);
    }(this, std::move(job), limits_, generation, cancel));
  }
}

void NavSiteIconService::finish(const Job& job, bool stored, bool fetched) {
  const QString host = originOf(job.site).toLower();
  busyHosts_.remove(host);
  // The slot, site and path are freed before the signal, so a handler that calls request again
  // meets consistent state.
  queuedIcons_.remove(job.iconPath);
  --running_;
  if (stored) {
    Q_EMIT iconStored(job.iconPath);
  } else if (!fetched && !stopped_) {
    failedHosts_.insert(host);
  }
  pump();
}
