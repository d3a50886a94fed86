/*
 * Builds the modal editor for one schedule event, and the two questions that ask how far a change
 * to a repeating event reaches. The editor keeps dates, times, repeat, type and reminder in its
 * own fields, while title, description and the two switches are read from their widgets on submit.
 * Picking a date or time is a coroutine that waits for a picker, writes the fields and then calls
 * refreshButtons, which turns them into button captions. An accepted submit packs everything into
 * one ScheduleEditorResult for the callback, and the show functions await that answer for their
 * caller.
 */
#include "features/schedule/presentation/schedule_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/date_time_pickers.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"
#include "model/schedule/schedule_category.h"
#include "model/schedule/schedule_dates.h"

namespace {

// Gives the instant that goes into the result or the reminder, in the machine's local zone.
// Comparing and shifting times goes through scheduleWallClock instead.
QDateTime localDateTime(const QDate& date, const ScheduleTimeOfDay& time) {
  return QDateTime(date, QTime(time.hour, time.minute), Qt::LocalTime);
}

// Date and time one hour on, counted on the wall clock so a day boundary carries the date.
std::pair<QDate, ScheduleTimeOfDay> oneHourLater(const QDate& date, const ScheduleTimeOfDay& time) {
  // 31 December 23:30 is minute 1410 of its day; 3600 seconds more gives 1 January 00:30, so both
  // halves of the pair change.
  const QDateTime later = scheduleWallClock(date, time.hour * 60 + time.minute).addSecs(3600);
  return {later.date(), {later.time().hour(), later.time().minute()}};
}

// Date and time are compared as one value: the 10th at 23:00 is before the 11th at 01:00, although
// 23 is greater than 1. The comparison is strict, so equal moments answer false.
bool isBefore(const QDate& date, const ScheduleTimeOfDay& time, const QDate& otherDate,
              const ScheduleTimeOfDay& otherTime) {
  return scheduleWallClock(date, time.hour * 60 + time.minute) <
         scheduleWallClock(otherDate, otherTime.hour * 60 + otherTime.minute);
}

// The range and the reminder both pick their date here, so they share the same first and last day.
QCoro::Task<std::optional<QDate>> pickScheduleDate(QWidget* context, QDate initial) {
  auto picking = showDatePickerDialog(context, initial, scheduleFirstPickableDate(), scheduleLastPickableDate());
  co_return co_await std::move(picking);
}

// Converts to QTime for the picker and back again; no choice stays none, so callers can tell it
// from a picked 00:00.
QCoro::Task<std::optional<ScheduleTimeOfDay>> pickScheduleTime(QWidget* context, ScheduleTimeOfDay initial) {
  auto picking = showTimePickerDialog(context, QTime(initial.hour, initial.minute));
  const std::optional<QTime> picked = co_await std::move(picking);
  if (!picked) {
    co_return std::nullopt;
  }
  co_return ScheduleTimeOfDay{picked->hour(), picked->minute()};
}

// The visible caption is a separate label, so the list needs its own accessible name.
QComboBox* choiceList(const QString& name, QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setAccessibleName(name);
  return list;
}

// A switch with its title and an explanation below it.
QCheckBox* switchRow(const QString& title, const QString& explanation, bool checked, QVBoxLayout* column,
                     QWidget* parent) {
  auto* box = new QCheckBox(title, parent);
  box->setAccessibleName(title);
  box->setChecked(checked);
  setTextStyle(box, 13, QFont::DemiBold);
  column->addWidget(box);
  auto* note = dialogNote(explanation, parent);
  note->setContentsMargins(24, 0, 0, 0);
  column->addWidget(note);
  return box;
}

QPushButton* dateTimeButton(QWidget* parent, const QString& iconName) {
  auto* button = new QPushButton(parent);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then open a
  // picker instead of submitting.
  button->setAutoDefault(false);
  button->setIcon(glyphIcon(iconName, QColor::fromRgba(AppColors::seed), 18));
  setStyleRole(button, QStringLiteral("fieldButton"));
  return button;
}

// The three scopes left to right, the widest one emphasised.
template <typename Scope>
QCoro::Task<std::optional<Scope>> askScope(QWidget* context, QString objectName, QString title, QString message,
                                           std::array<QString, 3> labels) {
  // Labels are matched to scopes by position: this occurrence, this and future, all. A caller that
  // orders them differently would offer one scope under another's text.
  auto asking = showChoiceDialog<Scope>(context, std::move(objectName), std::move(title), std::move(message),
                                        {{labels[0], Scope::thisOccurrence},
                                         {labels[1], Scope::thisAndFuture},
                                         {labels[2], Scope::all, DialogChoiceLook::emphasised}});
  co_return co_await std::move(asking);
}

// Sets the accessible name along with the text, because these captions carry the picked values and
// change while the dialog is open.
void setButtonText(QPushButton* button, const QString& text) {
  button->setText(text);
  button->setAccessibleName(text);
}

}  // namespace

