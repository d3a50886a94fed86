#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/resources/resources_records.h"

class QWidget;
class ShellServices;

// "分配端口": a port on a host, from a port plan (preselected when given) or at a number the
// user names; the host starts as the first one the dialog offers unless hostId names one.
// Success closes it with "已分配端口 N" in the snack bar; a refusal keeps it open.
QCoro::Task<void> showResourcePortAllocationDialog(QPointer<ShellServices> services, QWidget* context,
                                                   std::optional<ResourcePortPlan> plan, QString hostId);
// "从规划分配Redis DB": a database number from a Redis plan (the given one, else the first).
QCoro::Task<void> showResourceRedisDatabaseAllocationDialog(QPointer<ShellServices> services, QWidget* context,
                                                            std::optional<ResourceRedisDatabasePlan> plan);
