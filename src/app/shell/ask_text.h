#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/managed_dialog.h"

class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Refuses a text by answering why; an empty answer refuses without a word.
using AskTextValidator = std::function<std::optional<QString>(const QString& text)>;

// A dialog asking for one line of text: heading, field label, the field, the kit's error line and
// the kit's "取消" and confirm buttons. Enter in the field confirms as the button does.
struct AskTextOptions {
  QString objectName;
  QString title;
  QString label;
  QString initialText;
  QString confirmLabel;
  // No validator takes every text.
  AskTextValidator validator;
  QString fieldObjectName;
  QString errorObjectName = QStringLiteral("askTextError");
  int minimumWidth = 0;
  int fieldMinimumWidth = 0;
  int spacing = -1;  // the kit's dialog spacing when negative
};

// Refuses a text that is blank after trimming, without a word.
std::optional<QString> refuseBlankText(const QString& text);

// The upper part of the dialog, for a dialog that asks more below the line: the column holds the
// heading, the label, the focused field (its text selected) and the hidden error line.
struct AskTextParts {
  QVBoxLayout* column = nullptr;
  QLineEdit* field = nullptr;
  QLabel* error = nullptr;
};
AskTextParts askTextParts(QDialog* dialog, const AskTextOptions& options);
// Whether the validator takes the field's text; a refusal with a reason shows it on the error line.
bool askTextTakes(const AskTextParts& parts, const AskTextValidator& validator);

// The dialog's builder, for a caller that shows it its own way; it closes with the text as typed.
ManagedDialogBuilder<QString> askTextDialog(AskTextOptions options);
// Shows the dialog; the text as typed, or none when cancelled. (Built beside the dialog parts, in
// dialog_parts.cpp.)
QCoro::Task<std::optional<QString>> askText(QWidget* context, AskTextOptions options);
