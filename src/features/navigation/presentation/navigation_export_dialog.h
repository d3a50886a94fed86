#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "model/navigation/navigation_records.h"

class QWidget;

// "导出为网页": one checkbox per space (all ticked at first), "全选"/"取消全选", and "导出" while
// at least one is ticked. The chosen ids, or none when dismissed.
QCoro::Task<std::optional<QSet<QString>>> showNavigatorExportDialog(QWidget* context, std::vector<NavSpace> spaces);
