/*
 * Shows what the notes tree has selected: a native note in the rich editor, a text, PDF or other
 * file in its own viewer, a folder overview, or an empty card. State changes arrive at sync, which
 * picks one page of the stack and reuses its widget while the note or key stays the same. Typing
 * restarts a timer; when it fires, or a flush comes first, a changed document goes to the
 * controller, whose notification leads back into sync. Reads, drops and new blocks run in
 * coroutines that hold a QPointer to the page, since it may be gone when they resume.
 */
#include "features/notes/presentation/notes_page.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "app/storage/io_queues.h"
#include "app/storage/write_queue.h"
#include "features/notes/domain/explorer_tree_rows.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/domain/text_file_preview.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "features/notes/notes_actions.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/external_text_file_editor.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "features/notes/presentation/note_fields_dialog.h"
#include "features/notes/presentation/note_file_viewers.h"
#include "features/notes/presentation/note_pdf_preview.h"
#include "features/notes/presentation/notes_file_operations.h"
#include "features/notes/presentation/notes_pane.h"
#include "features/notes/presentation/notes_prompts.h"
#include "features/notes/presentation/notes_ui_state.h"
#include "model/notes/note_editor_delta.h"
#include "model/notes/note_file_format.h"
#include "model/notes/note_plain_text.h"

