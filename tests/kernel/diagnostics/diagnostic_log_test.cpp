/*
 * Drives the process-wide diagnostic log against real files in temporary folders and reads the
 * written JSON lines back, one object a line. A configure call opens a folder and sets the verbose
 * switch, records follow, and a flush must be awaited before the file is read; close ends the
 * session so that the next test can begin its own. A hand-moved clock makes timestamps, session
 * ids and durations exact. The later tests cover how the folder and the switch are chosen from the
 * environment, and how the log folder is opened for the user.
 */
#include <QFileInfo>
#include <QThread>
#include <stdexcept>
#include <thread>

#include <qcoro/qcorotimer.h>

#include "app/diagnostics/diagnostic_exporter.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/diagnostics/diagnostic_startup.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/test_support.h"
#include "support/json_text.h"

namespace {

// A clock the test moves by hand: "ts", the session id and the stopwatch all read it.
struct ManualClock : FakeClock {
  // Time stands still at this microsecond count until a test calls set or advance, so a measured
  // duration is exactly what the test added.
  ManualClock() : FakeClock(1781000000000000) {}
};

// Returns the parsed lines in file order; a missing file counts as no records. A malformed line
// fails the test but does not stop the reading, so the later lines are still there for the
// caller's checks.
std::vector<Json> readRecords(const QString& file) {
  std::vector<Json> records;
  if (!QFileInfo::exists(file)) {
    return records;
  }
  // Each record ends in a line feed, so two records split into three pieces and the last one, at
  // index 2, is empty. An empty piece anywhere earlier means a stray line feed inside the file.
  const QList<QByteArray> lines = readFileBytes(file).split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) {
      EXPECT_EQ(i, lines.size() - 1) << "only the last line may be empty";
      continue;
    }
    const std::optional<Json> parsed = parseJson(lines[i]);
    EXPECT_TRUE(parsed && parsed->is_object()) << lines[i].toStdString();
    if (parsed) {
      records.push_back(*parsed);
    }
  }
  return records;
}

// Gives each test its own root folder, while the log itself is shared by the whole process through
// static calls.
class DiagnosticLogTest : public ::testing::Test {
 protected:
  // Without this the next test would start with this test's folder still open. It runs before
  // root_ is destroyed, so the log lets go of its file before the folder goes.
  void TearDown() override { await(DiagnosticLog::close()); }
  void configure(bool verbose) { await(DiagnosticLog::configure(folder(), verbose)); }
  QString folder() const { return root_.file(QStringLiteral("logs")); }
  // Number 0 is the file being written; 1 is the newest rotated file and 2 the oldest.
  QString logFile(int number) const {
    return folder() + (number == 0 ? QStringLiteral("/diagnostic.log") : QStringLiteral("/diagnostic.%1.log").arg(number));
  }
  // Flushes first, because a record handed to the log need not be on disk yet. Only the current
  // file is read, so rotated records don't show up here.
  std::vector<Json> records() {
    await(DiagnosticLog::flush());
    return readRecords(logFile(0));
  }

  TempRoot root_;
};

