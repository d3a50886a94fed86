/*
 * Runs the dialog in which namespaces are added, renamed, removed and put in order. The
 * constructor lays out the form and an empty list; rebuild() then fills the list with one card per
 * namespace and wires each card's menu and grip back to the dialog. Edits go to ResourcesActions,
 * which hands back an optional error text; after a change the cards are made anew, and an error is
 * shown as a message. A drag spans several events: dragStarted records the card, eventFilter()
 * follows the mouse and paints the insertion line, and the release ends in reorder().
 */
#include "features/resources/presentation/resource_namespace_manager.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/ask_text.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/dialog_submit_on_enter.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/menu_position.h"
#include "app/shell/shell_services.h"
#include "app/shell/workspace_selection_tile.h"
#include "app/state/workspace_controller.h"
#include "base/date_time.h"
#include "base/unique_clock.h"
#include "features/resources/domain/resource_lists.h"
#include "features/resources/presentation/resource_dialog_kit.h"
#include "features/resources/resources_actions.h"

namespace {

// One namespace: the grip, the name over "N 台主机" and the "重命名" / "删除" menu.
QWidget* namespaceCard(const ResourceNamespace& item, int hosts, QWidget* parent, WorkspaceGripHandle** grip,
                       QToolButton** menu) {
  auto* card = new QFrame(parent);
  // rebuild() tells cards from other list widgets by this name prefix, so renaming it here alone
  // would make rebuild() delete the cards on the spot instead of leaving them to deleteLater().
  card->setObjectName(QStringLiteral("namespaceCard"));
  card->setAccessibleName(item.name);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(8, 6, 6, 6);
  row->setSpacing(8);
  *grip = new WorkspaceGripHandle(card);
  row->addWidget(*grip, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new QLabel(item.name, card);
  // The name is typed by the user; as plain text, a name such as "<b>x</b>" shows literally
  // instead of being rendered as markup.
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("namespaceCardTitle"));
  setTextStyle(title, 14, QFont::Bold);
  auto* subtitle = new QLabel(QStringLiteral("%1 台主机").arg(hosts), card);
  subtitle->setObjectName(QStringLiteral("namespaceCardSubtitle"));
  setTextStyle(subtitle, 11);
  setStyleRole(subtitle, QStringLiteral("secondary"));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  *menu = new QToolButton(card);
  (*menu)->setObjectName(QStringLiteral("namespaceCardMenu"));
  (*menu)->setIcon(glyphIcon(QStringLiteral("more_vert"), QColor::fromRgba(AppColors::menuIcon), 18));
  (*menu)->setToolTip(QStringLiteral("操作"));
  (*menu)->setAccessibleName(QStringLiteral("操作"));
  (*menu)->setAutoRaise(true);
  row->addWidget(*menu, 0, Qt::AlignVCenter);
  return card;
}

// Shows a prompt prefilled with the current name and passes its answer on unchanged. The name
// comes by value, so the coroutine frame owns it while the prompt is open.
QCoro::Task<std::optional<QString>> askNewName(QWidget* context, QString current) {
  AskTextOptions options{.objectName = QStringLiteral("namespaceRenameDialog"),
                         .title = QStringLiteral("重命名命名空间"),
                         .label = QStringLiteral("名称 *"),
                         .initialText = current,
                         .confirmLabel = QStringLiteral("保存"),
                         .fieldObjectName = QStringLiteral("namespaceRenameField"),
                         .fieldMinimumWidth = 320};
  auto asking = askText(context, std::move(options));
  co_return co_await std::move(asking);
}

}  // namespace

