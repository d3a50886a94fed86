/*
 * Builds the editors for entries and vaults and the delete confirmation, and returns the user's
 * answer through a task. Each editor puts its widgets and handlers into a builder, which
 * showCanvasAwareDialog receives together with the context widget. Save runs the editor's submit:
 * a failed check shows the error line and leaves the dialog open, a passed one hands the collected
 * values to closeWith. Nothing is stored here; the caller applies the result. Text fields are
 * trimmed on the way out, except the password.
 */
#include "features/passwords/presentation/password_editor_dialogs.h"

#include "features/passwords/presentation/password_dialog_head.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/canvas_aware_dialog.h"
#include "features/passwords/domain/password_strength.h"

namespace {

// One text serves as both object name and accessible name, so changing it affects lookups by name
// as well as screen readers. The visible caption is given separately to addRow.
QLineEdit* namedField(QWidget* parent, const QString& name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setAccessibleName(name);
  return field;
}

QPlainTextEdit* namedArea(QWidget* parent, const QString& name) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(name);
  area->setAccessibleName(name);
  // The height follows the font: three to five lines plus 12 pixels. With a line spacing of 20 the
  // area stays between 72 and 112 pixels.
  const int line = area->fontMetrics().lineSpacing();
  area->setMinimumHeight(line * 3 + 12);
  area->setMaximumHeight(line * 5 + 12);
  return area;
}

// The error line and "取消"/"保存" below an editor's form.
struct EditorFooter {
  // Both editors unpack this struct by position as [error, save], so the field order matters.
  QLabel* error = nullptr;
  QPushButton* save = nullptr;
};

// Call this after the form is in the column, since widgets are appended in order. The save button
// comes back unconnected; each editor attaches its own submit to it.
EditorFooter addEditorFooter(QDialog* dialog, QVBoxLayout* column) {
  EditorFooter footer;
  footer.error = dialogErrorLabel(dialog, QStringLiteral("passwordDialogError"));
  column->addWidget(footer.error);
  const DialogActions actions = dialogActions(dialog, QStringLiteral("保存"), DialogChoiceLook::plain);
  column->addLayout(actions.row);
  footer.save = actions.confirm;
  return footer;
}

}  // namespace

// Splits at the ASCII comma and leaves the cleaning to normalizePasswordTags: "工作, 邮箱,, 工作"
// becomes 工作 and 邮箱.
QStringList passwordTagsFromText(const QString& text) {
  return PasswordsActions::normalizePasswordTags(text.split(u','));
}

