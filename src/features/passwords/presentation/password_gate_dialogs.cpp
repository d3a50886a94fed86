/*
 * Asks for passwords in two dialogs, one with a single field and one that has a new master
 * password typed twice and checked. Each show function passes a builder to showCanvasAwareDialog;
 * the builder fills a shared frame with fields and answers through the closeWith callback, whose
 * value the coroutine returns. The confirm button and the Enter key run the same submit lambda,
 * which either writes to the error line and leaves the dialog open or closes it with the text.
 * Fields start hidden, a switch reveals them, and they are emptied when the dialog finishes.
 */
#include "features/passwords/presentation/password_gate_dialogs.h"

#include "features/passwords/presentation/password_dialog_head.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/canvas_aware_dialog.h"

namespace {

// Compared with QString::size, which counts UTF-16 units: a character outside the basic plane,
// such as most emoji, counts as two.
constexpr int kMinimumMasterPasswordLength = 8;
constexpr int kDialogContentWidth = 420;

// The label is placeholder and accessible name at once; the setup dialog reads the name back for
// its captions.
QLineEdit* hiddenField(QWidget* parent, const QString& label, const QString& objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setEchoMode(QLineEdit::Password);
  field->setPlaceholderText(label);
  field->setAccessibleName(label);
  return field;
}

// The dialog frame shared by both: title, fields, the switch, the error line, the actions.
struct GateDialog {
  // None of these pointers own anything: the widgets belong to the dialog's tree and go with it.
  QDialog* dialog = nullptr;
  QVBoxLayout* fields = nullptr;
  QCheckBox* reveal = nullptr;
  QLabel* error = nullptr;
  QPushButton* confirm = nullptr;
};

// Leaves the fields column empty and the buttons unconnected; the caller adds the fields, which
// appear above the switch, and connects the submit.
GateDialog buildGateDialog(QWidget* parent, const QString& title, const QString& confirmLabel) {
  GateDialog parts;
  parts.dialog = new QDialog(parent);
  parts.dialog->setAccessibleName(title);
  QVBoxLayout* column = passwordDialogColumn(parts.dialog, QStringLiteral("passwordGateDialog"), title);
  auto* content = new QWidget(parts.dialog);
  content->setFixedWidth(kDialogContentWidth);
  parts.fields = new QVBoxLayout(content);
  parts.fields->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content);
  parts.reveal = new QCheckBox(QStringLiteral("显示密码"), parts.dialog);
  parts.reveal->setAccessibleName(QStringLiteral("显示密码"));
  column->addWidget(parts.reveal);
  parts.error = dialogErrorLabel(parts.dialog, QStringLiteral("passwordDialogError"));
  column->addWidget(parts.error);
  const DialogActions actions = dialogActions(parts.dialog, confirmLabel, DialogChoiceLook::plain);
  parts.confirm = actions.confirm;
  column->addLayout(actions.row);
  return parts;
}

// Typed passwords leave no copy behind in the widgets once the dialog closes.
void clearOnClose(QDialog* dialog, std::initializer_list<QLineEdit*> fields) {
  // An initializer list does not own its elements and may be gone once this function returns, so
  // the handler keeps a vector of its own.
  std::vector<QLineEdit*> list(fields);
  // finished comes after cancelling as well as after confirming. The answer was handed to
  // closeWith by value before that, so clearing the fields does not touch it.
  QObject::connect(dialog, &QDialog::finished, dialog, [list] {
    for (QLineEdit* field : list) {
      field->clear();
    }
  });
}

}  // namespace

// The order decides which message is seen. Nine blanks are long enough but fail as empty;
// "abc1234" with a different confirmation reports the length of 7 first, and the mismatch only
// once the length is right. Blanks around other text count towards the length and must be repeated
// in the confirmation.
std::optional<QString> masterPasswordSetupError(const QString& password, const QString& confirmation) {
  if (password.trimmed().isEmpty()) {
    return QStringLiteral("主密码不能为空。");
  }
  if (password.size() < kMinimumMasterPasswordLength) {
    return QStringLiteral("主密码至少需要 8 位。");
  }
  if (confirmation != password) {
    return QStringLiteral("两次输入的主密码不一致。");
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> showSinglePasswordInputDialog(QWidget* context, QString label,
                                                                  QString confirmLabel, QString title) {
  ManagedDialogBuilder<QString> builder = [label, confirmLabel, title](QWidget* parent,
                                                                       std::function<void(QString)> closeWith) {
    GateDialog parts = buildGateDialog(parent, title, confirmLabel);
    auto* caption = new QLabel(label, parts.dialog);
    QLineEdit* field = hiddenField(parts.dialog, label, QStringLiteral("passwordField"));
    caption->setBuddy(field);
    parts.fields->addWidget(caption);
    parts.fields->addWidget(field);
    QObject::connect(parts.reveal, &QCheckBox::toggled, field,
                     [field](bool on) { field->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    QLabel* error = parts.error;
    auto submit = [field, error, closeWith] {
      // Trimming serves the test alone. The text goes out as typed, since blanks at its ends may
      // belong to the password.
      if (field->text().trimmed().isEmpty()) {
        showDialogError(error, QStringLiteral("密码不能为空。"));
        return;
      }
      closeWith(field->text());
    };
    QObject::connect(parts.confirm, &QPushButton::clicked, parts.dialog, submit);
    // Enter takes the same path as the button and so cannot skip the blank test.
    new DialogSubmitOnEnter(parts.dialog, submit, field);
    clearOnClose(parts.dialog, {field});
    field->setFocus();
    return parts.dialog;
  };
  auto shown = showCanvasAwareDialog<QString>(context, builder);
  co_return co_await std::move(shown);
}

QCoro::Task<std::optional<QString>> showMasterPasswordSetupDialog(QWidget* context) {
  ManagedDialogBuilder<QString> builder = [](QWidget* parent, std::function<void(QString)> closeWith) {
    GateDialog parts = buildGateDialog(parent, QStringLiteral("设置主密码"), QStringLiteral("确认"));
    QLineEdit* password = hiddenField(parts.dialog, QStringLiteral("主密码"), QStringLiteral("passwordField"));
    QLineEdit* confirmation =
        hiddenField(parts.dialog, QStringLiteral("确认主密码"), QStringLiteral("confirmPasswordField"));
    for (QLineEdit* field : {password, confirmation}) {
      auto* caption = new QLabel(field->accessibleName(), parts.dialog);
      caption->setBuddy(field);
      parts.fields->addWidget(caption);
      parts.fields->addWidget(field);
    }
    // One switch reveals both fields, so they can be compared by eye.
    QObject::connect(parts.reveal, &QCheckBox::toggled, parts.dialog, [password, confirmation](bool on) {
      password->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
      confirmation->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
    });
    QLabel* error = parts.error;
    auto submit = [password, confirmation, error, closeWith] {
      // The checks run on submit, not while typing; a failure leaves both fields filled for
      // correction.
      if (const auto failure = masterPasswordSetupError(password->text(), confirmation->text())) {
        showDialogError(error, *failure);
        return;
      }
      closeWith(password->text());
    };
    QObject::connect(parts.confirm, &QPushButton::clicked, parts.dialog, submit);
    new DialogSubmitOnEnter(parts.dialog, submit, password);
    clearOnClose(parts.dialog, {password, confirmation});
    password->setFocus();
    return parts.dialog;
  };
  auto shown = showCanvasAwareDialog<QString>(context, builder);
  co_return co_await std::move(shown);
}
