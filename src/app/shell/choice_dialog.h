#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/shell/dialog_parts.h"

class QWidget;

template <typename T>
struct DialogChoice {
  QString label;
  T value;
  DialogChoiceLook look = DialogChoiceLook::plain;
};

// A modal question with a heading, a text (named "confirmationMessage") and one button per
// choice, left to right; answers the index of the pressed button, or none when the dialog is
// dismissed (Escape, close).
QCoro::Task<std::optional<int>> showChoiceDialogIndex(QWidget* context, QString objectName, QString title,
                                                      QString message,
                                                      std::vector<std::pair<QString, DialogChoiceLook>> buttons);

// A question with "取消" and a filled confirm button: true only when confirmed; "取消", Escape,
// closing the dialog or a press beside it answer false. Enter does nothing: no button is the
// default, so a stray key never confirms.
struct Confirmation {
  QString objectName;
  QString title;
  QString message;
  QString confirmLabel;
  DialogChoiceLook look = DialogChoiceLook::destructive;
};
QCoro::Task<bool> showConfirmationDialog(QWidget* context, Confirmation confirmation);

// The same, answering the value of the pressed choice.
template <typename T>
QCoro::Task<std::optional<T>> showChoiceDialog(QWidget* context, QString objectName, QString title, QString message,
                                               std::vector<DialogChoice<T>> choices) {
  std::vector<std::pair<QString, DialogChoiceLook>> buttons;
  for (const DialogChoice<T>& choice : choices) {
    buttons.emplace_back(choice.label, choice.look);
  }
  auto asking = showChoiceDialogIndex(context, std::move(objectName), std::move(title), std::move(message),
                                      std::move(buttons));
  const std::optional<int> index = co_await std::move(asking);
  if (!index || *index < 0 || *index >= static_cast<int>(choices.size())) {
    co_return std::nullopt;
  }
  co_return choices[static_cast<std::size_t>(*index)].value;
}
