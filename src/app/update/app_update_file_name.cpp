#include "app/update/app_update_file_name.h"

#include <QRegularExpression>
#include <QUrl>

std::optional<QString> contentDispositionFileName(const QString& header) {
  const QString text = header.trimmed();
  if (text.isEmpty()) {
    return std::nullopt;
  }
  static const QRegularExpression extended(QStringLiteral(R"re(filename\*\s*=\s*([^']*)'[^']*'([^;]*))re"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression quoted(QStringLiteral(R"re(filename\s*=\s*"([^"]*)")re"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression plain(QStringLiteral(R"re(filename\s*=\s*([^;]*))re"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch ext = extended.match(text);
  if (ext.hasMatch()) {
    const QString name = QUrl::fromPercentEncoding(ext.captured(2).trimmed().toUtf8()).trimmed();
    if (!name.isEmpty()) {
      return name;
    }
  }
  for (const QRegularExpression* pattern : {&quoted, &plain}) {
    const QRegularExpressionMatch match = pattern->match(text);
    if (match.hasMatch()) {
      const QString name = match.captured(1).trimmed();
      if (!name.isEmpty()) {
        return name;
      }
    }
  }
  return std::nullopt;
}

std::optional<QString> extensionFromMimeType(const QString& mimeType) {
  static const std::pair<const char*, const char*> table[] = {
      {"application/x-apple-diskimage", ".dmg"},
      {"application/vnd.apple.installer+xml", ".pkg"},
      {"application/x-newton-compatible-pkg", ".pkg"},
      {"application/pkg", ".pkg"},
      {"application/zip", ".zip"},
      {"application/x-zip-compressed", ".zip"},
      {"application/x-msdownload", ".exe"},
      {"application/vnd.microsoft.portable-executable", ".exe"},
      {"application/x-msi", ".msi"},
      {"application/octet-stream+msi", ".msi"},
      {"application/vnd.debian.binary-package", ".deb"},
      {"application/json", ".json"},
  };
  const QString type = mimeType.trimmed().toLower();
  for (const auto& [name, extension] : table) {
    if (type == QLatin1String(name)) {
      return QString::fromLatin1(extension);
    }
  }
  return std::nullopt;
}

bool isKnownInstallerExtension(const QString& extension) {
  static const QStringList known = {QStringLiteral(".dmg"), QStringLiteral(".pkg"),      QStringLiteral(".mpkg"),
                                    QStringLiteral(".zip"), QStringLiteral(".exe"),      QStringLiteral(".msi"),
                                    QStringLiteral(".appimage"), QStringLiteral(".deb")};
  return known.contains(extension.trimmed().toLower());
}

std::optional<QString> fileNameExtension(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral(R"(\.[A-Za-z0-9]{1,8}$)"));
  const QRegularExpressionMatch match = pattern.match(name.trimmed());
  return match.hasMatch() ? std::optional(match.captured(0).toLower()) : std::nullopt;
}

QString resolveDownloadedPackageFileName(const QString& contentDisposition, const std::optional<QString>& fileName,
                                         const QString& mimeType, const QString& packageUrl) {
  const QUrl url(packageUrl);
  const QString path = url.path(QUrl::FullyDecoded);
  const QString lastSegment = path.section(u'/', -1);
  QString name;
  for (const std::optional<QString>& candidate :
       {fileName, contentDispositionFileName(contentDisposition), std::optional(lastSegment)}) {
    if (candidate && !candidate->trimmed().isEmpty()) {
      name = candidate->trimmed();
      break;
    }
  }
  // The name becomes one entry of the download folder, never a path into another one.
  name.replace(u'/', u'_').replace(u'\\', u'_');
  name.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
  if (name.isEmpty()) {
    name = QStringLiteral("orvik_update");
  }
  const QString chosen =
      extensionFromMimeType(mimeType).value_or(fileNameExtension(lastSegment).value_or(QStringLiteral(".bin")));
  const std::optional<QString> own = fileNameExtension(name);
  if (!own) {
    return name + chosen;
  }
  if (!isKnownInstallerExtension(chosen) || chosen == *own) {
    return name;
  }
  return name.left(name.trimmed().size() - own->size()) + chosen;
}
