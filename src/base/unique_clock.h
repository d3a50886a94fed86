#pragma once

#include <QString>
#include <QtGlobal>

// Microseconds since the Unix epoch on the program's clock, never the same value twice and
// never lower than the last one (a tie or a clock set back is bumped by 1 us past it), so
// time-based ids and temporary names stay unique.
qint64 uniqueMicrosecondsSinceEpoch();

// "prefix" followed by uniqueMicrosecondsSinceEpoch(), e.g. "task-1774090683123456".
QString makeTimeId(const QString& prefix);
