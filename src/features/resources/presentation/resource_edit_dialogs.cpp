/*
 * Builds the modal editors for hosts, ports and the two kinds of plan, and passes what was entered
 * to ResourcesActions. Each editor makes a frame, adds its fields, finishes the frame, wires one
 * save closure to both the button and Enter, and then awaits the dialog. Saving runs as a detached
 * coroutine beside that wait and closes the dialog itself once the change is written. The two plan
 * editors share one form and differ only in the texts, choices, number rule and store function
 * they give it. Fields must be added before the frame is finished, because its height is measured
 * then.
 */
#include "features/resources/presentation/resource_edit_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_theme.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/strict_integer.h"
#include "base/unique_clock.h"
#include "features/resources/presentation/resource_dialog_kit.h"
#include "features/resources/resources_actions.h"

using namespace resource_dialogs;

namespace {

// The frame of one editor: title, a fixed-width scrolling form, the busy action row.
struct EditFrame {
  // Becomes null when the dialog is destroyed, which lets a save that is still running notice it.
  QPointer<QDialog> dialog;
  DialogScrollBody form;
  // Shared because the frame is copied into the save closure and again into each runSave: all
  // copies must see the same busy flag, or a second save could start during the first.
  std::shared_ptr<BusyActions> actions;
};

EditFrame makeFrame(QWidget* context, const QString& title, int width) {
  EditFrame frame;
  // Without a context the dialog has no parent window.
  auto* dialog = new QDialog(context ? context->window() : nullptr);
  dialog->setObjectName(QStringLiteral("resourceEditDialog"));
  dialogColumn(dialog, title, AppSizes::dialogSpacing);
  frame.form = dialogScrollBody(dialog, width);
  frame.actions = std::make_shared<BusyActions>(dialog, QStringLiteral("保存"));
  frame.dialog = dialog;
  return frame;
}

// Call this once, after the last field: the scroll area's minimum height comes from the form's
// size hint at this moment, so fields added later would not be counted.
void finishFrame(EditFrame& frame) {
  // The stretch takes up spare height, so a short form stays at the top instead of spreading its
  // fields apart.
  frame.form.column->addStretch(1);
  frame.form.scroll->setWidget(frame.form.body);
  // The cast is unchecked and relies on makeFrame having given the dialog a vertical box layout
  // through dialogColumn.
  auto* column = static_cast<QVBoxLayout*>(frame.dialog->layout());
  column->addWidget(frame.form.scroll, 1);
  column->addLayout(frame.actions->row());
  // The form's own height plus 4, capped at 560: a form of 300 asks for 304, while one of 700 asks
  // for 560 and scrolls.
  const int height = std::min(frame.form.body->sizeHint().height() + 4, 560);
  frame.form.scroll->setMinimumHeight(height);
  frame.form.scroll->setMinimumWidth(frame.form.body->width() + 4);
}

// Field rules first (each failing field shows its message); then the record goes to the
// register; a refusal is shown and the dialog stays; success waits for the write and closes.
QCoro::Task<void> runSave(EditFrame frame, QPointer<ShellServices> services, std::function<bool()> fieldsPass,
                          std::function<std::optional<QString>(ResourcesActions&)> store) {
  // The order matters. The dialog is tested before fieldsPass, which reads widgets the dialog
  // owns, and the busy test comes before it too, so a repeated Enter neither checks the fields
  // again nor stores the record twice.
  if (!frame.dialog || !services || frame.actions->busy() || !fieldsPass()) {
    co_return;
  }
  frame.actions->setBusy(true);
  ResourcesActions actions(services->controller());
  // A returned text means refusal. The buttons are enabled again so the user can correct the input
  // and retry, and the dialog keeps what was typed.
  if (const std::optional<QString> error = store(actions)) {
    frame.actions->setBusy(false);
    showMessage(*services, *error);
    co_return;
  }
  // Still busy: a second Enter while the change is written does nothing.
  auto written = settle(&services->controller());
  co_await std::move(written);
  // The dialog may have been destroyed while this coroutine was suspended, so the pointer is
  // tested again before use.
  if (frame.dialog) {
    frame.dialog->accept();
  }
}

// Both triggers get the same closure, so a click and Enter follow the same checks. The dialog is
// the context of the click connection, which therefore ends with it.
void wireSave(EditFrame& frame, QLineEdit* mainField, const std::function<void()>& save) {
  QObject::connect(frame.actions->confirm(), &QPushButton::clicked, frame.dialog, save);
  new DialogSubmitOnEnter(frame.dialog, save, mainField);
  mainField->setFocus();
}

// Returns true when there is no message. A passing check still sends an empty text to the label,
// so that the message of an earlier attempt is replaced.
bool checkField(QLabel* error, const std::optional<QString>& message) {
  showDialogError(error, message.value_or(QString()));
  return !message;
}

// Text made only of spaces counts as missing. Trimming serves the test alone; the save closures
// pass the name on as typed.
std::optional<QString> requiredText(const QString& text, const QString& message) {
  return text.trimmed().isEmpty() ? std::optional<QString>(message) : std::nullopt;
}

// Meant for text that has already passed its number rule, so " 6379 " gives 6379. The fallback 0
// must not be used to detect bad input, since 0 is also a valid database number.
qint64 numberOf(const QLineEdit* edit) { return parseStrictInteger(edit->text().trimmed()).value_or(0); }

QString hostChoiceLabel(const ResourceHost& host) { return host.namespaceName + QStringLiteral(" · ") + host.name; }

// Each entry shows the label but carries the host's id as its data, and that id is what comboValue
// later returns. A selected id that is not in the list falls back to the first entry; an empty
// list leaves nothing selected.
void fillHostChoice(QComboBox* combo, const WorkspaceState& state, const QString& selectedId) {
  for (const ResourceHost& host : listItems(state.resourceHosts)) {
    combo->addItem(hostChoiceLabel(host), host.id);
  }
  const int index = combo->findData(selectedId);
  combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

// Here the name is both the label and the data, because records refer to their namespace by name.
// The fallback is the same as for hosts.
void fillNamespaceChoice(QComboBox* combo, const WorkspaceState& state, const QString& selected) {
  for (const ResourceNamespace& item : listItems(state.resourceNamespaces)) {
    combo->addItem(item.name, item.name);
  }
  const int index = combo->findData(selected);
  combo->setCurrentIndex(index >= 0 ? index : (combo->count() > 0 ? 0 : -1));
}

// Gives the data of the chosen entry, not its visible label, and an empty string when nothing is
// selected.
QString comboValue(const QComboBox* combo) { return combo->currentIndex() >= 0 ? combo->currentData().toString() : QString(); }

// Two number fields side by side, each with its error line.
std::pair<LabelledField, LabelledField> addRangeFields(QWidget* body, QVBoxLayout* column, const QString& startLabel,
                                                       const QString& endLabel, const QString& startText,
                                                       const QString& endText, const QString& startName,
                                                       const QString& endName) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  left->setSpacing(6);
  right->setSpacing(6);
  const LabelledField start = addLineField(body, left, startLabel, QString(), startText, startName);
  const LabelledField end = addLineField(body, right, endLabel, QString(), endText, endName);
  // The hint only suggests a digit keyboard to input methods and does not filter what is typed, so
  // the number rule still has to run when saving.
  start.edit->setInputMethodHints(Qt::ImhDigitsOnly);
  end.edit->setInputMethodHints(Qt::ImhDigitsOnly);
  // Equal stretch factors give both fields the same share of the width.
  row->addLayout(left, 1);
  row->addLayout(right, 1);
  column->addLayout(row);
  return {start, end};
}

}  // namespace

