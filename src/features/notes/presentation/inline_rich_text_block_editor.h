#pragma once

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/app_theme.h"
#include "base/json_value.h"
#include "features/notes/presentation/editor/note_editor_paste.h"
#include "model/notes/note_image_embeds.h"
#include "model/notes/rich_text_delta.h"

class QDrag;
class QMenu;
class QToolButton;
class InlineRichTextBlockEditor;
class NoteEmbedObject;
class NoteImageResizeHandle;
class NoteImageZoomDialog;

// The text area of the note editor: its own keys, menu and drops go to the editor.
class NoteTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit NoteTextEdit(InlineRichTextBlockEditor& owner, QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  InlineRichTextBlockEditor& owner_;
  // An image pressed with the left button: where, for a drag that may follow.
  std::optional<QPoint> imagePressPosition_;
};

struct InlineRichTextBlockEditorConfig {
  // The block's document; an empty list is one empty line.
  RichTextDelta initialDelta;
  QString blockId;
  // The folder of the note file: relative embed paths resolve against it.
  QString assetBaseDirectory;
  // A note shown from the trash: no toolbar, nothing that edits.
  bool readOnly = false;
  // Every change of the document or of the selection.
  std::function<void()> onChanged;
  // Files dropped from the desktop (paths as dropped); the editor inserts nothing itself.
  std::function<QCoro::Task<void>(QStringList)> onDropFiles;
  // Files on the clipboard at a paste, handled like dropped files; whether any was inserted.
  NotesFilesPaster onPasteFiles;
  // Stores pasted image bytes beside the note and answers their path relative to its folder.
  NotesImageImporter onImportImage;
  // The note's own attachment folder (absolute), and what copies a file into it, answering
  // the copy's path relative to the note's folder: a paste of another note's attachment
  // gets a copy of its own.
  QString ownAssetsDirectory;
  NotesAttachmentImporter onImportAttachment;
  // An inline image dragged within the document and dropped at an offset.
  std::function<void(DraggedInlineImage, int)> onMoveInlineImage;
};

