/*
 * Writes diagnostic records as JSON lines to a size-limited, rotating log file. Callers on any
 * thread build a record, and its finished line is queued to a single writer thread that owns the
 * file. The caller side shares settings behind a mutex, the writer side shares the open stream,
 * and an atomic flag that both sides use tells whether the log is on. Until configure has ended,
 * records are held in memory; it then writes them with their original times or drops them. After
 * close, records are dropped until the log is started again.
 */
#include "app/diagnostics/diagnostic_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "app/storage/ensure_folder.h"
#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "base/clock.h"

QString toStorageName(DiagnosticLevel level) {
  switch (level) {
    case DiagnosticLevel::event:
      return QStringLiteral("event");
    case DiagnosticLevel::slow:
      return QStringLiteral("slow");
    case DiagnosticLevel::error:
      return QStringLiteral("error");
  }
  return QStringLiteral("event");
}

namespace {
// Number 0 is the file being written; 1 and 2 are older ones, so 2 gives "diagnostic.2.log".
QString rotatedFilePath(const QString& folder, int number) {
  if (number <= 0) {
    return folder + QStringLiteral("/diagnostic.log");
  }
  return folder + QStringLiteral("/diagnostic.%1.log").arg(number);
}

QString describeError(const std::exception_ptr& failure) {
  if (!failure) {
    return QStringLiteral("unknown error");
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return DiagnosticLog::cutErrorText(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Keeps the first six lines that are not blank, which bounds the size of an error record.
QString firstStackFrames(const QString& stack) {
  QStringList kept;
  const QStringList lines = stack.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) {
      continue;
    }
    kept.append(line);
    if (kept.size() == 6) {
      break;
    }
  }
  return kept.join(u'\n');
}

// The one writer thread: lines, opening, rotation and closing all run there in queue order,
// so the file is only ever touched by one thread and lines never interleave.
QThreadPool* writerPool() {
  static QThreadPool* pool = makeWorkerPool(QStringLiteral("verdalis-diagnostics"), 1);
  return pool;
}

// A record made before the log started, written once it has.
struct HeldRecord {
  DiagnosticLevel level;
  QString name;
  Json fields;
  bool force;
  qint64 wallMicros;
};

// Caller-side state: read on every record, from any thread.
struct Settings {
  std::mutex mutex;
  bool verbose = false;
  QString session;
  std::optional<QString> folder;
  // Until a configuration has succeeded or failed (or the log was closed), records wait here.
  bool starting = true;
  std::vector<HeldRecord> held;
};
Settings& settings() {
  static Settings value;
  return value;
}
// Set by configure, and cleared on the writer when the file closes or a rotation fails. It is
// atomic because callers read it without the settings lock.
std::atomic<bool> enabledFlag{false};

// Writer-side state: touched only by jobs on the writer thread.
struct Output {
  std::FILE* stream = nullptr;
  qint64 size = 0;
  QString folder;
};
Output& output() {
  static Output value;
  return value;
}

void closeStream(std::FILE* stream) {
  if (stream == nullptr) {
    return;
  }
  // A failed flush leaves the stream as it is rather than risk a torn close.
  if (std::fflush(stream) != 0) {
    return;
  }
  std::fclose(stream);
}

std::FILE* openAppending(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  return std::fopen(native.constData(), "ab");
}

// Moves the files up by one, oldest first so that no rename meets an existing target: 2 is
// deleted, 1 becomes 2, the current file becomes 1, and a new current file starts empty. If a step
// fails, the log switches itself off and later lines are dropped.
void rotate() {
  Output& out = output();
  std::FILE* old = out.stream;
  out.stream = nullptr;
  // Closed before the renames, since Windows does not rename a file that is open this way.
  closeStream(old);
  const QString folder = out.folder;
  const auto fail = [&out] {
    out.stream = nullptr;
    out.size = 0;
    enabledFlag = false;
  };
  if (folder.isEmpty()) {
    fail();
    return;
  }
  const QString current = rotatedFilePath(folder, 0);
  const QString first = rotatedFilePath(folder, 1);
  const QString second = rotatedFilePath(folder, 2);
  if (QFileInfo::exists(second) && !QFile::remove(second)) {
    fail();
    return;
  }
  if (QFileInfo::exists(first) && !QFile::rename(first, second)) {
    fail();
    return;
  }
  if (QFileInfo::exists(current) && !QFile::rename(current, first)) {
    fail();
    return;
  }
  const QByteArray native = QFile::encodeName(current);
  out.stream = std::fopen(native.constData(), "wb");
  if (out.stream == nullptr) {
    fail();
    return;
  }
  out.size = 0;
}

void writeLine(const QByteArray& line) {
  Output& out = output();
  if (out.stream == nullptr) {
    return;
  }
  const qint64 bytes = line.size();
  // The line that would cross the limit goes whole into the new file, so lines are not split
  // between files. A single line longer than the limit is still written after the rotation.
  if (out.size + bytes > DiagnosticLog::kMaxFileBytes) {
    rotate();
  }
  // Checked again because a failed rotation leaves no stream.
  if (out.stream == nullptr) {
    return;
  }
  const size_t written = std::fwrite(line.constData(), 1, static_cast<size_t>(bytes), out.stream);
  // Flushed after each line, so what was logged before a crash of the program has already left its
  // buffer.
  std::fflush(out.stream);
  // A failed write is swallowed; what did reach the file still counts towards the limit.
  out.size += static_cast<qint64>(written);
}

// The local time with milliseconds, and three more digits when the microseconds are not zero.
qint64 wallMicros() { return currentEpochMicros(); }

// With 1234567 microseconds the text ends in ".234567"; with 1234005 it ends in ".234005", thanks
// to the padding to three digits; with 1234000 it ends in ".234".
QString formatTimestamp(qint64 micros) {
  const qint64 millis = micros / 1000;
  const int extra = static_cast<int>(micros % 1000);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
  QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (extra != 0) {
    text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
  }
  return text;
}
}  // namespace

namespace detail {
// Puts a log that is off back into the holding state, with nothing held; a log that is on is left
// alone.
void restartDiagnosticLog() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  if (!enabledFlag) {
    s.starting = true;
    s.held.clear();
  }
}
}  // namespace detail

