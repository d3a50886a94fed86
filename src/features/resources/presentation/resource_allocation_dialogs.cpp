/*
 * Shows the two dialogs that allocate a port or a Redis database, by a typed number or
 * automatically within a plan. Each builds a common frame, adds its own choices, and uses one
 * rebuild function to bring labels, placeholders and visibility in line with the workspace state
 * and the current input. Confirming checks the number, copies the input out of the widgets and
 * starts runAllocation as a detached task. That task stores the allocation, waits for the write
 * and closes the dialog, or leaves it open with an error message.
 */
#include "features/resources/presentation/resource_allocation_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/strict_integer.h"
#include "features/resources/domain/resource_lists.h"
#include "features/resources/presentation/resource_dialog_kit.h"
#include "features/resources/resources_actions.h"

using namespace resource_dialogs;
using resource_lists::findById;

namespace {

constexpr int kContentWidth = 540;

// What both dialogs share: the frame, the number and note fields, the strategy choice and the
// busy action row.
struct AllocationFrame {
  // Turns null when the dialog is destroyed, which runAllocation relies on after its wait. The raw
  // widget pointers below have no such guard and must not be used then.
  QPointer<QDialog> dialog;
  QVBoxLayout* column = nullptr;
  QWidget* body = nullptr;
  QLineEdit* number = nullptr;
  QLabel* range = nullptr;
  QLabel* strategyLabel = nullptr;
  QComboBox* strategy = nullptr;
  QPlainTextEdit* note = nullptr;
  // Shared because the frame is copied into several lambdas and the task: all copies must see the
  // same busy state.
  std::shared_ptr<BusyActions> actions;
  QScrollArea* scroll = nullptr;
};

// Builds the empty shell with the scrolling form above the action row. The body is not yet placed
// in the scroll area; addLowerFields does that, so each dialog adds its own choices between the
// two calls.
AllocationFrame makeFrame(QWidget* context, const QString& title, const QString& objectName) {
  AllocationFrame frame;
  auto* dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(objectName);
  QVBoxLayout* outer = dialogColumn(dialog, title, AppSizes::dialogSpacing);
  DialogScrollBody form = dialogScrollBody(dialog, kContentWidth);
  frame.dialog = dialog;
  frame.column = form.column;
  frame.body = form.body;
  frame.scroll = form.scroll;
  frame.actions = std::make_shared<BusyActions>(dialog, QStringLiteral("分配"));
  outer->addWidget(form.scroll, 1);
  outer->addLayout(frame.actions->row());
  return frame;
}

// The fields under the choices: the number, the range line, the strategy and the note.
void addLowerFields(AllocationFrame& frame, const QString& numberLabel, const QString& objectName) {
  const LabelledField number = addLineField(frame.body, frame.column, numberLabel, QString(), QString(), objectName);
  frame.number = number.edit;
  frame.number->setInputMethodHints(Qt::ImhDigitsOnly);
  frame.range = new QLabel(frame.body);
  frame.range->setObjectName(QStringLiteral("allocationRange"));
  setTextStyle(frame.range, 12);
  setStyleRole(frame.range, QStringLiteral("secondary"));
  frame.column->addWidget(frame.range);
  frame.strategy = addChoiceField(frame.body, frame.column, QStringLiteral("自动分配策略"),
                                  QStringLiteral("allocationStrategy"));
  // Finds the label by position: addChoiceField has just added the label and then the combo box,
  // so the label is the last but one item. Nothing may be added to the column between these two
  // statements.
  frame.strategyLabel = static_cast<QLabel*>(frame.column->itemAt(frame.column->count() - 2)->widget());
  for (const ResourcePortAllocationStrategy value :
       {ResourcePortAllocationStrategy::Sequential, ResourcePortAllocationStrategy::Random}) {
    // The enum value travels as an int in the item data, and chosenStrategy casts it back, so the
    // order of the items is free to change.
    frame.strategy->addItem(displayLabel(value), static_cast<int>(value));
  }
  frame.note = addNoteField(frame.body, frame.column, QStringLiteral("备注"), QString(), QStringLiteral("allocationNote"));
  frame.column->addStretch(1);
  // Comes last, when the body holds all its fields.
  frame.scroll->setWidget(frame.body);
}

// Call it after the first rebuild, as hidden fields do not count in the size hint. A body of 300
// gives a minimum height of 304; one of 700 is capped at 520 and scrolls.
void fitFrame(AllocationFrame& frame) {
  frame.scroll->setMinimumWidth(kContentWidth + 4);
  frame.scroll->setMinimumHeight(std::min(frame.body->sizeHint().height() + 4, 520));
}

ResourcePortAllocationStrategy chosenStrategy(const QComboBox* combo) {
  return static_cast<ResourcePortAllocationStrategy>(combo->currentData().toInt());
}

void setStrategyShown(AllocationFrame& frame, bool shown) {
  frame.strategyLabel->setVisible(shown);
  frame.strategy->setVisible(shown);
}

// A plan can refer to a host that is no longer in the list; the placeholder text keeps its entry
// readable.
QString hostNameOf(const WorkspaceState& state, const QString& hostId) {
  const ResourceHost* host = findById(state.resourceHosts, hostId);
  return host ? host->name : QStringLiteral("已删除主机");
}

// The number typed: none when blank; false when it is not a whole number.
std::optional<std::optional<qint64>> typedNumber(const QLineEdit* edit) {
  const QString text = edit->text().trimmed();
  if (text.isEmpty()) {
    // Two levels tell two cases apart: a filled outer optional with an empty inner one means
    // blank, so the number is left to the allocation. Thus "" is accepted without a number, "8080"
    // gives 8080, and "80a" leaves the outer one empty.
    return std::optional<qint64>();
  }
  const std::optional<qint64> value = parseStrictInteger(text);
  if (!value) {
    return std::nullopt;
  }
  return value;
}

// Sets busy, runs the allocation (decided and stored at once), and either shows the refusal
// and stays open, or waits for the write, closes and shows the success notice.
template <typename Result>
QCoro::Task<void> runAllocation(AllocationFrame frame, QPointer<ShellServices> services,
                                std::function<Result(ResourcesActions&)> allocate,
                                std::function<QString(const Result&)> successText, QString fallback) {
  // Set before anything else, so that a second click or Enter during the wait is turned away. The
  // parameters are taken by value because the coroutine goes on after the handler that started it
  // has returned.
  frame.actions->setBusy(true);
  ResourcesActions actions(services->controller());
  const Result result = allocate(actions);
  if (!result.succeeded()) {
    // A refusal ends the busy state so that the user can correct the input and try again. On
    // success it stays set until the dialog closes.
    frame.actions->setBusy(false);
    showMessage(*services, result.error.isEmpty() ? fallback : result.error);
    co_return;
  }
  auto written = settle(&services->controller());
  co_await std::move(written);
  // The dialog or the services may have gone during the wait; the allocation is already made, so
  // only the closing and the notice are dropped.
  if (!frame.dialog || !services) {
    co_return;
  }
  frame.dialog->accept();
  showMessage(*services, successText(result));
}

}  // namespace

