/*
 * Draws the list of vaults and carries out what the user does to them. State comes in through
 * sync, which either rewrites the figures that moved or takes down the rows and builds them again;
 * changes go out through PasswordsActions on the controller. Creating, editing and deleting are
 * coroutines that wait for a dialog and then act. A drag runs from the handle's signals through
 * beginDrag, moveDrag and endDrag, which share one drag record. A rebuild clears that record,
 * because its row and index hold only for the rows now shown.
 */
#include "features/passwords/presentation/passwords_vault_pane.h"

#include <QHBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "features/passwords/domain/password_listing.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/clickable_row.h"
#include "features/passwords/presentation/password_editor_dialogs.h"
#include "features/passwords/presentation/passwords_ui_state.h"

PasswordsVaultPane::PasswordsVaultPane(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("passwordsVaultPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 0, 12, 12);
  column->setSpacing(4);
  auto* topStrip = new QWidget(this);
  topStrip->setFixedHeight(8);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("passwords-menu-top-region"), topStrip));

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(2);
  auto* headerRow = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("密码库"), header);
  setTextStyle(title, 17, QFont::Bold);
  auto* create = new QPushButton(QStringLiteral("新建密码库"), header);
  create->setAccessibleName(QStringLiteral("新建密码库"));
  // The region wraps the button, so hiding or showing the region in syncCreateAction does the same
  // to the button inside it.
  createRegion_ = new MacOSTitlebarExclusionRegion(QStringLiteral("passwords-menu-create-vault"), create);
  headerRow->addWidget(title);
  headerRow->addStretch();
  headerRow->addWidget(createRegion_);
  headerColumn->addLayout(headerRow);
  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("passwordVaultCount"));
  setStyleRole(count_, QStringLiteral("hint"));
  headerColumn->addWidget(count_);
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("passwords-menu-header-region"), header));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rowsHost_ = new QWidget;
  rows_ = new QVBoxLayout(rowsHost_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
  scroll->setWidget(rowsHost_);
  // The rows lie on the pane itself, not on a box of their own.
  setStyleRole(scroll, QStringLiteral("clearScroll"));
  scroll->viewport()->setAutoFillBackground(false);
  rowsHost_->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  connect(create, &QPushButton::clicked, this, [this] { startDetached(promptCreatePasswordVault()); });
  // A vault made before the module has a store would live in memory only and vanish with the
  // program, so the pane offers none until the store exists.
  PasswordsUiState& ui = PasswordsUiState::of(services_);
  // The signal reports later status changes only, so the direct call after it is needed to set the
  // button for the status already known.
  connect(&ui, &PasswordsUiState::changed, this, &PasswordsVaultPane::syncCreateAction);
  syncCreateAction();
}

// The button also stays hidden while no module status has been learnt, since hasSecureStore is
// false for an empty status.
void PasswordsVaultPane::syncCreateAction() {
  createRegion_->setVisible(PasswordsUiState::of(services_).hasSecureStore());
}

namespace {

// "<entries> 条目 / <favorites> 收藏" of every vault, in one pass over the entries.
QHash<QString, QString> vaultSummaries(const WorkspaceState& state) {
  // Entries are tallied by vault id first, so the cost is one pass over each list instead of one
  // pass over the entries per vault. The first entry of a vault inserts a pair of zeros, which is
  // then counted up.
  QHash<QString, std::pair<int, int>> figures;
  for (const PasswordEntry& entry : *state.passwordEntries) {
    auto& [entries, favorites] = figures[entry.vaultId];
    ++entries;
    favorites += entry.favorite ? 1 : 0;
  }
  QHash<QString, QString> summaries;
  for (const PasswordVault& vault : *state.passwordVaults) {
    // A vault without entries has no tally, and value() then gives a pair of zeros, so it reads "0
    // 条目 / 0 收藏". Three entries with one favorite read "3 条目 / 1 收藏". Tallies for ids that match
    // no vault are dropped here.
    const auto [entries, favorites] = figures.value(vault.id);
    summaries.insert(vault.id, QStringLiteral("%1 条目 / %2 收藏").arg(entries).arg(favorites));
  }
  return summaries;
}

}  // namespace

