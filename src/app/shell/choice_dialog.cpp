/*
 * Asks a modal question and answers with the position of the pressed button in the caller's list.
 * The confirmation is the two-button case of the same dialog, its index turned into a bool.
 */
#include "app/shell/choice_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/managed_dialog.h"

QCoro::Task<std::optional<int>> showChoiceDialogIndex(QWidget* context, QString objectName, QString title,
                                                      QString message,
                                                      std::vector<std::pair<QString, DialogChoiceLook>> buttons) {
  // Capturing by reference works because the parameters live in this coroutine's frame, which is
  // kept while the co_await below waits.
  auto task = showDialogWithManagedTextControllers<int>(
      context, [&](QWidget* parent, std::function<void(int)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(objectName);
        dialog->setMinimumWidth(AppSizes::confirmationMinimumWidth);
        QVBoxLayout* column = dialogColumn(dialog, title, AppSizes::dialogSpacing);
        auto* text = new QLabel(message, dialog);
        // Without this, a message holding something like "<b>" could be taken for rich text and
        // lose those characters.
        text->setTextFormat(Qt::PlainText);
        text->setObjectName(QStringLiteral("confirmationMessage"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        for (int index = 0; index < static_cast<int>(buttons.size()); ++index) {
          const auto& [label, look] = buttons[static_cast<std::size_t>(index)];
          auto* button = dialogActionButton(label, dialog, look);
          row->addWidget(button);
          // The index is copied for each button; a reference would outlive the loop variable.
          QObject::connect(button, &QPushButton::clicked, dialog, [closeWith, index] { closeWith(index); });
        }
        column->addLayout(row);
        return dialog;
      });
  co_return co_await std::move(task);
}

QCoro::Task<bool> showConfirmationDialog(QWidget* context, Confirmation confirmation) {
  auto asking = showChoiceDialogIndex(
      context, std::move(confirmation.objectName), std::move(confirmation.title), std::move(confirmation.message),
      {{QStringLiteral("取消"), DialogChoiceLook::plain}, {std::move(confirmation.confirmLabel), confirmation.look}});
  const std::optional<int> index = co_await std::move(asking);
  // Tied to the order of the list above: "取消" gives 0, confirm gives 1. A dismissed dialog gives
  // no index, which never equals 1, so it is false too.
  co_return index == 1;
}