namespace {

constexpr QRgb kStarred = AppColors::amber;
constexpr QRgb kUnstarred = AppColors::restingIcon;

// A namespace-scope object, so the route is registered during static initialisation. The first
// factory makes the page, the second the pane for the same route.
const ShellRouteRegistration notesRoute(WorkspaceRoute::notes,
                                        {[](ShellServices& services) -> ShellPage* { return new NotesPage(services); },
                                         [](ShellServices& services) -> ShellPage* { return new NotesPane(services); }});

// Surrounding blanks are dropped and the rest must be one whole number: " 480 " gives 480, while
// an empty field, "12.5" or a value beyond 64 bits gives nullopt, so an optional size or duration
// stays unset instead of becoming 0.
std::optional<qint64> wholeNumber(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The files below a folder, depth first, each folder's entries by name. Links to folders are
// not followed, so a link back up the tree cannot make the walk endless.
void collectFilesFromDropItem(const QString& directory, QStringList& paths) {
  // DirsLast puts a folder's own files ahead of its subfolders: with b.txt and a/x.txt below the
  // folder, b.txt comes first. Hidden entries are included.
  const QFileInfoList entries =
      QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name | QDir::DirsLast);
  for (const QFileInfo& entry : entries) {
    if (entry.isDir()) {
      if (!entry.isSymLink()) {
        collectFilesFromDropItem(entry.filePath(), paths);
      }
    } else if (entry.isFile()) {
      paths << entry.filePath();
    }
  }
}

// A note whose paragraph is too long for the rich editor: its text as read-only plain text,
// which lays out only what is shown, under a line saying why.
QWidget* makeOverlongNoteView(const QString& text, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("noteOverlongView"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  auto* message = new QLabel(QStringLiteral("这条笔记有过长的段落，为保持流畅，仅以只读纯文本显示。"), view);
  message->setObjectName(QStringLiteral("noteOverlongMessage"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  column->addWidget(message);
  auto* plain = new QPlainTextEdit(view);
  plain->setObjectName(QStringLiteral("noteOverlongText"));
  plain->setAccessibleName(QStringLiteral("笔记内容（只读）"));
  plain->setReadOnly(true);
  plain->setFrameShape(QFrame::NoFrame);
  plain->setPlainText(text);
  column->addWidget(plain, 1);
  return view;
}

}  // namespace

NotesPage::NotesPage(ShellServices& services, QWidget* parent)
    : ShellPage(parent), services_(services), ui_(NotesUiState::of(services)) {
  setObjectName(QStringLiteral("notesPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  // The document card: header, divider, editor.
  documentCard_ = new QFrame(stack_);
  documentCard_->setObjectName(QStringLiteral("notesDocumentCard"));
  auto* card = new QVBoxLayout(documentCard_);
  card->setContentsMargins(0, 0, 0, 0);
  card->setSpacing(0);

  auto* header = new QWidget;
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 8, 12, 8);
  headerRow->setSpacing(12);
  breadcrumb_ = new QLabel(header);
  breadcrumb_->setObjectName(QStringLiteral("notesBreadcrumb"));
  breadcrumb_->setTextFormat(Qt::PlainText);
  breadcrumb_->setMinimumWidth(40);
  // Ignored leaves the text's own width out of the layout, so a long path cannot widen the page;
  // the label takes the space left over, down to 40 pixels.
  breadcrumb_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextStyle(breadcrumb_, 14, QFont::DemiBold);
  updated_ = new QLabel(header);
  updated_->setTextFormat(Qt::PlainText);
  updated_->setObjectName(QStringLiteral("notesUpdatedAt"));
  counts_ = new QLabel(header);
  counts_->setTextFormat(Qt::PlainText);
  counts_->setObjectName(QStringLiteral("notesCounts"));
  for (QLabel* muted : {updated_, counts_}) {
    setStyleRole(muted, QStringLiteral("secondary"));
  }
  readOnlyLabel_ = new QLabel(QStringLiteral("只读"), header);
  readOnlyLabel_->setObjectName(QStringLiteral("notesReadOnly"));

  actions_ = new QWidget;
  auto* actionsRow = new QHBoxLayout(actions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(4);
  addButton_ = new QToolButton(actions_);
  addButton_->setIcon(glyphIcon(QStringLiteral("add"), QColor::fromRgba(AppColors::text), 20));
  addButton_->setToolTip(QStringLiteral("添加内容"));
  addButton_->setAccessibleName(QStringLiteral("添加内容"));
  addButton_->setPopupMode(QToolButton::InstantPopup);
  addButton_->setAutoRaise(true);
  buildAddMenu();
  starButton_ = new QToolButton(actions_);
  starButton_->setAutoRaise(true);
  connect(starButton_, &QToolButton::clicked, this, [this] {
    if (!draftNoteId_.isEmpty() && !ui_.trashMode()) {
      NotesActions(services_.controller()).toggleNoteStar(draftNoteId_);
    }
  });
  actionsRow->addWidget(addButton_);
  actionsRow->addWidget(starButton_);

  headerRow->addWidget(breadcrumb_, 1);
  headerRow->addWidget(updated_);
  headerRow->addWidget(counts_);
  headerRow->addWidget(readOnlyLabel_);
  headerRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-document-toolbar-actions"), actions_));
  card->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-document-toolbar-region"), header));
  card->addWidget(viewerDivider(documentCard_));
  editorHolder_ = new QWidget(documentCard_);
  auto* holder = new QVBoxLayout(editorHolder_);
  holder->setContentsMargins(12, 10, 12, 12);
  card->addWidget(editorHolder_, 1);
  stack_->addWidget(documentCard_);

  emptyCard_ = new QFrame(stack_);
  emptyCard_->setObjectName(QStringLiteral("notesEmptyCard"));
  auto* empty = new QVBoxLayout(emptyCard_);
  emptyLabel_ = new QLabel(emptyCard_);
  emptyLabel_->setTextFormat(Qt::PlainText);
  emptyLabel_->setAlignment(Qt::AlignCenter);
  setStyleRole(emptyLabel_, QStringLiteral("secondary"));
  empty->addWidget(emptyLabel_);
  stack_->addWidget(emptyCard_);

  viewerHolder_ = new QWidget(stack_);
  auto* holderLayout = new QVBoxLayout(viewerHolder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  stack_->addWidget(viewerHolder_);
  overview_ = new FolderOverviewPage(stack_);
  stack_->addWidget(overview_);

  // Single shot and restarted by each edit, so the commit comes one full delay after the last
  // change, not after the first. The slot passes the note id saved with that change, and
  // commitActiveNoteDraft ignores it once another note is the draft.
  draftTimer_ = new QTimer(this);
  draftTimer_->setSingleShot(true);
  draftTimer_->setInterval(draftDelayMs);
  connect(draftTimer_, &QTimer::timeout, this, [this] { commitActiveNoteDraft(draftTimerNoteId_); });

  // Lets code without access to the page, such as refreshNotesDirectory, have the pending text
  // committed through NotesUiState before it goes on.
  ui_.setNoteDraftFlush(this, [this] { flushActiveNoteDraft(); });
  services_.addQuitFlush(this, [this] { return flushDraftForQuit(); });
  // Coming back to the program: the shown note may have been changed by another one.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && services_.controller().state().route == WorkspaceRoute::notes) {
      startDetached(reloadShownNoteFromDisk());
    }
  });
  connect(&ui_, &NotesUiState::changed, this, [this] {
    if (services_.controller().state().route == WorkspaceRoute::notes) {
      sync(services_.controller().state());
    }
  });
}

NotesPage::~NotesPage() {
  // The shell goes away: what was typed is handed to the controller before the editor goes.
  try {
    flushActiveNoteDraft();
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("notes.draft"), std::current_exception());
  }
}

// The typed text goes to the controller before the attachments are cleaned up, so a change that
// adds or drops an attachment is already handed over by then. Nothing is awaited here: both steps
// are done when the task is returned.
QCoro::Task<void> NotesPage::flushDraftForQuit() {
  flushActiveNoteDraft();
  cleanUpEditorAttachments();
  co_return;
}

// The handler is handed to the controller with a write and may be called after the page is gone,
// hence the QPointer instead of this. The rescan makes the copy kept under keptPath show up in the
// tree.
NotesModuleStorage::ConflictHandler NotesPage::conflictHandler() {
  QPointer<NotesPage> self(this);
  return [self](QString keptPath) {
    if (!self) {
      return;
    }
    self->services_.showPlanMessage(QStringLiteral("文件已被其他程序修改，那一版本已另存为“") +
                                    QFileInfo(keptPath).fileName() + QStringLiteral("”。"));
    runNotesTask(refreshNotesDirectory(self->services_));
  };
}

// Uses editorNoteId_, not draftNoteId_: when one note follows another, loadDraft has already moved
// the draft to the new note while the old editor still exists. A read-only editor cannot have
// dropped anything, so its note is skipped.
void NotesPage::cleanUpEditorAttachments() {
  // Only now that the editor's undo history ends may the attachments its note dropped go;
  // what the clipboard still holds stays for a paste.
  if (editor_ && !editorReadOnly_ && !editorNoteId_.isEmpty()) {
    NotesModuleStorage::cleanUpNoteAttachments(services_.controller().state().storage.path, editorNoteId_,
                                               notesEditorClipboardHeldDelta());
  }
}

void NotesPage::setDraftDelayForTests(int milliseconds) {
  const bool active = draftTimer_->isActive();
  draftTimer_->setInterval(milliseconds);
  if (active) {
    draftTimer_->start();
  }
}

// ---- sync ------------------------------------------------------------------------------------

void NotesPage::sync(const WorkspaceState& state) {
  if (syncing_) {
    // A write during the sync notified again; the newest state is shown once this one ends.
    resyncNeeded_ = true;
    return;
  }
  // While this flag is set, a nested call only leaves a mark. Example: syncOnce flushes a draft,
  // the controller notifies, that sync returns at once, and the loop runs syncOnce a second time
  // with the state after the write. The loop ends when a pass causes no further notification.
  syncing_ = true;
  syncOnce(state);
  while (resyncNeeded_) {
    resyncNeeded_ = false;
    syncOnce(services_.controller().state());
  }
  syncing_ = false;
}

void NotesPage::syncOnce(const WorkspaceState& state) {
  const bool trash = ui_.trashMode();
  const std::optional<NoteEntry> note =
      trash ? currentTrashNote(state, ui_.activeTrashNoteId()) : currentNote(state);
  const QString noteId = note ? note->id : QString();
  // noteId is empty when no note is selected, which counts as a change too. The flush has to come
  // before the draft and the editor move on, because commitActiveNoteDraft writes only while both
  // still name the old note.
  if (noteId != shownNoteId_ || (note && note->kind != NoteEntryKind::nativeNote)) {
    // Whatever was typed into the note shown so far is written before another one shows.
    flushActiveNoteDraft();
  }
  const bool changed = noteId != shownNoteId_;
  // Set before the reload below starts, which compares shownNoteId_ with the current note and
  // gives up on a mismatch.
  shownNoteId_ = noteId;
  // The flag counts for one pass: reloadShownNoteFromDisk sets it just before new text goes to the
  // controller, and the exchange clears it so that later syncs keep the editor.
  const bool reload = std::exchange(reloadShownNote_, false);
  if (changed && note && !trash) {
    startDetached(reloadShownNoteFromDisk());
  }
  if (!note) {
    clearDraft();
    replaceEditor(NoteEntry(), false);
    if (!trash) {
      showFolderOverview(state);
      return;
    }
    const QString folderId = ui_.activeTrashFolderId();
    if (!folderId.trimmed().isEmpty()) {
      for (const NoteFolder& folder : listItems(state.trashFolders)) {
        if (folder.id == folderId) {
          showTrashFolderOverview(state, folder);
          return;
        }
      }
    }
    const bool trashEmpty = listItems(state.trashNotes).empty() && listItems(state.trashFolders).empty();
    showNothing(trashEmpty ? QStringLiteral("垃圾桶为空。") : QString());
    return;
  }
  if (note->kind != NoteEntryKind::nativeNote) {
    clearDraft();
    replaceEditor(NoteEntry(), false);
    NoteEntry entry = *note;
    if (entry.kind == NoteEntryKind::textFile && entry.contentDeferred && entry.content.isEmpty()) {
      // An editor on the empty content would write that emptiness over the file.
      if (!deferredContent_ || deferredContent_->first != entry.id) {
        showNothing(QString());
        // One read per entry: syncs that come while it runs see the id and start no second one.
        // The finished read stores the content and calls sync, which then gets past this branch.
        if (deferredReadId_ != entry.id) {
          startDetached(readDeferredContent(entry.id));
        }
        return;
      }
      entry.content = deferredContent_->second;
    }
    // An empty key matches none of the viewer keys, so showEntryViewer builds a new viewer from
    // the new content instead of updating the one on screen.
    if (reload) {
      viewerKey_.clear();
    }
    showEntryViewer(state, entry, trash);
    return;
  }
  // The draft id covers the second pass of a deferred note: the first pass sets shownNoteId_ and
  // clears the draft, so when the content arrives changed is false, but the empty draft id still
  // differs from the note's and the draft is loaded.
  if (changed || draftNoteId_ != note->id || reload) {
    NoteEntry entry = *note;
    if (entry.contentDeferred) {
      // A note too large to come with the tree is read first: an editor on its empty content
      // would write that emptiness over it.
      if (!deferredContent_ || deferredContent_->first != entry.id) {
        clearDraft();
        replaceEditor(NoteEntry(), false);
        showNothing(QString());
        if (deferredReadId_ != entry.id) {
          startDetached(readDeferredContent(entry.id));
        }
        return;
      }
      entry.content = deferredContent_->second;
      entry.contentDeferred = false;
    }
    // Must come before any replaceEditor for this note: the editor is built from committedDelta_,
    // not from the content of the entry passed in, which is why *note without its deferred content
    // is enough below.
    loadDraft(entry);
    if (reload) {
      // The id and the read-only state are the same after a reload, so showNativeNote alone would
      // keep the old editor with its old text.
      replaceEditor(*note, trash);
    }
  }
  showNativeNote(state, *note, trash);
  // The request is cleared before the timer is set, so it is served once. The focus waits for the
  // next turn of the event loop; by then the editor may be gone or the route changed, so both are
  // tested again.
  if (ui_.focusNoteEditorPending() && state.route == WorkspaceRoute::notes) {
    ui_.setFocusNoteEditorPending(false);
    QPointer<NotesPage> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->editor_ && self->services_.controller().state().route == WorkspaceRoute::notes) {
        self->editor_->focusEditor();
      }
    });
  }
}

