// The older plain-text layout: one folder per vault, one ".tpass" file per entry. Read for
// the migration, never written.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

#include "app/diagnostics/diagnostic_log.h"
#include "app/storage/path_utils.h"
#include "app/storage/storage_fs.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

namespace {

// The KDBX store lies inside the same base folder as the old vault folders, so reading, detecting
// and deleting the old layout each have to pass over this name.
const QString kSecure = QStringLiteral("secure");

bool isLegacyEntryFile(const QString& name) { return name.toLower().endsWith(QStringLiteral(".tpass")); }

QString fileStem(const QString& name) {
  // Only the last extension goes: "mail.old.tpass" gives "mail.old".
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot >= 0 ? name.left(dot) : name;
}

// A text value of a vault's meta.json; another type fails the read, as an unreadable layout.
QString metaText(const Json& meta, const char* key) {
  const Json* value = jsonField(meta, key);
  if (value == nullptr || value->is_null()) {
    return QString();
  }
  if (!value->is_string()) {
    throw PasswordsStoreError(QStringLiteral("旧版密码库元数据格式错误。"));
  }
  return fromJsonString(*value).trimmed();
}

std::vector<QString> normalizedVaultOrder(const Json& meta) {
  std::vector<QString> order;
  const Json* list = jsonField(meta, "vaultOrder");
  if (list == nullptr || !list->is_array()) {
    return order;
  }
  for (const Json& item : *list) {
    // An item that is no string is taken by its JSON text, so the number 7 becomes "7".
    // Backslashes become slashes, so a path written either way gives the same id text.
    QString text = item.is_string() ? fromJsonString(item) : QString::fromStdString(item.dump());
    text.replace(u'\\', u'/');
    if (!text.trimmed().isEmpty()) {
      order.push_back(text);
    }
  }
  return order;
}

struct LegacyVault {
  PasswordVault vault;
  std::vector<PasswordEntry> entries;
};

}  // namespace

QString PasswordsModuleStorage::legacyMetadataFile(const QString& root) {
  return PathUtils::join(passwordsRootPath(root), QStringLiteral("meta.json"));
}

// Reads header lines of the form "key: value" until a "---" line or the first non-blank line that
// has no key before a colon; all that follows is notes. Callers must look at readable: false means
// the content could not be taken from the file, while a missing file counts as readable and empty.
ParsedPasswordEntryContent PasswordsModuleStorage::readEntryContent(const QString& file) {
  ParsedPasswordEntryContent parsed;
  StorageFs::FileRead read = StorageFs::readRegularFile(file);
  if (!read.ok()) {
    // A file that is there but cannot be read (or is no regular file) is not an empty entry:
    // a migration must not take it as one and delete it.
    parsed.readable = read.status == StorageFs::FileRead::Status::missing;
    return parsed;
  }
  QByteArray bytes = std::move(read.bytes);
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);
  // The raw bytes hold the password too. They are overwritten before the error check, so both ways
  // out leave them blanked.
  std::fill(bytes.begin(), bytes.end(), '\0');
  // Text that is not valid UTF-8 is refused as a whole; otherwise replacement characters would go
  // on into the vault as if they were the user's data.
  if (decoder.hasError()) {
    parsed.readable = false;
    return parsed;
  }
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList notes;
  bool inNotes = false;
  for (const QString& line : text.split(u'\n')) {
    if (inNotes) {
      notes.append(line);
      continue;
    }
    const QString trimmed = line.trimmed();
    if (trimmed == QStringLiteral("---")) {
      inNotes = true;
      continue;
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon > 0) {
      // The line splits at its first colon, so "password: a:b" gives the key "password" and the
      // value "a:b". Keys are lowercased, which is why the lookups use "updatedat" and
      // "lastusedat".
      parsed.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    } else if (!trimmed.isEmpty()) {
      // Unlike the "---" line, this line is itself part of the notes and is kept.
      inNotes = true;
      notes.append(line);
    }
  }
  QString joined = notes.join(u'\n');
  while (!joined.isEmpty() && joined.back().isSpace()) {
    joined.chop(1);
  }
  parsed.notes = joined;
  wipeText(text);
  return parsed;
}