QStringList scheduleEditorTypeChoices(const QStringList& categoryEntries) {
  QStringList entries = normalizeScheduleCategories(categoryEntries);
  if (entries.isEmpty()) {
    // The fallback has the same "name::colour" form as configured entries, so the loop below
    // handles both alike. It also means the answer is never an empty list.
    entries = {QStringLiteral("待办::#2D68C4"), QStringLiteral("重要::#C48A2D"), QStringLiteral("紧急::#C63B3B")};
  }
  QStringList names;
  for (const QString& entry : entries) {
    names.append(scheduleCategoryEntryName(entry));
  }
  return names;
}

// Copies the initial values into the fields first, since the lists below select their entry from
// them, then builds the form from top to bottom. The captions are filled in last, once the widgets
// they depend on exist.
ScheduleEventEditorDialog::ScheduleEventEditorDialog(QWidget* parent, const QStringList& categoryEntries,
                                                     const QDate& initialDate,
                                                     const ScheduleTimeOfDay& initialStartTime,
                                                     const QString& submitLabel, const QString& dialogTitle,
                                                     const ScheduleEditorOptions& options,
                                                     std::function<void(ScheduleEditorResult)> closeWith)
    : QDialog(parent), closeWith_(std::move(closeWith)) {
  setObjectName(QStringLiteral("scheduleEventEditorDialog"));
  setWindowTitle(dialogTitle);

  startDate_ = initialDate;
  endDate_ = options.initialEndDate.value_or(initialDate);
  startTime_ = initialStartTime;
  endTime_ = options.initialEndTime.value_or(ScheduleTimeOfDay{(initialStartTime.hour + 1) % 24, initialStartTime.minute});
  // Kept as a storage name because the repeat list is searched by that same text further down.
  repeat_ = toStorageName(normalizeScheduleEventRepeat(options.initialRepeat));
  const QStringList types = scheduleEditorTypeChoices(categoryEntries);
  const QString wantedType = normalizeScheduleEventType(options.initialType);
  // A type that is no longer among the categories falls back to the first one offered. Calling
  // front() relies on scheduleEditorTypeChoices answering at least one name.
  type_ = types.contains(wantedType) ? wantedType : types.front();
  reminderAt_ = options.initialReminderAt;

  QVBoxLayout* outer = dialogColumn(this, dialogTitle, AppSizes::dialogSpacing);
  const auto [scroll, body, column] = dialogScrollBody(this, 440);

  column->addWidget(dialogFieldLabel(QStringLiteral("标题"), body));
  titleInput_ = new QLineEdit(options.initialTitle, body);
  titleInput_->setAccessibleName(QStringLiteral("标题"));
  column->addWidget(titleInput_);
  titleError_ = dialogErrorLabel(body, QStringLiteral("scheduleTitleError"));
  column->addWidget(titleError_);
  // The error appears on submit and goes away as soon as the title has a visible character; typing
  // only spaces leaves it standing.
  connect(titleInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!titleError_->text().isEmpty() && !text.trimmed().isEmpty()) {
      showDialogError(titleError_, QString());
    }
  });

  column->addWidget(dialogFieldLabel(QStringLiteral("类型"), body));
  typeList_ = choiceList(QStringLiteral("类型"), body);
  for (const QString& name : types) {
    // The label is what the user sees, the item data is the name that is stored. Selection and
    // result both go by the data.
    typeList_->addItem(scheduleEventTypeLabel(name), name);
  }
  typeList_->setCurrentIndex(typeList_->findData(type_));
  column->addWidget(typeList_);
  // activated fires for a choice by the user and not for setCurrentIndex, so type_ changes only
  // when someone picks an entry.
  connect(typeList_, &QComboBox::activated, this, [this](int index) { type_ = typeList_->itemData(index).toString(); });

  column->addWidget(dialogFieldLabel(QStringLiteral("重复"), body));
  repeatList_ = choiceList(QStringLiteral("重复"), body);
  repeatList_->addItem(QStringLiteral("不重复"), QStringLiteral("none"));
  repeatList_->addItem(QStringLiteral("每天"), QStringLiteral("daily"));
  repeatList_->addItem(QStringLiteral("每周"), QStringLiteral("weekly"));
  repeatList_->setCurrentIndex(repeatList_->findData(repeat_));
  column->addWidget(repeatList_);
  connect(repeatList_, &QComboBox::activated, this,
          [this](int index) { repeat_ = repeatList_->itemData(index).toString(); });

  column->addSpacing(4);
  startButton_ = dateTimeButton(body, QStringLiteral("event"));
  startButton_->setObjectName(QStringLiteral("scheduleStartButton"));
  endButton_ = dateTimeButton(body, QStringLiteral("event_available"));
  endButton_->setObjectName(QStringLiteral("scheduleEndButton"));
  column->addWidget(startButton_);
  column->addWidget(endButton_);
  // The click handler cannot wait for a coroutine, so the pick runs detached and updates the
  // dialog when it finishes.
  connect(startButton_, &QPushButton::clicked, this, [this] { startDetached(pickRangeEnd(RangeEnd::start)); });
  connect(endButton_, &QPushButton::clicked, this, [this] { startDetached(pickRangeEnd(RangeEnd::end)); });

  column->addSpacing(4);
  allDaySwitch_ = switchRow(QStringLiteral("全天"), QStringLiteral("隐藏具体时间，让这条日程作为全天事项显示。"),
                            options.initialAllDay, column, body);
  // Connected after switchRow has set the initial state. An earlier connection would run
  // refreshButtons while reminderButton_ is still null.
  connect(allDaySwitch_, &QCheckBox::toggled, this, [this] { refreshButtons(); });
  autoCompleteSwitch_ = switchRow(QStringLiteral("到截止时间自动完成"),
                                  QStringLiteral("超过结束时间后，日程会自动按已完成处理并显示划掉。"),
                                  options.initialAutoCompleteWhenPastEnd, column, body);

  column->addSpacing(4);
  auto* reminderRow = new QHBoxLayout;
  reminderButton_ = dateTimeButton(body, QStringLiteral("notifications"));
  reminderButton_->setObjectName(QStringLiteral("scheduleReminderButton"));
  clearReminderButton_ = new QPushButton(body);
  clearReminderButton_->setIcon(glyphIcon(QStringLiteral("close"), QColor::fromRgba(AppColors::secondaryText), 18));
  clearReminderButton_->setToolTip(QStringLiteral("清除提醒"));
  clearReminderButton_->setAccessibleName(QStringLiteral("清除提醒"));
  clearReminderButton_->setAutoDefault(false);
  clearReminderButton_->setFlat(true);
  reminderRow->addWidget(reminderButton_, 1);
  reminderRow->addWidget(clearReminderButton_);
  column->addLayout(reminderRow);
  connect(reminderButton_, &QPushButton::clicked, this, [this] { startDetached(pickReminder()); });
  // Clearing also hides this button, through refreshButtons.
  connect(clearReminderButton_, &QPushButton::clicked, this, [this] {
    reminderAt_.reset();
    refreshButtons();
  });
  column->addWidget(dialogNote(QStringLiteral("提醒只作用于真实日程事件；任务截止项本身不会直接提醒。"), body));

  column->addWidget(dialogFieldLabel(QStringLiteral("说明"), body));
  descriptionInput_ = new QPlainTextEdit(options.initialDescription, body);
  descriptionInput_->setAccessibleName(QStringLiteral("说明"));
  // Tab moves on to the next field instead of typing a tab character into the description.
  descriptionInput_->setTabChangesFocus(true);
  const int line = descriptionInput_->fontMetrics().lineSpacing();
  // Between three and five lines tall, plus 12 pixels: with a line spacing of 20 that is 72 to
  // 112. Longer text scrolls inside the field.
  descriptionInput_->setMinimumHeight(line * 3 + 12);
  descriptionInput_->setMaximumHeight(line * 5 + 12);
  column->addWidget(descriptionInput_);
  column->addStretch(1);
  scroll->setWidget(body);
  // Room for the scroll bar, so a tall editor never covers the right edge of its fields.
  scroll->setMinimumWidth(body->width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
  // A body that wants 400 pixels gets a minimum of 408; one that wants 700 is held at 560 and
  // scrolls.
  scroll->setMinimumHeight(qMin(560, body->sizeHint().height() + 8));
  outer->addWidget(scroll, 1);

  const DialogActions actions = dialogActions(this, submitLabel);
  cancelButton_ = actions.cancel;
  submitButton_ = actions.confirm;
  outer->addLayout(actions.row);
  connect(submitButton_, &QPushButton::clicked, this, &ScheduleEventEditorDialog::submit);
  // Enter and the submit button end in the same submit(), so the title check applies to both.
  new DialogSubmitOnEnter(this, [this] { submit(); });

  refreshButtons();
  titleInput_->setFocus();
  // Runs once the event loop turns again, when the constructor has returned and the window can be
  // activated. With the input as context object, the call is dropped if the input is destroyed
  // first.
  QTimer::singleShot(0, titleInput_, [input = titleInput_] {
    input->window()->activateWindow();
    input->setFocus();
  });
}