ExternalTextFileEditor* NotesPage::textFileEditor() const {
  return stack_->currentWidget() == viewerHolder_ ? qobject_cast<ExternalTextFileEditor*>(viewer_.data()) : nullptr;
}

NotePdfFileViewer* NotesPage::pdfFileViewer() const {
  return stack_->currentWidget() == viewerHolder_ ? qobject_cast<NotePdfFileViewer*>(viewer_.data()) : nullptr;
}

NoteFileViewer* NotesPage::fileViewer() const {
  return stack_->currentWidget() == viewerHolder_ ? qobject_cast<NoteFileViewer*>(viewer_.data()) : nullptr;
}

FolderOverviewPage* NotesPage::folderOverview() const {
  return stack_->currentWidget() == overview_ ? overview_ : nullptr;
}

// The old viewer is deleted at once, so pointers to it must not be used after this call. The
// layout gives the new one viewerHolder_ as its parent and with it its owner. A null viewer with
// an empty key leaves the holder empty.
void NotesPage::setViewer(QWidget* viewer, const QString& key) {
  delete viewer_.data();
  viewer_ = viewer;
  viewerKey_ = key;
  if (viewer) {
    viewerHolder_->layout()->addWidget(viewer);
  }
}

// Picks the viewer by kind and extension and keeps the present one while its key matches, so a
// state notification does not rebuild it. The key's prefix also fixes the widget's type, on which
// each static_cast relies.
void NotesPage::showEntryViewer(const WorkspaceState& state, const NoteEntry& note, bool readOnly) {
  const QString label = readOnly ? trashFolderPathLabel(state, note.folderId) : folderPathLabel(state, note.folderId);
  // An id is the path below the storage root: root /data and id notes/a.pdf give
  // /data/notes/a.pdf. The actions copy the path, so they keep pointing at this file.
  const QString path = state.storage.path + u'/' + note.id;
  NoteFileActions actions{[this, path] { startDetached(services_.openPathInSystem(path)); },
                          [this, path] { startDetached(services_.revealPathInSystem(path)); }};
  if (note.kind == NoteEntryKind::textFile) {
    // The same id shown from the trash gets another key, because update takes no read-only flag:
    // notes/a.txt gives "text:notes/a.txt" or "text:ro:notes/a.txt", and switching between them
    // builds a new editor.
    const QString key = QStringLiteral("text:") + (readOnly ? QStringLiteral("ro:") : QString()) + note.id;
    if (viewerKey_ == key && viewer_) {
      static_cast<ExternalTextFileEditor*>(viewer_.data())->update(note, label);
    } else {
      ExternalTextFileEditor::Config config;
      config.note = note;
      config.folderLabel = label;
      config.readOnly = readOnly;
      config.actions = actions;
      const QString id = note.id;
      // Bound to the id the editor was made for, so its text goes to that file whatever is
      // selected by then, and nowhere while the trash is shown.
      config.onChanged = [this, id](const QString& text) {
        if (!ui_.trashMode()) {
          NotesActions(services_.controller()).updateNoteContent(id, text, conflictHandler());
        }
      };
      setViewer(new ExternalTextFileEditor(std::move(config)), key);
    }
  } else if (isPdfFileExtension(note.extension)) {
    const QString key = QStringLiteral("pdf:") + NotePdfFileViewer::previewKey(note);
    if (viewerKey_ == key && viewer_) {
      static_cast<NotePdfFileViewer*>(viewer_.data())->preview()->setFilePath(path);
    } else {
      setViewer(new NotePdfFileViewer(note, label, path, actions), key);
    }
  } else {
    // Unlike a text file's key, this one holds the update time and the folder label, so a changed
    // file or a renamed folder gets a new viewer; otherwise the present one is refreshed.
    const QString key = QStringLiteral("file:") + note.id + u'-' + note.updatedAt + u'-' + label;
    if (viewerKey_ == key && viewer_) {
      static_cast<NoteFileViewer*>(viewer_.data())->refresh();
    } else {
      setViewer(new NoteFileViewer(note, label, path, actions), key);
    }
  }
  stack_->setCurrentWidget(viewerHolder_);
}