QCoro::Task<void> showResourcePortAllocationDialog(QPointer<ShellServices> services, QWidget* context,
                                                   std::optional<ResourcePortPlan> plan, QString hostId) {
  if (!services) co_return;
  AllocationFrame frame = makeFrame(context, QStringLiteral("分配端口"), QStringLiteral("resourcePortAllocationDialog"));
  QComboBox* planChoice = addChoiceField(frame.body, frame.column, QStringLiteral("端口规划（可选）"),
                                         QStringLiteral("allocationPlan"));
  QComboBox* hostChoice = addChoiceField(frame.body, frame.column, QStringLiteral("主机（默认首台）"),
                                         QStringLiteral("allocationHost"));
  addLowerFields(frame, QStringLiteral("指定端口（可选）"), QStringLiteral("allocationPort"));

  // Shared by rebuild, the host signal and the confirm handler, so that a fallback chosen in
  // rebuild is also what gets allocated.
  auto selectedHost = std::make_shared<QString>(hostId);
  const WorkspaceState& opened = services->controller().state();
  // The empty id stands for working without a plan. It must stay at index 0, which the selection
  // below falls back to.
  planChoice->addItem(QStringLiteral("不使用端口规划，直接指定端口"), QString());
  for (const ResourcePortPlan& item : listItems(opened.resourcePortPlans)) {
    planChoice->addItem(QStringLiteral("%1 · %2 · %3-%4").arg(item.namespaceName, item.name).arg(item.startPort).arg(item.endPort),
                        item.id);
  }
  // findData gives -1 for a plan that is no longer in the state, and max turns that into 0, the
  // entry without a plan.
  planChoice->setCurrentIndex(std::max(0, plan ? planChoice->findData(plan->id) : 0));

  // Everything shown follows the current state and choices; the host falls back to the first
  // host of the plan's namespace (or of all hosts).
  auto rebuild = [services, frame, planChoice, hostChoice, selectedHost]() mutable {
    if (!services) return;
    // Read anew on each run, since lists taken when the dialog opened may have been replaced by
    // now.
    const WorkspaceState& state = services->controller().state();
    const ResourcePortPlan* chosen = findById(state.resourcePortPlans, planChoice->currentData().toString());
    std::vector<const ResourceHost*> hosts;
    for (const ResourceHost& host : listItems(state.resourceHosts)) {
      if (!chosen || host.namespaceName == chosen->namespaceName) hosts.push_back(&host);
    }
    // A selection that is still on offer is kept; otherwise the first host takes over. With no
    // hosts it becomes empty, and the confirm handler then does nothing.
    if (std::none_of(hosts.begin(), hosts.end(), [&](const ResourceHost* host) { return host->id == *selectedHost; })) {
      *selectedHost = hosts.empty() ? QString() : hosts.front()->id;
    }
    // Clearing and refilling the combo box changes its index, and the handler connected below
    // would overwrite selectedHost with the empty or first item before the right one is set again.
    const QSignalBlocker block(hostChoice);
    hostChoice->clear();
    for (const ResourceHost* host : hosts) hostChoice->addItem(host->name, host->id);
    hostChoice->setCurrentIndex(hostChoice->findData(*selectedHost));
    frame.number->setPlaceholderText(chosen ? QStringLiteral("留空则按规划自动分配，例如 10108")
                                            : QStringLiteral("未选择规划时必须填写，例如 8080"));
    frame.range->setVisible(chosen != nullptr);
    if (chosen) frame.range->setText(QStringLiteral("规划范围：%1-%2").arg(chosen->startPort).arg(chosen->endPort));
    // The strategy matters only when the number is left to a plan, so it is hidden without a plan
    // or once something is typed.
    setStrategyShown(frame, chosen != nullptr && frame.number->text().trimmed().isEmpty());
  };
  // Run once by hand, because the signals are connected only afterwards and the initial selection
  // would otherwise leave the host list empty.
  rebuild();
  fitFrame(frame);
  QObject::connect(planChoice, &QComboBox::currentIndexChanged, frame.dialog, [rebuild, selectedHost]() mutable {
    // Forgetting the host makes rebuild choose the first one of the new plan's namespace, even if
    // the former host would still be on offer.
    selectedHost->clear();
    rebuild();
  });
  QObject::connect(hostChoice, &QComboBox::currentIndexChanged, frame.dialog, [hostChoice, selectedHost] {
    *selectedHost = hostChoice->currentData().toString();
  });
  // Typing decides whether the strategy is shown. The rebuild does not alter the text itself, so
  // it does not trigger this signal again.
  QObject::connect(frame.number, &QLineEdit::textChanged, frame.dialog, [rebuild]() mutable { rebuild(); });

  const std::function<void()> allocate = [frame, services, planChoice, selectedHost]() {
    // The busy test is needed here as well as on the button, since Enter reaches the same
    // function.
    if (!services || frame.actions->busy() || selectedHost->isEmpty()) {
      return;
    }
    const auto requested = typedNumber(frame.number);
    if (!requested) {
      showMessage(*services, QStringLiteral("请输入有效的端口号。"));
      return;
    }
    // Everything is copied out of the widgets here, so the allocation does not depend on later
    // edits in the dialog.
    const QString planId = planChoice->currentData().toString();
    const QString note = frame.note->toPlainText();
    const QString host = *selectedHost;
    const ResourcePortAllocationStrategy strategy = chosenStrategy(frame.strategy);
    const std::optional<qint64> number = *requested;
    // Detached because a signal handler cannot await; the task reports its own outcome through
    // messages.
    startDetached(runAllocation<ResourcePortAllocationResult>(
        frame, services,
        [host, note, planId, number, strategy](ResourcesActions& actions) {
          return actions.allocatePort(host, note, planId, number, strategy);
        },
        [](const ResourcePortAllocationResult& result) { return QStringLiteral("已分配端口 %1").arg(result.port->port); },
        QStringLiteral("端口分配失败")));
  };
  QObject::connect(frame.actions->confirm(), &QPushButton::clicked, frame.dialog, allocate);
  new DialogSubmitOnEnter(frame.dialog, allocate, frame.number);
  frame.number->setFocus();
  co_await runManagedDialog(frame.dialog);
}

