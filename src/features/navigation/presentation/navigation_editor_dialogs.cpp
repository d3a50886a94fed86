/*
 * Asks for the details of a link, a category or a space and hands them back as an optional result;
 * nothing is stored here. Each public coroutine gives a builder to the managed dialog helper and
 * awaits it, and the builder's submit closure checks the fields before passing trimmed values to
 * closeWith. Categories and spaces share one name editor, while links have their own form. The
 * link form can also await a file picker, held in a replaceable process-wide slot, while the form
 * stays open.
 */
#include "features/navigation/presentation/navigation_editor_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/ask_text.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/flow_layout.h"
#include "app/shell/kit_chip.h"
#include "app/shell/managed_dialog.h"
#include "features/navigation/domain/navigation_page_rules.h"
#include "features/navigation/presentation/navigation_dialogs_common.h"

namespace {

// The height follows the font: with a line spacing of 20, limits of 3 and 5 lines give 3 * 20 + 16
// = 76 and 5 * 20 + 16 = 116 pixels.
QPlainTextEdit* multiLine(const QString& name, const QString& text, int minLines, int maxLines, QWidget* parent) {
  auto* edit = new QPlainTextEdit(text, parent);
  edit->setAccessibleName(name);
  // Without this, Tab would insert a tab character and keyboard users could not leave the field
  // with it.
  edit->setTabChangesFocus(true);
  const int line = QFontMetrics(edit->font()).lineSpacing();
  edit->setMinimumHeight(line * minLines + 16);
  edit->setMaximumHeight(line * maxLines + 16);
  return edit;
}

QLineEdit* lineEdit(const QString& name, const QString& text, QWidget* parent, const QString& hint = QString()) {
  auto* edit = new QLineEdit(text, parent);
  edit->setAccessibleName(name);
  edit->setPlaceholderText(hint);
  return edit;
}

QLabel* errorLine(QWidget* parent, const QString& objectName) {
  QLabel* error = dialogErrorLabel(parent, objectName);
  setStyleRole(error, QStringLiteral("formError"));
  error->setAlignment(Qt::AlignLeft);
  return error;
}

// Suspends until the file dialog finishes, then answers the one chosen path, or none when it was
// cancelled, destroyed or left without a selection.
QCoro::Task<std::optional<QString>> pickWithFileDialog(QWidget* parent, std::optional<QString> folder) {
  // A guarded pointer, because the dialog deletes itself on close and can also go with its parent
  // while this coroutine is suspended.
  QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("选择本地应用"), folder.value_or(QString()));
  dialog->setObjectName(QStringLiteral("navLocalAppPicker"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Both patterns sit in one entry and the second matches every name, so plain executables can be
  // picked as well as .desktop files.
  dialog->setNameFilters({QStringLiteral("应用 (*.desktop *)")});
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, unlike exec(), so the wait happens in the await below and not in a
  // nested event loop.
  dialog->open();
  auto finished = qCoro(dialog.data(), &QDialog::finished);
  const int result = co_await std::move(finished);
  // The pointer is tested first, since the selection can only be read while the dialog still
  // exists.
  if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
  co_return dialog->selectedFiles().first();
}

// The name editor shared by categories and spaces.
struct NameTexts {
  QString objectName;
  QString title;
  QString nameLabel;
  // Serves twice: as the visible label and as the accessible name of the description field.
  QString descriptionLabel;
  QString emptyError;
};

// The builder captures this coroutine's parameters by reference. That holds because the task is
// awaited here, which keeps the coroutine frame and its parameters alive until the task is done.
QCoro::Task<std::optional<NavCategoryEditorResult>> showNameDialog(QWidget* context, NameTexts texts, QString name,
                                                                   QString description) {
  auto task = showDialogWithManagedTextControllers<NavCategoryEditorResult>(
      context, [&](QWidget* parent, std::function<void(NavCategoryEditorResult)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setFixedWidth(440 + 48);
        const AskTextParts parts = askTextParts(dialog, {.objectName = texts.objectName,
                                                         .title = texts.title,
                                                         .label = texts.nameLabel,
                                                         .initialText = name,
                                                         .errorObjectName = QStringLiteral("navNameError"),
                                                         .spacing = 8});
        setStyleRole(parts.error, QStringLiteral("formError"));
        parts.error->setAlignment(Qt::AlignLeft);
        QVBoxLayout* column = parts.column;
        QLineEdit* nameInput = parts.field;
        column->addWidget(dialogFieldLabel(texts.descriptionLabel, dialog));
        QPlainTextEdit* descriptionInput = multiLine(texts.descriptionLabel, description, 3, 5, dialog);
        column->addWidget(descriptionInput);
        const DialogActions actions = dialogActions(dialog, QStringLiteral("保存"));
        column->addLayout(actions.row);
        // Copied into a local so that the validator owns its text and does not reach back through
        // the captured reference to texts.
        const QString emptyError = texts.emptyError;
        // Answers the error to show, or none to accept. A name of three spaces trims to nothing
        // and is refused, while " Work " passes and is trimmed on submit.
        const AskTextValidator refuseBlank = [emptyError](const QString& text) -> std::optional<QString> {
          if (text.trimmed().isEmpty()) return emptyError;
          return std::nullopt;
        };
        // Captures by value because it runs on a later click, after the builder has returned and
        // its locals and closeWith parameter are gone. A refused name returns early, so closeWith
        // is not called; a blank description is accepted.
        const auto submit = [=] {
          if (!askTextTakes(parts, refuseBlank)) return;
          closeWith(NavCategoryEditorResult{nameInput->text().trimmed(), descriptionInput->toPlainText().trimmed()});
        };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, submit);
        // Given the same closure as the confirm button, so both routes go through the blank check.
        new DialogSubmitOnEnter(dialog, submit, nameInput);
        navFocusWhenShown(nameInput);
        return dialog;
      });
  co_return co_await std::move(task);
}

}  // namespace

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. The symbols must stay distinct: chips are matched by their text, and a duplicate would
// light up two at once.
const QStringList& navEditorEmojiChoices() {
  static const QStringList choices{
      QStringLiteral("🔗"), QStringLiteral("🌐"), QStringLiteral("📎"), QStringLiteral("📌"), QStringLiteral("🧭"),
      QStringLiteral("🚀"), QStringLiteral("🎨"), QStringLiteral("🖼️"), QStringLiteral("📘"), QStringLiteral("📚"),
      QStringLiteral("📝"), QStringLiteral("📁"), QStringLiteral("💼"), QStringLiteral("🧰"), QStringLiteral("⚙️"),
      QStringLiteral("💻"), QStringLiteral("🧪"), QStringLiteral("🎧"), QStringLiteral("🎬"), QStringLiteral("🛒"),
      QStringLiteral("🏠"), QStringLiteral("⭐")};
  return choices;
}