// The rich-text editor of a native note: a formatting toolbar (undo, redo, bold, italic,
// underline, strike-through, numbered list, bullet list, check list, link) above the text.
// Ticked check-list lines are drawn struck through; Backspace on an empty check-list line
// makes it a plain line; copy and cut keep formatting and embeds for pasting inside the app
// and put plain text on the system clipboard.
class InlineRichTextBlockEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb tickedLineColor = AppColors::tickedLine;

  InlineRichTextBlockEditor(InlineRichTextBlockEditorConfig config, QWidget* parent = nullptr);
  ~InlineRichTextBlockEditor() override;

  NoteTextEdit* textEdit() const { return edit_; }
  // The toolbar's buttons in order; none while read-only.
  const QList<QToolButton*>& toolbarButtons() const { return buttons_; }
  bool readOnly() const { return config_.readOnly; }
  const QString& blockId() const { return config_.blockId; }
  const QString& assetBaseDirectory() const { return config_.assetBaseDirectory; }

  // The document as a canonical delta.
  RichTextDelta delta() const;
  // Length including the final line break; caret offsets run from 0 to length - 1.
  int documentLength() const;
  int clampOffset(int offset) const;
  // Identity of the current document, unique among live editors; a replaced document gets
  // a new one.
  quintptr controllerIdentity() const;

  // A document changed from outside (appended content, a moved image): a delta equal to the
  // current document changes nothing; another one replaces the document, and the selection
  // is kept, clamped into the new one.
  void replaceDelta(const RichTextDelta& delta);
  // Replaces the selection with the embed and puts the caret after it.
  void replaceSelectionWithEmbed(const Json& insertMap);
  // Replaces the selection with plain text and puts the caret after it.
  void replaceSelectionWithText(const QString& text);
  void focusEditor();
  // Collapses the selection at the offset, clamped into the document.
  void setCaretOffset(int offset);

  // Clipboard commands. Copying a selection fills the copied-selection slot before the
  // clipboard is written; a cut removes the range only once the clipboard took the text.
  QCoro::Task<bool> copySelectionToClipboard(bool cut);
  QCoro::Task<void> copyEmbedToClipboard(Json insertMap);
  // Copies the embed and removes its character once the clipboard took its signature.
  QCoro::Task<void> cutEmbedAt(int offset, Json insertMap);
  QCoro::Task<bool> pasteClipboardIntoSelection();

  // The embed under a point of the text area's viewport, with its offset.
  struct EmbedAtPoint {
    Json insertMap;
    int offset = 0;
  };
  std::optional<EmbedAtPoint> embedAtViewportPoint(QPoint point) const;
  // Opens the right-click menu for a point of the viewport; the menu is shown, not waited on.
  QMenu* showEditorContextMenu(QPoint viewportPoint, QPoint globalPoint);

  // Key rules run before the text area's own handling; true when they took the key.
  bool handleChecklistEmptyLineBackspace(QKeyEvent* event);
  bool handleEditorClipboardShortcut(QKeyEvent* event);
  bool handleReturn(QKeyEvent* event);

  // Inline images. The private type an image drag carries.
  static inline const QString draggedImageMimeType = QStringLiteral("application/x-verdalis-inline-image");
  NoteEmbedObject* embedObject() const;
  // The image under a point of the viewport.
  std::optional<std::pair<QString, int>> imageKeyAtViewportPoint(QPoint point) const;
  // Selects the image (not in a read-only editor).
  void selectImageAt(QPoint viewportPoint);
  // The handles of the selected image, shown while it is selected and the editor is writable.
  const QList<NoteImageResizeHandle*>& resizeHandles() const { return handles_; }
  // Writes a width into every embed of the image (at least 120, rounded).
  void persistImageWidth(const QString& key, double width);
  NoteImageZoomDialog* showZoomedImageAt(QPoint viewportPoint);
  // The drag payload of the image under a point.
  std::optional<DraggedInlineImage> draggedImageAt(QPoint viewportPoint) const;
  // The document offset a drop at a point of the viewport lands on.
  int dropOffsetForViewportPoint(QPoint point) const;
  // Brings the inline image layouts of this editor up to date (run after each layout).
  void updateImageLayoutCache();
  // Runs an image drag to its end: the system's drag unless another runner is set (a platform
  // without drag and drop, where the caller delivers the drop events itself).
  using ImageDragRunner = std::function<Qt::DropAction(QDrag&)>;
  void setImageDragRunner(ImageDragRunner runner) { imageDragRunner_ = std::move(runner); }

 Q_SIGNALS:
  void changed();

 private:
  friend class NoteTextEdit;
  void buildToolbar(QWidget* bar);
  void scheduleImageLayoutUpdate();
  void removeImageLayouts(quintptr identity);
  void placeResizeHandles();
  void startImageDrag(QPoint viewportPoint);
  void previewImageDrop(QPoint viewportPoint);
  void dropImage(const QMimeData* data, QPoint viewportPoint);
  void installDocument(QTextDocument* document);
  void notifyChanged();
  QTextDocument* newDocument(const RichTextDelta& delta);
  void refreshToolbarState();
  // Ctrl+B, Ctrl+I and Ctrl+U as the toolbar's buttons; Ctrl+Y redoes.
  bool handleFormatShortcut(QKeyEvent* event);
  void toggleCharFormat(int property);
  void toggleList(const QString& value);
  QCoro::Task<void> editLink();
  QCoro::Task<void> dropFiles(QStringList paths);

  InlineRichTextBlockEditorConfig config_;
  NoteTextEdit* edit_ = nullptr;
  QList<QToolButton*> buttons_;
  std::optional<QPoint> contextMenuGlobalPosition_;
  QPointer<QMenu> menu_;
  QList<NoteImageResizeHandle*> handles_;
  // The handle drag in progress: the image and the width at its last step.
  QString resizeKey_;
  std::optional<double> resizeWidth_;
  ImageDragRunner imageDragRunner_;
  bool layoutUpdateQueued_ = false;
  quintptr layoutIdentity_ = 0;
};