void NotesPage::showFolderOverview(const WorkspaceState& state) {
  setViewer(nullptr, QString());
  const NotesTreeSortMode mode = ui_.sortMode();
  const NoteFolder* folder = nullptr;
  if (state.activeFolderId != kNotesRootId) {
    for (const NoteFolder& candidate : listItems(state.folders)) {
      if (candidate.id == state.activeFolderId) {
        folder = &candidate;
        break;
      }
    }
  }
  // The overview is filled again only when its key changes. The addresses of the two lists stand
  // for their contents, so a state with new lists, another sort order or another folder counts as
  // a change. Path and id go into one arg call because separate calls would also replace a marker
  // such as %5 inside the path.
  const QString key = QStringLiteral("tree:%1:%2:%3:%4:%5")
                          .arg(quintptr(state.folders.get()))
                          .arg(quintptr(state.notes.get()))
                          .arg(int(mode))
                          .arg(state.storage.path, folder ? folder->id : kNotesRootId);
  if (key != overviewKey_) {
    overviewKey_ = key;
    FolderOverviewContent content;
    content.title = folder ? folder->name : QStringLiteral("全部笔记");
    content.pathLabel = folder ? folderPathLabel(state, folder->id) : QStringLiteral("全部笔记");
    content.createdAt = folder ? folder->createdAt : QString();
    content.absolutePath = state.storage.path + u'/' + (folder ? folder->id : QStringLiteral("notes"));
    content.folders = childNoteFolders(state, folder ? std::optional<QString>(folder->id) : std::nullopt, mode);
    content.notes = childNoteEntries(state, folder ? folder->id : kNotesRootId, mode);
    overview_->show(
        content,
        [this](const QString& id) {
          ui_.flushNoteDraft();
          NotesActions(services_.controller()).setActiveFolder(id);
        },
        [this](const QString& id) {
          ui_.flushNoteDraft();
          NotesActions(services_.controller()).toggleNote(id);
        });
  }
  stack_->setCurrentWidget(overview_);
}

void NotesPage::showTrashFolderOverview(const WorkspaceState& state, const NoteFolder& folder) {
  setViewer(nullptr, QString());
  const NotesTreeSortMode mode = ui_.sortMode();
  // The prefix keeps these keys apart from the tree's, which share overviewKey_, so going from one
  // to the other refills the overview and swaps its callbacks. setActiveTrashItem takes the note
  // id first and the folder id second.
  const QString key = QStringLiteral("trash:%1:%2:%3:%4:%5")
                          .arg(quintptr(state.trashFolders.get()))
                          .arg(quintptr(state.trashNotes.get()))
                          .arg(int(mode))
                          .arg(state.storage.path, folder.id);
  if (key != overviewKey_) {
    overviewKey_ = key;
    FolderOverviewContent content;
    content.title = folder.name;
    content.pathLabel = QStringLiteral("垃圾桶 / 删除于 ") + folder.trashedAt;
    content.createdAt = folder.createdAt;
    content.absolutePath = state.storage.path + u'/' + folder.id;
    content.folders = trashChildNoteFolders(state, folder.id, mode);
    content.notes = trashChildNoteEntries(state, folder.id, mode);
    // Rows of the trash select the item there; nothing is opened or changed.
    overview_->show(
        content, [this](const QString& id) { ui_.setActiveTrashItem(QString(), id); },
        [this](const QString& id) { ui_.setActiveTrashItem(id, QString()); });
  }
  stack_->setCurrentWidget(overview_);
}

void NotesPage::showNothing(const QString& message) {
  setViewer(nullptr, QString());
  emptyLabel_->setText(message);
  stack_->setCurrentWidget(emptyCard_);
}

