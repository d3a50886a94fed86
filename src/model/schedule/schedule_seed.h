#pragma once

#include <QDateTime>
#include <QStringList>
#include <vector>

#include "model/schedule/schedule_event.h"

// The eight sample events of a new workspace relative to now, in the seed's order.
std::vector<ScheduleEvent> buildSampleEvents(const QDateTime& now);
QStringList buildDefaultScheduleCategories();
