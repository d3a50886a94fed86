/*
 * Rates stored passwords by strength, reuse and age, and prepares what is shown of an entry. Reuse
 * needs the whole list, so reusedPasswordEntryIds runs first and its set is passed to
 * passwordHealth and passwordSecurityScore. Update times and host names go through one
 * process-wide cache keyed by the raw text, which warmPasswordHealthFacts can fill from another
 * thread. passwordHealth reports the first flaw it meets, while the score subtracts for each.
 */
#include "features/passwords/domain/password_health.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <mutex>

namespace {

constexpr int kStaleDays = 180;

}  // namespace

int passwordCharacterClassCount(const QString& text) {
  bool lower = false;
  bool upper = false;
  bool digit = false;
  bool other = false;
  // Goes by UTF-16 units and ASCII ranges, so "é", a blank and both halves of a surrogate pair
  // count as other.
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit >= u'a' && unit <= u'z') {
      lower = true;
    } else if (unit >= u'A' && unit <= u'Z') {
      upper = true;
    } else if (unit >= u'0' && unit <= u'9') {
      digit = true;
    } else {
      other = true;
    }
  }
  return int(lower) + int(upper) + int(digit) + int(other);
}

bool isWeakPassword(const QString& password) {
  // "Abcdefgh12" has 10 characters and three classes and passes; "abcdefgh12" has only two classes
  // and is weak.
  return password.trimmed().size() < 10 || passwordCharacterClassCount(password) < 3;
}

namespace {

// The instant an update label names, by its text: unlocking or saving lists every entry, and
// parsing a thousand labels on the UI thread takes longer than a frame. The cache is filled
// where the entries are read (warmPasswordHealthFacts) and answers the page from memory.
// None: blank or unparsable.
class FactCache {
 public:
  // Looks under the lock, computes without it, then locks again to store, so slow parsing does not
  // hold up other threads. Two threads may compute the same key; the second insert just overwrites
  // an equal value. An empty result is stored too, so an unparsable label is not parsed again.
  template <typename Make>
  auto lookUp(QHash<QString, std::optional<qint64>>& map, const QString& key, Make make) {
    {
      std::lock_guard lock(mutex_);
      const auto found = map.constFind(key);
      if (found != map.constEnd()) return *found;
    }
    const std::optional<qint64> value = make();
    std::lock_guard lock(mutex_);
    // Bounds the memory: checked before the insert, the map holds at most kLimit + 1 entries.
    // Dropped ones are computed again when asked for.
    if (map.size() > kLimit) map.clear();
    map.insert(key, value);
    return value;
  }
  QString hostname(const QString& key, QString (*make)(const QString&)) {
    {
      std::lock_guard lock(mutex_);
      const auto found = hosts_.constFind(key);
      if (found != hosts_.constEnd()) return *found;
    }
    const QString value = make(key);
    std::lock_guard lock(mutex_);
    if (hosts_.size() > kLimit) hosts_.clear();
    hosts_.insert(key, value);
    return value;
  }
  // Public so that isStalePassword can pass it to lookUp; touch it only that way, as lookUp takes
  // the mutex.
  QHash<QString, std::optional<qint64>> updates;

 private:
  static constexpr qsizetype kLimit = 100000;
  std::mutex mutex_;
  QHash<QString, QString> hosts_;
};

// A function-local static is built on first use, and the language makes that safe when threads
// race for it.
FactCache& facts() {
  static FactCache cache;
  return cache;
}

std::optional<qint64> parseUpdatedAt(const QString& updatedAt) {
  QString text = updatedAt.trimmed();
  if (text.isEmpty()) {
    return std::nullopt;
  }
  const int blank = text.indexOf(u' ');
  // The blank between date and time becomes the "T" of the ISO form. A text without an offset is
  // read as local time.
  if (blank >= 0) {
    text[blank] = u'T';
  }
  QDateTime when = QDateTime::fromString(text, Qt::ISODate);
  if (!when.isValid()) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
      return std::nullopt;
    }
    when = date.startOfDay();
  }
  return when.isValid() ? std::optional<qint64>(when.toMSecsSinceEpoch()) : std::nullopt;
}

QString parseHostnameLabel(const QString& website) {
  const QString text = website.trimmed();
  const QUrl url(text, QUrl::StrictMode);
  // A name typed without a scheme parses as a path with an empty host, so it is shown as typed.
  if (url.isValid() && !url.host().trimmed().isEmpty()) {
    return url.host().trimmed();
  }
  return text.isEmpty() ? QStringLiteral("未填写网址") : text;
}

}  // namespace