namespace {
// Slow work is recorded whether or not the log is verbose, quicker work as a plain event. The
// fields callback runs only once the record is wanted, so costly fields cost nothing when the log
// would drop them.
void recordTiming(const QString& name, std::chrono::microseconds duration, const DiagnosticFieldsFn& fields) {
  if (!DiagnosticLog::acceptsRecords()) {
    return;
  }
  if (duration.count() >= DiagnosticLog::kSlowMicros) {
    DiagnosticLog::slow(name, duration, fields ? fields() : Json::object());
    return;
  }
  // Before the start the verbose switch is not known yet: the held record is sorted out then.
  if (DiagnosticLog::isEnabled() && !DiagnosticLog::isVerbose()) {
    return;
  }
  Json record = Json::object();
  // Whole milliseconds, rounded down: 1999 microseconds become 1. A caller's field of the same
  // name replaces the value.
  record["tookMs"] = duration.count() / 1000;
  if (fields) {
    const Json extra = fields();
    if (extra.is_object()) {
      for (auto it = extra.begin(); it != extra.end(); ++it) {
        record[it.key()] = it.value();
      }
    }
  }
  DiagnosticLog::event(name, record);
}
}  // namespace

qint64 DiagnosticLog::nowMicros() { return currentStopwatchMicros(); }

void DiagnosticLog::finishMeasure(const QString& name, qint64 startedMicros, const std::exception_ptr& failure,
                                  const DiagnosticFieldsFn& fields) {
  // A failed measure logs the error instead of a time, then throws the same exception on, so the
  // caller sees the failure as if nothing had been measured.
  if (failure) {
    error(name, failure);
    std::rethrow_exception(failure);
  }
  recordTiming(name, std::chrono::microseconds(nowMicros() - startedMicros), fields);
}

