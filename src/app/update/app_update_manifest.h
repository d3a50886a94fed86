#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "base/json_value.h"

// An installer of a release: where to fetch it, its SHA-256 digest (hex) and the file name
// the download is saved under.
struct AppUpdatePackage {
  QString url;  // never empty
  QString sha256;
  std::optional<QString> fileName;

  // None for a value without a non-blank "url".
  static std::optional<AppUpdatePackage> fromJson(const Json& json);
  bool operator==(const AppUpdatePackage&) const = default;
};

struct AppUpdatePlatformRelease {
  QString version;  // never empty
  std::optional<AppUpdatePackage> package;
  std::optional<QDateTime> publishedAt;
  QStringList notes;
  std::optional<QString> releasePageUrl;
};

// The release manifest. Platform maps keep the document's order.
struct AppUpdateManifest {
  QString version;
  std::optional<QDateTime> publishedAt;
  QStringList notes;
  std::optional<QString> releasePageUrl;
  std::vector<std::pair<QString, AppUpdatePackage>> packages;
  std::vector<std::pair<QString, AppUpdatePlatformRelease>> platforms;

  // Throws AppUpdateError with the field's name when a text field holds another JSON type or
  // "notes" is not an array.
  static AppUpdateManifest fromJson(const Json& json);

  // The release meant for this machine: the first preferred platform key present, else the
  // first key that starts with the platform's prefix (letter case ignored); without any
  // "platforms" entry the top-level release with its package chosen the same way.
  std::optional<AppUpdatePlatformRelease> releaseForCurrentPlatform() const;
};

// Platform keys in order of preference, and the prefix of any other key for this platform.
const QStringList& appUpdatePlatformKeys();
QString appUpdatePlatformPrefix();

// -1, 0 or 1: numbers first (missing ones count as 0), then a text with letters is the
// older one, then plain code unit order.
int compareVersionStrings(const QString& a, const QString& b);
// The runs of ASCII digits as integers; a run too long for 64 bits counts as 0.
std::vector<qint64> parseNumericParts(const QString& version);