QStringList splitResourceAliases(const QString& text) {
  // A run of separators cuts once, so "a,,b" gives "a" and "b". A space breaks the run: "a, ,b"
  // also gives a piece holding just that space. Text ending in a comma yields an empty last piece,
  // and empty text yields one empty piece.
  static const QRegularExpression separators(QStringLiteral("[,，\\n]+"));
  return text.split(separators);
}

QCoro::Task<void> showResourceHostEditDialog(QPointer<ShellServices> services, QWidget* context,
                                             std::optional<ResourceHost> host) {
  if (!services) co_return;
  // A reference into the controller's state, used only while the form is being built. Do not
  // capture it in the save closure, which runs later; copy the needed values instead.
  const WorkspaceState& state = services->controller().state();
  EditFrame frame = makeFrame(context, host ? QStringLiteral("编辑主机") : QStringLiteral("新建主机"), 520);
  QWidget* body = frame.form.body;
  QVBoxLayout* column = frame.form.column;
  const LabelledField name = addLineField(body, column, QStringLiteral("主机显示名 *"), QStringLiteral("例：订单服务主机"),
                                          host ? host->name : QString(), QStringLiteral("hostName"));
  QComboBox* ns = addChoiceField(body, column, QStringLiteral("命名空间 *"), QStringLiteral("hostNamespace"));
  const QString firstNamespace =
      listItems(state.resourceNamespaces).empty() ? QString() : listItems(state.resourceNamespaces).front().name;
  // A new host starts in the first namespace, an existing one in its own.
  fillNamespaceChoice(ns, state, host ? host->namespaceName : firstNamespace);
  const LabelledField aliases =
      addLineField(body, column, QStringLiteral("IP / 域名 / 别名"),
                   QStringLiteral("10.0.0.12, order-01.internal, order-01"),
                   host ? host->aliases.join(QStringLiteral(", ")) : QString(), QStringLiteral("hostAliases"));
  QPlainTextEdit* note = addNoteField(body, column, QStringLiteral("备注"), host ? host->note : QString(),
                                      QStringLiteral("hostNote"));
  finishFrame(frame);
  // Everything is captured by value, because the closure runs after this setup is done. The widget
  // pointers are valid only as long as the dialog, which runSave tests before it calls either of
  // the inner functions.
  const std::function<void()> save = [frame, services, host, name, ns, aliases, note] {
    startDetached(runSave(
        frame, services,
        [name] { return checkField(name.error, requiredText(name.edit->text(), QStringLiteral("请填写主机显示名"))); },
        [host, name, ns, aliases, note](ResourcesActions& actions) {
          // Read once, so a new record gets the same creation and update time.
          const QString now = currentTimestamp();
          // The record starts from defaults, not from the edited host. A field added to
          // ResourceHost must therefore be copied here as well, or each edit would reset it.
          ResourceHost record;
          // An edit keeps its id and creation time; only a new host gets generated ones.
          record.id = host ? host->id : makeTimeId(QStringLiteral("resource-host-"));
          record.namespaceName = comboValue(ns);
          record.name = name.edit->text();
          // Aliases are shown joined by ", ", so cutting them at the commas leaves a leading space
          // on the later pieces: "a, b" becomes "a" and " b". The register trims them.
          record.aliases = splitResourceAliases(aliases.edit->text());
          record.note = note->toPlainText();
          record.createdAt = host ? host->createdAt : now;
          record.updatedAt = now;
          return host ? actions.updateHost(host->id, record) : actions.createHost(record);
        }));
  };
  wireSave(frame, name.edit, save);
  co_await runManagedDialog(frame.dialog);
}

