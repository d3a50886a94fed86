#include "app/shell/date_time_pickers.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/app_theme.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/managed_dialog.h"
#include "base/clock.h"

namespace {

// "取消" and "确定" at the bottom right; "确定" answers what `pick` reads.
template <typename T>
void addPickerActions(QDialog* dialog, QVBoxLayout* column, std::function<void(T)> closeWith,
                      std::function<T()> pick) {
  const DialogActions actions = dialogActions(dialog, QStringLiteral("确定"));
  actions.confirm->setDefault(true);
  column->addLayout(actions.row);
  QObject::connect(actions.confirm, &QPushButton::clicked, dialog, [closeWith, pick] { closeWith(pick()); });
}

}  // namespace

QCoro::Task<std::optional<QDate>> showDatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last,
                                                       QString title) {
  const QDate start = initial.isValid() ? std::clamp(initial, first, last) : first;
  auto task = showDialogWithManagedTextControllers<QDate>(
      context, [&](QWidget* parent, std::function<void(QDate)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("datePickerDialog"));
        dialog->setWindowTitle(title);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(dialogHeading(title, dialog));
        auto* calendar = new QCalendarWidget(dialog);
        calendar->setAccessibleName(title);
        // Month and weekday names follow the interface's language, not the system's.
        calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(start);
        const QDate today = currentLocalDate();
        QTextCharFormat todayFormat;
        todayFormat.setFontWeight(QFont::Bold);
        todayFormat.setForeground(QColor::fromRgba(AppColors::seed));
        calendar->setDateTextFormat(today, todayFormat);
        column->addWidget(calendar);
        addPickerActions<QDate>(dialog, column, closeWith, [calendar] { return calendar->selectedDate(); });
        QObject::connect(calendar, &QCalendarWidget::activated, dialog, [closeWith](QDate date) { closeWith(date); });
        calendar->setFocus();
        return dialog;
      });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget* context, QTime initial, QString title) {
  const QTime start = initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(9, 0);
  auto task = showDialogWithManagedTextControllers<QTime>(
      context, [&](QWidget* parent, std::function<void(QTime)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("timePickerDialog"));
        dialog->setWindowTitle(title);
        dialog->setMinimumWidth(280);
        auto* column = new QVBoxLayout(dialog);
        column->addWidget(dialogHeading(title, dialog));
        auto* editor = new QTimeEdit(start, dialog);
        editor->setAccessibleName(title);
        editor->setDisplayFormat(QStringLiteral("HH:mm"));
        editor->setWrapping(true);
        setTextStyle(editor, 22, QFont::DemiBold);
        column->addWidget(editor);
        addPickerActions<QTime>(dialog, column, closeWith, [editor] { return editor->time(); });
        editor->setFocus();
        return dialog;
      });
  co_return co_await std::move(task);
}
