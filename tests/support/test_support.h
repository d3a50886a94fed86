#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <exception>
#include <optional>
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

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
QString readFileText(const QString& path);
void writeFileText(const QString& path, const QString& text);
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
