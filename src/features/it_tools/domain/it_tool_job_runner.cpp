/*
 * Keeps the set of busy keys and signals its changes: claim admits a key only until finish frees
 * it, and destruction asks the running jobs to stop through the shared stop source.
 */
#include "features/it_tools/domain/it_tool_job_runner.h"

ItToolJobRunner::ItToolJobRunner(const ItToolTabModel& tabs, QObject* parent) : QObject(parent), tabs_(tabs) {}

ItToolJobRunner::~ItToolJobRunner() { stop_->requestStop(); }

QThreadPool* ItToolJobRunner::pool() {
  static QThreadPool* const tools = makeWorkerPool(QStringLiteral("it-tools"), 2);
  return tools;
}

bool ItToolJobRunner::claim(const QString& key) {
  if (isBusy(key)) return false;
  busy_.insert(key);
  Q_EMIT busyChanged(key, true);
  return true;
}

void ItToolJobRunner::finish(const QString& key) {
  busy_.remove(key);
  Q_EMIT busyChanged(key, false);
}
