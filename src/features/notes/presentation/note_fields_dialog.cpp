/*
 * Builds a small form from a list of field descriptions and returns the texts the user saved.
 * fieldColumn makes one labelled input and hands back a closure that reads it.
 * showNoteFieldsDialog gathers those closures in field order, and submitting calls them one after
 * another, so each value sits at the index of its field. Opening the dialog and waiting for its
 * answer is left to the managed dialog helper, which receives the builder lambda and supplies the
 * closeWith callback.
 */
#include "features/notes/presentation/note_fields_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"

namespace {

// Sets read to a closure that holds a bare pointer to the input, so it may be called only while
// the returned column exists.
QWidget* fieldColumn(const NoteDialogField& field, QWidget* parent, std::function<QString()>& read) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* label = new QLabel(field.label, column);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  if (field.multiLine) {
    auto* edit = new QPlainTextEdit(column);
    edit->setPlainText(field.initialText);
    edit->setAccessibleName(field.label);
    // Tab moves on to the next input instead of typing a tab character, as it does in the
    // single-line fields.
    edit->setTabChangesFocus(true);
    const int line = edit->fontMetrics().lineSpacing();
    // Room for three to five text lines plus 12 pixels: a line spacing of 16 gives a height
    // between 60 and 92.
    edit->setMinimumHeight(line * 3 + 12);
    edit->setMaximumHeight(line * 5 + 12);
    label->setBuddy(edit);
    layout->addWidget(edit);
    read = [edit] { return edit->toPlainText(); };
  } else {
    auto* edit = new QLineEdit(field.initialText, column);
    edit->setAccessibleName(field.label);
    if (field.numeric) {
      edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    label->setBuddy(edit);
    layout->addWidget(edit);
    read = [edit] { return edit->text(); };
  }
  return column;
}

}  // namespace

QCoro::Task<std::optional<QStringList>> showNoteFieldsDialog(QWidget* context, QString title, int width,
                                                             std::vector<NoteDialogField> fields, bool scrollable) {
  auto task = showDialogWithManagedTextControllers<QStringList>(
      context, [title, width, fields, scrollable](QWidget* parent, std::function<void(QStringList)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setWindowTitle(title);
        dialog->setObjectName(QStringLiteral("noteFieldsDialog"));
        dialog->setFixedWidth(width);
        auto* outer = new QVBoxLayout(dialog);
        auto* heading = new QLabel(title, dialog);
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        outer->addWidget(heading);

        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // Shared, because submit is copied into both the save button's connection and the Enter
        // handler, and both outlive this builder call.
        auto readers = std::make_shared<std::vector<std::function<QString()>>>();
        QHBoxLayout* row = nullptr;
        for (const NoteDialogField& field : fields) {
          std::function<QString()> read;
          QWidget* input = fieldColumn(field, body, read);
          readers->push_back(read);
          // A first field has no row to join, so its flag is ignored and it starts one. Flags of
          // false, true, true, false give a row of three inputs and then a row of one.
          if (field.besidePrevious && row) {
            row->addWidget(input);
            continue;
          }
          row = new QHBoxLayout;
          row->setContentsMargins(0, 0, 0, 0);
          row->addWidget(input);
          column->addLayout(row);
        }
        if (scrollable) {
          auto* scroll = new QScrollArea(dialog);
          scroll->setWidgetResizable(true);
          scroll->setFrameShape(QFrame::NoFrame);
          // The scroll area takes ownership of body, which was created without a parent for this
          // reason.
          scroll->setWidget(body);
          outer->addWidget(scroll);
        } else {
          body->setParent(dialog);
          outer->addWidget(body);
        }

        auto submit = [readers, closeWith] {
          QStringList values;
          for (const auto& read : *readers) {
            values << read();
          }
          closeWith(values);
        };
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("取消"), dialog);
        cancel->setAccessibleName(cancel->text());
        // Inside a QDialog push buttons are auto-default unless told otherwise, and a focused one
        // would answer Enter itself. With this off on both buttons, Enter is left to
        // DialogSubmitOnEnter.
        cancel->setAutoDefault(false);
        auto* save = new QPushButton(QStringLiteral("保存"), dialog);
        save->setAccessibleName(save->text());
        save->setAutoDefault(false);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        outer->addLayout(buttons);
        // Cancelling goes through reject and never reaches closeWith, so no field is read.
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QObject::connect(save, &QPushButton::clicked, dialog, submit);
        new DialogSubmitOnEnter(dialog, submit);
        // No field has the focus at first.
        dialog->setFocusPolicy(Qt::StrongFocus);
        dialog->setFocus();
        return dialog;
      });
  co_return co_await std::move(task);
}
