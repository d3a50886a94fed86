#pragma once

#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

#include "app/diagnostics/diagnostic_log.h"
#include "app/state/workspace_store.h"
#include "app/storage/storage_fs.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/test_support.h"

// A temporary home with the launcher file pointing at a fresh data root "<home>/data", and
// a diagnostics log in "<home>/logs" for the tests that read records.
class DataRootTest : public ::testing::Test {
 protected:
  DataRootTest() : profile_("USERPROFILE", std::nullopt), home_("HOME", homeDir_.path().toUtf8()) {
    root_ = homeDir_.file(QStringLiteral("data"));
    await(WorkspaceStore::configureRoot(root_, std::nullopt));
  }
  ~DataRootTest() override {
    await(DiagnosticLog::close());
    detail::setFsFaultInjector({});
  }

  QString root() const { return root_; }
  QString file(const QString& relative) const { return root_ + u'/' + relative; }
  QString logFile() const { return homeDir_.file(QStringLiteral("logs/diagnostic.log")); }
  // Stops the program's clock at `at` for the rest of the test.
  FakeClock& setClock(const QDateTime& at) {
    if (clock_) {
      clock_->set(at);
    } else {
      clock_.emplace(at);
    }
    return *clock_;
  }
  // The clock stands still while the log is on, so a busy machine never makes a step "slow"
  // and adds a record the test does not expect.
  void startLog(bool verbose) {
    if (!clock_) {
      clock_.emplace(currentEpochMicros());
    }
    await(DiagnosticLog::configure(homeDir_.file(QStringLiteral("logs")), verbose));
  }
  std::vector<Json> logRecords() {
    await(DiagnosticLog::flush());
    std::vector<Json> records;
    if (!QFileInfo::exists(logFile())) {
      return records;
    }
    for (const QByteArray& line : readFileBytes(logFile()).split('\n')) {
      if (!line.isEmpty()) {
        records.push_back(parseJson(line).value_or(Json()));
      }
    }
    return records;
  }
  std::vector<Json> logRecordsNamed(const std::string& name) {
    std::vector<Json> named;
    for (const Json& record : logRecords()) {
      if (record.value("name", "") == name) {
        named.push_back(record);
      }
    }
    return named;
  }

  TempRoot homeDir_;
  std::optional<FakeClock> clock_;
  EnvGuard profile_;
  EnvGuard home_;
  QString root_;
};

// Identifies one version of a file: a replaced file has a new inode and modification time.
struct FileStamp {
  qint64 inode = -1;
  qint64 modifiedNs = -1;
  bool operator==(const FileStamp&) const = default;
};

inline FileStamp fileStamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    return {};
  }
  return {static_cast<qint64>(info.st_ino),
          static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

inline Json readJsonFile(const QString& path) { return parseJson(readFileBytes(path)).value_or(Json()); }