namespace {
// On the writer, behind every queued line: releases the current file.
void closeOutput() {
  // Cleared before the stream goes, so callers stop queueing lines; while a configuration is under
  // way their records are held instead.
  enabledFlag = false;
  Output& out = output();
  std::FILE* stream = out.stream;
  out.stream = nullptr;
  out.size = 0;
  closeStream(stream);
}
}  // namespace

QCoro::Task<void> DiagnosticLog::configure(QString folder, bool verbose) {
  {
    // Records made from now on wait for this configuration, also those made before it.
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.starting = true;
  }
  // Queued behind the lines already waiting, so they still reach the old file before the new one
  // opens.
  auto closing = runOn(writerPool(), [] { closeOutput(); });
  co_await std::move(closing);
  {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    s.verbose = verbose;
    // The start time in base 36 serves as the session's name; in that notation 46655 is "ZZZ".
    s.session = QString::number(currentEpochMicros(), 36).toUpper();
  }
  // Runs on the writer because the output state belongs to that thread. Each early return leaves
  // the stream null, and writeLine then ignores lines.
  auto opening = runOn(writerPool(), [folder] {
    Output& out = output();
    out.stream = nullptr;
    out.size = 0;
    const QString file = rotatedFilePath(folder, 0);
    if (folder.isEmpty()) {
      return false;
    }
    try {
      ensurePrivateFolder(folder);
    } catch (const FileSystemError&) {
      return false;
    }
    const QFileInfo info(file);
    // The file is appended to, so what it already holds must count towards the limit.
    const qint64 size = info.exists() ? info.size() : 0;
    std::FILE* stream = openAppending(file);
    if (stream == nullptr) {
      return false;
    }
    out.stream = stream;
    out.size = size;
    out.folder = folder;
    return true;
  });
  const bool opened = co_await std::move(opening);
  Settings& s = settings();
  // Held until the end of the function: another thread's record waits for this lock in enqueue and
  // so cannot be queued ahead of the held ones. This works because writeRecord takes no lock of
  // its own, and there must be no wait between here and the end.
  std::lock_guard lock(s.mutex);
  if (opened) {
    s.folder = folder;
    enabledFlag = true;
    // What was recorded while the log started goes first, in the order it was made.
    for (const HeldRecord& record : s.held) {
      // The same rule as in enqueue, applied now that the verbose switch is known.
      if (record.level == DiagnosticLevel::event && !record.force && !s.verbose) {
        continue;
      }
      writeRecord(record.level, record.name, record.fields, record.wallMicros, s.session);
    }
  } else {
    s.folder.reset();
    enabledFlag = false;
  }
  s.held.clear();
  s.starting = false;
}

QCoro::Task<void> DiagnosticLog::close() {
  // Queued behind every pending line, so those reach the file first.
  {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // Records still waiting for a configuration are dropped, and later ones are no longer held.
    s.held.clear();
    s.starting = false;
  }
  auto closing = runOn(writerPool(), [] { closeOutput(); });
  co_await std::move(closing);
}

QCoro::Task<void> DiagnosticLog::flush() {
  // An empty job is enough: with one writer thread it runs after the jobs queued before it, so its
  // end means their lines were handled.
  auto drained = runOn(writerPool(), [] {});
  co_await std::move(drained);
}

// Blocks the calling thread, unlike flush, and returns at the timeout even if lines are still
// queued.
void DiagnosticLog::waitForWrites(int timeoutMs) { writerPool()->waitForDone(timeoutMs); }

bool DiagnosticLog::isEnabled() { return enabledFlag.load(); }

// Also true while records are being held. Callers ask this first to avoid building fields for a
// record that would be dropped.
bool DiagnosticLog::acceptsRecords() {
  if (enabledFlag.load()) {
    return true;
  }
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.starting;
}

