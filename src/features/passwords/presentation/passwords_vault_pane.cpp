#include "features/passwords/presentation/passwords_vault_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_theme.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_controller_passwords.h"
#include "app/state/workspace_state.h"
#include "app/storage/detached_task.h"
#include "features/passwords/domain/password_listing.h"
#include "features/passwords/presentation/clickable_row.h"
#include "features/passwords/presentation/password_editor_dialogs.h"

PasswordsVaultPane::PasswordsVaultPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("passwordsVaultPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 12);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("密码库"), this);
  setTextStyle(title, 17, QFont::Bold);
  auto* create = new QPushButton(QStringLiteral("新建密码库"), this);
  create->setAccessibleName(QStringLiteral("新建密码库"));
  header->addWidget(title);
  header->addStretch();
  header->addWidget(create);
  column->addLayout(header);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("passwordVaultCount"));
  count_->setStyleSheet(QStringLiteral("color: #708193;"));
  column->addWidget(count_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rowsHost_ = new QWidget;
  rows_ = new QVBoxLayout(rowsHost_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  scroll->setWidget(rowsHost_);
  column->addWidget(scroll, 1);
  connect(create, &QPushButton::clicked, this, [this] { startDetached(promptCreatePasswordVault()); });
}

void PasswordsVaultPane::sync(const WorkspaceState& state) {
  const bool vaultsChanged = drawnVaults_.take(state.passwordVaults);
  const bool entriesChanged = drawnEntries_.take(state.passwordEntries);
  if (!vaultsChanged && !entriesChanged && drawnActive_ == state.activePasswordVaultId) {
    return;
  }
  drawnActive_ = state.activePasswordVaultId;
  count_->setText(QStringLiteral("%1 个密码库").arg(state.passwordVaults->size()));
  // Rows go later: a click on one of them may be what changed the state.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  if (state.passwordVaults->empty()) {
    auto* none = new QLabel(QStringLiteral("还没有密码库"), rowsHost_);
    none->setStyleSheet(QStringLiteral("color: #708193;"));
    rows_->addWidget(none, 0, Qt::AlignHCenter);
  }
  const auto current = currentPasswordVault(state.passwordVaults, state.activePasswordVaultId);
  for (const PasswordVault& vault : *state.passwordVaults) {
    QWidget* row = buildRow(state, vault, current && current->id == vault.id);
    rows_->addWidget(row);
    row->show();
  }
  rows_->addStretch();
}

QWidget* PasswordsVaultPane::buildRow(const WorkspaceState& state, const PasswordVault& vault, bool selected) {
  const QString id = vault.id;
  auto* row = new ClickableRow([this, id] { services_.controller().passwords().selectPasswordVault(id); }, rowsHost_);
  row->setObjectName(QStringLiteral("passwordVaultRow"));
  row->setAccessibleName(vault.name);
  row->setProperty("selected", selected);
  row->setStyleSheet(selected ? QStringLiteral("#passwordVaultRow { border: 1px solid #2f6feb; background: #eaf1fe; "
                                               "border-radius: 10px; }")
                              : QStringLiteral("#passwordVaultRow { border: 1px solid #dde3ea; border-radius: 10px; }"));
  auto* line = new QHBoxLayout(row);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(vault.name, row);
  setTextStyle(name, 14, QFont::Bold);
  texts->addWidget(name);
  if (!vault.description.trimmed().isEmpty()) {
    auto* description = new QLabel(vault.description, row);
    description->setStyleSheet(QStringLiteral("color: #5f6b7a;"));
    texts->addWidget(description);
  }
  int entries = 0;
  int favorites = 0;
  for (const PasswordEntry& entry : *state.passwordEntries) {
    if (entry.vaultId == vault.id) {
      ++entries;
      favorites += entry.favorite ? 1 : 0;
    }
  }
  auto* summary = new QLabel(QStringLiteral("%1 条目 / %2 收藏").arg(entries).arg(favorites), row);
  summary->setStyleSheet(QStringLiteral("color: #708193; font-size: 12px;"));
  texts->addWidget(summary);
  line->addLayout(texts, 1);
  auto* menuButton = new QToolButton(row);
  menuButton->setText(QStringLiteral("⋯"));
  menuButton->setToolTip(QStringLiteral("密码库操作"));
  menuButton->setAccessibleName(QStringLiteral("密码库操作"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(menuButton);
  menu->addAction(QStringLiteral("编辑"), this, [this, id] { startDetached(promptEditPasswordVault(id)); });
  menu->addAction(QStringLiteral("删除"), this, [this, id] { startDetached(promptDeletePasswordVault(id)); });
  menuButton->setMenu(menu);
  line->addWidget(menuButton, 0, Qt::AlignTop);
  return row;
}

QCoro::Task<void> PasswordsVaultPane::promptCreatePasswordVault() {
  QPointer<PasswordsVaultPane> self = this;
  auto ask = showPasswordVaultDialog(this, std::nullopt);
  const auto result = co_await std::move(ask);
  if (!self || !result) {
    co_return;
  }
  self->services_.controller().passwords().createPasswordVault(result->name, result->description);
  self->services_.showPlanMessage(QStringLiteral("已创建密码库：") + result->name);
}

QCoro::Task<void> PasswordsVaultPane::promptEditPasswordVault(QString vaultId) {
  QPointer<PasswordsVaultPane> self = this;
  std::optional<PasswordVault> vault;
  for (const PasswordVault& candidate : *services_.controller().state().passwordVaults) {
    if (candidate.id == vaultId) {
      vault = candidate;
    }
  }
  if (!vault) {
    co_return;
  }
  auto ask = showPasswordVaultDialog(this, vault);
  const auto result = co_await std::move(ask);
  if (!self || !result) {
    co_return;
  }
  self->services_.controller().passwords().updatePasswordVault(vaultId, result->name, result->description);
  self->services_.showPlanMessage(QStringLiteral("已更新密码库：") + result->name);
}

QCoro::Task<void> PasswordsVaultPane::promptDeletePasswordVault(QString vaultId) {
  QPointer<PasswordsVaultPane> self = this;
  const WorkspaceState& state = services_.controller().state();
  QString name;
  for (const PasswordVault& vault : *state.passwordVaults) {
    if (vault.id == vaultId) {
      name = vault.name;
    }
  }
  const auto count = std::count_if(state.passwordEntries->begin(), state.passwordEntries->end(),
                                   [&](const PasswordEntry& entry) { return entry.vaultId == vaultId; });
  auto ask = confirmPasswordDeletion(
      this, QStringLiteral("删除密码库"),
      QStringLiteral("“%1”下当前有 %2 个条目。删除后会一起移除这些条目，且不会自动迁移到其他密码库。").arg(name).arg(count));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) {
    co_return;
  }
  self->services_.controller().passwords().deletePasswordVault(vaultId);
  self->services_.showPlanMessage(QStringLiteral("已删除密码库：") + name);
}