void PasswordsVaultPane::sync(const WorkspaceState& state) {
  // Both lists are taken before either result is tested; inside one condition, short-circuiting
  // could skip the second call and leave its record of what was drawn behind.
  const bool vaultsChanged = drawnVaults_.take(state.passwordVaults);
  const bool entriesChanged = drawnEntries_.take(state.passwordEntries);
  if (!vaultsChanged && drawnActive_ == state.activePasswordVaultId) {
    // Only entries changed (a save of one): the rows stay and only a figure that moved is
    // written, so the window is neither rebuilt nor laid out again.
    if (entriesChanged) {
      const QHash<QString, QString> summaries = vaultSummaries(state);
      // Label i belongs to vault i, because rows are built in list order and the vault list has
      // not changed since. The smaller of the two sizes bounds the loop, so neither list is read
      // past its end.
      for (std::size_t i = 0; i < std::min(rowSummaries_.size(), state.passwordVaults->size()); ++i) {
        const QString text = summaries.value(state.passwordVaults->at(i).id);
        if (rowSummaries_[i]->text() != text) {
          rowSummaries_[i]->setText(text);
        }
      }
    }
    return;
  }
  drawnActive_ = state.activePasswordVaultId;
  // The rows a drag refers to are about to go: the drag ends where it is, moving nothing.
  cancelDrag();
  count_->setText(QStringLiteral("%1 个密码库").arg(state.passwordVaults->size()));
  // Rows go later: a click on one of them may be what changed the state.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Deletion waits for the event loop, so the old row is hidden at once to keep it from
      // showing among the new ones.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt hands over the layout item but not its widget, so the item is deleted separately. The
    // trailing stretch is an item with no widget and goes here too.
    delete item;
  }
  if (state.passwordVaults->empty()) {
    auto* none = new QLabel(QStringLiteral("还没有密码库"), rowsHost_);
    setStyleRole(none, QStringLiteral("hint"));
    rows_->addWidget(none, 0, Qt::AlignHCenter);
  }
  const auto current = currentPasswordVault(state.passwordVaults, state.activePasswordVaultId);
  // Both vectors must be empty before the first buildRow call: it takes the row's index from the
  // size of rowWidgets_ and appends the row's label to rowSummaries_.
  rowWidgets_.clear();
  rowSummaries_.clear();
  const QHash<QString, QString> summaries = vaultSummaries(state);
  for (const PasswordVault& vault : *state.passwordVaults) {
    QWidget* row = buildRow(vault, summaries.value(vault.id), current && current->id == vault.id);
    rows_->addWidget(row);
    // Appended only after buildRow has returned, so the first row gets index 0, the second 1, and
    // so on, matching the vault's place in the list.
    rowWidgets_.push_back(row);
    row->show();
  }
  rows_->addStretch();
}