TEST_F(DiagnosticLogTest, RecordsCarryTheirHeaderThenTheirFieldsInOrder) {
  ManualClock clock;
  // Set before configure, because the session id is taken from the clock at the moment the log
  // starts.
  clock.set(1781000000123456);  // microseconds not zero: six fraction digits
  configure(true);
  EXPECT_EQ(DiagnosticLog::currentFile(), folder() + QStringLiteral("/diagnostic.log"));
  DiagnosticLog::event(QStringLiteral("route.change"), Json{{"route", "boards"}});
  clock.set(1781000000123000);  // whole milliseconds: three fraction digits
  // The keys are deliberately not in alphabetical order: they must come out as given, not sorted,
  // and a null value must stay as a field.
  DiagnosticLog::state(QStringLiteral("app_start"), Json{{"zeta", 1}, {"alpha", nullptr}});
  // 123999 microseconds are written as tookMs 123: the fraction is cut off, not rounded up to 124.
  DiagnosticLog::slow(QStringLiteral("workspace.persist"), std::chrono::microseconds(123999),
                      Json{{"modules", "schedule"}});
  DiagnosticLog::error(QStringLiteral("workspace.load"), QStringLiteral("boom"), QStringLiteral("a\nb"));
  // An exception pointer supplies the error text through what(); no stack is known for it, so that
  // record ends at the error key.
  DiagnosticLog::error(QStringLiteral("notes.scan"), std::make_exception_ptr(std::runtime_error("bad")));

  const std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 5u);
  // The id is the start time in microseconds, written in base 36 with capital letters. The clock
  // moves on before the second record, yet all five carry the same id.
  const QString session = QString::number(Q_INT64_C(1781000000123456), 36).toUpper();
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keysOf(lines[0]), (Keys{"ts", "session", "level", "name", "route"}));
  EXPECT_EQ(keysOf(lines[1]), (Keys{"ts", "session", "level", "name", "zeta", "alpha"}));
  EXPECT_EQ(keysOf(lines[2]), (Keys{"ts", "session", "level", "name", "tookMs", "modules"}));
  EXPECT_EQ(keysOf(lines[3]), (Keys{"ts", "session", "level", "name", "error", "stack"}));
  EXPECT_EQ(keysOf(lines[4]), (Keys{"ts", "session", "level", "name", "error"}));
  for (const Json& line : lines) {
    EXPECT_EQ(line["session"], session.toStdString());
  }
  // The first record was made at .123456 and the second at .123000, so both share this local time
  // to the millisecond and the first only adds the digits 456.
  const QString expectedTs = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1781000000123), Qt::LocalTime)
                                 .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  EXPECT_EQ(lines[0]["ts"], (expectedTs + QStringLiteral("456")).toStdString());
  EXPECT_EQ(lines[1]["ts"], expectedTs.toStdString());
  EXPECT_EQ(lines[0]["level"], "event");
  EXPECT_EQ(lines[2]["level"], "slow");
  EXPECT_EQ(lines[2]["tookMs"], 123);
  EXPECT_EQ(lines[3]["level"], "error");
  EXPECT_EQ(lines[3]["error"], "boom");
  EXPECT_EQ(lines[4]["error"], "bad");
  EXPECT_TRUE(lines[1]["alpha"].is_null());
}

TEST_F(DiagnosticLogTest, EventsNeedVerboseWhileStateSlowAndErrorDoNot) {
  configure(false);
  // The only record made here that must be missing from the file, since the verbose switch is off.
  DiagnosticLog::event(QStringLiteral("route.change"), Json{{"route", "notes"}});
  DiagnosticLog::state(QStringLiteral("app_start"));
  DiagnosticLog::slow(QStringLiteral("notes.scan"), std::chrono::milliseconds(150));
  DiagnosticLog::error(QStringLiteral("notes.write"), QStringLiteral("disk full"));
  std::vector<std::string> names;
  for (const Json& record : records()) {
    names.push_back(record["name"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"app_start", "notes.scan", "notes.write"}));
}

TEST_F(DiagnosticLogTest, RecordsBeforeTheStartWaitForItAndNothingIsWrittenAfterClose) {
  ManualClock clock;
  // Puts the log back into its state before the first configure, where it takes records and holds
  // them. A closed log, by contrast, refuses them, as the end of this test shows.
  detail::restartDiagnosticLog();
  EXPECT_TRUE(DiagnosticLog::acceptsRecords());
  DiagnosticLog::state(QStringLiteral("early"));
  DiagnosticLog::event(QStringLiteral("early.verbose"));  // the switch is not known yet
  auto measured = DiagnosticLog::measure(QStringLiteral("early.measured"), [&clock]() -> QCoro::Task<void> {
    clock.advance(std::chrono::microseconds(150000));  // slow: recorded whatever the switch says
    co_return;
  });
  await(std::move(measured));
  // Settles what happens to the waiting records: with verbose off, early.verbose is dropped, while
  // early and the slow measurement are written.
  configure(false);
  DiagnosticLog::state(QStringLiteral("kept"));
  await(DiagnosticLog::close());
  EXPECT_FALSE(DiagnosticLog::isEnabled());
  EXPECT_FALSE(DiagnosticLog::acceptsRecords());
  DiagnosticLog::state(QStringLiteral("late"));
  const std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 3u);
  // In the order they were made, with the time they were made and the session of the start.
  EXPECT_EQ(lines[0]["name"], "early");
  EXPECT_EQ(lines[1]["name"], "early.measured");  // timed although the log was not running yet
  EXPECT_EQ(lines[2]["name"], "kept");
  EXPECT_EQ(lines[0]["session"], lines[2]["session"]);
  // Comparing as text works because both stamps have the same layout: the clock reads whole
  // milliseconds both times, .000 for the first and .150 for the last.
  EXPECT_LT(lines[0]["ts"].get<std::string>(), lines[2]["ts"].get<std::string>());
}

