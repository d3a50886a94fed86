/*
 * Passes quick-unlock requests for a data root to the host's secret store channel. Each operation
 * trims the root first, so " /data " and "/data" address the same entry, and a blank root ends the
 * call before the host is asked. Host errors and a missing service become the neutral result
 * through invokeOptionalHostMethod, but an answer of the wrong type to a check, read or save still
 * throws HostAnswerTypeError.
 */
#include "app/platform/password_secure_store.h"

#include <QVariantMap>

#include "app/platform/host_channels.h"

namespace {

QVariantMap rootArguments(const QString& root) { return QVariantMap{{QStringLiteral("storageRootPath"), root}}; }

}  // namespace

QCoro::Task<bool> passwordQuickUnlockAvailable(QString rootPath) {
  const QString root = rootPath.trimmed();
  if (root.isEmpty()) {
    co_return false;
  }
  auto task = invokeOptionalHostMethod(kPasswordSecureStoreChannel, QStringLiteral("hasPassword"), rootArguments(root));
  const auto answer = co_await std::move(task);
  // No answer stops at the left operand, and a null answer counts as false in hostAnswerAsBool.
  co_return answer&& hostAnswerAsBool(*answer, QStringLiteral("hasPassword"));
}

QCoro::Task<std::optional<QString>> readPasswordQuickUnlock(QString rootPath) {
  const QString root = rootPath.trimmed();
  if (root.isEmpty()) {
    co_return std::nullopt;
  }
  auto task =
      invokeOptionalHostMethod(kPasswordSecureStoreChannel, QStringLiteral("readPassword"), rootArguments(root));
  const auto answer = co_await std::move(task);
  // Two cases end here: the host call failed, or it succeeded and the host had nothing to return.
  if (!answer || answer->isNull()) {
    co_return std::nullopt;
  }
  if (!isHostText(*answer)) {
    throw HostAnswerTypeError("Expected a text answer to readPassword");
  }
  // Blanks around a master password belong to it; only a blank copy counts as none.
  QString password = answer->toString();
  if (password.trimmed().isEmpty()) {
    co_return std::nullopt;
  }
  co_return password;
}

QCoro::Task<bool> savePasswordQuickUnlock(QString rootPath, QString password) {
  const QString root = rootPath.trimmed();
  if (root.isEmpty() || password.isEmpty()) {
    co_return false;
  }
  QVariantMap arguments = rootArguments(root);
  // The password goes out untrimmed, unlike the root, because blanks around it are part of it.
  arguments.insert(QStringLiteral("password"), password);
  auto task = invokeOptionalHostMethod(kPasswordSecureStoreChannel, QStringLiteral("savePassword"), arguments);
  const auto answer = co_await std::move(task);
  co_return answer&& hostAnswerAsBool(*answer, QStringLiteral("savePassword"));
}

QCoro::Task<void> clearPasswordQuickUnlock(QString rootPath) {
  const QString root = rootPath.trimmed();
  if (root.isEmpty()) {
    co_return;
  }
  // The result is dropped, so the caller cannot learn from this call whether an entry was removed.
  auto task =
      invokeOptionalHostMethod(kPasswordSecureStoreChannel, QStringLiteral("deletePassword"), rootArguments(root));
  co_await std::move(task);
}