// Returns the slot itself by reference, so assigning to it replaces the picker for every later
// click in the process. It starts out as the file dialog above.
NavLocalAppPicker& navLocalAppPicker() {
  static NavLocalAppPicker picker = pickWithFileDialog;
  return picker;
}

// With an initial link the form opens filled in and titled for editing; without one it starts from
// a default NavItem. The chosen category is part of the result, so an edit can also name a
// different group for the link.
QCoro::Task<std::optional<NavItemEditorResult>> showNavItemDialog(QWidget* context, std::vector<NavCategory> categories,
                                                                  QString categoryId, std::optional<NavItem> initial) {
  // A link needs a group, so without one no dialog is opened and the answer is none.
  if (categories.empty()) co_return std::nullopt;
  auto task = showDialogWithManagedTextControllers<NavItemEditorResult>(
      context, [&](QWidget* parent, std::function<void(NavItemEditorResult)> closeWith) {
        const NavItem item = initial.value_or(NavItem{});
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("navItemDialog"));
        dialog->setFixedWidth(480 + 48);
        QVBoxLayout* column = dialogColumn(dialog, initial ? QStringLiteral("编辑链接") : QStringLiteral("新建链接"), 6);
        column->addWidget(dialogFieldLabel(QStringLiteral("所属分组"), dialog));
        QComboBox* choice = navCategoryChoice(categories, categoryId, dialog);
        column->addWidget(choice);
        column->addWidget(dialogFieldLabel(QStringLiteral("标题"), dialog));
        QLineEdit* title = lineEdit(QStringLiteral("标题"), item.title, dialog);
        column->addWidget(title);
        column->addWidget(dialogFieldLabel(QStringLiteral("链接地址"), dialog));
        QLineEdit* url = lineEdit(QStringLiteral("链接地址"), item.url, dialog);
        column->addWidget(url);
        column->addWidget(dialogFieldLabel(QStringLiteral("说明"), dialog));
        QPlainTextEdit* description = multiLine(QStringLiteral("说明"), item.description, 3, 5, dialog);
        column->addWidget(description);
        QPushButton* pick = dialogActionButton(QStringLiteral("选择本地应用"), dialog);
        pick->setIcon(QIcon::fromTheme(QStringLiteral("applications-other")));
        column->addWidget(pick, 0, Qt::AlignLeft);
        column->addWidget(dialogFieldLabel(QStringLiteral("图标 Emoji"), dialog));
        QLineEdit* emoji = lineEdit(QStringLiteral("图标 Emoji"), item.emoji.value_or(QString()), dialog,
                                    QStringLiteral("例如：🔗"));
        column->addWidget(emoji);
        auto* chipsHost = new QWidget(dialog);
        auto* chips = new FlowLayout(6, 6, chipsHost);
        chips->setContentsMargins(0, 0, 0, 0);
        std::vector<QToolButton*> chipButtons;
        for (const QString& symbol : navEditorEmojiChoices()) {
          auto* chip = new QToolButton(chipsHost);
          chip->setText(symbol);
          chip->setAccessibleName(symbol);
          chip->setCheckable(true);
          makeKitChip(chip);
          chip->setFixedSize(34, 30);
          setStyleRole(chip, QStringLiteral("emojiChip"));
          chips->addWidget(chip);
          chipButtons.push_back(chip);
          // Clicking the symbol already in the field clears it, and clicking another replaces the
          // text. With "🔗" entered, "🔗" leaves the field empty and "🌐" leaves "🌐". The text
          // changes in both cases, so textChanged fires and the chips are marked again.
          QObject::connect(chip, &QToolButton::clicked, dialog, [emoji, symbol] {
            emoji->setText(emoji->text().trimmed() == symbol ? QString() : symbol);
          });
        }
        // The text field is the single source for the checked state, overriding the toggle a chip
        // makes on its own when clicked. A typed symbol that is not among the choices leaves all
        // chips unchecked. setChecked does not emit clicked, so this cannot loop back into the
        // field.
        const auto markChips = [chipButtons, emoji] {
          for (QToolButton* chip : chipButtons) chip->setChecked(chip->text() == emoji->text().trimmed());
        };
        QObject::connect(emoji, &QLineEdit::textChanged, dialog, markChips);
        // The initial text was set before the signal was connected, so a stored symbol needs this
        // first call to show as checked.
        markChips();
        // A dialog's least height leaves out what a wrapping row needs at its width, so the two
        // rows of chips would be squeezed into one and the fields above pushed into each other.
        chipsHost->setMinimumHeight(
            chips->heightForWidth(dialog->width() - AppSizes::dialogMarginLeft - AppSizes::dialogMarginRight));
        column->addWidget(chipsHost);
        column->addWidget(dialogFieldLabel(QStringLiteral("标签"), dialog));
        // Stored tags are joined for editing, so "a" and "b" appear as "a, b"; submit hands the
        // edited text to navEditorTags to get the list back.
        QLineEdit* tags = lineEdit(QStringLiteral("标签"), item.tags.join(QStringLiteral(", ")), dialog,
                                   QStringLiteral("设计, 产品, 工具"));
        column->addWidget(tags);
        auto* favorite = new QCheckBox(QStringLiteral("收藏"), dialog);
        favorite->setAccessibleName(QStringLiteral("收藏"));
        favorite->setChecked(item.favorite);
        column->addWidget(favorite);
        QLabel* error = errorLine(dialog, QStringLiteral("navItemError"));
        column->addWidget(error);
        const DialogActions actions = dialogActions(dialog, QStringLiteral("确定"));
        column->addLayout(actions.row);
        // The title is checked before the address, so with both blank only the title's error
        // appears. Either refusal returns before closeWith. The address is tested only for being
        // blank here, which lets a local path through as well as a web address.
        const auto submit = [=] {
          const QString titleText = title->text().trimmed();
          const QString urlText = url->text().trimmed();
          if (titleText.isEmpty()) {
            showDialogError(error, QStringLiteral("标题不能为空。"));
            return;
          }
          if (urlText.isEmpty()) {
            showDialogError(error, QStringLiteral("链接内容不能为空。"));
            return;
          }
          // A blank symbol is returned as no emoji rather than as an empty string.
          const QString symbol = emoji->text().trimmed();
          closeWith(NavItemEditorResult{choice->currentData().toString(), titleText, urlText,
                                        description->toPlainText().trimmed(), favorite->isChecked(),
                                        navEditorTags(tags->text()),
                                        symbol.isEmpty() ? std::nullopt : std::optional<QString>(symbol)});
        };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, submit);
        // Starts the picker without blocking the form. The address typed so far decides the folder
        // it is asked to open in.
        QObject::connect(pick, &QPushButton::clicked, dialog, [dialog, url, title, error] {
          const QPointer<QDialog> alive(dialog);
          auto picking = navLocalAppPicker()(dialog, initialDirectoryForLocalAppPicker(url->text()));
          // The guard and widgets are passed as parameters, not captured: a coroutine copies its
          // parameters into its frame, while captures would die with this temporary lambda at the
          // end of the statement, before the picker answers.
          startDetached([](QCoro::Task<std::optional<QString>> picking, QPointer<QDialog> alive, QLineEdit* url, QLineEdit* title,
             QLabel* error) -> QCoro::Task<void> {
            const std::optional<QString> path = co_await std::move(picking);
            // The form may be closed while the picker is open, so the guard is tested before the
            // raw widget pointers are touched. A cancelled pick leaves the fields as they were.
            if (!alive || !path || path->trimmed().isEmpty()) co_return;
            url->setText(*path);
            // Clears an error left by an earlier submit, such as the one for a blank address,
            // which the picked path has just settled.
            showDialogError(error, QString());
            // Only a blank title is filled from the path; one the user has typed is kept.
            if (title->text().trimmed().isEmpty()) title->setText(navigatorTitleFromLocalPath(*path));
          }(std::move(picking), alive, url, title, error));
        });
        new DialogSubmitOnEnter(dialog, submit, title);
        navFocusWhenShown(title);
        return dialog;
      });
  co_return co_await std::move(task);
}

