#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// The host's diagnostic lines go to standard output, each starting with its bracketed topic.
// Inline: the canvas web view's own library writes them too.
inline void hostLog(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}