// Rebuilds the captions from the fields, so it has to follow every change to a date, a time, the
// reminder or the all-day switch. All-day only leaves the time out of the caption; startTime_ and
// endTime_ keep their values and show again when the switch goes off.
void ScheduleEventEditorDialog::refreshButtons() {
  const bool allDay = allDaySwitch_->isChecked();
  auto label = [allDay](const QString& word, const QDate& date, const ScheduleTimeOfDay& time) {
    QString text = word + QStringLiteral("：") + formatScheduleDate(date);
    if (!allDay) {
      text += u' ' + formatTimeOfDay24(time);
    }
    return text;
  };
  setButtonText(startButton_, label(QStringLiteral("开始"), startDate_, startTime_));
  setButtonText(endButton_, label(QStringLiteral("结束"), endDate_, endTime_));
  setButtonText(reminderButton_, reminderAt_ ? QStringLiteral("提醒：") + formatScheduleReminderDateTime(*reminderAt_)
                                             : QStringLiteral("提醒：不提醒"));
  clearReminderButton_->setVisible(reminderAt_.has_value());
}

// Asks for a date and then a time, and writes the fields only when both are there. Cancelling the
// time picker therefore discards the date just chosen as well.
QCoro::Task<void> ScheduleEventEditorDialog::pickRangeEnd(RangeEnd which) {
  // The flag is shared with pickReminder, so one picker sequence at a time can run for this
  // dialog.
  if (pickerOpen_) {
    co_return;
  }
  pickerOpen_ = true;
  // The dialog may be destroyed while a picker is awaited. The pointer is checked after each wait,
  // before a member is touched.
  QPointer<ScheduleEventEditorDialog> self = this;
  const bool start = which == RangeEnd::start;
  const QDate shownDate = start ? startDate_ : endDate_;
  const ScheduleTimeOfDay shownTime = start ? startTime_ : endTime_;
  auto pickingDate = pickScheduleDate(this, shownDate);
  const std::optional<QDate> date = co_await std::move(pickingDate);
  if (!self) {
    co_return;
  }
  std::optional<ScheduleTimeOfDay> time;
  if (date) {
    if (allDaySwitch_->isChecked()) {
      // An all-day event skips the time picker; midnight stands in and replaces the earlier time
      // of that end.
      time = ScheduleTimeOfDay{0, 0};
    } else {
      auto pickingTime = pickScheduleTime(this, shownTime);
      time = co_await std::move(pickingTime);
      if (!self) {
        co_return;
      }
    }
  }
  // Released before the check for a cancelled pick, otherwise the buttons would stay dead after
  // one cancel.
  pickerOpen_ = false;
  if (!date || !time) {
    co_return;
  }
  if (start) {
    applyPickedStart(*date, *time);
  } else {
    // A picked end is taken as it is, even before the start; only a new start moves the other
    // side.
    endDate_ = *date;
    endTime_ = *time;
  }
  refreshButtons();
}

