#pragma once

#include <QString>
#include <optional>

// The name a downloaded installer is saved under: the manifest's name, else the server's
// content-disposition name, else the address's last path segment, else "orvik_update"; its
// extension follows the MIME type where that names an installer.
QString resolveDownloadedPackageFileName(const QString& contentDisposition, const std::optional<QString>& fileName,
                                         const QString& mimeType, const QString& packageUrl);

// The file name a content-disposition header carries (filename*, then filename), or none.
std::optional<QString> contentDispositionFileName(const QString& header);
// ".dmg", ".deb" and the like for a known installer MIME type, else none.
std::optional<QString> extensionFromMimeType(const QString& mimeType);
bool isKnownInstallerExtension(const QString& extension);
// The lower-cased trailing "." and 1 to 8 ASCII letters or digits, else none.
std::optional<QString> fileNameExtension(const QString& name);
