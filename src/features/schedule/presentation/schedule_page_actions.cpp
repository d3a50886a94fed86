// What the schedule page starts: the event flows, the two context menus, and the schedule's
// entries in the shell (its view state at start, the quick-create tile, "排入日程").

#include <QMenu>

#include <qcoro/qcorosignal.h>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/quick_create_registry.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/boards/presentation/boards_ui_state.h"
#include "features/schedule/presentation/schedule_event_popover.h"
#include "features/schedule/presentation/schedule_flows.h"
#include "features/schedule/presentation/schedule_interactions.h"
#include "features/schedule/presentation/schedule_page.h"
#include "features/schedule/presentation/schedule_ui_state.h"
#include "features/schedule/schedule_actions.h"
#include "model/schedule/schedule_dates.h"

namespace {

// The editor reports the day it closed on: the page then shows that day.
ScheduleDateChosen selectChosenDay(ShellServices& services) {
  // The closure guards the view state with a QPointer, as the editor can close after the shell is
  // gone; the day is then dropped.
  return [ui = QPointer<ScheduleUiState>(&ScheduleUiState::of(services))](QDate day) {
    if (ui) {
      ui->setScheduleSelectedDate(day);
    }
  };
}

// Fills the visible recurring events and hands the boards their scheduling action. It is run
// through the start hook registered below, once a shell exists to pass in.
void startSchedule(ShellServices& services) {
  const ScheduleUiState& ui = ScheduleUiState::of(services);
  // A shell that opens on the schedule fills the shown range now, before its one rebuild after
  // the start: filled by the page after its first render, the page would be built twice before
  // the first frame.
  if (services.controller().state().route == WorkspaceRoute::schedule) {
    // The range comes from the view mode and the selected date together, and both of its ends go
    // to the fill below.
    const ScheduleVisibleRange range = scheduleVisibleRange(ui.scheduleViewMode(), ui.scheduleSelectedDate());
    ScheduleActions(services.controller()).ensureRecurringEventsForRange(range.first, range.last);
  }
  // The action set here outlives this call, so it keeps a guarded pointer and not the reference.
  QPointer<ShellServices> shell = &services;
  BoardsUiState::of(services).setScheduleTaskAction(
      [shell](QWidget* context, TaskWorkspace space, QString boardId, TaskItem task) -> QCoro::Task<void> {
        // The check covers the uses of shell up to the co_await; nothing after it reads shell, so
        // no second check is needed there.
        if (!shell) {
          co_return;
        }
        auto scheduling = promptScheduleTask(
            context, shell->controller(),
            [shell](QString message) {
              // The message can arrive long after the prompt opened, so this closure carries its
              // own copy of the guard and tests it again.
              if (shell) {
                shell->showPlanMessage(message);
              }
            },
            std::move(space), std::move(boardId), std::move(task), selectChosenDay(*shell));
        co_await std::move(scheduling);
      });
}

// The comma expression drops the void result and yields true, which lets a constant's initialiser
// do the registration without any caller.
const bool scheduleStartHook = (registerShellStartHook(startSchedule), true);

// The selected date is read when the tile is used, not when it is registered, so the new event
// starts on the day selected at that moment.
const QuickCreateRegistration scheduleEventTile(
    QuickCreateTile::scheduleEvent, {{}, [](ShellServices& services, QWidget* page) -> QCoro::Task<void> {
                                       auto creating = promptCreateScheduleEvent(
                                           page, services.controller(),
                                           ScheduleUiState::of(services).scheduleSelectedDate(),
                                           selectChosenDay(services));
                                       co_await std::move(creating);
                                     }});

}  // namespace

// The popover is a coroutine; startDetached takes it over, so this call does not wait for it to
// close.
void SchedulePage::showEventDetails(QWidget* context, const ScheduleEvent& event) {
  startDetached(showScheduleEventDetailPopover(context, &services_, event));
}

// The selected date goes along with the event, and the day the editor closes on comes back through
// selectChosenDay, so an edit can move the selection.
void SchedulePage::editEvent(QWidget* context, const ScheduleEvent& event) {
  startDetached(promptEditScheduleEvent(context, services_.controller(), event, ui_.scheduleSelectedDate(),
                                        selectChosenDay(services_)));
}

// Takes the day from the caller and leaves the current selection unread, unlike the quick-create
// tile.
void SchedulePage::createEventOn(QWidget* context, const QDate& date) {
  startDetached(promptCreateScheduleEvent(context, services_.controller(), date, selectChosenDay(services_)));
}

// The slot's bounds are minutes and are passed on as they are; quickAddEventOn ends here once it
// has been given a slot.
void SchedulePage::createEventAtSlot(QWidget* context, const QDate& date, const ScheduleMinuteInterval& slot) {
  startDetached(promptCreateScheduleEventAtSlot(context, services_.controller(), date, slot.start, slot.end,
                                                selectChosenDay(services_)));
}

// Opens no editor itself: the search text, the completed switch and the category filter go to the
// slot search, and its callback opens the editor with the day, start and end it was given.
void SchedulePage::quickAddEventOn(QWidget* context, const QDate& date) {
  const WorkspaceState& state = services_.controller().state();
  QPointer<QWidget> target = context;
  QPointer<SchedulePage> self = this;
  quickAddScheduleEventForDate(state, date, ui_.scheduleSearchQuery(), state.preferences.scheduleShowCompletedEvents,
                               ui_.scheduleCategoryFilter(), [self, target](QDate day, int start, int end) {
                                 // Both are needed: the page for its services, the target as the
                                 // editor's context. If either is gone, the slot is dropped.
                                 if (self && target) {
                                   self->createEventAtSlot(target, day, ScheduleMinuteInterval{start, end});
                                 }
                               });
}