void ScheduleEventEditorDialog::applyPickedStart(const QDate& date, const ScheduleTimeOfDay& time) {
  startDate_ = date;
  startTime_ = time;
  // With an end of 10 March 11:00, a new start of 10 March 23:30 moves the end to 11 March 00:30.
  // An end equal to or later than the new start stays.
  if (isBefore(endDate_, endTime_, startDate_, startTime_)) {
    std::tie(endDate_, endTime_) = oneHourLater(startDate_, startTime_);
  }
}

// Same sequence and guards as pickRangeEnd, but it asks for a time even when the event is all-day.
QCoro::Task<void> ScheduleEventEditorDialog::pickReminder() {
  if (pickerOpen_) {
    co_return;
  }
  pickerOpen_ = true;
  QPointer<ScheduleEventEditorDialog> self = this;
  // Opens at the current reminder, or at the event's start when there is none yet.
  const QDate shownDate = reminderAt_ ? reminderAt_->date() : startDate_;
  const ScheduleTimeOfDay shownTime =
      reminderAt_ ? ScheduleTimeOfDay{reminderAt_->time().hour(), reminderAt_->time().minute()} : startTime_;
  auto pickingDate = pickScheduleDate(this, shownDate);
  const std::optional<QDate> date = co_await std::move(pickingDate);
  if (!self) {
    co_return;
  }
  std::optional<ScheduleTimeOfDay> time;
  if (date) {
    auto pickingTime = pickScheduleTime(this, shownTime);
    time = co_await std::move(pickingTime);
    if (!self) {
      co_return;
    }
  }
  pickerOpen_ = false;
  if (date && time) {
    reminderAt_ = localDateTime(*date, *time);
    refreshButtons();
  }
}

