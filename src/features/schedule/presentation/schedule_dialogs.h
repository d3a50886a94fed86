#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/schedule/domain/schedule_labels.h"
#include "model/schedule/schedule_edit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The event editor's answer. Start, end and reminder are local date-times to the minute; the
// start may lie after the end (the create and update operations put that right).
struct ScheduleEditorResult {
  QString title;  // trimmed, never empty
  QDateTime start;
  QDateTime end;
  std::optional<QDateTime> reminderAt;
  QString repeat;  // "none", "daily" or "weekly"
  QString type;    // a category name
  QString description;  // trimmed
  bool allDay = false;
  bool autoCompleteWhenPastEnd = false;
};

// What the editor opens with besides its date and start time.
struct ScheduleEditorOptions {
  bool initialAllDay = false;
  bool initialAutoCompleteWhenPastEnd = false;
  QString initialDescription;
  std::optional<QDate> initialEndDate;             // none: the initial date
  std::optional<ScheduleTimeOfDay> initialEndTime;  // none: one hour after the start time
  std::optional<QDateTime> initialReminderAt;
  QString initialRepeat = QStringLiteral("none");
  QString initialTitle;
  QString initialType = QStringLiteral("review");
};

// The first and last day any schedule date picker offers.
inline QDate scheduleFirstPickableDate() { return QDate(2020, 1, 1); }
inline QDate scheduleLastPickableDate() { return QDate(2100, 12, 31); }

// The type names the editor offers: the names of the cleaned entries, or of the three
// defaults ("待办", "重要", "紧急") when none is left.
QStringList scheduleEditorTypeChoices(const QStringList& categoryEntries);

// The modal event editor. It edits values only; the caller turns the result into an operation.
class ScheduleEventEditorDialog : public QDialog {
  Q_OBJECT
 public:
  ScheduleEventEditorDialog(QWidget* parent, const QStringList& categoryEntries, const QDate& initialDate,
                            const ScheduleTimeOfDay& initialStartTime, const QString& submitLabel,
                            const QString& dialogTitle, const ScheduleEditorOptions& options,
                            std::function<void(ScheduleEditorResult)> closeWith);

  QLineEdit* titleInput() const { return titleInput_; }
  QLabel* titleError() const { return titleError_; }
  QComboBox* typeList() const { return typeList_; }
  QComboBox* repeatList() const { return repeatList_; }
  QPushButton* startButton() const { return startButton_; }
  QPushButton* endButton() const { return endButton_; }
  QCheckBox* allDaySwitch() const { return allDaySwitch_; }
  QCheckBox* autoCompleteSwitch() const { return autoCompleteSwitch_; }
  QPushButton* reminderButton() const { return reminderButton_; }
  QPushButton* clearReminderButton() const { return clearReminderButton_; }
  QPlainTextEdit* descriptionInput() const { return descriptionInput_; }
  QPushButton* cancelButton() const { return cancelButton_; }
  QPushButton* submitButton() const { return submitButton_; }

  QDate startDate() const { return startDate_; }
  ScheduleTimeOfDay startTime() const { return startTime_; }
  QDate endDate() const { return endDate_; }
  ScheduleTimeOfDay endTime() const { return endTime_; }
  const std::optional<QDateTime>& reminderAt() const { return reminderAt_; }
  const QString& type() const { return type_; }
  const QString& repeat() const { return repeat_; }

  void submit();

 private:
  enum class RangeEnd { start, end };
  QCoro::Task<void> pickRangeEnd(RangeEnd which);
  QCoro::Task<void> pickReminder();
  void applyPickedStart(const QDate& date, const ScheduleTimeOfDay& time);
  void refreshButtons();

  QDate startDate_;
  ScheduleTimeOfDay startTime_;
  QDate endDate_;
  ScheduleTimeOfDay endTime_;
  QString repeat_;
  QString type_;
  std::optional<QDateTime> reminderAt_;
  bool pickerOpen_ = false;
  std::function<void(ScheduleEditorResult)> closeWith_;

  QLineEdit* titleInput_ = nullptr;
  QLabel* titleError_ = nullptr;
  QComboBox* typeList_ = nullptr;
  QComboBox* repeatList_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* endButton_ = nullptr;
  QCheckBox* allDaySwitch_ = nullptr;
  QCheckBox* autoCompleteSwitch_ = nullptr;
  QPushButton* reminderButton_ = nullptr;
  QPushButton* clearReminderButton_ = nullptr;
  QPlainTextEdit* descriptionInput_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* submitButton_ = nullptr;
};

// Shows the editor ("scheduleEventEditorDialog") and answers its result, or none when it is
// cancelled or dismissed.
QCoro::Task<std::optional<ScheduleEditorResult>> showScheduleEventEditorDialog(
    QWidget* context, QStringList categoryEntries, QDate initialDate, ScheduleTimeOfDay initialStartTime,
    QString submitLabel, QString dialogTitle, ScheduleEditorOptions options = {});

// "应用到重复日程" ("scheduleEditScopeDialog") and "删除重复日程" ("scheduleDeleteScopeDialog");
// none when dismissed.
QCoro::Task<std::optional<ScheduleRecurringEditScope>> showScheduleRecurringEditScopeDialog(QWidget* context);
QCoro::Task<std::optional<ScheduleRecurringDeleteScope>> showScheduleRecurringDeleteScopeDialog(QWidget* context);
