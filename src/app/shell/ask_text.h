#pragma once

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/managed_dialog.h"

class QWidget;

// A dialog asking for one line of text: heading, field label, the field and the kit's "取消" and
// confirm buttons. Enter in the field confirms as the button does.
struct AskTextOptions {
  QString objectName;
  QString title;
  QString label;
  QString initialText;
  QString confirmLabel;
  // Refuses a text by answering why (an empty answer keeps the dialog open without a word); no
  // validator accepts every text.
  std::function<std::optional<QString>(const QString& text)> validator;
  QString fieldObjectName;
  int minimumWidth = 0;
  int fieldMinimumWidth = 0;
  int spacing = -1;  // the kit's dialog spacing when negative
};

// Refuses a text that is blank after trimming, without a word.
std::optional<QString> refuseBlankText(const QString& text);

// The dialog's builder, for a caller that shows it its own way; it closes with the text as typed.
ManagedDialogBuilder<QString> askTextDialog(AskTextOptions options);
// Shows the dialog; the text as typed, or none when cancelled. (Built beside the dialog parts,
// in dialog_parts.cpp.)
QCoro::Task<std::optional<QString>> askText(QWidget* context, AskTextOptions options);
