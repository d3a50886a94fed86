#include "app/update/app_update_manifest.h"

#include "base/date_time.h"
#include "app/update/app_update_errors.h"

namespace {

[[noreturn]] void typeError(const char* key, const char* expected) {
  throw AppUpdateError(QStringLiteral("升级清单字段“%1”的类型不正确，应为%2。")
                           .arg(QString::fromUtf8(key), QString::fromUtf8(expected)));
}

// A text field: absent or null gives none, another type fails the check.
std::optional<QString> readText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!it->is_string()) {
    typeError(key, "字符串");
  }
  return QString::fromStdString(it->get<std::string>()).trimmed();
}

std::optional<QString> nonBlank(const std::optional<QString>& text) {
  return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QDateTime> readPublishedAt(const Json& object) {
  const std::optional<QString> text = nonBlank(readText(object, "publishedAt"));
  return text ? parseIso8601(*text) : std::nullopt;
}

// None when "notes" is absent or null.
std::optional<QStringList> readNotes(const Json& object) {
  const auto it = object.find("notes");
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!it->is_array()) {
    typeError("notes", "数组");
  }
  QStringList notes;
  for (const Json& element : *it) {
    const QString text = element.is_string() ? QString::fromStdString(element.get<std::string>())
                                             : QString::fromStdString(element.dump());
    if (!text.trimmed().isEmpty()) {
      notes.append(text.trimmed());
    }
  }
  return notes;
}

// The entries of an object-valued key whose trimmed key is not blank and whose value is an object.
std::vector<std::pair<QString, const Json*>> objectEntries(const Json& object, const char* key) {
  std::vector<std::pair<QString, const Json*>> entries;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_object()) {
    return entries;
  }
  for (auto entry = it->begin(); entry != it->end(); ++entry) {
    const QString name = QString::fromStdString(entry.key()).trimmed();
    if (!name.isEmpty() && entry.value().is_object()) {
      entries.emplace_back(name, &entry.value());
    }
  }
  return entries;
}

template <typename T>
const T* pickForPlatform(const std::vector<std::pair<QString, T>>& entries) {
  for (const QString& key : appUpdatePlatformKeys()) {
    for (const auto& [name, value] : entries) {
      if (name == key) {
        return &value;
      }
    }
  }
  for (const auto& [name, value] : entries) {
    if (name.toLower().startsWith(appUpdatePlatformPrefix())) {
      return &value;
    }
  }
  return nullptr;
}

}  // namespace

const QStringList& appUpdatePlatformKeys() {
  static const QStringList keys = {QStringLiteral("linux-x86_64"), QStringLiteral("linux-x64"),
                                   QStringLiteral("linux")};
  return keys;
}

QString appUpdatePlatformPrefix() { return QStringLiteral("linux"); }

std::optional<AppUpdatePackage> AppUpdatePackage::fromJson(const Json& json) {
  if (!json.is_object()) {
    return std::nullopt;
  }
  const std::optional<QString> url = nonBlank(readText(json, "url"));
  if (!url) {
    return std::nullopt;
  }
  return AppUpdatePackage{*url, readText(json, "sha256").value_or(QString()), nonBlank(readText(json, "fileName"))};
}

AppUpdateManifest AppUpdateManifest::fromJson(const Json& json) {
  AppUpdateManifest manifest;
  manifest.version = readText(json, "version").value_or(QString());
  manifest.publishedAt = readPublishedAt(json);
  manifest.notes = readNotes(json).value_or(QStringList());
  manifest.releasePageUrl = nonBlank(readText(json, "releasePageUrl"));
  for (const auto& [key, value] : objectEntries(json, "packages")) {
    if (std::optional<AppUpdatePackage> package = AppUpdatePackage::fromJson(*value)) {
      manifest.packages.emplace_back(key, *package);
    }
  }
  for (const auto& [key, value] : objectEntries(json, "platforms")) {
    const std::optional<QString> version = nonBlank(readText(*value, "version"));
    if (!version) {
      continue;
    }
    AppUpdatePlatformRelease release;
    release.version = *version;
    const auto nested = value->find("package");
    release.package = nested != value->end() ? AppUpdatePackage::fromJson(*nested) : std::nullopt;
    if (!release.package) {
      release.package = AppUpdatePackage::fromJson(*value);
    }
    release.publishedAt = readPublishedAt(*value);
    if (!release.publishedAt) {
      release.publishedAt = manifest.publishedAt;
    }
    release.notes = readNotes(*value).value_or(manifest.notes);
    release.releasePageUrl = nonBlank(readText(*value, "releasePageUrl"));
    if (!release.releasePageUrl) {
      release.releasePageUrl = manifest.releasePageUrl;
    }
    manifest.platforms.emplace_back(key, std::move(release));
  }
  return manifest;
}

std::optional<AppUpdatePlatformRelease> AppUpdateManifest::releaseForCurrentPlatform() const {
  if (!platforms.empty()) {
    const AppUpdatePlatformRelease* release = pickForPlatform(platforms);
    return release ? std::optional(*release) : std::nullopt;
  }
  if (version.isEmpty()) {
    return std::nullopt;
  }
  const AppUpdatePackage* package = pickForPlatform(packages);
  return AppUpdatePlatformRelease{version, package ? std::optional(*package) : std::nullopt, publishedAt, notes,
                                  releasePageUrl};
}

std::vector<qint64> parseNumericParts(const QString& version) {
  std::vector<qint64> parts;
  QString run;
  auto flush = [&] {
    if (!run.isEmpty()) {
      bool ok = false;
      const qint64 value = run.toLongLong(&ok);
      parts.push_back(ok ? value : 0);
      run.clear();
    }
  };
  for (const QChar c : version) {
    if (c >= u'0' && c <= u'9') {
      run.append(c);
    } else {
      flush();
    }
  }
  flush();
  return parts;
}

int compareVersionStrings(const QString& a, const QString& b) {
  const std::vector<qint64> left = parseNumericParts(a);
  const std::vector<qint64> right = parseNumericParts(b);
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    const qint64 x = i < left.size() ? left[i] : 0;
    const qint64 y = i < right.size() ? right[i] : 0;
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  auto hasLetter = [](const QString& text) {
    for (const QChar c : text) {
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        return true;
      }
    }
    return false;
  };
  const bool leftLetters = hasLetter(a);
  const bool rightLetters = hasLetter(b);
  if (leftLetters != rightLetters) {
    return leftLetters ? -1 : 1;
  }
  const int order = QString::compare(a, b, Qt::CaseSensitive);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
