/*
 * Answers channel calls that check, read, save or delete one secret per root path by running
 * QtKeychain jobs as coroutines. The trimmed root path becomes the job's key; makeJob prepares the
 * job, runJob starts it and waits, and the calling method turns the outcome into a value. Keychain
 * errors and timeouts come back as false or a null value, not as an error answer.
 */
#include "host/password_secure_store_channel_handler.h"

#include <QStringDecoder>
#include <memory>
#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

const QString OrvikPasswordSecureStoreChannelHandler::serviceName = QStringLiteral("orvik.passwordSecureStore");

namespace {

// The waiting coroutine can resume from inside the job's own finished signal, so the job is not
// destroyed on the spot; deleteLater leaves that to the event loop.
struct JobDeleter {
  void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
template <typename T>
using JobPtr = std::unique_ptr<T, JobDeleter>;

template <typename T>
JobPtr<T> makeJob(const QString& account) {
  JobPtr<T> job(new T(OrvikPasswordSecureStoreChannelHandler::serviceName));
  // A QtKeychain job deletes itself after finishing by default. Here JobPtr owns it, and its error
  // and data are still read after the end.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(account);
  return job;
}

// Runs the job to its end; nothing when it did not finish in time (a secret service that
// hangs must not hang the program). A late job deletes itself when it finishes.
template <typename T>
QCoro::Task<std::optional<QKeychain::Error>> runJob(JobPtr<T>& job, std::chrono::milliseconds timeout) {
  // The wait is set up before start, so the signal cannot come before anyone listens.
  auto finished = qCoro(static_cast<QKeychain::Job*>(job.get()), &QKeychain::Job::finished, timeout);
  job->start();
  const auto done = co_await std::move(finished);
  if (!done) {
    // Ownership leaves the caller's JobPtr, which is null from here on; callers must look at the
    // result before they touch the job.
    T* late = job.release();
    QObject::connect(late, &QKeychain::Job::finished, late, &QObject::deleteLater);
    co_return std::nullopt;
  }
  co_return job->error();
}

}  // namespace

OrvikPasswordSecureStoreChannelHandler::OrvikPasswordSecureStoreChannelHandler(std::chrono::milliseconds timeout)
    : timeout_(timeout) {}

void OrvikPasswordSecureStoreChannelHandler::registerOn(HostChannels& channels) {
  channels.setHostHandler(serviceName, [this](HostMethodCall call) { return handleMethodCall(std::move(call)); });
}

QCoro::Task<HostAnswer> OrvikPasswordSecureStoreChannelHandler::handleMethodCall(HostMethodCall call) {
  if (!call.arguments) {
    co_return HostAnswer::notImplemented();
  }
  const QString root = hostTextArgument(*call.arguments, QStringLiteral("storageRootPath")).trimmed();
  // A blank root answers false whatever the method, readPassword included.
  if (root.isEmpty()) {
    co_return HostAnswer::ofValue(false);
  }
  if (call.method == QLatin1String("hasPassword")) {
    auto task = readPassword(root);
    const auto password = co_await std::move(task);
    co_return HostAnswer::ofValue(password.has_value());
  }
  if (call.method == QLatin1String("readPassword")) {
    auto task = readPassword(root);
    const auto password = co_await std::move(task);
    // A null value means no password could be read; a stored empty password still comes back as a
    // text.
    co_return HostAnswer::ofValue(password ? QVariant(*password) : QVariant());
  }
  if (call.method == QLatin1String("savePassword")) {
    // Unlike the root path, the password is not trimmed here: blanks at its ends may belong to it.
    auto task = savePassword(root, hostTextArgument(*call.arguments, QStringLiteral("password")));
    const bool saved = co_await std::move(task);
    co_return HostAnswer::ofValue(saved);
  }
  if (call.method == QLatin1String("deletePassword")) {
    auto task = deletePassword(root);
    const bool deleted = co_await std::move(task);
    co_return HostAnswer::ofValue(deleted);
  }
  co_return HostAnswer::notImplemented();
}

QCoro::Task<std::optional<QString>> OrvikPasswordSecureStoreChannelHandler::readPassword(QString account) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(account);
  auto task = runJob(job, timeout_);
  const auto error = co_await std::move(task);
  // An empty optional differs from NoError too, so a timeout also returns here, before the null
  // job would be used.
  if (error != QKeychain::NoError) {
    co_return std::nullopt;
  }
  const QByteArray bytes = job->binaryData();
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(bytes);
  // Bytes that are not valid UTF-8 count as no password, rather than as a text with replacement
  // characters in it.
  if (decoder.hasError()) {
    co_return std::nullopt;
  }
  co_return text;
}

QCoro::Task<bool> OrvikPasswordSecureStoreChannelHandler::savePassword(QString account, QString password) {
  auto job = makeJob<QKeychain::WritePasswordJob>(account);
  job->setTextData(password);
  auto task = runJob(job, timeout_);
  const auto error = co_await std::move(task);
  co_return error == QKeychain::NoError;
}

QCoro::Task<bool> OrvikPasswordSecureStoreChannelHandler::deletePassword(QString account) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(account);
  auto task = runJob(job, timeout_);
  const auto error = co_await std::move(task);
  // An entry that was not there counts as deleted, so deleting twice succeeds both times; a
  // timeout matches neither value and gives false.
  co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