// Sends the stored note through the editor's delta and back, so the draft has the form a later
// commit produces. committedDelta_, in canonical form, becomes the base that commitActiveNoteDraft
// and the reload compare the editor with, so a document the user has not changed is not written.
void NotesPage::loadDraft(const NoteEntry& note) {
  const NoteDocument stored = noteDocumentFor(note);
  const RichTextDelta delta = documentEditorDelta(stored);
  draftNoteId_ = note.id;
  draftDocument_ = noteDocumentFromEditorDelta(stored, delta);
  committedDelta_ = canonicalDocumentDelta(delta);
  countedText_ = QString();
}

// Drops the draft without writing it. Callers rely on syncOnce having flushed when the selection
// changed; a commit after this finds an empty draftNoteId_ and returns.
void NotesPage::clearDraft() {
  draftTimer_->stop();
  draftNoteId_.clear();
  draftDocument_ = NoteDocument();
  committedDelta_.clear();
}

void NotesPage::showNativeNote(const WorkspaceState& state, const NoteEntry& note, bool readOnly) {
  setViewer(nullptr, QString());
  const QString label = readOnly ? trashFolderPathLabel(state, note.folderId) : folderPathLabel(state, note.folderId);
  const QString breadcrumb = noteBreadcrumb(label, note.title);
  breadcrumb_->setText(breadcrumb);
  breadcrumb_->setToolTip(plainToolTip(breadcrumb));
  updated_->setText(QStringLiteral("更新于 ") + note.updatedAt);
  // The counts follow the last committed text, not each keystroke. countedText_ remembers what was
  // counted, so a notification that leaves the text alone, such as a new star, does not count
  // again.
  const QString text = editorPlainText(committedDelta_);
  if (text != countedText_ || counts_->text().isEmpty()) {
    countedText_ = text;
    counts_->setText(QString::number(noteWordCount(text)) + QStringLiteral(" 字 / ") +
                     QString::number(noteLineCount(text)) + QStringLiteral(" 行"));
  }
  readOnlyLabel_->setVisible(readOnly);
  actions_->setVisible(!readOnly);
  const QString tip = note.starred ? QStringLiteral("取消星标") : QStringLiteral("加入星标");
  starButton_->setToolTip(tip);
  starButton_->setAccessibleName(tip);
  starButton_->setIcon(glyphIcon(note.starred ? QStringLiteral("star") : QStringLiteral("star_border"),
                                 QColor::fromRgba(note.starred ? kStarred : kUnstarred), 20));
  // The editor stays across notifications for the same note in the same mode, including those from
  // its own writes, so cursor and undo history survive. It is rebuilt when the note changes, when
  // the read-only state changes, or when neither view exists.
  if (editorNoteId_ != note.id || editorReadOnly_ != readOnly || (!editor_ && !plainView_)) {
    replaceEditor(note, readOnly);
  }
  stack_->setCurrentWidget(documentCard_);
}

// Expects committedDelta_ and draftDocument_ to belong to the note already, as after loadDraft.
// The clean-up needs the old editor and the old editorNoteId_, so it runs before either is
// replaced. An empty id only clears both views.
void NotesPage::replaceEditor(const NoteEntry& note, bool readOnly) {
  if (editor_) {
    cleanUpEditorAttachments();
    delete editor_.data();
  }
  delete plainView_.data();
  editorNoteId_ = note.id;
  editorReadOnly_ = readOnly;
  if (note.id.isEmpty()) {
    return;
  }
  // Without an editor_ neither onEditorChanged nor a commit gets past its checks, so this plain
  // view cannot write to the note.
  if (const std::optional<QString> plain = notesOverlongParagraphText(editorPlainText(committedDelta_))) {
    plainView_ = makeOverlongNoteView(*plain, editorHolder_);
    editorHolder_->layout()->addWidget(plainView_);
    // Made after the page was shown, so it shows only when told.
    plainView_->show();
    return;
  }
  InlineRichTextBlockEditorConfig config;
  config.initialDelta = committedDelta_;
  config.blockId = draftDocument_.blocks.empty() ? QString() : draftDocument_.blocks.front()->id;
  // For root /data and id notes/a the two folders given to the editor are /data/notes, where the
  // note lies, and /data/notes/a.assets, the note's own.
  config.assetBaseDirectory = noteDirectoryPath(note);
  config.readOnly = readOnly;
  config.onChanged = [this] { onEditorChanged(); };
  config.onDropFiles = [this](QStringList items) { return handleEditorDrop(items); };
  config.onPasteFiles = [this](QStringList paths) { return handleEditorPasteFiles(paths); };
  config.onImportImage = [this](QByteArray bytes) { return importEditorImage(bytes); };
  config.ownAssetsDirectory =
      QFileInfo(services_.controller().state().storage.path + u'/' + note.id).absoluteFilePath() +
      QStringLiteral(".assets");
  config.onImportAttachment = [this](QString path) { return importEditorAttachment(path); };
  config.onMoveInlineImage = [this](const DraggedInlineImage& image, int offset) {
    moveDraggedInlineImageToBlock(image, offset);
  };
  auto* editor = new InlineRichTextBlockEditor(std::move(config), editorHolder_);
  editor->setObjectName(QStringLiteral("note-editor-") + note.id);
  editorHolder_->layout()->addWidget(editor);
  editor_ = editor;
}

QString NotesPage::noteDirectoryPath(const NoteEntry& note) const {
  return QFileInfo(services_.controller().state().storage.path + u'/' + note.id).absolutePath();
}

// The result is kept together with its id, and syncOnce uses it only for that entry, so a read
// that ends after another note was opened is not shown in its place. After a failure
// deferredReadId_ stays set, so the following syncs do not start the same read again and again.
QCoro::Task<void> NotesPage::readDeferredContent(QString noteId) {
  QPointer<NotesPage> self(this);
  deferredReadId_ = noteId;
  const QString root = services_.controller().state().storage.path;
  QString content;
  try {
    auto reading = NotesModuleStorage::readContent(root, noteId);
    content = co_await std::move(reading);
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("notes.readContent"), std::current_exception());
    co_return;
  }
  if (!self) {
    co_return;
  }
  self->deferredContent_ = std::make_pair(noteId, content);
  self->deferredReadId_.clear();
  self->sync(self->services_.controller().state());
}

