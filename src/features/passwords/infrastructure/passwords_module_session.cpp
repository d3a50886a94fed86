/*
 * Holds the master password of the open session and what is known of each vault file, in one
 * process-wide SessionData. The calls that use it take its mutex for their whole run and hand out
 * copies, so callers work without the lock. open, advance and close each raise the generation, by
 * which a writer can tell that its state is out of date.
 */
#include "features/passwords/infrastructure/passwords_module_session.h"

#include <openssl/crypto.h>

#include <mutex>

#include "app/storage/path_utils.h"

namespace {

struct SessionData {
  std::mutex mutex;
  // Starts at 1 and only rises, so the 0 of a default View is no live generation.
  quint64 generation = 1;
  QString root;
  QString password;
  bool open = false;
  std::map<QString, VaultFileMemo> files;
};

SessionData& data() {
  static SessionData session;
  return session;
}

// Caller holds the mutex.
void wipeLocked(SessionData& session) {
  wipeText(session.password);
  session.root.clear();
  session.open = false;
  for (auto& [name, memo] : session.files) {
    for (PasswordEntry& entry : memo.entries) {
      wipeText(entry.password);
    }
  }
  session.files.clear();  // the keys' buffers wipe themselves
}

}  // namespace

void wipeText(QString& text) {
  // Calling data() on a shared text would first make a copy and then blank that copy, with the
  // original characters untouched.
  if (!text.isEmpty() && !text.isDetached()) {
    text.clear();  // shared: only this reference can go
    return;
  }
  if (!text.isEmpty()) {
    OPENSSL_cleanse(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  }
  text.clear();
}

QString PasswordsModuleSession::normalizedRoot(const QString& root) { return PathUtils::trimTrailingSeparators(root); }

PasswordsModuleSession::View PasswordsModuleSession::viewFor(const QString& root) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  View view;
  view.generation = session.generation;
  if (session.open && session.root == normalizedRoot(root)) {
    view.password = session.password;
  }
  return view;
}

quint64 PasswordsModuleSession::generation() {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  return session.generation;
}

bool PasswordsModuleSession::unlockedFor(const QString& root) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  return session.open && !session.password.isEmpty() && session.root == normalizedRoot(root);
}

quint64 PasswordsModuleSession::open(const QString& root, const QString& password) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  const QString normalized = normalizedRoot(root);
  const bool same = session.open && session.root == normalized && session.password == password;
  if (!same) {
    wipeLocked(session);
    session.root = normalized;
    session.password = password;
    // Gives the session a buffer of its own; while shared with the caller's text, a wipe could
    // only drop the reference.
    session.password.detach();
    // An empty password leaves the session closed, though the generation still moves on.
    session.open = !password.isEmpty();
  }
  return ++session.generation;
}

quint64 PasswordsModuleSession::advance() {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  return ++session.generation;
}

quint64 PasswordsModuleSession::close() {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  wipeLocked(session);
  return ++session.generation;
}

std::optional<VaultFileMemo> PasswordsModuleSession::memoFor(const QString& fileName) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  // Keys are lowercased here, in remember and in forget; all three must agree.
  const auto it = session.files.find(fileName.toLower());
  if (!session.open || it == session.files.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::map<QString, VaultFileMemo> PasswordsModuleSession::memos() {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  return session.open ? session.files : std::map<QString, VaultFileMemo>{};
}

void PasswordsModuleSession::remember(const QString& fileName, VaultFileMemo memo) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  // A result that arrives after a close is dropped, so no decoded passwords gather in a closed
  // session.
  if (session.open) {
    session.files[fileName.toLower()] = std::move(memo);
  }
}

void PasswordsModuleSession::forget(const QString& fileName) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  session.files.erase(fileName.toLower());
}
