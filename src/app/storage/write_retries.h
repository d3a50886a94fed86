#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>

// The writes a module made on its own (outside the whole-state write) that failed and are to be
// tried again: each is kept under its key (the file it writes) with a label for the user and
// the way to try it again, until a write of that key succeeds. They are tried again with the
// next persist and before the program quits. UI thread only.
class WriteRetries : public QObject {
  Q_OBJECT
 public:
  static WriteRetries& instance();

  // A write of key failed; retry runs it again (with what it had to write). A later failure of
  // the same key replaces the earlier one: the later write carries the newer content.
  static void failed(const QString& key, const QString& label, std::function<void()> retry, std::exception_ptr error);
  // A write of key succeeded, or its module gave it up (logged): nothing of it is left to try.
  static void resolved(const QString& key);
  // Hands every kept write back to its module, which queues it again; each comes back here
  // through failed() or resolved().
  static void retryAll();
  // The labels of the writes not saved, each once, in the order they first failed.
  static QStringList labels();
  // The failure of the write that failed last, or none.
  static std::exception_ptr lastError();
  static bool isEmpty();

 Q_SIGNALS:
  // The set of failed writes changed.
  void changed();

 private:
  struct Entry {
    QString label;
    std::function<void()> retry;
    std::exception_ptr error;
    quint64 order = 0;
  };
  std::map<QString, Entry> entries_;
  quint64 nextOrder_ = 0;
  std::exception_ptr lastError_;
};
