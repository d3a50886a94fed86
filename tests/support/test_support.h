#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <exception>
#include <optional>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

// Wait, running the event loop, until the condition holds (five seconds at most), then check it.
// Use these, not Qt's QTRY_* macros: on a timeout those leave a gtest test silently, as passed.
#define QTRY_EQ(actual, expected)                                         \
  do {                                                                    \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); }, 5000); \
    EXPECT_EQ(actual, expected);                                          \
  } while (0)
#define QTRY_TRUE(condition) \
  EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000)) << #condition

// A temporary folder that lives as long as the test; never the real home.
class TempRoot {
 public:
  TempRoot() { EXPECT_TRUE(dir_.isValid()); }
  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const { return dir_.path() + u'/' + relative; }

 private:
  QTemporaryDir dir_;
};

QByteArray readFileBytes(const QString& path);

// A run of an outside program (keepassxc-cli, python3) with the input on its standard input
// and a bounded wait; a program that does not start or end fails the test.
struct ToolRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};
ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                int timeoutMs = 180000);
QString readFileText(const QString& path);
void writeFileText(const QString& path, const QString& text);
void writeFileBytes(const QString& path, const QByteArray& bytes);
// Names of the entries in a folder, sorted, hidden ones included.
QStringList folderEntries(const QString& path);

// Runs the task to its end on a nested event loop and hands back its value; an exception
// thrown by the task is rethrown here (QCoro::waitFor alone would never return then).
template <typename T>
T await(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  std::optional<T> value;
  QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr& err, std::optional<T>& out) -> QCoro::Task<void> {
    try {
      out.emplace(co_await std::move(inner));
    } catch (...) {
      err = std::current_exception();
    }
  }(std::move(task), error, value));
  if (error) {
    std::rethrow_exception(error);
  }
  return std::move(*value);
}

inline void await(QCoro::Task<void>&& task) {
  std::exception_ptr error;
  QCoro::waitFor([](QCoro::Task<void> inner, std::exception_ptr& err) -> QCoro::Task<void> {
    try {
      co_await std::move(inner);
    } catch (...) {
      err = std::current_exception();
    }
  }(std::move(task), error));
  if (error) {
    std::rethrow_exception(error);
  }
}
