/*
 * Lists deleted folders and notes as clickable cards, or a short notice when there are none, and
 * lets them be restored or deleted for good. Clicks and the shared UI state both feed trash_,
 * which holds the selection and the focus; the focus is then written back to the UI state for the
 * page to follow. rebuild draws from the workspace state and trash_, and stops early when what it
 * draws is unchanged. Permanent deletion asks first, and a finished action emits changed() if the
 * list still exists. Item ids start with a kind prefix, which the actions strip.
 */
#include "features/notes/presentation/notes_trash_list.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/menu_position.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/notes_prompts.h"
#include "features/notes/presentation/notes_tree_delegate.h"
#include "features/notes/presentation/notes_ui_state.h"

namespace {

// A rounded row of the trash list that reports clicks.
class TrashRow : public QFrame {
 public:
  std::function<void(Qt::KeyboardModifiers)> onClick;
  using QFrame::QFrame;

 protected:
  // Acts on the press, not the release. Every button's press is accepted, so none travels on to
  // the widgets behind the row.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onClick) {
      onClick(event->modifiers());
    }
    event->accept();
  }
  void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

}  // namespace

NotesTrashList::NotesTrashList(ShellServices& services, QWidget* parent)
    : QStackedWidget(parent), services_(services), ui_(NotesUiState::of(services)) {
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget;
  list_->setObjectName(QStringLiteral("notesTrashList"));
  auto* layout = new QVBoxLayout(list_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // The stretch stays the last layout item; rows go in before it and are thus held to the top.
  layout->addStretch(1);
  scroll_->setWidget(list_);
  empty_ = new QLabel(QStringLiteral("垃圾桶为空。"), this);
  empty_->setObjectName(QStringLiteral("notesTrashEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  setStyleRole(empty_, QStringLiteral("secondary"));
  addWidget(scroll_);
  addWidget(empty_);
}

// Data goes both ways here: a choice in the shared UI state becomes the focus, trash_ syncs with
// the workspace state, and the resulting focus is written back. The write must come last, or the
// page would be told of a focus from before the sync.
void NotesTrashList::syncSelection() {
  const WorkspaceState& state = services_.controller().state();
  // The page selects items inside a trash folder through the shared state: its choice
  // becomes the focus here.
  const QString chosen = !ui_.activeTrashNoteId().isEmpty()     ? explorerNoteItemId(ui_.activeTrashNoteId())
                         : !ui_.activeTrashFolderId().isEmpty() ? explorerFolderItemId(ui_.activeTrashFolderId())
                                                                : QString();
  // An active note wins over an active folder. The choice is ignored if it is already the focus or
  // no longer exists in the trash.
  if (!chosen.isEmpty() && chosen != trash_.focus.value_or(QString()) && trashItemExists(state, chosen)) {
    trash_.focus = chosen;
  }
  trash_.sync(state);
  const QString noteId = trash_.focusedNoteId();
  // The page shows the focused trash note; the change comes back here as a rebuild.
  ui_.setActiveTrashItem(noteId, trash_.focusedFolderId());
}

// Looks only at direct children, so the labels and buttons inside the rows are not searched.
// Answers null when no drawn row has that id.
QWidget* NotesTrashList::row(const QString& itemId) const {
  for (QWidget* row : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (row->property("trashItemId").toString() == itemId) {
      return row;
    }
  }
  return nullptr;
}

void NotesTrashList::rebuild() {
  const WorkspaceState& state = services_.controller().state();
  const std::vector<NoteFolder> folders = listedTrashFolders(state);
  const std::vector<NoteEntry> notes = listedTrashNotes(state);
  setCurrentWidget(folders.empty() && notes.empty() ? static_cast<QWidget*>(empty_) : static_cast<QWidget*>(scroll_));
  // The selected ids are compared too because they decide a row's look. The focus is left out, as
  // no row draws it.
  if (drawnFolders_ == state.trashFolders && drawnNotes_ == state.trashNotes &&
      drawnSelection_ == trash_.selection.ids()) {
    return;
  }
  drawnFolders_ = state.trashFolders;
  drawnNotes_ = state.trashNotes;
  drawnSelection_ = trash_.selection.ids();
  auto* layout = static_cast<QVBoxLayout*>(list_->layout());
  // Deleting a row takes its inner widgets along and removes it from the layout, which leaves only
  // the stretch, so inserting can start at position 0 again.
  for (QWidget* row : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    delete row;
  }
  int position = 0;
  auto addRow = [&](const QString& itemId, const QString& icon, QRgb colour, const QString& name,
                    const QString& subtitle) {
    const bool selected = trash_.selection.contains(itemId);
    auto* row = new TrashRow(list_);
    row->setProperty("trashItemId", itemId);
    row->setAccessibleName(name);
    row->setObjectName(QStringLiteral("notesTrashRow"));
    row->setProperty("selected", selected);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(10, 6, 4, 6);
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(glyphIcon(icon, QColor::fromRgba(selected ? colour : AppColors::iconGrey), 20).pixmap(20, 20));
    rowLayout->addWidget(iconLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(name, row);
    title->setTextFormat(Qt::PlainText);
    // With the width ignored, a long name is clipped instead of widening the list, which has no
    // horizontal scroll bar.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextStyle(title, 13, QFont::Bold);
    auto* sub = new QLabel(subtitle, row);
    sub->setTextFormat(Qt::PlainText);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setStyleRole(sub, QStringLiteral("secondaryNote"));
    texts->addWidget(title);
    texts->addWidget(sub);
    rowLayout->addLayout(texts, 1);
    auto* more = notesIconButton(QStringLiteral("more_horiz"), QStringLiteral("更多操作"), row);
    // The id is captured by value: it arrives as a reference that ends with this call, while the
    // button and the row's click handler live on.
    connect(more, &QToolButton::clicked, this, [this, itemId, more] { showItemMenu(itemId, more); });
    rowLayout->addWidget(more);
    row->onClick = [this, itemId](Qt::KeyboardModifiers modifiers) { clickItem(itemId, modifiers); };
    // Folders are added first, then notes. With 2 folders and 1 note the rows take positions 0, 1
    // and 2, and the stretch moves to 3.
    layout->insertWidget(position++, row);
  };
  for (const NoteFolder& folder : folders) {
    addRow(explorerFolderItemId(folder.id), QStringLiteral("folder_delete"), AppColors::seed, folder.name,
           QStringLiteral("目录 / 删除于 ") + folder.trashedAt);
  }
  for (const NoteEntry& note : notes) {
    const NoteKindLook look = noteKindLook(note.kind);
    addRow(explorerNoteItemId(note.id), look.icon, look.colour, noteTitleLabel(note.title),
           look.label + QStringLiteral(" / 删除于 ") + note.trashedAt);
  }
}

void NotesTrashList::clickItem(const QString& itemId, Qt::KeyboardModifiers modifiers) {
  const QStringList visible = visibleTrashItemIds(services_.controller().state());
  // Shift is tested first, so Ctrl and Shift together select a range. Range and toggle need the
  // visible ids as well as the clicked one.
  if (modifiers & Qt::ShiftModifier) {
    trash_.selectRange(visible, itemId);
  } else if (modifiers & Qt::ControlModifier) {
    trash_.toggle(visible, itemId);
  } else {
    trash_.setSingle(itemId);
  }
  // The shared state is updated before the signal, so a listener already finds the new focus
  // there.
  ui_.setActiveTrashItem(trash_.focusedNoteId(), trash_.focusedFolderId());
  Q_EMIT changed();
}

void NotesTrashList::showItemMenu(const QString& itemId, QWidget* anchor) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("notesTrashMenu"));
  // A new menu is made for each opening and deletes itself when closed, so none pile up under the
  // list.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu->addAction(QStringLiteral("恢复")), &QAction::triggered, this,
          [this, itemId] { runNotesTask(restoreItem(itemId)); });
  connect(menu->addAction(QStringLiteral("彻底删除")), &QAction::triggered, this,
          [this, itemId] { runNotesTask(purgeItem(itemId)); });
  popupMenuAtPointer(menu, this, anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// The id is taken by value, so the coroutine keeps its own copy across the wait. The list may be
// destroyed meanwhile, hence the guarded pointer before the signal.
QCoro::Task<void> NotesTrashList::restoreItem(QString itemId) {
  QPointer<NotesTrashList> self(this);
  NotesActions notes = NotesActions(services_.controller());
  if (itemId.startsWith(QStringLiteral("folder:"))) {
    // Cuts off the 7 characters of "folder:", so "folder:a1" gives "a1". Any other id is treated
    // as a note's and loses 5 characters.
    auto restoring = notes.restoreTrashFolder(itemId.mid(7));
    co_await std::move(restoring);
  } else {
    auto restoring = notes.restoreTrashNote(itemId.mid(5));
    co_await std::move(restoring);
  }
  if (self) {
    Q_EMIT self->changed();
  }
}

QCoro::Task<void> NotesTrashList::purgeItem(QString itemId) {
  QPointer<NotesTrashList> self(this);
  const WorkspaceState state = services_.controller().state();
  const bool folder = itemId.startsWith(QStringLiteral("folder:"));
  // Stays empty if the id is not in the trash lists.
  QString label;
  if (folder) {
    for (const NoteFolder& f : listItems(state.trashFolders)) {
      if (f.id == itemId.mid(7)) {
        label = f.name;
      }
    }
  } else {
    for (const NoteEntry& n : listItems(state.trashNotes)) {
      if (n.id == itemId.mid(5)) {
        label = noteTitleLabel(n.title);
      }
    }
  }
  auto asking = confirmNotesDeletion(this, folder ? QStringLiteral("彻底删除目录") : QStringLiteral("彻底删除文件"),
                                     QStringLiteral("彻底删除“") + label + QStringLiteral("”？删除后无法恢复。"),
                                     QStringLiteral("彻底删除"));
  // The answer is awaited first and the list checked after it, because it can vanish while the
  // dialog is open and services_ is read through it next.
  if (!co_await std::move(asking) || !self) {
    co_return;
  }
  NotesActions notes = NotesActions(services_.controller());
  if (folder) {
    auto purging = notes.permanentlyDeleteTrashFolder(itemId.mid(7));
    co_await std::move(purging);
  } else {
    auto purging = notes.permanentlyDeleteTrashNote(itemId.mid(5));
    co_await std::move(purging);
  }
  // Checked a second time, since the deletion is another wait during which the list can go away.
  if (self) {
    Q_EMIT self->changed();
  }
}

QCoro::Task<void> NotesTrashList::emptyTrash() {
  QPointer<NotesTrashList> self(this);
  const WorkspaceState& state = services_.controller().state();
  // The text is put together before the dialog opens, so it gives the counts at the time of
  // asking, and the state reference is not used after the wait.
  const QString message = QStringLiteral("彻底删除垃圾桶中的 ") +
                          QString::number(listItems(state.trashFolders).size()) + QStringLiteral(" 个目录和") +
                          QString::number(listItems(state.trashNotes).size()) +
                          QStringLiteral(" 个文件？目录内的内容也会一并删除，且无法恢复。");
  auto asking = confirmNotesDeletion(this, QStringLiteral("清空垃圾桶"), message, QStringLiteral("一键清空"));
  if (!co_await std::move(asking) || !self) {
    co_return;
  }
  // Nothing has been removed up to this point; declining the question leaves the trash as it was.
  auto emptying = NotesActions(services_.controller()).emptyTrash();
  co_await std::move(emptying);
  if (self) {
    Q_EMIT self->changed();
    self->services_.showPlanMessage(QStringLiteral("垃圾桶已清空。"));
  }
}