// Without an initial category both fields start blank under the title for a new one. The result
// carries only name and description, so the caller must keep the id of the category being edited.
QCoro::Task<std::optional<NavCategoryEditorResult>> showNavCategoryDialog(QWidget* context,
                                                                          std::optional<NavCategory> initial) {
  auto task = showNameDialog(context,
                             NameTexts{QStringLiteral("navCategoryDialog"),
                                       initial ? QStringLiteral("编辑分组") : QStringLiteral("新建分组"),
                                       QStringLiteral("分组名称"), QStringLiteral("分组说明"),
                                       QStringLiteral("分组名称不能为空。")},
                             initial ? initial->name : QString(), initial ? initial->description : QString());
  co_return co_await std::move(task);
}

// Works like the category dialog and returns the same result type, differing only in its texts and
// object name.
QCoro::Task<std::optional<NavCategoryEditorResult>> showNavSpaceDialog(QWidget* context,
                                                                       std::optional<NavSpace> initial) {
  auto task = showNameDialog(context,
                             NameTexts{QStringLiteral("navSpaceDialog"),
                                       initial ? QStringLiteral("编辑空间") : QStringLiteral("新建空间"),
                                       QStringLiteral("空间名称"), QStringLiteral("空间说明"),
                                       QStringLiteral("空间名称不能为空。")},
                             initial ? initial->name : QString(), initial ? initial->description : QString());
  co_return co_await std::move(task);
}
