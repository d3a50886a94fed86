#pragma once

#include <QString>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/passwords_module_session.h"
#include "features/passwords/infrastructure/passwords_module_storage.h"

// The vault files of the secure store as the open session reads and saves them. A save starts
// from the file's own decoded content and changes only what the state changed since the file
// was read or written, so groups, entries, fields, attachments, history and elements that
// other password tools put in the file stay as they are, and every id stays. Synchronous;
// callers hold the store's lock.
namespace passwords_vault_files {

// One file opened under the master password.
struct Opened {
  std::shared_ptr<const KdbxDatabase> database;
  KdbxDerivedKey key;
  QByteArray fingerprint;  // SHA-256 of the bytes it was decoded from
  std::optional<FileChangeStamp> stamp;  // the file's, taken as it was opened for the read
  std::exception_ptr failure;
  bool present = false;
};

// The bytes of a vault or source file; one larger than any vault may be is refused unread.
// stamp, when given, gets the file's stamp as it was opened, before anything was read.
QByteArray readFileBytes(const QString& path, std::optional<FileChangeStamp>* stamp = nullptr);
QByteArray fingerprintOf(const QByteArray& bytes);

// Opens the records' files, up to four side by side. A file whose bytes are the very ones an
// earlier pass or the session decoded is taken from there; a known key of the same parameters
// spares the key derivation. Failures are kept per file.
std::vector<Opened> openFiles(const QString& secureDir, const std::vector<PasswordVaultIndexRecord>& records,
                              const QString& password, const std::map<QString, Opened>& earlier = {});

// Makes the session remember an opened file with the entries read from it.
void rememberRead(const PasswordVaultIndexRecord& record, const Opened& opened,
                  const std::vector<PasswordEntry>& entries);

// Brings the vaults' files in line with their records and entries (entries[i] belong to
// records[i]); a file whose vault and entries did not change is left alone. memos: what the
// session knew of every vault file as the save began.
void saveAll(const QString& secureDir, const std::vector<PasswordVaultIndexRecord>& records,
             const std::vector<std::vector<const PasswordEntry*>>& entries, const QString& password,
             const std::map<QString, VaultFileMemo>& memos);

}  // namespace passwords_vault_files