TEST_F(DiagnosticLogTest, AStartThatFailsDropsWhatWaitedForIt) {
  detail::restartDiagnosticLog();
  DiagnosticLog::state(QStringLiteral("early"));
  // An ordinary file at this path makes it impossible to create a folder below it, whatever rights
  // the user running the test has.
  writeFileText(root_.file(QStringLiteral("blocked")), QStringLiteral("a file where the folder would be"));
  await(DiagnosticLog::configure(root_.file(QStringLiteral("blocked/logs")), true));
  EXPECT_FALSE(DiagnosticLog::acceptsRecords());
  // A failed start is not final: a second configure opens the log normally. The early record must
  // not turn up in it, since it was dropped with the failed start.
  configure(true);
  DiagnosticLog::state(QStringLiteral("after"));
  const std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "after");
}

TEST_F(DiagnosticLogTest, ConfigureStillKnowsItsFolderAfterTheCallersTextIsGone) {
  configure(false);  // a configuration to close first, so the new one waits before it opens
  // The lambda returns the task without awaiting it, so temporary is destroyed while configure is
  // still waiting for the old log to close. A coroutine that kept only a reference to its
  // parameter would read freed memory when it resumes.
  QCoro::Task<void> pending = [this] {
    QString temporary = folder() + QStringLiteral("/next");
    return DiagnosticLog::configure(temporary, true);
  }();
  // Whatever reuses the released text's memory must not become the log folder.
  std::vector<QString> fillers;
  // Each filler is as long as the folder plus the five characters of /next, so it asks for a block
  // of the same size as the freed one and is likely to land in it.
  for (int i = 0; i < 64; ++i) {
    fillers.push_back(QString(folder().size() + 5, QChar(u'x' + i % 3)));
  }
  await(std::move(pending));
  ASSERT_TRUE(DiagnosticLog::isEnabled());
  EXPECT_EQ(DiagnosticLog::currentFile(), folder() + QStringLiteral("/next/diagnostic.log"));
  DiagnosticLog::state(QStringLiteral("kept"));
  await(DiagnosticLog::flush());
  EXPECT_EQ(readRecords(folder() + QStringLiteral("/next/diagnostic.log")).size(), 1u);
}
TEST_F(DiagnosticLogTest, MeasureRecordsSlowFromOneHundredMillisecondsOn) {
  ManualClock clock;
  struct Case {
    bool verbose;
    qint64 tookMicros;
    const char* level;  // nullptr: no record
    int tookMs;
  };
  // The threshold is 100000 microseconds and is inclusive. One microsecond less gives no record
  // when quiet and an event with tookMs 99 when verbose; from the threshold on the level is slow
  // either way. 250700 becomes 250, again cut and not rounded.
  const Case cases[] = {
      {false, 99999, nullptr, 0},  {false, 100000, "slow", 100}, {false, 250700, "slow", 250},
      {true, 99999, "event", 99},  {true, 0, "event", 0},        {true, 100000, "slow", 100},
  };
  for (const Case& c : cases) {
    configure(c.verbose);
    int fieldCalls = 0;
    const int result = await(DiagnosticLog::measure(
        QStringLiteral("workspace.persist"),
        [&clock, &c]() -> QCoro::Task<int> {
          clock.advance(std::chrono::microseconds(c.tookMicros));
          co_return 42;
        },
        [&fieldCalls] {
          ++fieldCalls;
          return Json{{"modules", "schedule,uiState"}, {"events", 3}};
        }));
    // The action's own value comes back unchanged whether or not a record was written.
    EXPECT_EQ(result, 42);
    const std::vector<Json> lines = records();
    const std::string label = std::to_string(c.tookMicros) + (c.verbose ? " verbose" : " quiet");
    if (c.level == nullptr) {
      EXPECT_TRUE(lines.empty()) << label;
      EXPECT_EQ(fieldCalls, 0) << label << ": fields are built only for a record";
    } else {
      ASSERT_EQ(lines.size(), 1u) << label;
      EXPECT_EQ(lines[0]["level"], c.level) << label;
      EXPECT_EQ(lines[0]["tookMs"], c.tookMs) << label;
      // The caller's fields come after tookMs in their given order, which leaves events as the
      // last key.
      EXPECT_EQ(keysOf(lines[0]).back(), "events") << label;
      EXPECT_EQ(fieldCalls, 1) << label;
    }
    // Opening an existing file appends to it, so each case closes the log and deletes the file;
    // otherwise the next case would count this one's record too.
    await(DiagnosticLog::close());
    QFile::remove(logFile(0));
  }
}

