#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

// The shared pickers: each is a small modal dialog over the context's window with "取消" and
// "确定"; dismissing it answers none. The date picker ("datePickerDialog") shows a calendar
// limited to first..last and opens on the initial date moved into that range (the nearer
// bound when outside); a double click on a day picks it. The time picker ("timePickerDialog")
// edits hours and minutes on a 24-hour clock.
QCoro::Task<std::optional<QDate>> showDatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last,
                                                       QString title = QStringLiteral("选择日期"));
QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget* context, QTime initial,
                                                       QString title = QStringLiteral("选择时间"));
