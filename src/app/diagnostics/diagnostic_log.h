#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "base/json_value.h"

enum class DiagnosticLevel { event, slow, error };
QString toStorageName(DiagnosticLevel level);

// A record's own fields: a JSON object whose keys keep the order the caller gave them.
// Only metadata belongs here (names, counts, durations, error texts): never a note's text,
// a password, a key or a header value.
using DiagnosticFieldsFn = std::function<Json()>;

// The process-wide diagnostics log: one compact JSON object per line in
// "<folder>/diagnostic.log", rotated into "diagnostic.1.log" and "diagnostic.2.log" at 2 MiB.
// Records are encoded on the caller's thread and written, in order, by one background writer,
// so a caller never waits for the file. Records made before the log has started (the start
// runs beside the program's own) are held and written once it has; a start that fails, or a
// close, drops them. The logger never throws into its callers; only `measure` passes on the
// failure of the action it ran.
class DiagnosticLog {
 public:
  static constexpr qint64 kMaxFileBytes = 2097152;
  static constexpr qint64 kSlowMicros = 100000;
  static constexpr int kErrorTextLimit = 500;
  // The most records held before the log has started; later ones are dropped.
  static constexpr int kMaxHeldRecords = 2000;

  // Sets up logging into folder (created when missing, for this user alone); on any failure
  // logging stays off.
  static QCoro::Task<void> configure(QString folder, bool verbose);
  // Waits for the queued lines, then releases the file; the folder is remembered.
  static QCoro::Task<void> close();
  // Resolves once every line queued before the call has reached the file.
  static QCoro::Task<void> flush();
  // The same, blocking for at most timeoutMs (for the last record before the process ends).
  static void waitForWrites(int timeoutMs);

  // Event record, written only while verbose.
  static void event(const QString& name, const Json& fields = Json::object());
  // Event record written whenever logging is on, verbose or not.
  static void state(const QString& name, const Json& fields = Json::object());
  // "tookMs" followed by fields.
  static void slow(const QString& name, std::chrono::microseconds duration,
                   const Json& fields = Json::object());
  // "error" (cut to 500 characters) and, when a stack trace is given, "stack" (first 6 lines).
  static void error(const QString& name, const QString& errorText, const QString& stack = QString());
  static void error(const QString& name, const std::exception_ptr& error,
                    const QString& stack = QString());

  // Runs action (a callable returning a QCoro::Task) and records its timing: 100 ms or more
  // gives a slow record with fields(), a faster one an event record while verbose; a failure
  // gives an error record under name and is passed on. fields is called only for a record.
  template <typename Action>
  static auto measure(QString name, Action action, DiagnosticFieldsFn fields = {})
      -> QCoro::Task<typename std::invoke_result_t<Action&>::value_type>;

  static bool isEnabled();
  // Enabled, or not started yet (records are then held): whether a record made now may reach
  // the file.
  static bool acceptsRecords();
  static bool isVerbose();
  static std::optional<QString> currentFile();
  static std::optional<QString> folder();

  // A text cut to limit characters, "…" marking the cut.
  static QString cutErrorText(const QString& text, int limit = kErrorTextLimit);
  // Microseconds on the program clock's stopwatch (the one `measure` uses).
  static qint64 nowMicros();

 private:
  // Records the measured outcome; rethrows failure after its error record.
  static void finishMeasure(const QString& name, qint64 startedMicros, const std::exception_ptr& failure,
                            const DiagnosticFieldsFn& fields);
  static void enqueue(DiagnosticLevel level, const QString& name, const Json& fields, bool force = false);
  static void writeRecord(DiagnosticLevel level, const QString& name, const Json& fields, qint64 wallMicros,
                          const QString& session);
};

namespace detail {
// Test seam: puts a closed log back in the state of a process that has not started it yet, so a
// test can run the program's start again.
void restartDiagnosticLog();
}  // namespace detail

template <typename Action>
auto DiagnosticLog::measure(QString name, Action action, DiagnosticFieldsFn fields)
    -> QCoro::Task<typename std::invoke_result_t<Action&>::value_type> {
  using T = typename std::invoke_result_t<Action&>::value_type;
  if (!acceptsRecords()) {
    if constexpr (std::is_void_v<T>) {
      auto task = action();
      co_await std::move(task);
      co_return;
    } else {
      auto task = action();
      T value = co_await std::move(task);
      co_return value;
    }
  }
  const qint64 started = nowMicros();
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    try {
      auto task = action();
      co_await std::move(task);
    } catch (...) {
      failure = std::current_exception();
    }
    finishMeasure(name, started, failure, fields);
    co_return;
  } else {
    std::optional<T> value;
    try {
      auto task = action();
      value.emplace(co_await std::move(task));
    } catch (...) {
      failure = std::current_exception();
    }
    finishMeasure(name, started, failure, fields);
    co_return std::move(*value);
  }
}
