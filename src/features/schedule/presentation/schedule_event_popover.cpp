/*
 * Shows the details of one schedule event in a small dialog and leads from an event to its task on
 * the boards. An event that itself stands for a task's due date skips the dialog and opens the
 * task straight away. For other events the dialog lists the values that are present, and its open
 * button ends the dialog with an answer that starts a search for the linked task. Both routes
 * finish in BoardsUiState::scheduleOpenLinkedTask.
 */
#include "features/schedule/presentation/schedule_event_popover.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "features/schedule/domain/schedule_labels.h"
#include "features/schedule/domain/schedule_queries.h"

namespace {

constexpr int kPopoverMaxWidth = 420;
// Kept free on each side of the parent window, so it counts twice in the width.
constexpr int kWindowMargin = 24;

QPushButton* popoverButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// closeWith is called with true by the open button and not at all by the close button, which
// rejects the dialog instead.
QDialog* buildPopover(QWidget* parent, const ScheduleEvent& event, const std::function<void(bool)>& closeWith) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QStringLiteral("scheduleEventDetailPopover"));
  dialog->setWindowTitle(event.title);
  dialog->setAccessibleName(event.title);
  const int available = parent ? parent->window()->width() - 2 * kWindowMargin : kPopoverMaxWidth;
  // A window 400 wide gives 352, one 1000 wide is capped at 420, and one 230 wide would give 182
  // and is raised to 200.
  const int width = std::max(200, std::min(kPopoverMaxWidth, available));
  // As wide as it may be, so short values do not wrap a narrow column.
  dialog->setMinimumWidth(width);
  dialog->setMaximumWidth(width);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  auto* title = new QLabel(event.title, dialog);
  // A QLabel detects rich text by itself; plain text shows a title containing markup exactly as
  // typed.
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("scheduleDetailTitle"));
  title->setWordWrap(true);
  setTextStyle(title, 20, QFont::Bold);
  header->addWidget(title, 1);
  header->addWidget(new StatusPill(scheduleEventTypeLabel(event.type), scheduleEventTone(event.type), dialog), 0,
                    Qt::AlignTop);
  column->addLayout(header);

  column->addWidget(buildScheduleDetailRow(QStringLiteral("日期"), event.date, dialog));
  column->addWidget(buildScheduleDetailRow(QStringLiteral("时间"), scheduleEventTimeLabel(event), dialog));
  const QString reminderText = event.reminderAt.trimmed();
  // The row is left out both for a blank reminder and for text that yields no date-time.
  if (const std::optional<QDateTime> reminder =
          reminderText.isEmpty() ? std::nullopt : scheduleWallClockFromString(reminderText)) {
    // The wall-clock value names the local time; the formatter wants that instant.
    const QDateTime local(reminder->date(), reminder->time());
    column->addWidget(buildScheduleDetailRow(QStringLiteral("提醒"), formatScheduleReminderDateTime(local), dialog));
  }
  // An empty label means there is nothing to say about repetition, so no row is added.
  if (const QString repeat = scheduleRepeatLabel(toStorageName(event.repeat)); !repeat.isEmpty()) {
    column->addWidget(buildScheduleDetailRow(QStringLiteral("重复"), repeat, dialog));
  }
  column->addWidget(buildScheduleDetailRow(
      QStringLiteral("状态"), scheduleEventIsCompleted(event) ? QStringLiteral("已完成") : QStringLiteral("未完成"),
      dialog));
  // Trimming only decides whether the row appears; the description is shown with its own spacing.
  if (!event.description.trimmed().isEmpty()) {
    column->addWidget(buildScheduleDetailRow(QStringLiteral("说明"), event.description, dialog));
  }

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  if (scheduleEventHasLinkedTask(event)) {
    auto* open = popoverButton(QStringLiteral("打开任务"), dialog);
    open->setIcon(glyphIcon(QStringLiteral("open_in_new"), QColor::fromRgba(AppColors::seed), 16));
    // Captured by copy, because the click comes long after this function and its reference
    // parameter are gone.
    QObject::connect(open, &QPushButton::clicked, dialog, [closeWith] { closeWith(true); });
    buttons->addWidget(open);
  }
  auto* close = popoverButton(QStringLiteral("关闭"), dialog);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  buttons->addWidget(close);
  column->addLayout(buttons);
  return dialog;
}

}  // namespace

// Stacks a small caption over a wrapping value that can be selected with the mouse. The row's
// accessible name is the caption.
QWidget* buildScheduleDetailRow(const QString& label, const QString& value, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("scheduleDetailRow"));
  row->setAccessibleName(label);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* caption = new QLabel(label, row);
  caption->setTextFormat(Qt::PlainText);
  setTextStyle(caption, 11, QFont::Bold);
  setStyleRole(caption, QStringLiteral("hint"));
  column->addWidget(caption);
  auto* text = new QLabel(value, row);
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("scheduleDetailValue"));
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  setTextStyle(text, 14);
  column->addWidget(text);
  return row;
}

// The event is taken by value and the services through a QPointer, because both are used again
// after the wait for the dialog.
QCoro::Task<void> showScheduleEventDetailPopover(QWidget* context, QPointer<ShellServices> services,
                                                 ScheduleEvent event) {
  if (!services) {
    co_return;
  }
  if (isScheduleTaskDueEvent(event)) {
    openTaskFromScheduleEvent(*services, event);
    co_return;
  }
  auto shown = showDialogWithManagedTextControllers<bool>(
      context, [event](QWidget* parent, std::function<void(bool)> closeWith) {
        return buildPopover(parent, event, closeWith);
      });
  const std::optional<bool> openTask = co_await std::move(shown);
  // The only answer ever sent is true, so having one at all means the open button was pressed. The
  // services are checked again since they may have gone while the dialog was open.
  if (openTask && services) {
    openLinkedTaskForScheduleEvent(*services, event);
  }
}

// The event carries workspace, board and task ids itself, so no search is needed. Without a link
// nothing happens.
void openTaskFromScheduleEvent(ShellServices& services, const ScheduleEvent& event) {
  if (const std::optional<ScheduleTaskDueLink> link = scheduleTaskDueEventLink(event)) {
    BoardsUiState::of(services).scheduleOpenLinkedTask(link->workspaceId, link->boardId, link->taskId);
  }
}

// Only the task id is known here, so the workspaces and their boards are searched in order and the
// first match is opened. A blank id answers false silently, while an id that matches no task also
// shows a message.
bool openLinkedTaskForScheduleEvent(ShellServices& services, const ScheduleEvent& event) {
  const QString taskId = event.linkedTaskId.trimmed();
  if (taskId.isEmpty()) {
    return false;
  }
  for (const TaskWorkspace& space : *services.controller().state().workspaces) {
    for (const TaskBoard& board : space.boards) {
      for (const TaskItem& task : board.tasks) {
        if (task.id == taskId) {
          // The loops supply the workspace and board ids that the event does not carry.
          BoardsUiState::of(services).scheduleOpenLinkedTask(space.id, board.id, task.id);
          return true;
        }
      }
    }
  }
  services.showPlanMessage(QStringLiteral("关联任务不存在。"));
  return false;
}