QCoro::Task<std::optional<PasswordEntryDraft>> showPasswordEntryDialog(QWidget* context, QString vaultId,
                                                                       std::vector<PasswordVault> vaults,
                                                                       std::optional<PasswordEntry> initial) {
  // An entry needs a vault to belong to. Without one the vault box would be empty and the draft
  // would carry no vault id, so no dialog is shown.
  if (vaults.empty()) {
    co_return std::nullopt;
  }
  // The captures are copies, so the builder does not depend on the lifetime of this coroutine's
  // parameters.
  ManagedDialogBuilder<PasswordEntryDraft> builder = [vaultId, vaults, initial](
                                                         QWidget* parent,
                                                         std::function<void(PasswordEntryDraft)> closeWith) {
    auto* dialog = new QDialog(parent);
    const QString title = initial ? QStringLiteral("编辑密码条目") : QStringLiteral("新建密码条目");
    QVBoxLayout* column = passwordDialogColumn(dialog, QStringLiteral("passwordEntryDialog"), title);
    auto* form = new QFormLayout;
    auto* vaultBox = new QComboBox(dialog);
    vaultBox->setAccessibleName(QStringLiteral("所属密码库"));
    for (const PasswordVault& vault : vaults) {
      vaultBox->addItem(vault.name, vault.id);
    }
    // findData returns -1 for an id that is not in the list; max turns that into 0, which
    // preselects the first vault.
    vaultBox->setCurrentIndex(std::max(0, vaultBox->findData(vaultId)));
    form->addRow(QStringLiteral("所属密码库"), vaultBox);
    QLineEdit* titleField = namedField(dialog, QStringLiteral("标题"));
    QLineEdit* account = namedField(dialog, QStringLiteral("账号"));
    QLineEdit* password = namedField(dialog, QStringLiteral("密码"));
    password->setEchoMode(QLineEdit::Password);
    // Echo mode only hides the text on screen. These hints ask the input method not to predict,
    // capitalise or keep what is typed.
    password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                  Qt::ImhSensitiveData);
    auto* eye = new QToolButton(dialog);
    eye->setText(QStringLiteral("👁"));
    eye->setToolTip(QStringLiteral("显示密码"));
    eye->setAccessibleName(QStringLiteral("显示密码"));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(password, 1);
    passwordRow->addWidget(eye);
    form->addRow(QStringLiteral("标题"), titleField);
    form->addRow(QStringLiteral("账号"), account);
    form->addRow(QStringLiteral("密码"), passwordRow);
    auto* strengthRow = new QHBoxLayout;
    auto* strength = new QLabel(dialog);
    strength->setObjectName(QStringLiteral("passwordStrength"));
    auto* generate = new QPushButton(QStringLiteral("生成强密码"), dialog);
    generate->setAccessibleName(QStringLiteral("生成强密码"));
    // Push buttons inside a QDialog are auto-default, so without this Enter could press the button
    // and replace the typed password.
    generate->setAutoDefault(false);
    strengthRow->addWidget(strength, 1);
    strengthRow->addWidget(generate);
    form->addRow(QString(), strengthRow);
    auto* policy = new QLabel(QStringLiteral("固定策略：16 位，包含大小写字母、数字和符号；当前不开放参数配置。"), dialog);
    setStyleRole(policy, QStringLiteral("secondaryCaption"));
    form->addRow(QString(), policy);
    QLineEdit* website = namedField(dialog, QStringLiteral("网址"));
    website->setPlaceholderText(QStringLiteral("https://example.com/login"));
    QLineEdit* tags = namedField(dialog, QStringLiteral("标签"));
    tags->setPlaceholderText(QStringLiteral("工作, 邮箱, 购物"));
    QPlainTextEdit* notes = namedArea(dialog, QStringLiteral("备注"));
    auto* favorite = new QCheckBox(QStringLiteral("收藏"), dialog);
    favorite->setAccessibleName(QStringLiteral("收藏"));
    form->addRow(QStringLiteral("网址"), website);
    form->addRow(QStringLiteral("标签"), tags);
    form->addRow(QStringLiteral("备注"), notes);
    form->addRow(QString(), favorite);
    column->addLayout(form);
    const auto [error, save] = addEditorFooter(dialog, column);

    if (initial) {
      titleField->setText(initial->title);
      account->setText(initial->account);
      password->setText(initial->password);
      website->setText(initial->website);
      notes->setPlainText(initial->notes);
      // Joined in the form passwordTagsFromText reads back; the space after each comma is trimmed
      // off again on save.
      tags->setText(initial->tags.join(QStringLiteral(", ")));
      favorite->setChecked(initial->favorite);
    }
    auto rate = [password, strength] {
      const int score = passwordInputStrengthScore(password->text());
      strength->setText(QStringLiteral("强度：") + passwordInputStrengthLabel(score));
      setTintedLook(strength, TintedLook::text, QColor::fromRgba(passwordInputStrengthTone(score)));
    };
    // The prefilled text was set before textChanged is connected, so the first rating has to be
    // run by hand.
    rate();
    QObject::connect(password, &QLineEdit::textChanged, dialog, rate);
    // Replaces whatever the field holds. setText emits textChanged, so the strength label follows
    // without a call to rate here.
    QObject::connect(generate, &QPushButton::clicked, dialog, [password] { password->setText(generateStrongPassword()); });
    QObject::connect(eye, &QToolButton::clicked, dialog, [password, eye] {
      // show is the state this click leads to, while the tip names what the next click will do:
      // the first click switches Password to Normal and the tip becomes "隐藏密码".
      const bool show = password->echoMode() == QLineEdit::Password;
      password->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
      const QString tip = show ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
      eye->setToolTip(tip);
      eye->setAccessibleName(tip);
    });
    // Captures by value because it runs after the builder has returned, when the builder's locals
    // are gone.
    auto submit = [=] {
      if (titleField->text().trimmed().isEmpty()) {
        showDialogError(error, QStringLiteral("标题不能为空。"));
        return;
      }
      // Trimmed for the test only: three spaces are refused, but " a b " passes and reaches the
      // draft with its spaces.
      if (password->text().trimmed().isEmpty()) {
        showDialogError(error, QStringLiteral("密码不能为空。"));
        return;
      }
      PasswordEntryDraft draft;
      // The item data is the vault's id, so two vaults with the same name are still told apart.
      draft.vaultId = vaultBox->currentData().toString();
      draft.title = titleField->text().trimmed();
      draft.account = account->text().trimmed();
      draft.password = password->text();
      draft.website = website->text().trimmed();
      draft.notes = notes->toPlainText().trimmed();
      draft.tags = passwordTagsFromText(tags->text());
      draft.favorite = favorite->isChecked();
      closeWith(draft);
    };
    QObject::connect(save, &QPushButton::clicked, dialog, submit);
    // Enter in a one-line field saves; the notes keep their line breaks.
    new DialogSubmitOnEnter(dialog, submit, titleField);
    // QDialog emits finished for accept and reject alike, so the field is emptied on either
    // outcome. The draft has its own copy of the string and is not affected.
    QObject::connect(dialog, &QDialog::finished, dialog, [password] { password->clear(); });
    titleField->setFocus();
    return dialog;
  };
  auto shown = showCanvasAwareDialog<PasswordEntryDraft>(context, builder);
  co_return co_await std::move(shown);
}