// A title that is blank after trimming shows the error and keeps the dialog open. The order of
// start and end is not checked here.
void ScheduleEventEditorDialog::submit() {
  const QString title = titleInput_->text().trimmed();
  if (title.isEmpty()) {
    showDialogError(titleError_, QStringLiteral("请输入标题。"));
    return;
  }
  // The values follow the member order of ScheduleEditorResult. repeat and type are both strings,
  // so swapping them would still compile.
  closeWith_(ScheduleEditorResult{title, localDateTime(startDate_, startTime_), localDateTime(endDate_, endTime_),
                                  reminderAt_, repeat_, type_, descriptionInput_->toPlainText().trimmed(),
                                  allDaySwitch_->isChecked(), autoCompleteSwitch_->isChecked()});
}

QCoro::Task<std::optional<ScheduleEditorResult>> showScheduleEventEditorDialog(
    QWidget* context, QStringList categoryEntries, QDate initialDate, ScheduleTimeOfDay initialStartTime,
    QString submitLabel, QString dialogTitle, ScheduleEditorOptions options) {
  // The factory captures the parameters by reference. They are by-value parameters of this
  // coroutine and live in its frame until the awaited dialog has answered.
  auto task = showDialogWithManagedTextControllers<ScheduleEditorResult>(
      context, [&](QWidget* parent, std::function<void(ScheduleEditorResult)> closeWith) {
        return new ScheduleEventEditorDialog(parent, categoryEntries, initialDate, initialStartTime, submitLabel,
                                             dialogTitle, options, std::move(closeWith));
      });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<ScheduleRecurringEditScope>> showScheduleRecurringEditScopeDialog(QWidget* context) {
  // The labels follow the order askScope expects, from the narrowest scope to the widest.
  auto asking = askScope<ScheduleRecurringEditScope>(context, QStringLiteral("scheduleEditScopeDialog"),
                                                     QStringLiteral("应用到重复日程"),
                                                     QStringLiteral("请选择这次修改要影响的范围。"),
                                                     {QStringLiteral("只修改这一次"), QStringLiteral("修改这次及以后"),
                                                      QStringLiteral("修改全部")});
  co_return co_await std::move(asking);
}

QCoro::Task<std::optional<ScheduleRecurringDeleteScope>> showScheduleRecurringDeleteScopeDialog(QWidget* context) {
  // A separate scope type from the edit question, so the two answers cannot be mixed up at compile
  // time.
  auto asking = askScope<ScheduleRecurringDeleteScope>(
      context, QStringLiteral("scheduleDeleteScopeDialog"), QStringLiteral("删除重复日程"),
      QStringLiteral("请选择这次删除要影响的范围。"),
      {QStringLiteral("仅本次"), QStringLiteral("本次及以后"), QStringLiteral("全部")});
  co_return co_await std::move(asking);
}
