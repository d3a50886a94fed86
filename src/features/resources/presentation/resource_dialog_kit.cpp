/*
 * Supplies the shared building blocks of the resource dialogs: inputs stacked into a caller's
 * column, a button pair with a busy state, number checks, and coroutines that ask a question or
 * wait for a write. A check returns the text to show or nothing, and the label under a line field
 * is the place where a dialog shows it. Nothing here stores a record; the calling dialog decides
 * when to check, save and close.
 */
#include "features/resources/presentation/resource_dialog_kit.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/choice_dialog.h"
#include "app/shell/shell_services.h"
#include "app/shell/snack_bar.h"
#include "app/state/workspace_controller.h"
#include "base/strict_integer.h"

namespace resource_dialogs {

BusyActions::BusyActions(QDialog* dialog, const QString& label)
    : actions_(dialogActions(dialog, label)), label_(label) {}

// The text is rebuilt from the stored label on each call, so repeated calls never stack the
// suffix: "保存" becomes "保存中…" and then "保存" again. Disabling the buttons does not stop a save
// triggered from the keyboard, so a save routine must also ask busy().
void BusyActions::setBusy(bool busy) {
  busy_ = busy;
  actions_.cancel->setEnabled(!busy);
  actions_.confirm->setEnabled(!busy);
  const QString text = busy ? label_ + QStringLiteral("中…") : label_;
  actions_.confirm->setText(text);
  actions_.confirm->setAccessibleName(text);
}

namespace {
// Both bounds are inclusive, and text that does not parse gets the same message as a number out of
// range. With 1 to 65535, " 80 " passes while "0" and "65536" return the message.
std::optional<QString> validateWholeNumber(const QString& text, qint64 lowest, qint64 highest, const QString& message) {
  const std::optional<qint64> value = parseStrictInteger(text.trimmed());
  if (!value || *value < lowest || *value > highest) {
    return message;
  }
  return std::nullopt;
}
}  // namespace

std::optional<QString> validatePortNumber(const QString& text) {
  return validateWholeNumber(text, 1, 65535, QStringLiteral("请输入 1-65535"));
}

std::optional<QString> validateRedisDatabaseNumber(const QString& text) {
  return validateWholeNumber(text, 0, 1023, QStringLiteral("请输入 0-1023"));
}

LabelledField addLineField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& hint,
                           const QString& text, const QString& objectName) {
  column->addWidget(dialogFieldLabel(label, body));
  LabelledField field;
  field.edit = new QLineEdit(text, body);
  field.edit->setObjectName(objectName);
  field.edit->setAccessibleName(label);
  field.edit->setPlaceholderText(hint);
  column->addWidget(field.edit);
  // The error label's object name derives from the field's, so "hostName" gets "hostNameError".
  field.error = dialogErrorLabel(body, objectName + QStringLiteral("Error"));
  column->addWidget(field.error);
  return field;
}

QPlainTextEdit* addNoteField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& text,
                             const QString& objectName) {
  column->addWidget(dialogFieldLabel(label, body));
  auto* edit = new QPlainTextEdit(text, body);
  edit->setObjectName(objectName);
  edit->setAccessibleName(label);
  // Tab moves on to the next field instead of typing a tab into the note.
  edit->setTabChangesFocus(true);
  const int lineHeight = edit->fontMetrics().lineSpacing();
  // Room for three text lines plus 18 pixels: a line spacing of 16 gives a height of 66.
  edit->setFixedHeight(lineHeight * 3 + 18);
  column->addWidget(edit);
  return edit;
}

QComboBox* addChoiceField(QWidget* body, QVBoxLayout* column, const QString& label, const QString& objectName) {
  column->addWidget(dialogFieldLabel(label, body));
  auto* combo = new QComboBox(body);
  combo->setObjectName(objectName);
  combo->setAccessibleName(label);
  column->addWidget(combo);
  return combo;
}

QCoro::Task<bool> confirm(QWidget* context, QString title, QString message) {
  auto asking = showConfirmationDialog(context, Confirmation{QStringLiteral("resourceConfirmDialog"), std::move(title),
                                                             std::move(message), QStringLiteral("确认删除")});
  co_return co_await std::move(asking);
}

void showMessage(ShellServices& services, const QString& text) {
  // Without a snack bar for that window the message is dropped silently.
  if (SnackBar* bar = SnackBar::forWindow(services.shellWidget())) {
    bar->show(text);
  }
}

QCoro::Task<void> settle(QPointer<WorkspaceController> controller) {
  // A controller that is already gone leaves nothing to wait for, so the task finishes at once.
  if (controller) {
    auto written = controller->whenPersisted();
    co_await std::move(written);
  }
}

}  // namespace resource_dialogs
