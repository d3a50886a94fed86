#include "features/it_tools/domain/generator_tool_outcome.h"

#include <QStringList>

QStringList generatorToolOutputEntries(const QString& output) {
  QStringList entries;
  for (const QString& piece : output.split(u'\n')) {
    const QString entry = piece.trimmed();  // also drops the CR of a CR LF
    if (!entry.isEmpty()) entries.append(entry);
  }
  return entries;
}