QCoro::Task<void> showResourcePortEditDialog(QPointer<ShellServices> services, QWidget* context,
                                             std::optional<ResourcePort> port) {
  if (!services) co_return;
  const WorkspaceState& state = services->controller().state();
  EditFrame frame = makeFrame(context, port ? QStringLiteral("编辑端口") : QStringLiteral("新建端口"), 520);
  QWidget* body = frame.form.body;
  QVBoxLayout* column = frame.form.column;
  QComboBox* hostChoice = addChoiceField(body, column, QStringLiteral("主机 *"), QStringLiteral("portHost"));
  // A new port has no host to match, so the first host in the list is preselected.
  fillHostChoice(hostChoice, state, port ? port->hostId : QString());
  const LabelledField number = addLineField(body, column, QStringLiteral("端口 *"), QStringLiteral("6379"),
                                            port ? QString::number(port->port) : QString(), QStringLiteral("portNumber"));
  number.edit->setInputMethodHints(Qt::ImhDigitsOnly);
  QPlainTextEdit* note = addNoteField(body, column, QStringLiteral("备注"), port ? port->note : QString(),
                                      QStringLiteral("portNote"));
  finishFrame(frame);
  const std::function<void()> save = [frame, services, port, hostChoice, number, note] {
    startDetached(runSave(
        frame, services, [number] { return checkField(number.error, validatePortNumber(number.edit->text())); },
        [port, hostChoice, number, note](ResourcesActions& actions) {
          // An edit keeps what the dialog does not show: plan, strategy, time, label, linked
          // resource, software and credential reference.
          ResourcePort record = port.value_or(ResourcePort{});
          // Only a new port gets an id here; an edited one already carries its own in the copied
          // record.
          if (!port) record.id = makeTimeId(QStringLiteral("resource-port-"));
          record.hostId = comboValue(hostChoice);
          // The port rule has passed by now, so this is a number from 1 to 65535.
          record.port = numberOf(number.edit);
          // Set on every save, so an edit also overwrites the protocol copied from the old record.
          record.protocol = resourcePortProtocol();
          record.note = note->toPlainText();
          return port ? actions.updatePort(port->id, record) : actions.createPort(record);
        }));
  };
  wireSave(frame, number.edit, save);
  co_await runManagedDialog(frame.dialog);
}