// Brings text another program wrote into the open note, provided nothing here changed meanwhile.
// The entry copied into shown is the reference: after the waits the page, its note and the
// controller's text are compared with it before anything is taken.
QCoro::Task<void> NotesPage::reloadShownNoteFromDisk() {
  QPointer<NotesPage> self(this);
  const QString noteId = shownNoteId_;
  const std::optional<NoteEntry> shown = ui_.trashMode() ? std::nullopt : currentNote(services_.controller().state());
  // A deferred entry holds no content to compare with the file, and binary files are left to their
  // viewers. In trash mode shown is empty, so nothing is reloaded there.
  if (!shown || shown->id != noteId || shown->contentDeferred || shown->kind == NoteEntryKind::binaryFile) {
    co_return;
  }
  const QString root = services_.controller().state().storage.path;
  // What this program queued for the file lands first: it is no other program's text.
  auto writes = WriteQueue::waitForWritesUnder(root + u'/' + noteId);
  co_await std::move(writes);
  auto reading = NotesModuleStorage::readNoteEntry(root, noteId, shown->folderId);
  std::optional<NoteEntry> fresh;
  try {
    fresh = co_await std::move(reading);
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("notes.readContent"), std::current_exception());
    co_return;
  }
  if (!self || !fresh || self->shownNoteId_ != noteId || fresh->kind != shown->kind) {
    co_return;
  }
  const std::optional<NoteEntry> now = currentNote(self->services_.controller().state());
  // Example: the state had A when the read began. If the file holds B and the state still A, B
  // goes on to the next check. If a commit made the state C meanwhile, the read is out of date and
  // dropped; if the file also holds A, there is nothing to do.
  if (!now || now->id != noteId || now->content != shown->content || fresh->content == now->content) {
    co_return;
  }
  // Edits waiting to be written stay; their write keeps the other text beside the file.
  const bool pending = self->draftTimer_->isActive() ||
                       (self->editor_ && !sameDocumentDelta(self->editor_->delta(), self->committedDelta_));
  if (pending) {
    co_return;
  }
  self->reloadShownNote_ = true;
  NotesActions(self->services_.controller()).takeNoteContentFromDisk(noteId, fresh->content, fresh->updatedAt);
}

// ---- the draft -------------------------------------------------------------------------------

void NotesPage::onEditorChanged() {
  if (!editor_ || editor_->readOnly() || draftNoteId_.isEmpty() || editorNoteId_ != draftNoteId_) {
    return;
  }
  // The editor's document is the draft; it is read back when the timer fires.
  draftTimerNoteId_ = draftNoteId_;
  draftTimer_->start();
}

// isActive is read before stop, which would make it false. An idle timer means no edit waits, so
// the editor's document is not even read, and a second flush in a row does nothing.
void NotesPage::flushActiveNoteDraft() {
  const bool pending = draftTimer_->isActive();
  draftTimer_->stop();
  if (pending) {
    commitActiveNoteDraft(draftTimerNoteId_);
  }
}

void NotesPage::commitActiveNoteDraft(const QString& noteId) {
  // The id is that of the note edited when the timer was last started. If the draft or the editor
  // has moved on since, writing would put one note's text into another, so nothing is written.
  if (noteId.isEmpty() || noteId != draftNoteId_ || !editor_ || editorNoteId_ != noteId || editor_->readOnly()) {
    return;
  }
  const RichTextDelta delta = editor_->delta();
  if (sameDocumentDelta(delta, committedDelta_)) {
    return;
  }
  // Both fields are brought up to date before the controller is called: its notification runs sync
  // while this function is still active, and the counts there come from committedDelta_. A nested
  // commit finds no difference and stops at the check above.
  draftDocument_ = noteDocumentFromEditorDelta(draftDocument_, delta);
  committedDelta_ = canonicalDocumentDelta(delta);
  // Notifies at once: the page shows the new counts and update time.
  NotesActions(services_.controller())
      .updateNoteContent(noteId, serializeNoteDocument(draftDocument_), conflictHandler());
}

// ---- adding content --------------------------------------------------------------------------

void NotesPage::buildAddMenu() {
  // The first string of each entry is the key that handleCreateNoteBlock and askBlock compare
  // with, so an entry added here needs a branch in one of them; an unknown key opens no dialog and
  // adds nothing.
  auto* menu = new QMenu(addButton_);
  menu->setObjectName(QStringLiteral("notesAddContentMenu"));
  const std::pair<const char*, QString> entries[] = {
      {"paragraph", QStringLiteral("文本块")},   {"heading", QStringLiteral("标题块")},
      {"bullet_list", QStringLiteral("无序列表")}, {"numbered_list", QStringLiteral("有序列表")},
      {"check_list", QStringLiteral("清单")},    {"callout", QStringLiteral("提示块")},
      {"quote", QStringLiteral("引用")},         {"image", QStringLiteral("图片")},
      {"file", QStringLiteral("文件")},          {"audio", QStringLiteral("音频")},
      {"video", QStringLiteral("视频")},         {"link_card", QStringLiteral("链接卡片")},
      {"divider", QStringLiteral("分隔线")},
  };
  for (const auto& [value, label] : entries) {
    QAction* action = menu->addAction(label);
    action->setData(QString::fromLatin1(value));
    connect(action, &QAction::triggered, this,
            [this, value = QString::fromLatin1(value)] { startDetached(handleCreateNoteBlock(value)); });
  }
  addButton_->setMenu(menu);
}

