/*
 * Builds the text form of both scope enums from one shared list of value names.
 */
#include "model/schedule/schedule_edit.h"

namespace {

// The enums reach this as integers, so both must keep the same order of values; anything but 0 and
// 1 reads "all".
QString scopeValueName(int value) {
  switch (value) {
    case 0:
      return QStringLiteral("thisOccurrence");
    case 1:
      return QStringLiteral("thisAndFuture");
    default:
      return QStringLiteral("all");
  }
}

}  // namespace

QString toString(ScheduleRecurringEditScope scope) {
  return QStringLiteral("ScheduleRecurringEditScope.") + scopeValueName(static_cast<int>(scope));
}

QString toString(ScheduleRecurringDeleteScope scope) {
  return QStringLiteral("ScheduleRecurringDeleteScope.") + scopeValueName(static_cast<int>(scope));
}