namespace {

// The plan editors: a choice (namespace or host), the plan's name, its range side by side and
// the note; the range fields follow the given number rule.
struct RangePlanForm {
  QString title;
  QString choiceLabel;
  QString choiceName;
  // Called once while the form is built, before the dialog is awaited. That is why the callers may
  // let it capture the state by reference.
  std::function<void(QComboBox*)> fillChoice;
  QString namePrefix;  // object names: <prefix>Name, <prefix>Start, <prefix>End, <prefix>Note
  QString nameHint;
  QString nameText;
  QString startLabel;
  QString endLabel;
  QString startText;
  QString endText;
  QString noteText;
  // Must be set by every caller: saving calls it without a null test, for the start and the end
  // alike.
  std::optional<QString> (*numberRule)(const QString&) = nullptr;
  // Returns the refusal message, or nothing when the plan was stored, which is what runSave
  // expects.
  std::function<std::optional<QString>(ResourcesActions&, const QString& choice, const QString& name, qint64 start,
                                       qint64 end, const QString& note)>
      store;
};

// Takes the form by value, so the coroutine owns its texts and functions. Callers fill in the form
// and leave layout, checks and saving to this function.
QCoro::Task<void> showRangePlanDialog(QPointer<ShellServices> services, QWidget* context, RangePlanForm form) {
  EditFrame frame = makeFrame(context, form.title, 540);
  QWidget* body = frame.form.body;
  QVBoxLayout* column = frame.form.column;
  QComboBox* choice = addChoiceField(body, column, form.choiceLabel, form.choiceName);
  form.fillChoice(choice);
  const LabelledField name = addLineField(body, column, QStringLiteral("规划名称 *"), form.nameHint, form.nameText,
                                          form.namePrefix + QStringLiteral("Name"));
  const auto [start, end] = addRangeFields(body, column, form.startLabel, form.endLabel, form.startText, form.endText,
                                           form.namePrefix + QStringLiteral("Start"), form.namePrefix + QStringLiteral("End"));
  QPlainTextEdit* note = addNoteField(body, column, QStringLiteral("备注"), form.noteText, form.namePrefix + QStringLiteral("Note"));
  finishFrame(frame);
  // The rule and the store function are copied out, so the save closure carries its own and does
  // not refer to the form.
  const auto rule = form.numberRule;
  const auto store = form.store;
  const std::function<void()> save = [frame, services, choice, name, start, end, note, rule, store] {
    startDetached(runSave(
        frame, services,
        [name, start, end, rule] {
          // The three checks run separately before they are combined, so every failing field shows
          // its message at once. Chained directly with &&, an empty name would hide a start port
          // of 0 until the next attempt. The rule sees one number at a time and cannot compare
          // start with end.
          const bool nameOk = checkField(name.error, requiredText(name.edit->text(), QStringLiteral("请填写规划名称")));
          const bool startOk = checkField(start.error, rule(start.edit->text()));
          const bool endOk = checkField(end.error, rule(end.edit->text()));
          return nameOk && startOk && endOk;
        },
        [choice, name, start, end, note, store](ResourcesActions& actions) {
          // The order of the arguments matters: start and end have the same type, so swapping them
          // would still compile.
          return store(actions, comboValue(choice), name.edit->text(), numberOf(start.edit), numberOf(end.edit),
                       note->toPlainText());
        }));
  };
  wireSave(frame, name.edit, save);
  co_await runManagedDialog(frame.dialog);
}

}  // namespace