// Asks for the data of a block that cannot start empty, then builds it. The first field of each
// form is the path or link the block needs, so a dialog that returns no values and a blank first
// field both give no block.
QCoro::Task<std::optional<NoteBlockPtr>> NotesPage::askBlock(QString value) {
  auto ask = [this](QString title, int width, std::vector<NoteDialogField> fields, bool scrollable = false) {
    return showNoteFieldsDialog(this, std::move(title), width, std::move(fields), scrollable);
  };
  std::optional<QStringList> values;
  if (value == QStringLiteral("image")) {
    auto task = ask(QStringLiteral("新建图片块"), 460,
                    {{QStringLiteral("本地路径")},
                     {QStringLiteral("说明文字")},
                     {QStringLiteral("宽度"), QString(), false, true},
                     {QStringLiteral("高度"), QString(), false, true, true}},
                    true);
    values = co_await std::move(task);
  } else if (value == QStringLiteral("file")) {
    auto task = ask(QStringLiteral("新建文件块"), 460,
                    {{QStringLiteral("本地路径")}, {QStringLiteral("MIME 类型"), QStringLiteral("application/octet-stream")}});
    values = co_await std::move(task);
  } else if (value == QStringLiteral("audio")) {
    auto task = ask(QStringLiteral("新建音频块"), 460,
                    {{QStringLiteral("本地路径")},
                     {QStringLiteral("标题")},
                     {QStringLiteral("时长（毫秒）"), QString(), false, true}});
    values = co_await std::move(task);
  } else if (value == QStringLiteral("video")) {
    auto task = ask(QStringLiteral("新建视频块"), 460,
                    {{QStringLiteral("本地路径")},
                     {QStringLiteral("封面路径")},
                     {QStringLiteral("时长（毫秒）"), QString(), false, true}});
    values = co_await std::move(task);
  } else if (value == QStringLiteral("link_card")) {
    auto task = ask(QStringLiteral("新建链接卡片"), 480,
                    {{QStringLiteral("链接地址")},
                     {QStringLiteral("标题")},
                     {QStringLiteral("描述"), QString(), true},
                     {QStringLiteral("图标标识"), QStringLiteral("globe")}});
    values = co_await std::move(task);
  }
  if (!values || values->isEmpty() || values->front().trimmed().isEmpty()) {
    co_return std::nullopt;
  }
  // The indexes follow the order of the fields in the dialogs above. QStringList::value returns an
  // empty string for an index past the end, which wholeNumber turns into an unset size or
  // duration.
  const QStringList& v = *values;
  const QString id = nextNoteBlockId();
  if (value == QStringLiteral("image")) {
    ImageBlock block;
    block.id = id;
    block.attachment = attachmentFromInput(QStringLiteral("image/*"), QStringLiteral("image"), v.value(0));
    block.caption = v.value(1).trimmed();
    block.width = wholeNumber(v.value(2));
    block.height = wholeNumber(v.value(3));
    co_return makeNoteBlock(block);
  }
  if (value == QStringLiteral("file")) {
    FileBlock block;
    block.id = id;
    const QString mime = v.value(1).trimmed();
    block.attachment = attachmentFromInput(mime.isEmpty() ? QStringLiteral("application/octet-stream") : mime,
                                           QStringLiteral("file"), v.value(0));
    co_return makeNoteBlock(block);
  }
  if (value == QStringLiteral("audio")) {
    AudioBlock block;
    block.id = id;
    block.attachment = attachmentFromInput(QStringLiteral("audio/*"), QStringLiteral("audio"), v.value(0));
    block.title = v.value(1).trimmed();
    block.durationMs = wholeNumber(v.value(2));
    co_return makeNoteBlock(block);
  }
  if (value == QStringLiteral("video")) {
    VideoBlock block;
    block.id = id;
    block.attachment = attachmentFromInput(QStringLiteral("video/*"), QStringLiteral("video"), v.value(0));
    const QString poster = v.value(1).trimmed();
    block.posterPath = poster.isEmpty() ? std::nullopt : std::optional<QString>(poster);
    block.durationMs = wholeNumber(v.value(2));
    co_return makeNoteBlock(block);
  }
  // Only link_card gets here: the other known values returned above, and an unknown one left
  // values empty.
  LinkCardBlock block;
  block.id = id;
  block.url = v.value(0).trimmed();
  block.title = v.value(1).trimmed();
  block.description = v.value(2).trimmed();
  const QString icon = v.value(3).trimmed();
  block.icon = icon.isEmpty() ? QStringLiteral("globe") : icon;
  co_return makeNoteBlock(block);
}

QCoro::Task<void> NotesPage::handleCreateNoteBlock(QString value) {
  QPointer<NotesPage> self(this);
  const QString noteId = draftNoteId_;
  if (noteId.isEmpty() || !editor_ || editor_->readOnly()) {
    co_return;
  }
  std::optional<NoteBlockPtr> block;
  const QString id = nextNoteBlockId();
  if (value == QStringLiteral("paragraph")) {
    ParagraphBlock paragraph;
    paragraph.id = id;
    paragraph.delta = plainTextDelta(QString());
    block = makeNoteBlock(paragraph);
  } else if (value == QStringLiteral("heading")) {
    HeadingBlock heading;
    heading.id = id;
    heading.level = 1;
    block = makeNoteBlock(heading);
  } else if (value == QStringLiteral("bullet_list")) {
    BulletListBlock list;
    list.id = id;
    list.items = {NoteListItem{plainTextDelta(QString())}};
    block = makeNoteBlock(list);
  } else if (value == QStringLiteral("numbered_list")) {
    NumberedListBlock list;
    list.id = id;
    list.items = {NoteListItem{plainTextDelta(QString())}};
    block = makeNoteBlock(list);
  } else if (value == QStringLiteral("check_list")) {
    CheckListBlock list;
    list.id = id;
    list.items = {NoteChecklistItem{false, plainTextDelta(QString())}};
    block = makeNoteBlock(list);
  } else if (value == QStringLiteral("callout")) {
    CalloutBlock callout;
    callout.id = id;
    block = makeNoteBlock(callout);
  } else if (value == QStringLiteral("quote")) {
    QuoteBlock quote;
    quote.id = id;
    block = makeNoteBlock(quote);
  } else if (value == QStringLiteral("divider")) {
    DividerBlock divider;
    divider.id = id;
    block = makeNoteBlock(divider);
  } else {
    auto ask = askBlock(value);
    block = co_await std::move(ask);
  }
  if (!self || !block || self->draftNoteId_ != noteId || !self->editor_ || self->editorNoteId_ != noteId) {
    co_return;
  }
  // The delta is read only now, after any dialog, so text typed since the last commit is part of
  // it.
  const RichTextDelta appended = appendEditorDelta(self->editor_->delta(), editorDeltaForBlock(**block));
  // The editor takes the new document and keeps its selection; its change restarts the draft.
  self->editor_->replaceDelta(appended);
}

