#pragma once

#include <QByteArray>
#include <ctime>
#include <optional>

// Sets (or, with nullopt, unsets) an environment variable for one scope and restores the
// old value after it; tests use it to point HOME at a temporary folder.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) {
      old_ = qgetenv(name);
    }
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      qputenv(name_, *old_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// Runs a scope in another local time zone (a POSIX TZ rule needs no zone database) and
// restores the old one afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) : tz_("TZ", QByteArray(zone)) { tzset(); }

 private:
  struct TzsetOnExit {
    ~TzsetOnExit() { tzset(); }
  };
  TzsetOnExit tzsetOnExit_;  // destroyed after tz_, once the old value is back
  EnvGuard tz_;
};
