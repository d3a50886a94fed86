#pragma once

#include <QPointer>
#include <QStringList>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "features/notes/infrastructure/notes_module_storage.h"
#include "model/notes/note_document.h"
#include "model/notes/note_entry.h"
#include "model/notes/note_folder.h"
#include "model/notes/note_image_embeds.h"
#include "model/notes/rich_text_delta.h"

class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;
class ExternalTextFileEditor;
class FolderOverviewPage;
class InlineRichTextBlockEditor;
class NoteFileViewer;
class NotePdfFileViewer;
class NotesUiState;
class ShellServices;

// The notes route's page: the shown native note in its editor under a header (breadcrumb,
// update time, counts, the "添加内容" menu and the star). Edits are held as a draft of the
// shown note and written 400 ms after the last change, or at once when the shown note
// changes, when something calls the shell's note-draft flush, when the program quits and when
// the page goes away. A draft that reads back as the document last loaded or written is not
// written again, so looking at a note never rewrites it.
class NotesPage : public ShellPage {
  Q_OBJECT
 public:
  static constexpr int draftDelayMs = 400;

  explicit NotesPage(ShellServices& services, QWidget* parent = nullptr);
  ~NotesPage() override;

  void sync(const WorkspaceState& state) override;

  // Cancels the pending write and writes the draft now.
  void flushActiveNoteDraft();
  // The same, as the quit drain awaits it.
  QCoro::Task<void> flushDraftForQuit();
  // Clean-up of the attachments the open note no longer references, when its editor goes.
  void cleanUpEditorAttachments();
  // Tells the user where another program's text of a written file was kept.
  NotesModuleStorage::ConflictHandler conflictHandler();

  InlineRichTextBlockEditor* editor() const { return editor_; }
  QTimer* draftTimer() const { return draftTimer_; }
  // Tests slow the draft timer down or speed it up; a running timer restarts.
  void setDraftDelayForTests(int milliseconds);
  const QString& draftNoteId() const { return draftNoteId_; }
  QLabel* breadcrumbLabel() const { return breadcrumb_; }
  QLabel* countsLabel() const { return counts_; }
  QLabel* updatedLabel() const { return updated_; }
  QToolButton* addContentButton() const { return addButton_; }
  QToolButton* starButton() const { return starButton_; }
  QLabel* readOnlyLabel() const { return readOnlyLabel_; }
  // The page shown for a selection that is not a native note, or null.
  ExternalTextFileEditor* textFileEditor() const;
  NotePdfFileViewer* pdfFileViewer() const;
  NoteFileViewer* fileViewer() const;
  // The folder overview while it is shown, else null.
  FolderOverviewPage* folderOverview() const;

  // The content chosen in the "添加内容" menu ("paragraph", "heading", ..., "divider"),
  // appended at the end of the document; the caret stays where it was.
  QCoro::Task<void> handleCreateNoteBlock(QString value);
  // Files dropped on the editor (paths as dropped), copied into the note's attachment folder
  // and inserted at the selection one after another.
  QCoro::Task<void> handleEditorDrop(QStringList items);

  // Files on the clipboard at a paste into the editor: inserted like dropped files (folders
  // skipped); whether any was a file.
  QCoro::Task<bool> handleEditorPasteFiles(QStringList paths);
  // Pasted image bytes stored as "pasted-image-<ms>.png" beside the shown note; their path
  // relative to the note's folder, none when nothing was stored.
  QCoro::Task<std::optional<QString>> importEditorImage(QByteArray bytes);
  // A file of another note's attachment folder copied beside the shown note (for a paste).
  QCoro::Task<std::optional<QString>> importEditorAttachment(QString path);
  // An image dragged within the note's document and dropped at the offset.
  void moveDraggedInlineImageToBlock(const DraggedInlineImage& image, int targetOffset);

  // The files a drop stands for: a folder's files depth first (links to folders are not
  // followed), any other item when a file exists at it; in the order given.
  static QStringList droppableFilePaths(const QStringList& items);
  // The same, walked on a worker thread; the answer comes back on the caller's thread.
  static QCoro::Task<QStringList> collectDroppableFilePaths(QStringList items);

 private:
  void syncOnce(const WorkspaceState& state);
  void showNativeNote(const WorkspaceState& state, const NoteEntry& note, bool readOnly);
  void showNothing(const QString& message);
  void showEntryViewer(const WorkspaceState& state, const NoteEntry& note, bool readOnly);
  void showFolderOverview(const WorkspaceState& state);
  void showTrashFolderOverview(const WorkspaceState& state, const NoteFolder& folder);
  void setViewer(QWidget* viewer, const QString& key);
  void loadDraft(const NoteEntry& note);
  void clearDraft();
  void onEditorChanged();
  void commitActiveNoteDraft(const QString& noteId);
  void replaceEditor(const NoteEntry& note, bool readOnly);
  void buildAddMenu();
  QCoro::Task<std::optional<NoteBlockPtr>> askBlock(QString value);
  QCoro::Task<void> insertFiles(QString noteId, QStringList paths);
  QCoro::Task<void> readDeferredContent(QString noteId);
  // Reads the shown note or text file again; another program's text replaces the shown one
  // unless edits are waiting to be written.
  QCoro::Task<void> reloadShownNoteFromDisk();
  QString noteDirectoryPath(const NoteEntry& note) const;

  ShellServices& services_;
  NotesUiState& ui_;
  QStackedWidget* stack_ = nullptr;
  QWidget* documentCard_ = nullptr;
  QWidget* editorHolder_ = nullptr;
  QLabel* emptyLabel_ = nullptr;
  QWidget* emptyCard_ = nullptr;
  QLabel* breadcrumb_ = nullptr;
  QLabel* updated_ = nullptr;
  QLabel* counts_ = nullptr;
  QLabel* readOnlyLabel_ = nullptr;
  QWidget* actions_ = nullptr;
  QToolButton* addButton_ = nullptr;
  QToolButton* starButton_ = nullptr;
  QPointer<InlineRichTextBlockEditor> editor_;
  // In the editor's place, for a note with a paragraph too long to edit: its text, read-only.
  QPointer<QWidget> plainView_;
  QString editorNoteId_;
  bool editorReadOnly_ = false;

  // The shown note and its draft.
  QString shownNoteId_;
  bool reloadShownNote_ = false;
  QString draftNoteId_;
  NoteDocument draftDocument_;
  // The delta last loaded or written: a draft that reads back as this is not written.
  RichTextDelta committedDelta_;
  QString countedText_;
  QTimer* draftTimer_ = nullptr;
  QString draftTimerNoteId_;

  // A note listed without its content: the one being read, and the last one read.
  QString deferredReadId_;
  std::optional<std::pair<QString, QString>> deferredContent_;

  // The page of a file that is not a native note, and what it was made for.
  QWidget* viewerHolder_ = nullptr;
  QPointer<QWidget> viewer_;
  QString viewerKey_;
  FolderOverviewPage* overview_ = nullptr;
  QString overviewKey_;

  bool syncing_ = false;
  bool resyncNeeded_ = false;
};
