/*
 * Keeps failed writes, one entry per WriteQueue key, until resolved() removes them. retryAll()
 * runs the stored retries but leaves the entries in place, so labels() and isEmpty() go on
 * reporting a write until its success is reported.
 */
#include "app/storage/write_retries.h"

#include <algorithm>
#include <vector>

#include "app/storage/write_queue.h"

WriteRetries& WriteRetries::instance() {
  static WriteRetries* retries = new WriteRetries;  // lives until the process ends
  return *retries;
}

void WriteRetries::failed(const QString& key, const QString& label, std::function<void()> retry,
                          std::exception_ptr error) {
  WriteRetries& self = instance();
  const QString id = WriteQueue::key(key);
  auto found = self.entries_.find(id);
  // A repeated failure keeps its first order number, so its label does not move to the end of the
  // list.
  const quint64 order = found != self.entries_.end() ? found->second.order : self.nextOrder_++;
  self.entries_[id] = Entry{label, std::move(retry), error, order};
  self.lastError_ = error;
  Q_EMIT self.changed();
}

void WriteRetries::resolved(const QString& key) {
  WriteRetries& self = instance();
  if (self.entries_.erase(WriteQueue::key(key)) > 0) {
    // While other entries remain, the last error stays, whichever entry it came from.
    if (self.entries_.empty()) {
      self.lastError_ = nullptr;
    }
    Q_EMIT self.changed();
  }
}

void WriteRetries::retryAll() {
  WriteRetries& self = instance();
  // Taken out first: a retry that fails at once files itself again.
  std::vector<std::function<void()>> retries;
  for (auto& [key, entry] : self.entries_) {
    if (entry.retry) {
      retries.push_back(std::move(entry.retry));
    }
  }
  // A moved-from function has an unspecified value; clearing it makes a second retryAll() skip
  // entries whose retry has already been taken.
  for (auto& [key, entry] : self.entries_) {
    entry.retry = nullptr;
  }
  for (const std::function<void()>& retry : retries) {
    retry();
  }
}

QStringList WriteRetries::labels() {
  const WriteRetries& self = instance();
  std::vector<const Entry*> entries;
  for (const auto& [key, entry] : self.entries_) {
    entries.push_back(&entry);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  QStringList labels;
  for (const Entry* entry : entries) {
    // Entries sharing a label show it once, at the place of the earliest failure.
    if (!labels.contains(entry->label)) {
      labels.append(entry->label);
    }
  }
  return labels;
}

std::exception_ptr WriteRetries::lastError() { return instance().lastError_; }

bool WriteRetries::isEmpty() { return instance().entries_.empty(); }
