#include "features/passwords/infrastructure/passwords_module_session.h"

#include <openssl/crypto.h>

#include <mutex>

#include "app/storage/path_utils.h"
#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

namespace {

struct FileMemo {
  KdbxDerivedKey key;
  QByteArray digest;
};

struct SessionData {
  std::mutex mutex;
  quint64 generation = 1;
  QString root;
  QString password;
  bool open = false;
  QByteArray digestKey;
  std::map<QString, FileMemo> files;
};

SessionData& data() {
  static SessionData session;
  return session;
}

void wipeBytes(QByteArray& bytes) {
  if (!bytes.isEmpty()) {
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
  }
  bytes.clear();
}

// Caller holds the mutex.
void wipeLocked(SessionData& session) {
  wipeText(session.password);
  session.root.clear();
  session.open = false;
  wipeBytes(session.digestKey);
  for (auto& [name, memo] : session.files) {
    wipeBytes(memo.digest);
  }
  session.files.clear();  // the keys' buffers wipe themselves
}

std::optional<FileMemo> memoFor(const QString& fileName) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  const auto it = session.files.find(fileName.toLower());
  if (!session.open || it == session.files.end()) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace

void wipeText(QString& text) {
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
    session.password.detach();
    session.open = !password.isEmpty();
    session.digestKey = kdbx_crypto::randomBytes(32);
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

std::optional<KdbxDerivedKey> PasswordsModuleSession::keyFor(const QString& fileName) {
  std::optional<FileMemo> memo = memoFor(fileName);
  return memo ? std::optional<KdbxDerivedKey>(std::move(memo->key)) : std::nullopt;
}

std::optional<QByteArray> PasswordsModuleSession::digestFor(const QString& fileName) {
  std::optional<FileMemo> memo = memoFor(fileName);
  return memo ? std::optional<QByteArray>(memo->digest) : std::nullopt;
}

void PasswordsModuleSession::remember(const QString& fileName, const KdbxDerivedKey& key, const QByteArray& digest) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  if (session.open) {
    session.files[fileName.toLower()] = FileMemo{key, digest};
  }
}

void PasswordsModuleSession::forget(const QString& fileName) {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  session.files.erase(fileName.toLower());
}

QByteArray PasswordsModuleSession::digestKey() {
  SessionData& session = data();
  std::lock_guard lock(session.mutex);
  return session.open ? session.digestKey : QByteArray();
}
