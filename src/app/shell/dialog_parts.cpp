#include "app/shell/dialog_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/ask_text.h"
#include "app/shell/dialog_submit_on_enter.h"

namespace {

QString roleOf(DialogChoiceLook look) {
  switch (look) {
    case DialogChoiceLook::destructive:
      return QStringLiteral("danger");
    case DialogChoiceLook::clearing:
      return QStringLiteral("clearing");
    case DialogChoiceLook::emphasised:
    case DialogChoiceLook::plain:
      break;
  }
  return QStringLiteral("primary");
}

}  // namespace

QLabel* dialogHeading(const QString& title, QWidget* parent) {
  auto* heading = new QLabel(title, parent);
  heading->setTextFormat(Qt::PlainText);
  heading->setObjectName(QStringLiteral("dialogHeading"));
  setTextStyle(heading, AppSizes::dialogHeadingText, QFont::Bold);
  return heading;
}

QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title, int spacing) {
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(AppSizes::dialogMarginLeft, AppSizes::dialogMarginTop, AppSizes::dialogMarginRight,
                             AppSizes::dialogMarginBottom);
  column->setSpacing(spacing);
  column->addWidget(dialogHeading(title, dialog));
  return column;
}

QLabel* dialogFieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, AppSizes::fieldLabelText, QFont::DemiBold);
  return label;
}

QLabel* dialogNote(const QString& text, QWidget* parent) {
  auto* note = new QLabel(text, parent);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  setStyleRole(note, QStringLiteral("note"));
  return note;
}

QLabel* dialogErrorLabel(QWidget* parent, const QString& objectName) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(objectName);
  setStyleRole(label, QStringLiteral("error"));
  label->setWordWrap(true);
  label->hide();
  return label;
}

void showDialogError(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

QPushButton* dialogActionButton(const QString& text, QWidget* parent, DialogChoiceLook look) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  if (look != DialogChoiceLook::plain) {
    setStyleRole(button, roleOf(look));
  }
  return button;
}

DialogScrollBody dialogScrollBody(QDialog* dialog, int bodyWidth) {
  DialogScrollBody parts;
  parts.scroll = new QScrollArea(dialog);
  parts.scroll->setWidgetResizable(true);
  parts.scroll->setFrameShape(QFrame::NoFrame);
  parts.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  parts.body = new QWidget;
  parts.body->setFixedWidth(bodyWidth);
  parts.column = new QVBoxLayout(parts.body);
  parts.column->setContentsMargins(0, 0, 0, 0);
  parts.column->setSpacing(6);
  return parts;
}

DialogActions dialogActions(QDialog* dialog, const QString& confirmLabel, DialogChoiceLook look) {
  DialogActions actions;
  actions.row = new QHBoxLayout;
  actions.row->addStretch(1);
  actions.cancel = dialogActionButton(QStringLiteral("取消"), dialog);
  actions.confirm = dialogActionButton(confirmLabel, dialog, look);
  actions.row->addWidget(actions.cancel);
  actions.row->addWidget(actions.confirm);
  QObject::connect(actions.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return actions;
}

std::optional<QString> refuseBlankText(const QString& text) {
  if (text.trimmed().isEmpty()) return QString();
  return std::nullopt;
}

AskTextParts askTextParts(QDialog* dialog, const AskTextOptions& options) {
  AskTextParts parts;
  dialog->setObjectName(options.objectName);
  if (options.minimumWidth > 0) dialog->setMinimumWidth(options.minimumWidth);
  parts.column =
      dialogColumn(dialog, options.title, options.spacing >= 0 ? options.spacing : AppSizes::dialogSpacing);
  parts.column->addWidget(dialogFieldLabel(options.label, dialog));
  parts.field = new QLineEdit(options.initialText, dialog);
  parts.field->setObjectName(options.fieldObjectName);
  parts.field->setAccessibleName(options.label);
  if (options.fieldMinimumWidth > 0) parts.field->setMinimumWidth(options.fieldMinimumWidth);
  parts.field->selectAll();
  parts.column->addWidget(parts.field);
  parts.error = dialogErrorLabel(dialog, options.errorObjectName);
  parts.column->addWidget(parts.error);
  QLineEdit* field = parts.field;
  field->setFocus();
  // A web view of the page may take the focus back while the dialog opens.
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
  return parts;
}

bool askTextTakes(const AskTextParts& parts, const AskTextValidator& validator) {
  const std::optional<QString> refusal = validator ? validator(parts.field->text()) : std::nullopt;
  showDialogError(parts.error, refusal.value_or(QString()));
  return !refusal;
}

ManagedDialogBuilder<QString> askTextDialog(AskTextOptions options) {
  return [options = std::move(options)](QWidget* parent, std::function<void(QString)> closeWith) -> QDialog* {
    auto* dialog = new QDialog(parent);
    const AskTextParts parts = askTextParts(dialog, options);
    const DialogActions actions = dialogActions(dialog, options.confirmLabel);
    parts.column->addLayout(actions.row);
    const auto submit = [parts, validator = options.validator, closeWith] {
      if (askTextTakes(parts, validator)) closeWith(parts.field->text());
    };
    QObject::connect(actions.confirm, &QPushButton::clicked, dialog, submit);
    new DialogSubmitOnEnter(dialog, submit, parts.field);
    return dialog;
  };
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, AskTextOptions options) {
  auto showing = showDialogWithManagedTextControllers<QString>(context, askTextDialog(std::move(options)));
  co_return co_await std::move(showing);
}
