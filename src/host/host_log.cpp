/*
 * Writes one line to standard output as UTF-8, flushed at once.
 */
#include "host/host_log.h"

#include <cstdio>

void hostLog(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}
