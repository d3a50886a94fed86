#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/json_value.h"
#include "model/passwords/passwords_records.h"

class KdbxDatabase;
class KdbxEntry;
class KdbxGroup;

// A refusal or failure of the password store with a text for the user; never holds a password
// or entry content. path is set when a file is the cause.
class PasswordsStoreError : public std::runtime_error {
 public:
  explicit PasswordsStoreError(const QString& message, const QString& path = QString())
      : std::runtime_error(message.toStdString()), path_(path) {}
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// One vault of the secure index.
struct PasswordVaultIndexRecord {
  QString id;
  QString name;
  QString fileName;
  QString format = QStringLiteral("kdbx");
  QString description;

  PasswordVault toVault() const;
  Json toJson() const;  // "id", "name", "description", "fileName", "format"
};

// The parsed "passwords/secure/meta.json".
struct PasswordsStorageMetadata {
  PasswordStorageMode storageMode = PasswordStorageMode::none;
  std::vector<QString> vaultOrder;
  std::vector<PasswordVaultIndexRecord> vaults;
  QString masterPasswordHash;
};

// The index as a load or a write may use it. One that cannot be read, is no JSON object or
// holds a value of the wrong type is damaged: it counts as no store and nothing writes over or
// beside it until the user sets up, imports or migrates, which keep a copy of it first.
struct PasswordsIndexRead {
  PasswordsStorageMetadata metadata;
  QString damage;  // "<path>: <reason>"; empty for a sound, missing or blank index
};

// Why a vault's file is left alone. A missing file gives its vault no entries and is made only
// once the vault has entries to hold; a file that is no regular file or lies outside
// passwords/secure keeps its vault out of the list, and its index record is kept as it is.
enum class VaultFileProblem { none, missing, notRegular, outside };

// What one read returns, with the session generation its entries were read under.
struct PasswordsRead {
  PasswordsSnapshot snapshot;
  quint64 generation = 0;
  QStringList leftAlone;  // "<path>: <reason>" for the index or vault files the read left alone
};

// An entry file of the older layout: header keys lower-cased, and the notes.
struct ParsedPasswordEntryContent {
  QMap<QString, QString> headers;
  QString notes;
  bool readable = true;  // false when the file is not UTF-8 text
};

// The passwords module's files under <root>/passwords: the secure store (an index and one KDBX
// file per vault, all under the master password of PasswordsModuleSession) and, read only,
// the older plain-text layout. Synchronous; called on the root I/O worker.
class PasswordsModuleStorage {
 public:
  // ---- whole-state read and write ----
  // With a secure store: the index's vaults and, while the session is open for root, the
  // entries of every vault file. Otherwise the older layout with the fallbacks.
  static PasswordsRead read(const QString& root, const std::vector<PasswordEntry>& fallbackEntries,
                            const std::vector<PasswordVault>& fallbackVaults);
  // Only for a state read under the current session generation: open, the vault files whose
  // record or entries changed (or that are missing) and the index; closed, the index. Files the
  // previous index named and no vault uses any more are deleted. Without a store: nothing.
  static void write(const QString& root, const std::vector<PasswordVault>& vaults,
                    const std::vector<PasswordEntry>& entries, quint64 generation);

  // ---- the module's gate ----
  static PasswordModuleStatus inspect(const QString& root);
  // True when the password matches and every vault file opens with it; the session is then
  // open for root. A wrong password gives false; a vault that fails to open closes it again.
  static bool unlock(const QString& root, const QString& password);
  static void initializeSecureStore(const QString& root, const QString& password);
  static void importKdbxVault(const QString& root, const QString& modulePassword, const QString& sourcePassword,
                              const QString& sourcePath);
  static void migrateLegacyToKdbx(const QString& root, const QString& password);

  // ---- secure store pieces ----
  static QString passwordsRootPath(const QString& root);
  static QString secureRootPath(const QString& root);
  static QString secureMetadataFile(const QString& root);
  // A missing, blank or damaged index reads as empty; a value of the wrong type throws.
  static PasswordsStorageMetadata readSecureMetadata(const QString& root);
  static PasswordsIndexRead readSecureIndex(const QString& root);
  static VaultFileProblem vaultFileProblem(const QString& root, const PasswordVaultIndexRecord& record);
  // One sentence for the user per thing the store leaves alone (see PasswordModuleStatus).
  static QStringList storeProblems(const QString& root);
  static void writeSecureMetadata(const QString& root, const PasswordsStorageMetadata& metadata);
  static QString vaultFileNameFor(const PasswordVault& vault);
  // A file name that stays a plain name inside passwords/secure.
  static bool isPlainFileName(const QString& name);
  // Closes the module's folders (0700) and files (0600) that a copy or an older version left
  // open to other users; each change is logged with its path. Failures are logged, not thrown.
  static void restrictFileModes(const QString& root);

 private:
  static PasswordsStorageMetadata metadataFromJson(const Json& json);

 public:
  // ---- KDBX mapping ----
  static KdbxGroup* ensureKdbxGroupPath(KdbxDatabase& database, const QString& groupPath);
  // Every mapped field of the entry onto a new KDBX entry.
  static void applyPasswordEntryToKdbxEntry(KdbxEntry& target, const PasswordEntry& entry);
  // Onto an entry the file already holds: only the fields that differ between before (the entry
  // as the file last gave it) and entry; the rest of the KDBX entry stays as it is.
  static void applyPasswordEntryChanges(KdbxDatabase& database, KdbxEntry& target, const PasswordEntry& entry,
                                        const PasswordEntry& before);
  static PasswordEntry passwordEntryFromKdbxEntry(const KdbxEntry& source, const QString& vaultId);
  // Every entry below the root, outside an enabled recycle bin, as entries of the vault.
  static std::vector<PasswordEntry> entriesOf(const KdbxDatabase& database, const QString& vaultId);
  // A new database of the vault holding the entries, under the password (the older layout's
  // vaults, which have no file yet).
  static KdbxDatabase buildVaultDatabase(const PasswordVaultIndexRecord& record,
                                         const std::vector<const PasswordEntry*>& entries, const QString& password);

  // ---- the older plain-text layout (read, detected, deleted; never written) ----
  static QString legacyMetadataFile(const QString& root);
  // unreadablePaths, when given, collects the data-root-relative paths of entry files that are
  // not UTF-8 text; such a file gives an entry of its fallbacks (id and title) only.
  static PasswordsSnapshot readLegacySnapshot(const QString& root,
                                              const std::optional<std::vector<PasswordVault>>& fallbackVaults,
                                              const std::optional<std::vector<PasswordEntry>>& fallbackEntries,
                                              QStringList* unreadablePaths = nullptr);
  static ParsedPasswordEntryContent readEntryContent(const QString& file);
  static bool hasLegacyPlaintext(const QString& root);
  static void deleteLegacyPlaintext(const QString& root);
};