// ---- drops -----------------------------------------------------------------------------------

QStringList NotesPage::droppableFilePaths(const QStringList& items) {
  QStringList paths;
  // Dropped items keep their order, a folder being replaced in place by the files below it; blank
  // and missing paths fall out. collectDroppableFilePaths runs this on a pool thread, so it must
  // not touch the page or its widgets.
  for (const QString& item : items) {
    const QString path = item.trimmed();
    if (path.isEmpty()) {
      continue;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
      collectFilesFromDropItem(path, paths);
    } else if (info.isFile()) {
      paths << path;
    }
  }
  return paths;
}

QCoro::Task<QStringList> NotesPage::collectDroppableFilePaths(QStringList items) {
  // A dropped folder may hold a whole tree: the walk stays off the UI thread.
  auto walking = runOn(fileIoPool(), [items] { return droppableFilePaths(items); });
  co_return co_await std::move(walking);
}

QCoro::Task<void> NotesPage::handleEditorDrop(QStringList items) {
  QPointer<NotesPage> self(this);
  auto collecting = collectDroppableFilePaths(items);
  const QStringList paths = co_await std::move(collecting);
  if (!self) {
    co_return;
  }
  if (paths.isEmpty()) {
    services_.showPlanMessage(QStringLiteral("当前拖拽内容里没有可插入笔记的文件。"));
    co_return;
  }
  auto insert = insertFiles(draftNoteId_, paths);
  co_await std::move(insert);
}

QCoro::Task<void> NotesPage::insertFiles(QString noteId, QStringList paths) {
  QPointer<NotesPage> self(this);
  if (noteId.isEmpty()) {
    co_return;
  }
  // One file at a time, so the embeds are inserted in the order of the paths. The open note may
  // change during each import, so the target is tested again before each insertion; a file
  // imported for a note that is no longer open is not embedded, and the rest are not imported.
  for (const QString& path : paths) {
    if (QFileInfo(path).isDir()) {
      continue;
    }
    QString stored;
    try {
      auto importing = NotesActions(services_.controller()).importFileIntoNote(noteId, path);
      stored = co_await std::move(importing);
    } catch (...) {
      // The drop stops at the file that failed; what was inserted before it stays.
      DiagnosticLog::error(QStringLiteral("notes.drop"), std::current_exception());
      co_return;
    }
    if (!self || self->editorNoteId_ != noteId || !self->editor_ || self->editor_->readOnly()) {
      co_return;
    }
    self->editor_->replaceSelectionWithEmbed(inlineEmbedObjectForImportedPath(stored));
  }
}

// Returns false when none of the paths is a regular file, so nothing was taken. True means that
// files were handed to insertFiles, which logs a failed import itself and does not report it.
QCoro::Task<bool> NotesPage::handleEditorPasteFiles(QStringList paths) {
  QStringList files;
  for (const QString& path : paths) {
    if (QFileInfo(path).isFile()) {
      files << path;
    }
  }
  if (files.isEmpty()) {
    co_return false;
  }
  auto insert = insertFiles(draftNoteId_, files);
  co_await std::move(insert);
  co_return true;
}

QCoro::Task<std::optional<QString>> NotesPage::importEditorImage(QByteArray bytes) {
  const QString noteId = draftNoteId_;
  if (noteId.isEmpty() || bytes.isEmpty()) {
    co_return std::nullopt;
  }
  try {
    auto importing = NotesActions(services_.controller()).importClipboardImageIntoNote(noteId, bytes);
    const QString stored = co_await std::move(importing);
    co_return stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
  } catch (...) {
    // Nothing is inserted for an image that could not be stored.
    DiagnosticLog::error(QStringLiteral("notes.pasteImage"), std::current_exception());
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> NotesPage::importEditorAttachment(QString path) {
  const QString noteId = draftNoteId_;
  if (noteId.isEmpty()) {
    co_return std::nullopt;
  }
  try {
    auto importing = NotesActions(services_.controller()).importFileIntoNote(noteId, path);
    const QString stored = co_await std::move(importing);
    // A result equal to path means the file was not stored anywhere else, so there is no new
    // location to report.
    co_return stored.isEmpty() || stored == path ? std::nullopt : std::optional<QString>(stored);
  } catch (...) {
    // The paste keeps pointing at the original, which the clean-up now leaves alone.
    DiagnosticLog::error(QStringLiteral("notes.pasteAttachment"), std::current_exception());
    co_return std::nullopt;
  }
}

void NotesPage::moveDraggedInlineImageToBlock(const DraggedInlineImage& image, int targetOffset) {
  // Only an image dragged from this editor's own block is moved, because the move is worked out on
  // this editor's document alone.
  if (!editor_ || editor_->readOnly() || image.sourceBlockId != editor_->blockId()) {
    return;
  }
  const std::optional<NotesEditorMovedImage> moved =
      notesEditorMoveDraggedImageInDelta(editor_->delta(), image, targetOffset);
  if (!moved) {
    return;
  }
  // The caret offset counts in the new document, so it is set after the replacement.
  editor_->replaceDelta(moved->delta);
  editor_->setCaretOffset(moved->caret);
}