QCoro::Task<void> showResourceRedisDatabaseAllocationDialog(QPointer<ShellServices> services, QWidget* context,
                                                            std::optional<ResourceRedisDatabasePlan> plan) {
  if (!services) co_return;
  AllocationFrame frame =
      makeFrame(context, QStringLiteral("从规划分配Redis DB"), QStringLiteral("resourceRedisAllocationDialog"));
  QComboBox* planChoice = addChoiceField(frame.body, frame.column, QStringLiteral("Redis DB规划 *"),
                                         QStringLiteral("allocationRedisPlan"));
  // Takes the place of a host choice, as a Redis plan is bound to one host. Plain text keeps a
  // host name with markup characters from being rendered as rich text.
  auto* boundHost = new QLabel(frame.body);
  boundHost->setTextFormat(Qt::PlainText);
  boundHost->setObjectName(QStringLiteral("allocationBoundHost"));
  frame.column->addWidget(boundHost);
  addLowerFields(frame, QStringLiteral("指定 DB 编号（可选）"), QStringLiteral("allocationDatabase"));

  const WorkspaceState& opened = services->controller().state();
  for (const ResourceRedisDatabasePlan& item : listItems(opened.resourceRedisDatabasePlans)) {
    planChoice->addItem(QStringLiteral("%1 · %2 · DB %3-%4")
                            .arg(hostNameOf(opened, item.hostId), item.name)
                            .arg(item.startDatabase)
                            .arg(item.endDatabase),
                        item.id);
  }
  // A given plan that is missing falls back to the first entry, as does opening without one. With
  // no plans at all nothing is selected.
  planChoice->setCurrentIndex(plan ? std::max(0, planChoice->findData(plan->id)) : (planChoice->count() > 0 ? 0 : -1));

  auto rebuild = [services, frame, planChoice, boundHost]() mutable {
    if (!services) return;
    const WorkspaceState& state = services->controller().state();
    const ResourceRedisDatabasePlan* chosen =
        findById(state.resourceRedisDatabasePlans, planChoice->currentData().toString());
    // chosen is null when no plan is selected, so each text below has an empty variant in place of
    // plan values.
    boundHost->setText(QStringLiteral("绑定主机：") + (chosen ? hostNameOf(state, chosen->hostId) : QString()));
    frame.number->setPlaceholderText(QStringLiteral("留空则按规划自动分配，例如 ") +
                                     (chosen ? QString::number(chosen->startDatabase) : QString()));
    frame.range->setText(chosen ? QStringLiteral("规划范围：%1-%2").arg(chosen->startDatabase).arg(chosen->endDatabase)
                                : QString());
    // Unlike the port dialog there is no choice without a plan here, so a blank number is the only
    // condition.
    setStrategyShown(frame, frame.number->text().trimmed().isEmpty());
  };
  rebuild();
  fitFrame(frame);
  QObject::connect(planChoice, &QComboBox::currentIndexChanged, frame.dialog, [rebuild]() mutable { rebuild(); });
  QObject::connect(frame.number, &QLineEdit::textChanged, frame.dialog, [rebuild]() mutable { rebuild(); });

  // Follows the port handler, but hands over no host: the action gets the plan id and works from
  // that.
  const std::function<void()> allocate = [frame, services, planChoice]() {
    if (!services || frame.actions->busy()) {
      return;
    }
    const auto requested = typedNumber(frame.number);
    if (!requested) {
      showMessage(*services, QStringLiteral("请输入有效的 DB 编号。"));
      return;
    }
    const QString planId = planChoice->currentData().toString();
    const QString note = frame.note->toPlainText();
    const ResourcePortAllocationStrategy strategy = chosenStrategy(frame.strategy);
    const std::optional<qint64> number = *requested;
    startDetached(runAllocation<ResourceRedisDatabaseAllocationResult>(
        frame, services,
        [note, planId, number, strategy](ResourcesActions& actions) {
          return actions.allocateRedisDatabase(note, planId, number, strategy);
        },
        [](const ResourceRedisDatabaseAllocationResult& result) {
          // Dereferences usage without a test, which holds because runAllocation builds this text
          // only after succeeded() was true.
          return QStringLiteral("已分配 Redis DB %1").arg(result.usage->database);
        },
        QStringLiteral("Redis DB 分配失败")));
  };
  QObject::connect(frame.actions->confirm(), &QPushButton::clicked, frame.dialog, allocate);
  // Enter and the confirm button run the same function, so both go through the same checks.
  new DialogSubmitOnEnter(frame.dialog, allocate, frame.number);
  frame.number->setFocus();
  co_await runManagedDialog(frame.dialog);
}