QWidget* PasswordsVaultPane::buildRow(const PasswordVault& vault, const QString& summaryText, bool selected) {
  // The id is copied into the callbacks, which run long after this call, when the list that holds
  // the vault may have been replaced.
  const QString id = vault.id;
  auto* row =
      new ClickableRow([this, id] { PasswordsActions(services_.controller()).selectPasswordVault(id); }, rowsHost_);
  row->setObjectName(QStringLiteral("passwordVaultRow"));
  row->setAccessibleName(vault.name);
  row->setProperty("selected", selected);
  auto* line = new QHBoxLayout(row);
  auto* handle = new VaultDragHandle(selected, row);
  const int index = int(rowWidgets_.size());
  // The handle is a child of the row, so this connection ends with the row and the captured
  // pointer is not used after it. The index is fixed at build time; a changed order is met by
  // building new rows.
  connect(handle, &VaultDragHandle::dragStarted, this, [this, row, index](QPoint global) { beginDrag(row, index, global); });
  connect(handle, &VaultDragHandle::dragMoved, this, &PasswordsVaultPane::moveDrag);
  connect(handle, &VaultDragHandle::dragEnded, this, &PasswordsVaultPane::endDrag);
  line->addWidget(handle, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(vault.name, row);
  // Names and descriptions are user text, so markup in them is shown as typed and not rendered.
  name->setTextFormat(Qt::PlainText);
  setTextStyle(name, 14, QFont::Bold);
  texts->addWidget(name);
  if (!vault.description.trimmed().isEmpty()) {
    auto* description = new QLabel(vault.description, row);
    description->setTextFormat(Qt::PlainText);
    setStyleRole(description, QStringLiteral("secondary"));
    texts->addWidget(description);
  }
  auto* summary = new QLabel(summaryText, row);
  setStyleRole(summary, QStringLiteral("caption"));
  texts->addWidget(summary);
  rowSummaries_.push_back(summary);
  line->addLayout(texts, 1);
  auto* menuButton = new QToolButton(row);
  menuButton->setText(QStringLiteral("⋯"));
  menuButton->setToolTip(QStringLiteral("密码库操作"));
  menuButton->setAccessibleName(QStringLiteral("密码库操作"));
  menuButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(menuButton);
  menu->addAction(QStringLiteral("编辑"), this, [this, id] { startDetached(promptEditPasswordVault(id)); });
  menu->addAction(QStringLiteral("删除"), this, [this, id] { startDetached(promptDeletePasswordVault(id)); });
  // setMenu does not take ownership; the menu is freed with the button because the button is its
  // parent.
  menuButton->setMenu(menu);
  line->addWidget(menuButton, 0, Qt::AlignTop);
  return row;
}

QCoro::Task<void> PasswordsVaultPane::promptCreatePasswordVault() {
  // The pane can be destroyed while the dialog is open. The guarded pointer is therefore tested
  // after the wait, before any member is used, and an empty result ends the flow with nothing
  // changed.
  QPointer<PasswordsVaultPane> self = this;
  auto ask = showPasswordVaultDialog(this, std::nullopt);
  const auto result = co_await std::move(ask);
  if (!self || !result) {
    co_return;
  }
  PasswordsActions(self->services_.controller()).createPasswordVault(result->name, result->description);
  self->services_.showPlanMessage(QStringLiteral("已创建密码库：") + result->name);
}

// The id is taken by value so that the coroutine owns it across the wait; a reference could
// outlive the caller's string.
QCoro::Task<void> PasswordsVaultPane::promptEditPasswordVault(QString vaultId) {
  QPointer<PasswordsVaultPane> self = this;
  // A copy fills the dialog, so it does not depend on the state list staying alive while the
  // dialog is open. An id that matches no vault ends the flow without a dialog.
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
  PasswordsActions(self->services_.controller()).updatePasswordVault(vaultId, result->name, result->description);
  self->services_.showPlanMessage(QStringLiteral("已更新密码库：") + result->name);
}

QCoro::Task<void> PasswordsVaultPane::promptDeletePasswordVault(QString vaultId) {
  QPointer<PasswordsVaultPane> self = this;
  const WorkspaceState& state = services_.controller().state();
  // The name is copied before the wait because the closing message needs it after the vault has
  // been deleted. The state reference is used only before the wait, and the entry count is the one
  // at the time of asking.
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
  PasswordsActions(self->services_.controller()).deletePasswordVault(vaultId);
  self->services_.showPlanMessage(QStringLiteral("已删除密码库：") + name);
}

// ---- dragging a vault by its handle ----------------------------------------------------------

VaultDragHandle::VaultDragHandle(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
  setObjectName(QStringLiteral("passwordVaultDragHandle"));
  setFixedSize(24, 28);
  setCursor(Qt::OpenHandCursor);
  setToolTip(QStringLiteral("拖动排序"));
  setAccessibleName(QStringLiteral("拖动排序"));
}

void VaultDragHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(selected_ ? QColor::fromRgba(AppColors::selectedHandleFill) : QColor::fromRgba(AppColors::chipFill));
  painter.drawRoundedRect(rect(), 6, 6);
  // The insets leave 24 - 8 = 16 by 28 - 12 = 16 pixels, which is the size asked of the glyph.
  glyphIcon(QStringLiteral("drag_indicator"),
            selected_ ? QColor::fromRgba(AppColors::brightBlue) : QColor::fromRgba(AppColors::hintText), 16)
      .paint(&painter, rect().adjusted(4, 6, -4, -6));
}

void VaultDragHandle::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class, which ignores the press and lets it pass on to the row. A
  // left press is accepted, so it does not reach the row as well.
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // The press alone starts the drag; the handle keeps the mouse until the release.
  dragging_ = true;
  setCursor(Qt::ClosedHandCursor);
  event->accept();
  Q_EMIT dragStarted(event->globalPosition().toPoint());
}

void VaultDragHandle::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    event->accept();
    Q_EMIT dragMoved(event->globalPosition().toPoint());
  }
}

void VaultDragHandle::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button during a drag does not end it; only the left button does.
  if (dragging_ && event->button() == Qt::LeftButton) {
    // The flag is cleared before the signal, whose handler may reorder the vaults and cause this
    // handle's row to be replaced. Nothing is done here after the signal.
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    event->accept();
    Q_EMIT dragEnded(event->globalPosition().toPoint());
  }
}