// Turns each folder but secure into a vault and each ".tpass" file in it into an entry. The
// fallbacks serve only when there is no such folder at all. An unreadable file still yields an
// entry, titled after its file, so a caller that will delete the old files has to check
// unreadablePaths first.
PasswordsSnapshot PasswordsModuleStorage::readLegacySnapshot(
    const QString& root, const std::optional<std::vector<PasswordVault>>& fallbackVaults,
    const std::optional<std::vector<PasswordEntry>>& fallbackEntries, QStringList* unreadablePaths) {
  const QString base = passwordsRootPath(root);
  QDir().mkpath(base);
  const std::vector<QString> order = normalizedVaultOrder(StorageFs::readJsonIfExists(legacyMetadataFile(root)));

  QStringList folders = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  folders.removeAll(kSecure);
  if (folders.isEmpty()) {
    return PasswordsSnapshot{fallbackVaults.value_or(std::vector<PasswordVault>{}),
                             fallbackEntries.value_or(std::vector<PasswordEntry>{})};
  }

  std::vector<LegacyVault> vaults;
  QSet<QString> vaultIds;
  QSet<QString> entryIds;
  for (const QString& folderName : folders) {
    const QString folder = PathUtils::join(base, folderName);
    const QString relativeFolder = StorageFs::relativePathFromRoot(root, folder);
    const Json meta = StorageFs::readJsonIfExists(PathUtils::join(folder, QStringLiteral("meta.json")));
    LegacyVault legacy;
    PasswordVault& vault = legacy.vault;
    vault.id = metaText(meta, "id");
    // Two folders that claim one id stay two vaults: the later one goes by its folder.
    if (vault.id.isEmpty() || vaultIds.contains(vault.id)) {
      vault.id = relativeFolder;
    }
    // The folder path itself may be taken, when an earlier folder's meta.json claims it as its id.
    // A number then settles it: "#2", "#3" and so on until the id is free.
    for (int n = 2; vaultIds.contains(vault.id); ++n) {
      vault.id = relativeFolder + u'#' + QString::number(n);
    }
    vaultIds.insert(vault.id);
    vault.name = metaText(meta, "name");
    if (vault.name.isEmpty()) {
      vault.name = folderName;
    }
    vault.description = metaText(meta, "description");
    vault.format = QStringLiteral("plaintext");

    // Files and folders are listed by name, so the first in that order keeps a disputed id on each
    // run.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& fileName : files) {
      if (!isLegacyEntryFile(fileName)) {
        continue;
      }
      const QString path = PathUtils::join(folder, fileName);
      const QString relativePath = StorageFs::relativePathFromRoot(root, path);
      const ParsedPasswordEntryContent content = readEntryContent(path);
      if (!content.readable) {
        // The file's bytes stay on disk untouched; its name alone goes to the log.
        DiagnosticLog::error(QStringLiteral("passwords.read"),
                             QStringLiteral("entry file cannot be read as UTF-8 text: %1").arg(relativePath));
        if (unreadablePaths != nullptr) {
          unreadablePaths->append(relativePath);
        }
      }
      const auto header = [&](const char* key) { return content.headers.value(QString::fromLatin1(key)); };
      PasswordEntry entry;
      entry.id = header("id");
      // entryIds spans all folders: an id used in one vault is not given again in another, and the
      // later entry goes by its relative path.
      if (entry.id.isEmpty() || entryIds.contains(entry.id)) {
        entry.id = relativePath;
      }
      entryIds.insert(entry.id);
      entry.vaultId = vault.id;
      entry.title = header("title");
      if (entry.title.isEmpty()) {
        entry.title = fileStem(fileName);
      }
      entry.account = header("account");
      entry.password = header("password");
      entry.website = header("website");
      entry.notes = content.notes;
      for (const QString& tag : header("tags").split(u',')) {
        if (!tag.trimmed().isEmpty()) {
          entry.tags.append(tag.trimmed());
        }
      }
      entry.favorite = header("favorite").toLower() == QStringLiteral("true");
      // Both timestamps are carried as text; they are parsed when the entry is written to a KDBX
      // file.
      entry.updatedAt = header("updatedat");
      entry.lastUsedAt = header("lastusedat");
      legacy.entries.push_back(std::move(entry));
    }
    // The sort is stable, so titles that differ only in case stay in file name order.
    std::stable_sort(legacy.entries.begin(), legacy.entries.end(),
                     [](const PasswordEntry& a, const PasswordEntry& b) { return a.title.toLower() < b.title.toLower(); });
    vaults.push_back(std::move(legacy));
  }

  const auto position = [&](const QString& id) -> std::ptrdiff_t {
    const auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? -1 : it - order.begin();
  };
  // Vaults named in vaultOrder come first, in that order, the rest after them by name. With the
  // order b, a and the vaults a, b, c the result is b, a, c.
  std::stable_sort(vaults.begin(), vaults.end(), [&](const LegacyVault& a, const LegacyVault& b) {
    const std::ptrdiff_t pa = position(a.vault.id);
    const std::ptrdiff_t pb = position(b.vault.id);
    if (pa >= 0 && pb >= 0) {
      return pa < pb;
    }
    // Exactly one of the two is listed here, and that one goes first.
    if (pa >= 0 || pb >= 0) {
      return pa >= 0;
    }
    return a.vault.name.toLower() < b.vault.name.toLower();
  });

  PasswordsSnapshot snapshot;
  for (LegacyVault& legacy : vaults) {
    snapshot.vaults.push_back(legacy.vault);
    for (PasswordEntry& entry : legacy.entries) {
      snapshot.entries.push_back(std::move(entry));
    }
  }
  return snapshot;
}

// True for a ".tpass" file at any depth or for any folder not called secure, even an empty one.
// The top meta.json alone does not count, which matters because deleteLegacyPlaintext leaves it in
// place.
bool PasswordsModuleStorage::hasLegacyPlaintext(const QString& root) {
  const QString base = passwordsRootPath(root);
  if (!QFileInfo(base).isDir()) {
    return false;
  }
  QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir() ? info.fileName() != kSecure : isLegacyEntryFile(info.fileName())) {
      return true;
    }
  }
  return false;
}

// Removes everything in the base folder except secure and meta.json, whatever its extension, so it
// may run only after the entries are stored elsewhere. The first failure throws and leaves the
// remaining children there.
void PasswordsModuleStorage::deleteLegacyPlaintext(const QString& root) {
  const QString base = passwordsRootPath(root);
  if (!QFileInfo(base).isDir()) {
    return;
  }
  const QStringList children =
      QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QString& name : children) {
    if (name == kSecure || name == QStringLiteral("meta.json")) {
      continue;
    }
    const QString path = PathUtils::join(base, name);
    const QFileInfo info(path);
    // A link to a folder is removed as a link; the folder it points to is not touched.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) {
      throw FileSystemError(QStringLiteral("delete"), path, EACCES);
    }
  }
}