QCoro::Task<void> showResourcePortPlanEditDialog(QPointer<ShellServices> services, QWidget* context,
                                                 std::optional<ResourcePortPlan> plan) {
  if (!services) co_return;
  const WorkspaceState& state = services->controller().state();
  // With no namespace at all the choice stays empty and the register refuses the plan.
  const QString scope = state.resourceNamespace != allResourceNamespaces() ? state.resourceNamespace : QString();
  // An edit opens on the plan's own namespace. A new plan takes the namespace currently selected
  // in the workspace; when all of them are shown there is none to take, and the list falls back to
  // its first entry.
  const QString selected = plan ? plan->namespaceName : scope;
  RangePlanForm form{
      .title = plan ? QStringLiteral("编辑端口规划") : QStringLiteral("新建端口规划"),
      .choiceLabel = QStringLiteral("命名空间 *"),
      .choiceName = QStringLiteral("planNamespace"),
      .fillChoice = [&state, selected](QComboBox* combo) { fillNamespaceChoice(combo, state, selected); },
      .namePrefix = QStringLiteral("plan"),
      .nameHint = QStringLiteral("例：Korvex 服务端口"),
      .nameText = plan ? plan->name : QString(),
      .startLabel = QStringLiteral("起始端口 *"),
      .endLabel = QStringLiteral("结束端口 *"),
      .startText = plan ? QString::number(plan->startPort) : QString(),
      .endText = plan ? QString::number(plan->endPort) : QString(),
      .noteText = plan ? plan->note : QString(),
      .numberRule = validatePortNumber,
      .store = [plan](ResourcesActions& actions, const QString& namespaceName, const QString& name, qint64 start,
                      qint64 end, const QString& note) {
        // One timestamp serves both time fields, so they are equal on a new plan; an edit keeps
        // the old creation time.
        const QString now = currentTimestamp();
        // Every field is assigned anew, so a field added to the port plan record must be carried
        // over here to survive an edit.
        ResourcePortPlan record;
        record.id = plan ? plan->id : makeTimeId(QStringLiteral("resource-plan-"));
        record.namespaceName = namespaceName;
        record.name = name;
        record.startPort = start;
        record.endPort = end;
        record.note = note;
        record.createdAt = plan ? plan->createdAt : now;
        record.updatedAt = now;
        // The same optional decides the title, the id and this call, so a plan opened for editing
        // is updated under its old id and never created a second time.
        return plan ? actions.updatePortPlan(plan->id, record) : actions.createPortPlan(record);
      }};
  co_await showRangePlanDialog(services, context, std::move(form));
}

QCoro::Task<void> showResourceRedisDatabasePlanEditDialog(QPointer<ShellServices> services, QWidget* context,
                                                          std::optional<ResourceRedisDatabasePlan> plan) {
  if (!services) co_return;
  const WorkspaceState& state = services->controller().state();
  // A new plan names no host, so the first one in the list is preselected.
  const QString selected = plan ? plan->hostId : QString();
  RangePlanForm form{
      .title = plan ? QStringLiteral("编辑Redis DB规划") : QStringLiteral("新建Redis DB规划"),
      .choiceLabel = QStringLiteral("主机 *"),
      .choiceName = QStringLiteral("redisPlanHost"),
      .fillChoice = [&state, selected](QComboBox* combo) { fillHostChoice(combo, state, selected); },
      .namePrefix = QStringLiteral("redisPlan"),
      .nameHint = QStringLiteral("例：订单 Redis DB"),
      .nameText = plan ? plan->name : QString(),
      .startLabel = QStringLiteral("起始DB *"),
      .endLabel = QStringLiteral("结束DB *"),
      .startText = plan ? QString::number(plan->startDatabase) : QString(),
      .endText = plan ? QString::number(plan->endDatabase) : QString(),
      .noteText = plan ? plan->note : QString(),
      .numberRule = validateRedisDatabaseNumber,
      .store = [plan](ResourcesActions& actions, const QString& hostId, const QString& name, qint64 start, qint64 end,
                      const QString& note) {
        const QString now = currentTimestamp();
        // Built from defaults like the port plan, so whatever is not assigned below is not kept on
        // an edit.
        ResourceRedisDatabasePlan record;
        record.id = plan ? plan->id : makeTimeId(QStringLiteral("redis-db-plan-"));
        record.hostId = hostId;
        record.name = name;
        // The rule for this form allows 0 to 1023, so a start of 0 is a real database number and
        // not a sign of missing input.
        record.startDatabase = start;
        record.endDatabase = end;
        record.note = note;
        record.createdAt = plan ? plan->createdAt : now;
        record.updatedAt = now;
        // The returned text goes back through the shared form to runSave, which shows it and keeps
        // the dialog open; an empty result lets the dialog close after the write.
        return plan ? actions.updateRedisDatabasePlan(plan->id, record) : actions.createRedisDatabasePlan(record);
      }};
  co_await showRangePlanDialog(services, context, std::move(form));
}