TEST_F(DiagnosticLogTest, MeasurePassesFailuresOnAfterAnErrorRecord) {
  configure(false);
  EXPECT_THROW(await(DiagnosticLog::measure(QStringLiteral("workspace.load"),
                                            []() -> QCoro::Task<void> {
                                              throw std::runtime_error("root vanished");
                                              // Never reached, but it makes the lambda a
                                              // coroutine. The exception is then stored in the
                                              // task and rethrown when awaited, instead of
                                              // escaping from the call itself.
                                              co_return;
                                            })),
               std::runtime_error);
  const std::vector<Json> lines = records();
  // The failure gives a single error record even with verbose off, and no slow or event record
  // beside it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["level"], "error");
  EXPECT_EQ(lines[0]["name"], "workspace.load");
  EXPECT_EQ(lines[0]["error"], "root vanished");

  await(DiagnosticLog::close());
  // With logging off the action still runs and its value or failure still arrives.
  EXPECT_EQ(await(DiagnosticLog::measure(QStringLiteral("x"), []() -> QCoro::Task<QString> {
              co_return QStringLiteral("v");
            })),
            QStringLiteral("v"));
  EXPECT_THROW(await(DiagnosticLog::measure(QStringLiteral("x"),
                                            []() -> QCoro::Task<int> {
                                              throw std::logic_error("off");
                                              co_return 1;
                                            })),
               std::logic_error);
}

TEST_F(DiagnosticLogTest, ErrorRecordsCutTheirTextAndKeepSixStackLines) {
  configure(false);
  const QString five = QString(500, u'e');
  struct Case {
    QString error;
    QString stack;  // null: no stack given
    QString loggedError;
    std::optional<QString> loggedStack;
  };
  // The first two rows pin the limit: 500 characters stay whole, 501 are cut to 500 plus the
  // ellipsis. Blank stack lines are dropped before the six are counted, so the third row keeps 1,
  // 3, 4, 5, 6 and 7 and loses 8. The fourth row loses its carriage return but keeps its leading
  // spaces.
  const std::vector<Case> cases = {
      {five, QString(), five, std::nullopt},
      {five + u'x', QString(), five + QStringLiteral("…"), std::nullopt},
      {QStringLiteral("e"), QStringLiteral("1\n \n3\n4\n5\n6\n7\n8"), QStringLiteral("e"),
       QStringLiteral("1\n3\n4\n5\n6\n7")},
      {QStringLiteral("e"), QStringLiteral("  #0 a\r\n\n\t\n  #1 b"), QStringLiteral("e"), QStringLiteral("  #0 a\n  #1 b")},
      {QStringLiteral("e"), QStringLiteral(""), QStringLiteral("e"), QStringLiteral("")},
  };
  for (const Case& c : cases) {
    DiagnosticLog::error(QStringLiteral("notes.write"), c.error, c.stack);
  }
  // An int can be thrown but has no what(), so the record falls back to a fixed text.
  DiagnosticLog::error(QStringLiteral("notes.write"), std::make_exception_ptr(42));
  const std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(QString::fromStdString(lines[i]["error"]), cases[i].loggedError) << i;
    if (cases[i].loggedStack) {
      EXPECT_EQ(QString::fromStdString(lines[i]["stack"]), *cases[i].loggedStack) << i;
    } else {
      // Without a stack the key is left out altogether, not written as null.
      EXPECT_FALSE(lines[i].contains("stack")) << i;
    }
  }
  EXPECT_EQ(lines.back()["error"], "unknown error");
  // The ellipsis comes on top of the limit, so the cut text is 241 characters long here.
  EXPECT_EQ(DiagnosticLog::cutErrorText(QString(241, u'a'), 240), QString(240, u'a') + QStringLiteral("…"));
}

