/*
 * Takes a pasted list of links, a target category and shared tags, and answers them as parsed
 * drafts. The builder callback lays out the fields and wires two buttons: paste fills the list
 * from the clipboard, and confirm parses the list and closes the dialog through closeWith. Nothing
 * is parsed until confirm, and input that yields no draft shows an error and keeps the dialog
 * open.
 */
#include "features/navigation/presentation/navigation_import_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/managed_dialog.h"
#include "features/navigation/domain/navigation_import.h"
#include "features/navigation/presentation/navigation_dialogs_common.h"

QCoro::Task<std::optional<NavImportResult>> showNavImportDialog(QWidget* context, std::vector<NavCategory> categories,
                                                                QString categoryId) {
  // Without a category there is nothing to import into, so no dialog is created.
  if (categories.empty()) co_return std::nullopt;
  auto task = showDialogWithManagedTextControllers<NavImportResult>(
      context, [&](QWidget* parent, std::function<void(NavImportResult)> closeWith) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("navImportDialog"));
        dialog->setFixedWidth(520 + 48);
        QVBoxLayout* column = dialogColumn(dialog, QStringLiteral("导入链接"), 8);
        column->addWidget(dialogFieldLabel(QStringLiteral("所属分组"), dialog));
        QComboBox* choice = navCategoryChoice(categories, categoryId, dialog);
        column->addWidget(choice);
        column->addWidget(dialogFieldLabel(QStringLiteral("链接列表"), dialog));
        auto* list = new QPlainTextEdit(dialog);
        list->setObjectName(QStringLiteral("navImportList"));
        list->setAccessibleName(QStringLiteral("链接列表"));
        list->setPlaceholderText(QStringLiteral("https://github.com\nFigma | https://www.figma.com"));
        // The height follows the font: at a line spacing of 20 the list is between 136 (20 * 6 +
        // 16) and 216 (20 * 10 + 16) pixels high.
        const int line = QFontMetrics(list->font()).lineSpacing();
        list->setMinimumHeight(line * 6 + 16);
        list->setMaximumHeight(line * 10 + 16);
        // A plain text edit would otherwise insert a tab character, and the keyboard could not
        // move on to the tags.
        list->setTabChangesFocus(true);
        column->addWidget(list);
        column->addWidget(dialogFieldLabel(QStringLiteral("标签"), dialog));
        auto* tags = new QLineEdit(dialog);
        tags->setAccessibleName(QStringLiteral("标签"));
        tags->setPlaceholderText(QStringLiteral("设计, 研究"));
        column->addWidget(tags);
        QLabel* error = dialogErrorLabel(dialog, QStringLiteral("navImportError"));
        setStyleRole(error, QStringLiteral("formError"));
        column->addWidget(error);
        const DialogActions actions = dialogActions(dialog, QStringLiteral("导入"));
        QPushButton* paste = dialogActionButton(QStringLiteral("粘贴剪贴板"), dialog);
        paste->setIcon(QIcon::fromTheme(QStringLiteral("edit-paste")));
        // Paste goes in front of the row's existing buttons, and the stretch at index 1 then
        // pushes those to the far side.
        actions.row->insertWidget(0, paste);
        actions.row->insertStretch(1);
        column->addLayout(actions.row);
        QObject::connect(paste, &QPushButton::clicked, dialog, [list, error] {
          const QClipboard* clipboard = QGuiApplication::clipboard();
          // Trimmed first, so a clipboard with only blanks counts as empty and leaves the typed
          // list as it is.
          const QString text = clipboard != nullptr ? clipboard->text().trimmed() : QString();
          if (text.isEmpty()) {
            showDialogError(error, QStringLiteral("剪贴板中没有可用的纯文本内容。"));
            return;
          }
          // Replaces the whole list rather than adding to it; the error from an earlier attempt is
          // cleared with it.
          list->setPlainText(text);
          showDialogError(error, QString());
        });
        // Copies the widget pointers and closeWith, since the builder's locals are gone by the
        // time of a click. The early return on no drafts is what keeps the answer's draft list
        // from ever being empty.
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, [=] {
          std::vector<NavItemDraft> drafts = parseNavImportDrafts(list->toPlainText(), splitNavTags(tags->text()));
          if (drafts.empty()) {
            showDialogError(error, QStringLiteral("请至少输入一条非空链接，或使用“标题 | 链接”的格式。"));
            return;
          }
          closeWith(NavImportResult{choice->currentData().toString(), std::move(drafts)});
        });
        navFocusWhenShown(list);
        return dialog;
      });
  co_return co_await std::move(task);
}
