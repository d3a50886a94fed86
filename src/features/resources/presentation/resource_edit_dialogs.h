#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "model/resources/resources_records.h"

class QWidget;
class ShellServices;

// The four editors of register records. Each opens modally over the context's window, checks
// its own fields when saving, hands the whole record to the register and closes once it is
// stored; a refusal shows the register's message in the snack bar and keeps everything typed.
// Without a record the dialog creates one.
QCoro::Task<void> showResourceHostEditDialog(QPointer<ShellServices> services, QWidget* context,
                                             std::optional<ResourceHost> host);
QCoro::Task<void> showResourcePortEditDialog(QPointer<ShellServices> services, QWidget* context,
                                             std::optional<ResourcePort> port);
QCoro::Task<void> showResourcePortPlanEditDialog(QPointer<ShellServices> services, QWidget* context,
                                                 std::optional<ResourcePortPlan> plan);
QCoro::Task<void> showResourceRedisDatabasePlanEditDialog(QPointer<ShellServices> services, QWidget* context,
                                                          std::optional<ResourceRedisDatabasePlan> plan);

// The pieces a host's alias text is cut into: at every run of commas, full-width commas and
// line feeds; the pieces as typed (the register trims them and drops empty ones).
QStringList splitResourceAliases(const QString& text);