bool isStalePassword(const QString& updatedAt, const QDateTime& now) {
  // The cache holds the instant, not the verdict, so an entry stays right as now moves on.
  const std::optional<qint64> when =
      facts().lookUp(facts().updates, updatedAt, [&] { return parseUpdatedAt(updatedAt); });
  if (!when || !now.isValid()) {
    return false;
  }
  const qint64 seconds = (now.toMSecsSinceEpoch() - *when) / 1000;
  if (seconds < 0) {
    return false;
  }
  // Whole days: 179 days and 23 hours give 179 and are not stale, 180 full days are.
  return seconds / 86400 >= kStaleDays;
}

void warmPasswordHealthFacts(const std::vector<PasswordEntry>& entries) {
  for (const PasswordEntry& entry : entries) {
    // Called for its side effect: the parsed time is stored before the invalid now makes it return
    // false.
    isStalePassword(entry.updatedAt, QDateTime());
    hostnameLabel(entry.website);
  }
}

QSet<QString> reusedPasswordEntryIds(const SharedList<PasswordEntry>& entries) {
  QHash<QString, QStringList> groups;
  for (const PasswordEntry& entry : *entries) {
    const QString password = entry.password.trimmed();
    // Blank passwords are left out, or all entries without one would count as sharing it.
    if (!password.isEmpty()) {
      groups[password].append(entry.id);
    }
  }
  QSet<QString> reused;
  for (const QStringList& ids : std::as_const(groups)) {
    if (ids.size() >= 2) {
      for (const QString& id : ids) {
        reused.insert(id);
      }
    }
  }
  return reused;
}

PasswordHealth passwordHealth(const PasswordEntry& entry, const QSet<QString>& reused, const QDateTime& now) {
  if (isWeakPassword(entry.password)) {
    return PasswordHealth::weak;
  }
  if (reused.contains(entry.id)) {
    return PasswordHealth::reused;
  }
  if (isStalePassword(entry.updatedAt, now)) {
    return PasswordHealth::stale;
  }
  return PasswordHealth::good;
}

QString passwordHealthLabel(PasswordHealth health) {
  switch (health) {
    case PasswordHealth::weak:
      return QStringLiteral("弱密码");
    case PasswordHealth::reused:
      return QStringLiteral("重复使用");
    case PasswordHealth::stale:
      return QStringLiteral("久未更新");
    case PasswordHealth::good:
      // Good leaves the switch for the last return, which also serves a value outside the enum.
      break;
  }
  return QStringLiteral("状态良好");
}

QRgb passwordHealthTone(PasswordHealth health) {
  switch (health) {
    case PasswordHealth::weak:
      return 0xFFC16455;
    case PasswordHealth::reused:
      return 0xFFC48A2D;
    case PasswordHealth::stale:
      return 0xFF2D68C4;
    case PasswordHealth::good:
      break;
  }
  return 0xFF2F8A57;
}

int passwordSecurityScore(const PasswordEntry& entry, const QSet<QString>& reused, const QDateTime& now) {
  if (entry.password.trimmed().isEmpty()) {
    return 0;
  }
  int score = 100;
  if (isWeakPassword(entry.password)) {
    score -= 35;
  }
  if (reused.contains(entry.id)) {
    score -= 25;
  }
  if (isStalePassword(entry.updatedAt, now)) {
    score -= 15;
  }
  if (entry.website.trimmed().isEmpty()) {
    score -= 5;
  }
  // Penalties add up: weak, reused, stale and without an address gives 100 - 35 - 25 - 15 - 5 =
  // 20.
  return std::clamp(score, 0, 100);
}

QString maskPassword(const QString& password) {
  // The fixed length keeps the mask from showing how long the password is.
  return password.trimmed().isEmpty() ? QStringLiteral("未设置密码") : QString(12, QChar(0x2022));
}

QString hostnameLabel(const QString& website) { return facts().hostname(website, parseHostnameLabel); }

std::optional<QString> openableWebsiteUrl(const QString& website) {
  const QString text = website.trimmed();
  if (text.isEmpty()) {
    return std::nullopt;
  }
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  const QString candidate = scheme.match(text).hasMatch() ? text : QStringLiteral("https://") + text;
  const QUrl url(candidate, QUrl::StrictMode);
  const QString kind = url.scheme().toLower();
  if (!url.isValid() || (kind != QLatin1String("http") && kind != QLatin1String("https")) || url.host().isEmpty()) {
    return std::nullopt;
  }
  return candidate;
}
