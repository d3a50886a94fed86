#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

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

  // Per vault file of the open session: the key derived for it and a digest of the vault
  // record and entries last read from or written to it. A file whose digest still matches is
  // not rewritten. Closed, they answer none and remember nothing.
  static std::optional<KdbxDerivedKey> keyFor(const QString& fileName);
  static std::optional<QByteArray> digestFor(const QString& fileName);
  static void remember(const QString& fileName, const KdbxDerivedKey& key, const QByteArray& digest);
  static void forget(const QString& fileName);
  // The session's random key for those digests, so a digest says nothing about a password.
  static QByteArray digestKey();

  // A root as the session compares it: trimmed, trailing separators dropped.
  static QString normalizedRoot(const QString& root);
};

// Overwrites a text's characters before it is released (its own buffer only).
void wipeText(QString& text);