// The coroutine takes its arguments by value, because the references given here may end while the
// menu is still open.
void SchedulePage::showDayMenu(QWidget* context, const QDate& date, const QPoint& globalPosition) {
  startDetached(showScheduleDayContextMenu(context, date, globalPosition));
}

void SchedulePage::showEventMenu(QWidget* context, const ScheduleEvent& event, const QPoint& globalPosition) {
  startDetached(showScheduleEventContextMenu(context, event, globalPosition));
}

// Shows the items as a popup and resumes with the index of the chosen one, or with nothing when
// the menu is dismissed. The index is the position in items, so a caller's handling depends on the
// order of its list.
QCoro::Task<std::optional<int>> SchedulePage::runMenu(QPointer<QWidget> context, QStringList items,
                                                      QPoint globalPosition, QString objectName) {
  if (!context) {
    co_return std::nullopt;
  }
  // The menu's parent is the top-level window, not the context, so a context deleted while the
  // menu is open does not take the menu with it.
  QWidget* window = context->window();
  QPointer<QMenu> menu = new QMenu(window);
  menu->setObjectName(objectName);
  setStyleRole(menu, QStringLiteral("roomyMenu"));
  // Shared by the item handlers and this coroutine. It starts empty, so closing the menu without a
  // choice returns nothing; a click on the third item stores 2.
  auto chosen = std::make_shared<std::optional<int>>();
  for (int index = 0; index < items.size(); ++index) {
    QAction* action = menu->addAction(items[index]);
    connect(action, &QAction::triggered, menu, [chosen, index, menu] {
      *chosen = index;
      // A trigger that leaves the menu open would never resume the coroutine, which waits for the
      // hide; hiding it here makes that signal come.
      if (menu && menu->isVisible()) {
        menu->hide();
      }
    });
  }
  // The anchor is worked out in window coordinates against the window's size, then mapped back,
  // since popup expects a global position.
  const ScheduleMenuAnchor anchor = scheduleMenuAnchor(window->mapFromGlobal(globalPosition), window->size());
  menu_ = menu;
  // Waiting on the signal is set up before the popup opens, so even an immediate hide is caught.
  auto hidden = qCoro(menu.data(), &QMenu::aboutToHide);
  menu->popup(window->mapToGlobal(QPoint(anchor.left, anchor.top)));
  // qCoro resumes through a queued connection, a turn after the hide: a click hides the menu
  // before it triggers the item, so the choice is in by then.
  co_await std::move(hidden);
  // The window owns the menu and would otherwise keep each closed one until it is destroyed
  // itself.
  if (menu) {
    menu->deleteLater();
  }
  co_return *chosen;
}

QCoro::Task<void> SchedulePage::showScheduleDayContextMenu(QPointer<QWidget> context, QDate date,
                                                           QPoint globalPosition) {
  QPointer<SchedulePage> self = this;
  // The day is selected before the menu opens and stays selected if the menu is dismissed.
  ui_.setScheduleSelectedDate(date);
  auto running = runMenu(context, {QStringLiteral("新建日程")}, globalPosition, QStringLiteral("scheduleDayMenu"));
  const std::optional<int> chosen = co_await std::move(running);
  // Page and context may be deleted or hidden while the menu is open; the quick add then does not
  // start over a view the user has left.
  if (chosen && self && context && context->isVisible()) {
    self->quickAddEventOn(context, date);
  }
}

QCoro::Task<void> SchedulePage::showScheduleEventContextMenu(QPointer<QWidget> context, ScheduleEvent event,
                                                             QPoint globalPosition) {
  // Leaving here, before the selection is touched, means a task's due entry gets neither a menu
  // nor a change of day.
  if (isScheduleTaskDueEvent(event)) {
    co_return;
  }
  QPointer<SchedulePage> self = this;
  // Read once before the menu opens: the label and the later toggle both use this value, so the
  // item does what it said even if the event changed meanwhile.
  const bool completed = scheduleEventIsCompleted(event);
  // A date that cannot be parsed leaves the selection as it was, and the menu still opens.
  if (const std::optional<QDate> date = scheduleDateFromString(event.date)) {
    ui_.setScheduleSelectedDate(*date);
  }
  auto running = runMenu(context,
                         {completed ? QStringLiteral("标记为未完成") : QStringLiteral("标记为已完成"),
                          QStringLiteral("编辑日程"), QStringLiteral("删除日程")},
                         globalPosition, QStringLiteral("scheduleEventMenu"));
  const std::optional<int> chosen = co_await std::move(running);
  if (!chosen || !self || !context || !context->isVisible()) {
    co_return;
  }
  // The cases are positions in the list above: 0 toggles, 1 edits, and 2, the deletion, falls to
  // default. A new item needs its own case, or it would delete the event.
  switch (*chosen) {
    case 0:
      ScheduleActions(self->services_.controller()).toggleEventDone(!completed, event.id);
      break;
    case 1:
      self->editEvent(context, event);
      break;
    default:
      startDetached(confirmDeleteScheduleEvent(context, self->services_.controller(), event));
      break;
  }
}