TEST_F(DiagnosticLogTest, RotationKeepsThreeFilesOfAtMostTwoMebibytes) {
  ManualClock clock;  // a fixed clock gives every record the same length
  const QString current = logFile(0);
  const QString first = logFile(1);
  const QString second = logFile(2);
  configure(false);
  DiagnosticLog::state(QStringLiteral("probe"), Json{{"n", 1}});
  await(DiagnosticLog::flush());
  // Measured rather than calculated, because the length depends on the header and the session id.
  // The probes below have the same length, as n stays one digit and the clock does not move.
  const qint64 lineBytes = QFileInfo(current).size();
  await(DiagnosticLog::close());

  // A restart appends, and the bytes already there count towards the limit.
  const QByteArray filler = QByteArray(DiagnosticLog::kMaxFileBytes - 2 * lineBytes - 1, 'x') + '\n';
  writeFileText(current, QString::fromLatin1(filler));
  writeFileText(first, QStringLiteral("older\n"));
  writeFileText(second, QStringLiteral("oldest\n"));
  configure(false);
  DiagnosticLog::state(QStringLiteral("probe"), Json{{"n", 1}});
  await(DiagnosticLog::flush());
  EXPECT_EQ(QFileInfo(current).size(), DiagnosticLog::kMaxFileBytes - lineBytes);
  DiagnosticLog::state(QStringLiteral("probe"), Json{{"n", 1}});  // exactly at the limit: stays
  await(DiagnosticLog::flush());
  EXPECT_EQ(QFileInfo(current).size(), DiagnosticLog::kMaxFileBytes);
  EXPECT_EQ(readFileText(first), QStringLiteral("older\n"));

  DiagnosticLog::state(QStringLiteral("probe"), Json{{"n", 2}});  // one byte over: rotates first
  await(DiagnosticLog::flush());
  // Rotation moves every file one number up: older goes from 1 to 2, the full file becomes 1, and
  // the text that was in 2 is gone. The record that did not fit then starts the new current file.
  EXPECT_EQ(readFileText(second), QStringLiteral("older\n"));
  EXPECT_EQ(QFileInfo(first).size(), DiagnosticLog::kMaxFileBytes);
  const std::vector<Json> fresh = records();
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["n"], 2);

  // A single line larger than the limit still lands, in a file of its own.
  DiagnosticLog::state(QStringLiteral("huge"), Json{{"pad", std::string(DiagnosticLog::kMaxFileBytes, 'p')}});
  DiagnosticLog::state(QStringLiteral("after"));
  const std::vector<Json> last = records();
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0]["name"], "after");
  // Two rotations have passed since the n 2 record was current, so it now sits in the second file
  // with the huge line between it and the newest record.
  EXPECT_EQ(readRecords(first).at(0)["name"], "huge");
  EXPECT_EQ(readRecords(second).at(0)["n"], 2);
}

// Four threads write 200 long records each at the same time. A line torn apart by another would no
// longer parse and would fail in readRecords; a lost one would show in the count of 800.
TEST_F(DiagnosticLogTest, LinesFromManyThreadsNeverInterleave) {
  configure(true);
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        DiagnosticLog::event(QStringLiteral("bench.line"),
                             Json{{"thread", t}, {"i", i}, {"pad", std::string(300, 'a' + t)}});
      }
    });
  }
  for (std::thread& thread : threads) {
    // Joining before the flush makes sure that every record has been handed over by the time the
    // file is read.
    thread.join();
  }
  const std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
  // Holds the next i expected from each thread. Records of different threads may mix in any order,
  // but within one thread i has to run from 0 upwards without a gap.
  std::vector<int> next(kThreads, 0);
  for (const Json& line : lines) {
    const int thread = line["thread"];
    EXPECT_EQ(line["i"], next[thread]++) << "one thread's records keep their order";
  }
}