// Works like the entry editor, but only the name is required and the description may stay blank.
// Just these two values are filled into the result, so a caller editing a vault must keep its id
// itself.
QCoro::Task<std::optional<PasswordVaultEditorResult>> showPasswordVaultDialog(QWidget* context,
                                                                              std::optional<PasswordVault> initial) {
  ManagedDialogBuilder<PasswordVaultEditorResult> builder =
      [initial](QWidget* parent, std::function<void(PasswordVaultEditorResult)> closeWith) {
        auto* dialog = new QDialog(parent);
        const QString title = initial ? QStringLiteral("编辑密码库") : QStringLiteral("新建密码库");
        QVBoxLayout* column = passwordDialogColumn(dialog, QStringLiteral("passwordVaultDialog"), title);
        auto* form = new QFormLayout;
        QLineEdit* name = namedField(dialog, QStringLiteral("名称"));
        QPlainTextEdit* description = namedArea(dialog, QStringLiteral("说明"));
        form->addRow(QStringLiteral("名称"), name);
        form->addRow(QStringLiteral("说明"), description);
        column->addLayout(form);
        const auto [error, save] = addEditorFooter(dialog, column);
        if (initial) {
          name->setText(initial->name);
          description->setPlainText(initial->description);
        }
        auto submit = [name, description, error, closeWith] {
          if (name->text().trimmed().isEmpty()) {
            showDialogError(error, QStringLiteral("名称不能为空。"));
            return;
          }
          closeWith(PasswordVaultEditorResult{name->text().trimmed(), description->toPlainText().trimmed()});
        };
        QObject::connect(save, &QPushButton::clicked, dialog, submit);
        new DialogSubmitOnEnter(dialog, submit, name);
        name->setFocus();
        return dialog;
      };
  auto shown = showCanvasAwareDialog<PasswordVaultEditorResult>(context, builder);
  co_return co_await std::move(shown);
}

// Not a coroutine itself: it passes on the task of showConfirmationDialog. Nothing is deleted
// here; the caller awaits the answer and acts on it.
QCoro::Task<bool> confirmPasswordDeletion(QWidget* context, QString title, QString text) {
  return showConfirmationDialog(context, {QStringLiteral("passwordDeleteDialog"), std::move(title), std::move(text),
                                          QStringLiteral("删除"), DialogChoiceLook::plain});
}