// Builds the fixed parts once: the name field with its button, the scrolling list and the closing
// row. The list itself starts empty, and rebuild() runs last because it needs listHost_ and list_.
ResourceNamespaceManagerDialog::ResourceNamespaceManagerDialog(ShellServices& services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setObjectName(QStringLiteral("resourceNamespaceManager"));
  QVBoxLayout* column = dialogColumn(this, QStringLiteral("管理命名空间"), AppSizes::dialogSpacing);
  auto* content = new QWidget(this);
  content->setFixedSize(560, 410);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(10);

  auto* createRow = new QHBoxLayout;
  createRow->setSpacing(8);
  auto* fieldColumn = new QVBoxLayout;
  fieldColumn->setSpacing(4);
  fieldColumn->addWidget(dialogFieldLabel(QStringLiteral("新命名空间"), content));
  field_ = new QLineEdit(content);
  field_->setObjectName(QStringLiteral("namespaceNameField"));
  field_->setAccessibleName(QStringLiteral("新命名空间"));
  field_->setPlaceholderText(QStringLiteral("例：生产 / 测试 / 客户 A"));
  fieldColumn->addWidget(field_);
  createRow->addLayout(fieldColumn, 1);
  create_ = dialogActionButton(QStringLiteral("新建"), content, DialogChoiceLook::emphasised);
  create_->setIcon(glyphIcon(QStringLiteral("add"), Qt::white, 16));
  createRow->addWidget(create_, 0, Qt::AlignBottom);
  inner->addLayout(createRow);
  auto* hint = dialogNote(QStringLiteral("拖动排序；重命名会同步所属主机。"), content);
  inner->addWidget(hint);

  auto* scroll = new QScrollArea(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent; scroll->setWidget() below takes ownership of it.
  listHost_ = new QWidget;
  listHost_->setObjectName(QStringLiteral("namespaceList"));
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 4, 0, 4);
  list_->setSpacing(8);
  scroll->setWidget(listHost_);
  inner->addWidget(scroll, 1);
  column->addWidget(content, 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  QPushButton* done = dialogActionButton(QStringLiteral("完成"), this);
  actions->addWidget(done);
  column->addLayout(actions);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(create_, &QPushButton::clicked, this, [this] { startDetached(createNamespace()); });
  // Leads to the same coroutine as a click on the button, so the checks at the start of
  // createNamespace() cover both ways in.
  new DialogSubmitOnEnter(this, [this] { startDetached(createNamespace()); }, field_);
  // The insertion line is painted from eventFilter() when listHost_ gets its Paint event, which
  // spares a QWidget subclass for the list.
  listHost_->installEventFilter(this);
  rebuild();
  field_->setFocus();
}

// Hosts refer to their namespace by name, not by id, so this is an exact, case-sensitive text
// match over all registered hosts.
int ResourceNamespaceManagerDialog::hostCount(const QString& name) const {
  const auto& hosts = listItems(services_.controller().state().resourceHosts);
  return int(std::count_if(hosts.begin(), hosts.end(), [&name](const ResourceHost& host) { return host.namespaceName == name; }));
}

// Gives null for an index outside the list, which lets the queued focus call after a move ask for
// a position without checking it first.
WorkspaceGripHandle* ResourceNamespaceManagerDialog::gripOf(int index) const {
  return index >= 0 && index < cards_.size() ? cards_[index]->findChild<WorkspaceGripHandle*>() : nullptr;
}

// Throws the cards away and makes them again from the current state. This can run inside a signal
// of one of the grips, by way of reorder(), so the old cards may not be destroyed at once: they
// are hidden now and deleted when the event loop turns.
void ResourceNamespaceManagerDialog::rebuild() {
  for (QWidget* card : std::as_const(cards_)) {
    card->hide();
    card->deleteLater();
  }
  cards_.clear();
  while (list_->count() > 0) {
    QLayoutItem* item = list_->takeAt(0);
    // Only the "namespaceEmpty" label is deleted here. Cards are already queued for deletion, and
    // the trailing stretch has no widget. Deleting a layout item does not delete the widget it
    // holds, so the two are handled apart.
    if (item->widget() && !item->widget()->objectName().startsWith(QStringLiteral("namespaceCard"))) {
      delete item->widget();
    }
    delete item;
  }
  const auto& namespaces = listItems(services_.controller().state().resourceNamespaces);
  if (namespaces.empty()) {
    auto* empty = new QLabel(QStringLiteral("还没有命名空间"), listHost_);
    empty->setObjectName(QStringLiteral("namespaceEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    list_->addWidget(empty, 1);
    return;
  }
  for (const ResourceNamespace& item : namespaces) {
    WorkspaceGripHandle* grip = nullptr;
    QToolButton* menuButton = nullptr;
    QWidget* card = namespaceCard(item, hostCount(item.name), listHost_, &grip, &menuButton);
    // The handlers keep the id, not a reference to the item: the item lives in the controller's
    // list, which may have changed by the time the menu is used.
    const QString id = item.id;
    connect(menuButton, &QToolButton::clicked, this, [this, id, menuButton] {
      auto* menu = new QMenu(menuButton);
      menu->setObjectName(QStringLiteral("namespaceMenu"));
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->addAction(QStringLiteral("重命名"), this, [this, id] { startDetached(renameNamespace(id)); });
      menu->addAction(QStringLiteral("删除"), this, [this, id] { startDetached(deleteNamespace(id)); });
      popupMenuAtPointer(menu, menuButton, menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    connect(grip, &WorkspaceGripHandle::moveRequested, this, [this, grip](int delta) {
      // The index is looked up when the grip reports a move, through the card that is the grip's
      // parent, so it needs no upkeep when the order changes.
      const int from = int(cards_.indexOf(grip->parentWidget()));
      const int to = gripMoveTarget(from, delta, int(cards_.size()));
      if (to < 0) return;
      // Must be read before reorder(), since that hides the old card and a hidden widget loses the
      // focus.
      const bool focused = grip->hasFocus();
      reorder(from, to);
      // The new cards show once the event loop turns; the keyboard follows the moved one then.
      if (focused) {
        // The moved card ends at from + delta. Moving the first card down by one, for example,
        // gives the focus to the grip at index 1 of the new cards.
        QMetaObject::invokeMethod(
            this,
            [this, at = from + delta] {
              if (WorkspaceGripHandle* moved = gripOf(at)) moved->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
      }
    });
    connect(grip, &WorkspaceGripHandle::dragStarted, this, [this, grip] {
      // Starts the drag. dragFrom_ and dragGrip_ together are what eventFilter() tests, and the
      // filter installed on the grip brings the following mouse moves and the release to the
      // dialog.
      dragFrom_ = int(cards_.indexOf(grip->parentWidget()));
      dragGrip_ = grip;
      grip->installEventFilter(this);
    });
    cards_.append(card);
    list_->addWidget(card);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  list_->addStretch(1);
}

// Turns a screen position into an insertion index by comparing it with the vertical centre of each
// card. With centres at 30, 90 and 150, a y of 100 gives 2, and a y of 160 gives 3, which means
// after the last card.
int ResourceNamespaceManagerDialog::dropIndexAt(const QPoint& global) const {
  const int y = listHost_->mapFromGlobal(global).y();
  for (int i = 0; i < cards_.size(); ++i) {
    if (y < cards_[i]->geometry().center().y()) {
      return i;
    }
  }
  return int(cards_.size());
}

// Serves two watched objects: the grip during a drag, and the list for its Paint events. The
// result comes from the base class, so handling an event here does not by itself keep it from the
// grip or the list.
bool ResourceNamespaceManagerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dragGrip_ && dragFrom_ >= 0) {
    if (event->type() == QEvent::MouseMove) {
      // The event's local position is relative to the small grip, so the global one is used and
      // mapped into the list.
      dropIndex_ = dropIndexAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      listHost_->update();
      update();
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // Takes the start index and clears the drag state before reorder() is called, because
      // reorder() rebuilds the cards and the dragged grip goes with them.
      const int from = dragFrom_;
      const int to = dropIndexAt(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      dragGrip_->removeEventFilter(this);
      dragGrip_ = nullptr;
      dragFrom_ = -1;
      dropIndex_.reset();
      update();
      reorder(from, to);
    }
  }
  if (watched == listHost_ && event->type() == QEvent::Paint && dropIndex_) {
    // The insertion line where the dragged card would land.
    QPainter painter(listHost_);
    const int index = *dropIndex_;
    // Cards are 8 pixels apart, so 4 pixels above the target card is the middle of the gap: a card
    // at y 60 puts the line at 56. An index past the last card puts it 4 pixels below that card.
    const int y = index < cards_.size() ? cards_[index]->y() - 4 : (cards_.isEmpty() ? 4 : cards_.back()->geometry().bottom() + 4);
    painter.setPen(QPen(QColor::fromRgba(AppColors::seed), 2));
    painter.drawLine(4, y, listHost_->width() - 4, y);
  }
  return QDialog::eventFilter(watched, event);
}

QCoro::Task<void> ResourceNamespaceManagerDialog::createNamespace() {
  // Ignores blank names and a second call while the first is still waiting; the disabled button
  // alone would not stop a call made through the Enter handler.
  if (creating_ || field_->text().trimmed().isEmpty()) {
    co_return;
  }
  // The dialog can be destroyed during the wait below. The QPointer then turns null, and the
  // coroutine ends without touching a member.
  QPointer<ResourceNamespaceManagerDialog> self = this;
  creating_ = true;
  create_->setEnabled(false);
  const QString now = currentTimestamp();
  const ResourceNamespace record{makeTimeId(QStringLiteral("resource-namespace-")), field_->text(), now, now};
  const std::optional<QString> error = ResourcesActions(services_.controller()).createNamespace(record);
  if (!error) {
    // The new card appears before the wait, while the button stays disabled until the wait is
    // over.
    rebuild();
    auto written = resource_dialogs::settle(&services_.controller());
    co_await std::move(written);
  }
  if (!self) {
    co_return;
  }
  creating_ = false;
  create_->setEnabled(true);
  // After an error the text stays in the field, so it can be corrected and sent again; only a
  // success clears it.
  if (error) {
    resource_dialogs::showMessage(services_, *error);
  } else {
    field_->clear();
  }
}

QCoro::Task<void> ResourceNamespaceManagerDialog::renameNamespace(QString id) {
  QPointer<ResourceNamespaceManagerDialog> self = this;
  const ResourceNamespace* item = resource_lists::findById(services_.controller().state().resourceNamespaces, id);
  if (!item) {
    co_return;
  }
  // Copied before the prompt opens, because the pointer leads into the controller's list, and that
  // list may change during the wait.
  ResourceNamespace record = *item;
  auto asking = askNewName(this, record.name);
  const std::optional<QString> name = co_await std::move(asking);
  if (!self || !name) {
    co_return;
  }
  record.name = *name;
  record.updatedAt = currentTimestamp();
  const std::optional<QString> error = ResourcesActions(services_.controller()).updateNamespace(id, record);
  rebuild();
  if (error) {
    resource_dialogs::showMessage(services_, *error);
  }
}

QCoro::Task<void> ResourceNamespaceManagerDialog::deleteNamespace(QString id) {
  QPointer<ResourceNamespaceManagerDialog> self = this;
  const ResourceNamespace* item = resource_lists::findById(services_.controller().state().resourceNamespaces, id);
  if (!item) {
    co_return;
  }
  const QString name = item->name;
  const int hosts = hostCount(name);
  // A namespace that still has hosts is refused before any question is asked, and the message
  // names how many there are.
  if (hosts >= 1) {
    resource_dialogs::showMessage(services_, QStringLiteral("“%1”下仍有 %2 台主机，请先移动或删除主机。").arg(name).arg(hosts));
    co_return;
  }
  auto asking = resource_dialogs::confirm(this, QStringLiteral("删除命名空间？"),
                                          QStringLiteral("将删除空命名空间「%1」。").arg(name));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) {
    co_return;
  }
  const std::optional<QString> error = ResourcesActions(services_.controller()).deleteNamespace(id);
  rebuild();
  if (error) {
    resource_dialogs::showMessage(services_, *error);
  }
}

// Moves one entry in a copy of the list and sends the complete id sequence to the register. An old
// index outside the list is ignored.
void ResourceNamespaceManagerDialog::reorder(int oldIndex, int newIndex) {
  std::vector<ResourceNamespace> items = listItems(services_.controller().state().resourceNamespaces);
  if (oldIndex < 0 || oldIndex >= int(items.size())) {
    return;
  }
  // The new index counts the entry still in its old place, so a move down shifts by one once it is
  // removed. With A B C D, moving 0 to 3 becomes 2 and gives B C A D; moving 3 to 1 stays 1 and
  // gives A D B C. Dropping entry 1 at 1 or at 2 leaves the order as it was.
  if (oldIndex < newIndex) {
    newIndex -= 1;
  }
  newIndex = std::clamp(newIndex, 0, int(items.size()) - 1);
  ResourceNamespace moved = items[std::size_t(oldIndex)];
  items.erase(items.begin() + oldIndex);
  items.insert(items.begin() + newIndex, moved);
  QStringList ids;
  for (const ResourceNamespace& item : items) ids.append(item.id);
  const std::optional<QString> error = ResourcesActions(services_.controller()).reorderNamespaces(ids);
  rebuild();
  if (error) {
    resource_dialogs::showMessage(services_, *error);
  }
}

QCoro::Task<void> showResourceNamespaceManagerDialog(QPointer<ShellServices> services, QWidget* context) {
  // The pointer is checked once, before the dialog takes a plain reference to the services.
  if (!services) co_return;
  auto* dialog = new ResourceNamespaceManagerDialog(*services, context ? context->window() : nullptr);
  co_await runManagedDialog(dialog);
}