TEST(DiagnosticStartup, VerboseSwitchReadsTheVariableBeforeTheMarkerFile) {
  TempRoot root;
  const QString marked = root.file(QStringLiteral("marked"));
  writeFileText(marked + QStringLiteral("/verbose"), QString());
  struct Case {
    std::optional<QByteArray> variable;
    bool markerFile;
    bool verbose;
  };
  // The value is trimmed and compared without regard to case, so " Yes " and "TRUE" switch verbose
  // on. Any other set value, even "on", switches it off and overrules the marker file. A value of
  // spaces alone counts as unset and leaves the choice to the marker.
  const Case cases[] = {
      {QByteArray(" Yes "), false, true}, {QByteArray("TRUE"), false, true}, {QByteArray("1"), false, true},
      {QByteArray("0"), true, false},     {QByteArray("on"), true, false},   {QByteArray("   "), true, true},
      {std::nullopt, true, true},         {std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    EnvGuard env("ORVIK_DIAGNOSTIC_VERBOSE", c.variable);
    const QString folder = c.markerFile ? marked : root.file(QStringLiteral("plain"));
    EXPECT_EQ(diagnosticsVerboseEnabled(folder), c.verbose)
        << (c.variable ? c.variable->toStdString() : "<unset>") << " marker=" << c.markerFile;
  }
}

TEST(DiagnosticStartup, LogFolderLiesBesideTheLauncherFileUnderTheHome) {
  // Spaces around the home are trimmed first; a home of nothing but spaces gives no path at all,
  // rather than one starting at the root.
  EXPECT_EQ(desktopDiagnosticsPathFor(QStringLiteral(" /home/me ")),
            QStringLiteral("/home/me/Library/Application Support/Orvik/diagnostics"));
  EXPECT_EQ(desktopDiagnosticsPathFor(QStringLiteral("  ")), std::nullopt);
  {
    // With both variables set, USERPROFILE wins; HOME is used once USERPROFILE is unset, as the
    // next block shows.
    EnvGuard profile("USERPROFILE", QByteArray("/users/win"));
    EnvGuard home("HOME", QByteArray("/home/me"));
    EXPECT_EQ(defaultDiagnosticsDirectory(),
              QStringLiteral("/users/win/Library/Application Support/Orvik/diagnostics"));
  }
  {
    EnvGuard profile("USERPROFILE", std::nullopt);
    EnvGuard home("HOME", QByteArray("/home/me"));
    EXPECT_EQ(defaultDiagnosticsDirectory(),
              QStringLiteral("/home/me/Library/Application Support/Orvik/diagnostics"));
  }
  {
    // A blank home falls back to the per-user application data folder.
    EnvGuard profile("USERPROFILE", QByteArray(""));
    const std::optional<QString> fallback = defaultDiagnosticsDirectory();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(fallback->endsWith(QStringLiteral("/diagnostics")));
    EXPECT_FALSE(fallback->contains(QStringLiteral("Library/Application Support/Orvik")));
  }
}

TEST(DiagnosticStartup, StartWritesTheStartRecordIntoTheHomesLogFolder) {
  TempRoot home;
  // Must be unset, or a value from the surrounding environment would win over HOME and the log
  // would land outside the temporary home.
  EnvGuard profile("USERPROFILE", std::nullopt);
  EnvGuard homeVar("HOME", home.path().toUtf8());
  EnvGuard verbose("ORVIK_DIAGNOSTIC_VERBOSE", std::nullopt);
  await(initDiagnostics());
  const QString folder = home.file(QStringLiteral("Library/Application Support/Orvik/diagnostics"));
  EXPECT_EQ(DiagnosticLog::currentFile(), folder + QStringLiteral("/diagnostic.log"));
  EXPECT_FALSE(DiagnosticLog::isVerbose());
  await(DiagnosticLog::flush());
  const std::vector<Json> lines = readRecords(folder + QStringLiteral("/diagnostic.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["name"], "app_start");
  // Verbose is off and the record is still there: the level event alone does not tell whether a
  // record needed the switch.
  EXPECT_EQ(lines[0]["level"], "event");
  EXPECT_EQ(keysOf(lines[0]), (std::vector<std::string>{"ts", "session", "level", "name", "platform", "isWeb",
                                                          "appVersion", "osVersion", "logFile"}));
  EXPECT_EQ(lines[0]["isWeb"], false);
  EXPECT_EQ(lines[0]["logFile"], (folder + QStringLiteral("/diagnostic.log")).toStdString());
  EXPECT_FALSE(std::string(lines[0]["appVersion"]).empty());
  // The program's own folder and its log folder are this user's alone.
  for (const QString& made : {folder, home.file(QStringLiteral("Library/Application Support/Orvik"))}) {
    EXPECT_EQ(QFileInfo(made).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFileDevice::Permissions())
        << made.toStdString();
  }
  // These tests have no fixture to close the log for them, so it is closed here, before the
  // temporary home is removed.
  await(DiagnosticLog::close());
}

TEST(DiagnosticStartup, UnwritableFolderLeavesLoggingOff) {
  TempRoot root;
  writeFileText(root.file(QStringLiteral("blocked")), QStringLiteral("a file, not a folder"));
  await(DiagnosticLog::configure(root.file(QStringLiteral("blocked/logs")), true));
  EXPECT_FALSE(DiagnosticLog::isEnabled());
  // After a failed start there is no current file to name, and the flush below must still complete
  // instead of waiting for a writer.
  EXPECT_EQ(DiagnosticLog::currentFile(), std::nullopt);
  DiagnosticLog::state(QStringLiteral("dropped"));  // does nothing, throws nothing
  await(DiagnosticLog::flush());
}

TEST_F(DiagnosticLogTest, ExportOpensTheFolderOrSaysWhyNot) {
  int opened = 0;
  // Stands in for the system's folder opener and only counts its calls, so the test can tell a
  // refused export from one that went through.
  const auto opener = [&opened](const QString&) -> QCoro::Task<void> {
    ++opened;
    co_return;
  };
  // The log has not been configured in this test, so the export must give up before it reaches the
  // opener.
  const DiagnosticExportResult off = await(DiagnosticExporter::exportTo(opener));
  EXPECT_FALSE(off.ok);
  EXPECT_EQ(off.message, QStringLiteral("诊断日志未启用"));
  EXPECT_EQ(opened, 0);

  configure(false);
  const DiagnosticExportResult done = await(DiagnosticExporter::exportTo(opener));
  EXPECT_TRUE(done.ok);
  EXPECT_EQ(done.message, QStringLiteral("已打开诊断日志目录"));
  EXPECT_EQ(done.path, QFileInfo(folder()).absoluteFilePath());
  EXPECT_EQ(opened, 1);

  const std::string longError(300, 'z');
  const DiagnosticExportResult failed =
      await(DiagnosticExporter::exportTo([&longError](const QString&) -> QCoro::Task<void> {
        throw std::runtime_error(longError);
        co_return;
      }));
  EXPECT_FALSE(failed.ok);
  // Of the 300 characters 240 are kept, followed by the ellipsis. The limit applies to the error
  // text alone, so the prefix comes on top.
  EXPECT_EQ(failed.message, QStringLiteral("导出失败：") + QString(240, u'z') + QStringLiteral("…"));
  EXPECT_TRUE(failed.path.isEmpty());

  const std::vector<Json> lines = records();
  // Three exports leave two records: the first ran while the log was off. The successful one names
  // the folder it opened, the failed one is an error record without a stack.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "diagnostics.export");
  EXPECT_EQ(lines[0]["ok"], true);
  EXPECT_EQ(lines[0]["directory"], done.path.toStdString());
  EXPECT_EQ(lines[1]["level"], "error");
  EXPECT_FALSE(lines[1].contains("stack"));
}

}  // namespace
