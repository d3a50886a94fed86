#pragma once

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/json_value.h"
#include "notes/domain/rich_text_delta.h"

class QMenu;
class QToolButton;
class InlineRichTextBlockEditor;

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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  InlineRichTextBlockEditor& owner_;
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
};

// The rich-text editor of a native note: a formatting toolbar (undo, redo, bold, italic,
// underline, strike-through, numbered list, bullet list, check list, link) above the text.
// Ticked check-list lines are drawn struck through; Backspace on an empty check-list line
// makes it a plain line; copy and cut keep formatting and embeds for pasting inside the app
// and put plain text on the system clipboard.
class InlineRichTextBlockEditor : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb tickedLineColor = 0xFF7A8794;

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

 Q_SIGNALS:
  void changed();

 private:
  friend class NoteTextEdit;
  void buildToolbar(QWidget* bar);
  void installDocument(QTextDocument* document);
  void notifyChanged();
  QTextDocument* newDocument(const RichTextDelta& delta);
  void refreshToolbarState();
  void toggleCharFormat(int property);
  void toggleList(const QString& value);
  QCoro::Task<void> editLink();
  QCoro::Task<void> dropFiles(QStringList paths);

  InlineRichTextBlockEditorConfig config_;
  NoteTextEdit* edit_ = nullptr;
  QList<QToolButton*> buttons_;
  std::optional<QPoint> contextMenuGlobalPosition_;
  QPointer<QMenu> menu_;
};