bool DiagnosticLog::isVerbose() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.verbose;
}

std::optional<QString> DiagnosticLog::folder() {
  Settings& s = settings();
  std::lock_guard lock(s.mutex);
  return s.folder;
}

// The folder stays set after close or a failed rotation, so a path here does not mean that the log
// is on.
std::optional<QString> DiagnosticLog::currentFile() {
  const std::optional<QString> configured = folder();
  if (!configured) {
    return std::nullopt;
  }
  return rotatedFilePath(*configured, 0);
}

void DiagnosticLog::enqueue(DiagnosticLevel level, const QString& name, const Json& fields, bool force) {
  QString session;
  {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    // Asked under the lock, so that a record is either held before configure empties the list or
    // queued after it, and not lost in between.
    if (!isEnabled()) {
      // Once the list is full, further records are dropped and the earliest ones are kept.
      if (s.starting && s.held.size() < static_cast<std::size_t>(kMaxHeldRecords)) {
        s.held.push_back({level, name, fields, force, wallMicros()});
      }
      return;
    }
    if (level == DiagnosticLevel::event && !force && !s.verbose) {
      return;
    }
    session = s.session;
  }
  writeRecord(level, name, fields, wallMicros(), session);
}

// Turns the record into text on the calling thread, so the writer only gets finished bytes and
// does not depend on the caller's fields. The fields are copied last: one named "ts" or "level"
// replaces the standard value.
void DiagnosticLog::writeRecord(DiagnosticLevel level, const QString& name, const Json& fields, qint64 wallMicros,
                                const QString& session) {
  Json record = Json::object();
  record["ts"] = formatTimestamp(wallMicros).toStdString();
  record["session"] = session.toStdString();
  record["level"] = toStorageName(level).toStdString();
  record["name"] = name.toStdString();
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      record[it.key()] = it.value();
    }
  }
  // Invalid UTF-8 in a field must not make the record (or the caller) fail.
  QByteArray line = QByteArray::fromStdString(record.dump(-1, ' ', false, Json::error_handler_t::replace));
  line.append('\n');
  writerPool()->start([line = std::move(line)] { writeLine(line); });
}

void DiagnosticLog::event(const QString& name, const Json& fields) {
  enqueue(DiagnosticLevel::event, name, fields);
}

void DiagnosticLog::state(const QString& name, const Json& fields) {
  // The last argument forces the record through when the log is not verbose.
  enqueue(DiagnosticLevel::event, name, fields, true);
}

void DiagnosticLog::slow(const QString& name, std::chrono::microseconds duration, const Json& fields) {
  if (!acceptsRecords()) {
    return;
  }
  Json record = Json::object();
  record["tookMs"] = duration.count() / 1000;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      record[it.key()] = it.value();
    }
  }
  enqueue(DiagnosticLevel::slow, name, record);
}

void DiagnosticLog::error(const QString& name, const QString& errorText, const QString& stack) {
  if (!acceptsRecords()) {
    return;
  }
  Json record = Json::object();
  record["error"] = cutErrorText(errorText).toStdString();
  // A null stack leaves the entry out, while an empty but non-null one is written as an empty
  // text.
  if (!stack.isNull()) {
    record["stack"] = firstStackFrames(stack).toStdString();
  }
  enqueue(DiagnosticLevel::error, name, record);
}

void DiagnosticLog::error(const QString& name, const std::exception_ptr& failure, const QString& stack) {
  if (!acceptsRecords()) {
    return;
  }
  error(name, describeError(failure), stack);
}



// The ellipsis comes on top of the limit: with a limit of 240, a text of 300 becomes 241 long and
// one of 240 stays whole. Cutting a cut text again with the same limit gives the same text, so
// describeError and error may both do it.
QString DiagnosticLog::cutErrorText(const QString& text, int limit) {
  if (text.size() <= limit) {
    return text;
  }
  return text.left(limit) + QStringLiteral("…");
}

