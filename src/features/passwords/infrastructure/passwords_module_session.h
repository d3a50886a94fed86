#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/storage/file_change_stamp.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "model/passwords/passwords_records.h"

// What the open session knows of one vault file: its content as last read or written, which a
// save starts from (so what other tools put in the file stays), and the records as that content
// gives them, which tell a save what the state changed.
struct VaultFileMemo {
  KdbxDerivedKey key;
  QByteArray fingerprint;  // SHA-256 of the file's bytes
  // The file's stamp when those bytes were read or written: while the file keeps it, a save
  // takes database as the file's content without reading the file again.
  std::optional<FileChangeStamp> stamp;
  std::shared_ptr<const KdbxDatabase> database;
  QString vaultName;
  QString vaultDescription;
  std::vector<PasswordEntry> entries;
  // The vault id entries were decoded from database for; empty when a save gave them. A read
  // of the same bytes for the same vault takes them instead of decoding the file again.
  QString entriesReadFor;
  // Ids the app gave new entries, to the UUID text each one got in the file.
  QHash<QString, QString> uuidOf;
};

// The one holder of the master password in this process. It is bound to the data root it was
// opened for and serves no other root. Every open and close starts a new generation: a state
// remembers the generation its entries were read under, and only a state of the current
// generation may rewrite vault files (an older one would carry no or stale entries).
// Thread-safe: the gate operations open and close it on the root I/O worker, a data-root
// switch closes it on the UI thread, and reads and writes consult it on the worker.
class PasswordsModuleSession {
 public:
  // What a read or write works with, taken in one step so a concurrent close cannot tear it.
  struct View {
    quint64 generation = 0;
    std::optional<QString> password;  // set only when open for the asked root
  };

  static View viewFor(const QString& root);
  static quint64 generation();
  // The session is open for this root.
  static bool unlockedFor(const QString& root);

  // Opens for root. Reopening with the same root and password keeps what the session knows of
  // the vault files; anything else wipes the previous session first.
  static quint64 open(const QString& root, const QString& password);
  // Closes and wipes; a closed session also moves to a new generation.
  static quint64 close();

  // A store-changing operation of the open session: a new generation, nothing else changes.
  static quint64 advance();

  // Per vault file of the open session (by file name, case ignored). Closed, it answers none
  // and remembers nothing.
  static std::optional<VaultFileMemo> memoFor(const QString& fileName);
  static std::map<QString, VaultFileMemo> memos();
  static void remember(const QString& fileName, VaultFileMemo memo);
  static void forget(const QString& fileName);

  // A root as the session compares it: trimmed, trailing separators dropped.
  static QString normalizedRoot(const QString& root);
};

// Overwrites a text's characters before it is released (its own buffer only).
void wipeText(QString& text);