void PasswordsVaultPane::beginDrag(QWidget* row, int index, QPoint global) {
  cancelDrag();
  drag_.row = row;
  drag_.fromIndex = index;
  const QPoint local = rowsHost_->mapFromGlobal(global);
  // Keeps the grabbed spot under the pointer. With the row at 120 and the press at 134 the offset
  // is 14, so a pointer at 200 later puts the lifted row at 186.
  drag_.grabOffset = local.y() - row->y();
  // The lifted row: the row alone, without its spacing, on a transparent surface whose shadow
  // grows in as it leaves the list.
  auto* ghost = new QLabel(rowsHost_);
  ghost->setObjectName(QStringLiteral("passwordVaultDragGhost"));
  ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
  ghost->setAttribute(Qt::WA_TranslucentBackground);
  // The picture is taken before the row is faded below, so the lifted copy has full strength. It
  // is not added to the layout and can be moved freely.
  ghost->setPixmap(row->grab());
  ghost->setGeometry(row->geometry());
  auto* shadow = new QGraphicsDropShadowEffect(ghost);
  shadow->setColor(tone(AppColors::black, 60));
  shadow->setOffset(0, 3);
  shadow->setBlurRadius(0);
  ghost->setGraphicsEffect(shadow);
  // No start value is given, so the blur grows from the 0 set above. The lifted row owns the
  // animation, so ending the drag early ends the animation too.
  auto* grow = new QPropertyAnimation(shadow, "blurRadius", ghost);
  grow->setDuration(kDragLiftMs);
  grow->setEndValue(18.0);
  grow->start(QAbstractAnimation::DeleteWhenStopped);
  ghost->show();
  ghost->raise();
  drag_.ghost = ghost;
  auto* faded = new QGraphicsOpacityEffect(row);
  faded->setOpacity(0.35);
  row->setGraphicsEffect(faded);
  auto* marker = new QFrame(rowsHost_);
  marker->setObjectName(QStringLiteral("passwordVaultDropMarker"));
  marker->setAttribute(Qt::WA_TransparentForMouseEvents);
  drag_.marker = marker;
  // Sets the drop index and places the marker at once, so a release without any movement still has
  // a valid index.
  moveDrag(global);
}

// The result runs from 0 to the number of rows. With three rows 60 high and 8 apart, the centres
// lie at 29, 97 and 165: a point at 10 gives 0, at 100 gives 2 and at 300 gives 3.
int PasswordsVaultPane::dropIndexAt(int y) const {
  // The index before the dragged row is taken out: how many rows lie above the point.
  int index = 0;
  for (QWidget* row : rowWidgets_) {
    if (row->geometry().center().y() < y) {
      ++index;
    }
  }
  return index;
}

void PasswordsVaultPane::moveDrag(QPoint global) {
  // A rebuild may have cancelled the drag while the handle still reports moves; those are then
  // ignored.
  if (!drag_.row || !drag_.ghost) {
    return;
  }
  const QPoint local = rowsHost_->mapFromGlobal(global);
  drag_.ghost->move(drag_.row->x(), local.y() - drag_.grabOffset);
  drag_.toIndex = dropIndexAt(local.y());
  if (drag_.marker && !rowWidgets_.empty()) {
    const int spacing = rows_->spacing();
    // Centres the line in the gap before the target row, or puts it below the last row. With rows
    // at 0, 68 and 136, each 60 high and 8 apart, index 2 gives 136 - 4 - 1 = 131 and index 3
    // gives 195 + 4 = 199. Index 0 gives -5, which is clamped to 0 to stay visible.
    const int y = drag_.toIndex < int(rowWidgets_.size()) ? rowWidgets_[drag_.toIndex]->y() - spacing / 2 - 1
                                                          : rowWidgets_.back()->geometry().bottom() + spacing / 2;
    drag_.marker->setGeometry(drag_.row->x(), std::max(0, y), drag_.row->width(), 2);
    drag_.marker->show();
    drag_.marker->raise();
  }
}

void PasswordsVaultPane::endDrag(QPoint global) {
  if (!drag_.row) {
    return;
  }
  moveDrag(global);
  // Both indices are read before cancelDrag resets them to -1. The drag is cleared before the
  // reorder, since the resulting state change may replace the rows.
  const int from = drag_.fromIndex;
  const int to = drag_.toIndex;
  cancelDrag();
  PasswordsActions(services_.controller()).reorderPasswordVaults(from, to);
}

void PasswordsVaultPane::cancelDrag() {
  if (drag_.row) {
    // The row owns its effect, so setting null deletes it and restores full opacity.
    drag_.row->setGraphicsEffect(nullptr);
  }
  // With no drag running these pointers are null and deleting them does nothing, which lets
  // beginDrag and sync call this unconditionally.
  delete drag_.ghost;
  delete drag_.marker;
  drag_ = {};
}
