/*
 * Edits one rich-text note in a QTextEdit whose content is loaded from a delta and read back as
 * one. The text widget passes keys, mouse, drag and paste events to the editor, which takes those
 * it knows and leaves the rest to Qt. replaceDelta exchanges the whole document, so code that
 * waits for the clipboard or a dialog checks afterwards that the editor, and where it matters the
 * document, is still there. Image boxes are copied into a table shared between editors, which
 * drops use to find an offset; the resize handles follow the same update.
 */
#include "features/notes/presentation/inline_rich_text_block_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/editor/note_embed_object.h"
#include "features/notes/presentation/editor/note_image_selection.h"
#include "features/notes/presentation/note_fields_dialog.h"
#include "features/notes/presentation/note_image_interaction.h"
#include "model/notes/note_embeds.h"

namespace {

constexpr QRgb kBodyText = AppColors::bodyText;
constexpr QRgb kToolbarIcon = AppColors::editorToolbarIcon;

// Takes the cursor's line out of its list: no list, no check box, no list indent.
void unlistLine(QTextCursor& cursor) {
  const QTextBlock block = cursor.block();
  if (QTextList* list = block.textList()) {
    list->remove(block);
  }
  QTextBlockFormat format = block.blockFormat();
  format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
  format.setIndent(0);
  cursor.setBlockFormat(format);
}

// Draws ticked check-list lines struck through in grey. A highlighter restyles only the lines
// a change touches, so a keystroke in a long note costs one line.
class TickedLineHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  // Qt clears a line's highlighting before this runs, so returning early is enough to take the
  // strike-through off a line that was unticked. The marker alone does not count; the line must
  // belong to a list as well.
  void highlightBlock(const QString& text) override {
    const QTextBlock block = currentBlock();
    if (text.isEmpty() || !block.textList() ||
        block.blockFormat().marker() != QTextBlockFormat::MarkerType::Checked) {
      return;
    }
    QTextCharFormat format;
    format.setForeground(QColor::fromRgba(InlineRichTextBlockEditor::tickedLineColor));
    format.setFontStrikeOut(true);
    setFormat(0, int(text.size()), format);
  }
};

// With Qt's default mapping on macOS, Command arrives as Control and the Control key as Meta, so
// both are accepted here.
bool isCopyModifier(Qt::KeyboardModifiers modifiers) {
  return modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
}

}  // namespace

// ---- NoteTextEdit -----------------------------------------------------------------------------

NoteTextEdit::NoteTextEdit(InlineRichTextBlockEditor& owner, QWidget* parent) : QTextEdit(parent), owner_(owner) {
  setObjectName(QStringLiteral("noteTextEdit"));
  setAccessibleName(QStringLiteral("笔记正文"));
  setAcceptRichText(false);
  setTabChangesFocus(false);
  setFrameShape(QFrame::NoFrame);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  setAcceptDrops(true);
}

// Paste comes first because it is asynchronous and replaces Qt's own; on a read-only note the key
// is swallowed. The handlers after it run in this order until one returns true, and a key none of
// them takes reaches QTextEdit.
void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    if (!isReadOnly()) {
      startDetached(owner_.pasteClipboardIntoSelection());
    }
    event->accept();
    return;
  }
  if (owner_.handleChecklistEmptyLineBackspace(event) || owner_.handleEditorClipboardShortcut(event) ||
      owner_.handleFormatShortcut(event) || owner_.handleReturn(event)) {
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void NoteTextEdit::contextMenuEvent(QContextMenuEvent* event) {
  owner_.showEditorContextMenu(event->pos(), event->globalPos());
  event->accept();
}

bool NoteTextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source && source->hasText();
}

void NoteTextEdit::insertFromMimeData(const QMimeData* source) {
  // Only plain text comes in this way: HTML and Markdown are never pasted as rich text.
  if (source && source->hasText() && !isReadOnly()) {
    owner_.replaceSelectionWithText(source->text());
  }
}

// A left press on an image selects it and puts the caret behind it: an image at offset 7 gives
// caret 8. The event stops here, because QTextEdit would start a text selection from the same
// press. In a read-only note selectImageAt does nothing, but the caret still moves.
void NoteTextEdit::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    if (const auto image = owner_.imageKeyAtViewportPoint(point)) {
      owner_.selectImageAt(point);
      QTextCursor cursor = textCursor();
      cursor.setPosition(owner_.clampOffset(image->second + 1));
      setTextCursor(cursor);
      imagePressPosition_ = point;
      event->accept();
      return;
    }
  }
  imagePressPosition_.reset();
  QTextEdit::mousePressEvent(event);
}

void NoteTextEdit::mouseMoveEvent(QMouseEvent* event) {
  if (imagePressPosition_) {
    const QPoint point = event->position().toPoint();
    // The press turns into a drag once the pointer has gone the platform's drag distance, counted
    // as horizontal plus vertical way. Shorter moves are swallowed, so a shaky click selects no
    // text.
    if (event->buttons().testFlag(Qt::LeftButton) && !isReadOnly() &&
        (point - *imagePressPosition_).manhattanLength() >= QApplication::startDragDistance()) {
      const QPoint start = *imagePressPosition_;
      // Cleared before the drag starts, since the drag runs its own event loop and the release may
      // not come back here.
      imagePressPosition_.reset();
      owner_.startImageDrag(start);
    }
    event->accept();
    return;
  }
  QTextEdit::mouseMoveEvent(event);
}

void NoteTextEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (imagePressPosition_) {
    imagePressPosition_.reset();
    event->accept();
    return;
  }
  QTextEdit::mouseReleaseEvent(event);
}

void NoteTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton && owner_.imageKeyAtViewportPoint(point)) {
    owner_.showZoomedImageAt(point);
    event->accept();
    return;
  }
  QTextEdit::mouseDoubleClickEvent(event);
}

// Our own image format is tested before file paths; dragMoveEvent and dropEvent keep the same
// order, so a drag is handled as one kind from entry to drop.
void NoteTextEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(InlineRichTextBlockEditor::draggedImageMimeType) && !isReadOnly()) {
    event->acceptProposedAction();
    return;
  }
  if (!notesEditorLocalFilePaths(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QTextEdit::dragEnterEvent(event);
}

void NoteTextEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(InlineRichTextBlockEditor::draggedImageMimeType) && !isReadOnly()) {
    owner_.previewImageDrop(event->position().toPoint());
    event->acceptProposedAction();
    return;
  }
  if (!notesEditorLocalFilePaths(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QTextEdit::dragMoveEvent(event);
}

void NoteTextEdit::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasFormat(InlineRichTextBlockEditor::draggedImageMimeType) && !isReadOnly()) {
    event->acceptProposedAction();
    owner_.dropImage(event->mimeData(), event->position().toPoint());
    return;
  }
  const QStringList paths = notesEditorLocalFilePaths(event->mimeData());
  if (!paths.isEmpty()) {
    event->acceptProposedAction();
    startDetached(owner_.dropFiles(paths));
    return;
  }
  QTextEdit::dropEvent(event);
}

// ---- InlineRichTextBlockEditor --------------------------------------------------------------

InlineRichTextBlockEditor::InlineRichTextBlockEditor(InlineRichTextBlockEditorConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  setObjectName(QStringLiteral("inlineRichTextBlockEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // The toolbar is built before edit_ exists. That works because its buttons touch edit_ when they
  // are used and not while they are made.
  if (!config_.readOnly) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("noteEditorToolbar"));
    buildToolbar(bar);
    column->addWidget(bar);
  }
  auto* area = new QFrame(this);
  area->setObjectName(QStringLiteral("noteEditorArea"));
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(4, 2, 4, 2);
  edit_ = new NoteTextEdit(*this, area);
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Text, QColor::fromRgba(kBodyText));
  palette.setColor(QPalette::Base, Qt::white);
  edit_->setPalette(palette);
  edit_->setPlaceholderText(QStringLiteral("输入正文..."));
  edit_->setReadOnly(config_.readOnly);
  if (config_.readOnly) {
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  areaLayout->addWidget(edit_);
  column->addWidget(area, 1);

  if (!config_.readOnly) {
    for (const auto& [direction, top] : {std::pair{-1, true}, std::pair{1, true}, std::pair{-1, false}, std::pair{1, false}}) {
      auto* handle = new NoteImageResizeHandle(direction, top, edit_->viewport());
      handle->hide();
      // The starting width is the one shown now: a width from an earlier drag, else the stored
      // one, else 320. Without a selected image resizeWidth_ stays empty, which makes onMove and
      // onEnd change no width.
      handle->onStart = [this] {
        resizeKey_ = notesEditorSelectedImageEmbedId().value().value_or(QString());
        resizeWidth_.reset();
        NoteEmbedObject* embeds = embedObject();
        if (!embeds || resizeKey_.isEmpty()) {
          return;
        }
        std::optional<double> stored;
        for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
          if (box.key == resizeKey_) {
            stored = box.storedWidth;
            break;
          }
        }
        resizeWidth_ = embeds->dragWidth(resizeKey_).value_or(stored.value_or(320));
      };
      handle->onMove = [this, direction = direction](qreal dx) {
        NoteEmbedObject* embeds = embedObject();
        if (!embeds || !resizeWidth_) {
          return;
        }
        // dx is added to the running width, with its sign turned for the left handles so that
        // pulling outwards widens on both sides. From 320, a left handle moved by -10 gives 330;
        // from 125, 10 inwards gives 115 and is held at 120.
        resizeWidth_ = std::max(120.0, *resizeWidth_ + dx * direction);
        embeds->setDragWidth(resizeKey_, *resizeWidth_);
      };
      handle->onEnd = [this] {
        if (resizeWidth_ && !resizeKey_.isEmpty()) {
          persistImageWidth(resizeKey_, *resizeWidth_);
        }
        resizeKey_.clear();
        resizeWidth_.reset();
      };
      handles_.push_back(handle);
    }
  }
  // The selection is shared between editors. Its key holds the document's identity, so an editor
  // that finds no box with that key hides its handles.
  connect(&notesEditorSelectedImageEmbedId(), &NotesEditorSelectedImage::changed, this,
          &InlineRichTextBlockEditor::placeResizeHandles);
  for (QScrollBar* bar : {edit_->verticalScrollBar(), edit_->horizontalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, &InlineRichTextBlockEditor::scheduleImageLayoutUpdate);
  }
  // Goes in before the two signals below are connected, so the caret moving into the first
  // document is not reported as a change through them.
  installDocument(newDocument(config_.initialDelta));
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] {
    refreshToolbarState();
    notifyChanged();
  });
  connect(edit_, &QTextEdit::selectionChanged, this, &InlineRichTextBlockEditor::notifyChanged);
  refreshToolbarState();
}

InlineRichTextBlockEditor::~InlineRichTextBlockEditor() {
  // A menu still open belongs to this editor's document.
  delete menu_.data();
  removeImageLayouts(layoutIdentity_);
}

void InlineRichTextBlockEditor::installDocument(QTextDocument* document) {
  // The text area deletes a document of its own; one of ours goes here.
  const QPointer<QTextDocument> old = edit_->document();
  edit_->setDocument(document);
  // The pointer turns null by itself if setDocument() has already deleted the old document, so it
  // is not deleted twice. A parent of edit_ marks a document as one made by newDocument.
  if (old && old != document && old->parent() == edit_) {
    delete old.data();
  }
  connect(document, &QTextDocument::contentsChanged, this, &InlineRichTextBlockEditor::notifyChanged);
  // Drop positions must never see the images of a document that is gone.
  removeImageLayouts(layoutIdentity_);
  // Set after the removal above, which still needs the number of the old document.
  layoutIdentity_ = controllerIdentity();
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  connect(layout, &QAbstractTextDocumentLayout::update, this, &InlineRichTextBlockEditor::scheduleImageLayoutUpdate);
  connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &InlineRichTextBlockEditor::scheduleImageLayoutUpdate);
  if (NoteEmbedObject* embeds = embedObject()) {
    connect(embeds, &NoteEmbedObject::relayoutNeeded, this, &InlineRichTextBlockEditor::scheduleImageLayoutUpdate);
  }
  scheduleImageLayoutUpdate();
}

// Loads and styles the document completely before installDocument swaps it in. edit_ as its parent
// is what installDocument looks for when it deletes the old one.
QTextDocument* InlineRichTextBlockEditor::newDocument(const RichTextDelta& delta) {
  auto* document = new QTextDocument(edit_);
  document->setDefaultFont(edit_->font());
  // Set on the empty document, the highlighter restyles only the lines each change touches; the
  // load itself goes past it, and the ticked lines are styled once afterwards.
  auto* highlighter = new TickedLineHighlighter(document);
  {
    // The braces around this end the blocking before the ticked lines are styled and before anyone
    // edits; a document left blocked would tell neither highlighter nor editor of a change.
    const QSignalBlocker quiet(document);
    loadDeltaIntoDocument(*document, delta);
  }
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked) {
      highlighter->rehighlightBlock(block);
    }
  }
  installNoteEmbedObjects(*document, NoteEmbedContext{config_.assetBaseDirectory, config_.readOnly});
  return document;
}

void InlineRichTextBlockEditor::buildToolbar(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  struct Button {
    const char* icon;
    QString tip;
    bool checkable;
    std::function<void()> action;
  };
  // The order matters: refreshToolbarState addresses the buttons by position, 2 to 5 for the
  // character formats and 6 to 8 for the lists, and expects ten in all. A new entry needs those
  // numbers changed.
  const std::vector<Button> buttons = {
      {"undo", QStringLiteral("撤销"), false, [this] { edit_->undo(); }},
      {"redo", QStringLiteral("重做"), false, [this] { edit_->redo(); }},
      {"format_bold", QStringLiteral("粗体"), true, [this] { toggleCharFormat(QTextFormat::FontWeight); }},
      {"format_italic", QStringLiteral("斜体"), true, [this] { toggleCharFormat(QTextFormat::FontItalic); }},
      {"format_underlined", QStringLiteral("下划线"), true, [this] { toggleCharFormat(QTextFormat::TextUnderlineStyle); }},
      {"format_strikethrough", QStringLiteral("删除线"), true, [this] { toggleCharFormat(QTextFormat::FontStrikeOut); }},
      {"format_list_numbered", QStringLiteral("编号列表"), true, [this] { toggleList(QStringLiteral("ordered")); }},
      {"format_list_bulleted", QStringLiteral("项目符号列表"), true, [this] { toggleList(QStringLiteral("bullet")); }},
      {"check_box", QStringLiteral("清单"), true, [this] { toggleList(NoteTextFormat::uncheckedList); }},
      {"link", QStringLiteral("链接"), false, [this] { startDetached(editLink()); }},
  };
  for (const Button& spec : buttons) {
    auto* button = new QToolButton(bar);
    button->setIcon(glyphIcon(QString::fromLatin1(spec.icon), QColor::fromRgba(kToolbarIcon), 18));
    button->setToolTip(spec.tip);
    button->setAccessibleName(spec.tip);
    button->setCheckable(spec.checkable);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(18, 18));
    // A press keeps the text's focus and selection; the action runs on the click. A
    // checkable button acts on its toggle, which a click and the accessible Toggle both give
    // (the toolbar's own state updates are made with its signals blocked).
    const auto run = [this, action = spec.action] {
      action();
      // Afterwards the button takes the state the text really has, which can differ from what the
      // click toggled.
      refreshToolbarState();
    };
    if (spec.checkable) {
      connect(button, &QToolButton::toggled, this, run);
    } else {
      connect(button, &QToolButton::clicked, this, run);
    }
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch(1);
}

// Undo is not handled here and stays with QTextEdit. Redo on Ctrl+Y is tested by hand; the keypad
// flag is masked out, and Ctrl+Shift+Y does not match that test.
bool InlineRichTextBlockEditor::handleFormatShortcut(QKeyEvent* event) {
  if (readOnly()) {
    return false;
  }
  const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  if (event->matches(QKeySequence::Bold)) {
    toggleCharFormat(QTextFormat::FontWeight);
  } else if (event->matches(QKeySequence::Italic)) {
    toggleCharFormat(QTextFormat::FontItalic);
  } else if (event->matches(QKeySequence::Underline)) {
    toggleCharFormat(QTextFormat::TextUnderlineStyle);
  } else if (ctrlOnly && event->key() == Qt::Key_Y) {
    edit_->redo();
  } else {
    return false;
  }
  refreshToolbarState();
  return true;
}

void InlineRichTextBlockEditor::refreshToolbarState() {
  if (buttons_.size() != 10) {
    return;
  }
  const QTextCharFormat format = edit_->currentCharFormat();
  const QString list = noteListValueOf(edit_->textCursor().block());
  // setChecked() emits toggled, which would run the button's action and change the text again;
  // blocking the seven checkable buttons breaks that loop.
  const QSignalBlocker b0(buttons_[2]), b1(buttons_[3]), b2(buttons_[4]), b3(buttons_[5]), b4(buttons_[6]),
      b5(buttons_[7]), b6(buttons_[8]);
  buttons_[2]->setChecked(format.fontWeight() >= QFont::Bold);
  buttons_[3]->setChecked(format.fontItalic());
  buttons_[4]->setChecked(format.fontUnderline());
  buttons_[5]->setChecked(format.fontStrikeOut());
  buttons_[6]->setChecked(list == QStringLiteral("ordered"));
  buttons_[7]->setChecked(list == QStringLiteral("bullet"));
  buttons_[8]->setChecked(list == NoteTextFormat::checkedList || list == NoteTextFormat::uncheckedList);
}

// The state at the cursor decides for the whole selection: a mixed selection whose current format
// is bold turns normal throughout. With no selection the change applies to the text typed next.
void InlineRichTextBlockEditor::toggleCharFormat(int property) {
  const QTextCharFormat current = edit_->currentCharFormat();
  QTextCharFormat change;
  switch (property) {
    case QTextFormat::FontWeight:
      change.setFontWeight(current.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
      break;
    case QTextFormat::FontItalic:
      change.setFontItalic(!current.fontItalic());
      break;
    case QTextFormat::TextUnderlineStyle:
      change.setFontUnderline(!current.fontUnderline());
      break;
    case QTextFormat::FontStrikeOut:
      change.setFontStrikeOut(!current.fontStrikeOut());
      break;
    default:
      return;
  }
  edit_->mergeCurrentCharFormat(change);
  edit_->setFocus();
}

// Works in two passes. The first asks whether all touched lines already have the wanted kind; if
// so, the second takes them out of it, otherwise it gives the kind to all. Bullet, plain, bullet
// turns into three bullets on the first press and into three plain lines on the next.
void InlineRichTextBlockEditor::toggleList(const QString& value) {
  QTextCursor cursor = edit_->textCursor();
  QTextDocument* document = edit_->document();
  const QTextBlock first = document->findBlock(cursor.selectionStart());
  const QTextBlock last = document->findBlock(cursor.selectionEnd());
  // Ticked and unticked lines count as one kind, so a check list with some ticks is removed as a
  // whole.
  auto sameKind = [&value](const QString& list) {
    const bool checkKind = value == NoteTextFormat::uncheckedList || value == NoteTextFormat::checkedList;
    return checkKind ? (list == NoteTextFormat::uncheckedList || list == NoteTextFormat::checkedList) : list == value;
  };
  bool allOfKind = true;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    allOfKind = allOfKind && sameKind(noteListValueOf(block));
    if (block == last) {
      break;
    }
  }
  // Makes the change to all lines one step for undo.
  cursor.beginEditBlock();
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    QTextCursor line(block);
    if (QTextList* list = block.textList()) {
      list->remove(block);
    }
    QTextBlockFormat format = block.blockFormat();
    format.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    format.setIndent(0);
    if (!allOfKind) {
      // Lines that join a check list start unticked, those that were ticked before in a mixed
      // selection included.
      if (value == NoteTextFormat::uncheckedList) {
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
      }
      line.setBlockFormat(format);
      const QTextBlock previous = block.previous();
      // A line behind a list of the same kind joins it, so after items 1 and 2 it becomes 3. Going
      // from top to bottom, the second selected line finds the list just made for the first, and
      // the selection ends up in one list.
      if (previous.isValid() && previous.textList() && sameKind(noteListValueOf(previous))) {
        previous.textList()->add(block);
      } else {
        line.createList(noteListFormat(value));
      }
    } else {
      line.setBlockFormat(format);
    }
    if (block == last) {
      break;
    }
  }
  cursor.endEditBlock();
  edit_->setFocus();
}

// Offsets are remembered instead of the cursor, because the dialog leaves time for the note to be
// edited or its document to be replaced. They are clamped and applied to the document present when
// the dialog closes.
QCoro::Task<void> InlineRichTextBlockEditor::editLink() {
  QPointer<InlineRichTextBlockEditor> self(this);
  const QTextCursor cursor = edit_->textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();
  const QString current = edit_->currentCharFormat().anchorHref();
  auto ask = showNoteFieldsDialog(this, QStringLiteral("链接"), 420, {{QStringLiteral("链接地址"), current}});
  const std::optional<QStringList> values = co_await std::move(ask);
  if (!self || !values) {
    co_return;
  }
  const QString url = values->value(0).trimmed();
  QTextCursor edit(edit_->document());
  edit.setPosition(clampOffset(anchor));
  edit.setPosition(clampOffset(position), QTextCursor::KeepAnchor);
  QTextCharFormat format;
  if (url.isEmpty()) {
    format.setAnchor(false);
    format.setAnchorHref(QString());
    // The link colour was set on the text itself, so removing the link has to set the body colour
    // back.
    format.setForeground(QColor::fromRgba(kBodyText));
  } else {
    format.setAnchor(true);
    format.setAnchorHref(url);
    format.setForeground(edit_->palette().color(QPalette::Link));
  }
  // With a selection the text stays and takes the link; with none the address itself is inserted
  // as linked text. An empty address without a selection changes nothing.
  if (edit.hasSelection()) {
    edit.mergeCharFormat(format);
  } else if (!url.isEmpty()) {
    edit.insertText(url, format);
  }
  edit_->setTextCursor(edit);
  edit_->setFocus();
}

// Runs for caret and selection moves as well as for edits, so a call does not mean that the text
// differs.
void InlineRichTextBlockEditor::notifyChanged() {
  if (config_.onChanged) {
    config_.onChanged();
  }
  Q_EMIT changed();
}

RichTextDelta InlineRichTextBlockEditor::delta() const { return deltaFromDocument(*edit_->document()); }

int InlineRichTextBlockEditor::documentLength() const { return edit_->document()->characterCount(); }

// The last valid caret place is one below the length, which counts the closing block separator.
// For abc the length is 4, so offset 9 becomes 3 and -2 becomes 0.
int InlineRichTextBlockEditor::clampOffset(int offset) const {
  return std::clamp(offset, 0, std::max(documentLength() - 1, 0));
}

// The document's address serves as its number. replaceDelta makes the new document before the old
// one is deleted, so the two numbers differ and image keys built with the old one stop matching.
quintptr InlineRichTextBlockEditor::controllerIdentity() const {
  return reinterpret_cast<quintptr>(edit_->document());
}

// Equal content is left alone, which keeps the undo history and the caret. Otherwise the whole
// document is exchanged, and its undo history goes with it.
void InlineRichTextBlockEditor::replaceDelta(const RichTextDelta& delta) {
  if (sameDocumentDelta(delta, this->delta())) {
    return;
  }
  // Read first, since installing the document resets the cursor; clampOffset then fits both ends
  // to the new length.
  const int anchor = edit_->textCursor().anchor();
  const int position = edit_->textCursor().position();
  QTextDocument* document = newDocument(delta);
  installDocument(document);
  QTextCursor cursor(document);
  cursor.setPosition(clampOffset(anchor));
  cursor.setPosition(clampOffset(position), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  notifyChanged();
}

void InlineRichTextBlockEditor::replaceSelectionWithEmbed(const Json& insertMap) {
  notesEditorReplaceEditorSelectionWithEmbed(*edit_, insertMap);
}

void InlineRichTextBlockEditor::replaceSelectionWithText(const QString& text) {
  notesEditorReplaceEditorSelectionWithText(*edit_, text);
}

void InlineRichTextBlockEditor::focusEditor() { edit_->setFocus(Qt::OtherFocusReason); }

void InlineRichTextBlockEditor::setCaretOffset(int offset) {
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(clampOffset(offset));
  edit_->setTextCursor(cursor);
}

// ---- clipboard -------------------------------------------------------------------------------

QCoro::Task<bool> InlineRichTextBlockEditor::copySelectionToClipboard(bool cut) {
  QPointer<InlineRichTextBlockEditor> self(this);
  const QTextCursor cursor = edit_->textCursor();
  const int start = cursor.anchor();
  const int end = cursor.position();
  if (start < 0 || end < 0 || start == end) {
    co_return false;
  }
  // A selection made backwards has its anchor at the higher end, so the two are sorted first:
  // anchor 9 and position 4 copy 4 to 9, length 5.
  const int low = std::min(start, end);
  const int high = std::max(start, end);
  QTextDocument* document = edit_->document();
  const QPointer<QTextDocument> copiedFrom(document);
  NotesEditorCopiedSelection copied{documentTextBetween(*document, low, high),
                                    deltaSliceFromDocument(*document, low, high), high - low,
                                    config_.assetBaseDirectory};
  // Kept for the clipboard, as the next line moves copied away. The formatted slice stays in this
  // process and plain text alone is written.
  const QString plainText = copied.plainText;
  notesEditorLastCopiedSelection() = std::move(copied);
  auto write = notesEditorSetClipboardTextWithRetry(plainText);
  const bool written = co_await std::move(write);
  // A cut deletes after the clipboard has the text, and just in the document it was copied from.
  // If one of the tests fails the text stays, and the result still tells whether the copy was
  // written.
  if (written && cut && self && !self->readOnly() && copiedFrom && self->edit_->document() == copiedFrom) {
    QTextCursor remove(copiedFrom);
    remove.setPosition(std::min(low, copiedFrom->characterCount() - 1));
    remove.setPosition(std::min(high, copiedFrom->characterCount() - 1), QTextCursor::KeepAnchor);
    remove.removeSelectedText();
    self->edit_->setTextCursor(remove);
  }
  co_return written;
}

// The clipboard carries a text signature, while the embed itself is remembered in the process
// beside it. The map comes in by value so that it outlives the caller.
QCoro::Task<void> InlineRichTextBlockEditor::copyEmbedToClipboard(Json insertMap) {
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  notesEditorLastCopiedEmbed() = NotesEditorCopiedEmbed{insertMap, signature, config_.assetBaseDirectory};
  auto write = notesEditorSetClipboardTextWithRetry(signature);
  co_await std::move(write);
}

QCoro::Task<void> InlineRichTextBlockEditor::cutEmbedAt(int offset, Json insertMap) {
  QPointer<InlineRichTextBlockEditor> self(this);
  const QPointer<QTextDocument> document(edit_->document());
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  notesEditorLastCopiedEmbed() = NotesEditorCopiedEmbed{insertMap, signature, config_.assetBaseDirectory};
  auto write = notesEditorSetClipboardTextWithRetry(signature);
  const bool written = co_await std::move(write);
  // The embed goes only once the clipboard holds it, and only if it is still where it was.
  if (!written || !self || self->readOnly() || !document || self->edit_->document() != document) {
    co_return;
  }
  // An edit during the wait can shift the embed. The whole map at the old offset has to match, so
  // a different embed that moved there is not deleted.
  const std::optional<Json> still = embedInsertMapAt(*document, offset);
  if (!still || *still != insertMap) {
    co_return;
  }
  QTextCursor cursor(document);
  cursor.setPosition(offset);
  cursor.setPosition(offset + 1, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  self->edit_->setTextCursor(cursor);
}

// Tries three sources in turn: the shared rich-text and file handler, then image bytes, then plain
// text. The first that takes the clipboard ends the paste with true.
QCoro::Task<bool> InlineRichTextBlockEditor::pasteClipboardIntoSelection() {
  if (readOnly()) {
    co_return false;
  }
  QPointer<InlineRichTextBlockEditor> self(this);
  // The local copy keeps the function alive while its task runs, even if the editor is closed
  // meanwhile.
  const NotesImageImporter importer = config_.onImportImage;
  const NotesPasteTarget target{config_.assetBaseDirectory, config_.ownAssetsDirectory, config_.onImportAttachment};
  auto rich =
      notesEditorHandleRichTextClipboardPaste(QPointer<QTextEdit>(edit_), importer, config_.onPasteFiles, target);
  if (co_await std::move(rich)) {
    co_return true;
  }
  if (!self) {
    co_return false;
  }
  // The editor's own paste: image bytes, then plain text.
  const QByteArray bytes = notesEditorClipboardImageBytes();
  if (!bytes.isEmpty() && importer) {
    auto store = importer(bytes);
    const std::optional<QString> path = co_await std::move(store);
    if (!self) {
      co_return false;
    }
    if (path && !path->isEmpty()) {
      // The image goes after the selection; selected text stays.
      QTextCursor cursor = self->edit_->textCursor();
      cursor.setPosition(self->clampOffset(cursor.selectionEnd()));
      insertEmbedAtCursor(cursor, Json{{"image", path->toStdString()}});
      self->edit_->setTextCursor(cursor);
      co_return true;
    }
  }
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard ? clipboard->text() : QString();
  if (text.isEmpty()) {
    co_return false;
  }
  self->replaceSelectionWithText(text);
  co_return true;
}

std::optional<InlineRichTextBlockEditor::EmbedAtPoint> InlineRichTextBlockEditor::embedAtViewportPoint(
    QPoint point) const {
  // Qt answers with the nearest caret place, so a point beside the text also gives an offset; the
  // lookup then decides whether an embed is there.
  const int offset = edit_->cursorForPosition(point).position();
  if (offset < 0) {
    return std::nullopt;
  }
  const std::optional<NotesEditorEmbedInfo> info = notesEditorEmbedInfoAtOffset(*edit_->document(), offset);
  if (!info) {
    return std::nullopt;
  }
  return EmbedAtPoint{info->insertMap, info->offset};
}

QMenu* InlineRichTextBlockEditor::showEditorContextMenu(QPoint viewportPoint, QPoint globalPoint) {
  contextMenuGlobalPosition_ = globalPoint;
  delete menu_.data();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("noteEditorContextMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu_ = menu;
  const std::optional<EmbedAtPoint> embed = embedAtViewportPoint(viewportPoint);
  const QTextCursor cursor = edit_->textCursor();
  const bool hasSelection = cursor.anchor() >= 0 && cursor.position() >= 0 && cursor.anchor() != cursor.position();
  QPointer<InlineRichTextBlockEditor> self(this);
  auto add = [menu](const QString& text, std::function<void()> action) {
    QAction* item = menu->addAction(text);
    QObject::connect(item, &QAction::triggered, menu, action);
  };
  // An embed under the pointer goes before a selection. Its map and offset are fixed now, and
  // cutEmbedAt checks them again before it deletes anything.
  if (embed) {
    add(QStringLiteral("复制"), [self, map = embed->insertMap] {
      if (self) {
        startDetached(self->copyEmbedToClipboard(map));
      }
    });
    if (!readOnly()) {
      add(QStringLiteral("剪切"), [self, map = embed->insertMap, offset = embed->offset] {
        if (self) {
          startDetached(self->cutEmbedAt(offset, map));
        }
      });
    }
  } else if (hasSelection) {
    add(QStringLiteral("复制"), [self] {
      if (self) {
        startDetached(self->copySelectionToClipboard(false));
      }
    });
    if (!readOnly()) {
      add(QStringLiteral("剪切"), [self] {
        if (self) {
          startDetached(self->copySelectionToClipboard(true));
        }
      });
    }
  }
  if (!readOnly()) {
    add(QStringLiteral("粘贴"), [self] {
      if (self) {
        startDetached(self->pasteClipboardIntoSelection());
      }
    });
  }
  add(QStringLiteral("全选"), [self] {
    if (!self) {
      return;
    }
    QTextCursor all(self->edit_->document());
    all.setPosition(0);
    all.setPosition(self->clampOffset(self->documentLength() - 1), QTextCursor::KeepAnchor);
    self->edit_->setTextCursor(all);
    self->focusEditor();
  });
  menu->popup(globalPoint);
  return menu;
}

// ---- keys ------------------------------------------------------------------------------------

bool InlineRichTextBlockEditor::handleChecklistEmptyLineBackspace(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Backspace || readOnly()) {
    return false;
  }
  QTextCursor cursor = edit_->textCursor();
  if (cursor.hasSelection() || cursor.position() < 0) {
    return false;
  }
  const QTextBlock block = cursor.block();
  const QString list = noteListValueOf(block);
  if (list != NoteTextFormat::checkedList && list != NoteTextFormat::uncheckedList) {
    return false;
  }
  // Applies with the caret at the start of a line that is empty or holds just spaces. The line
  // leaves the list and keeps its place. Text in the line, or a caret further in, leaves the key
  // to Qt.
  if (cursor.position() != block.position() || !block.text().trimmed().isEmpty()) {
    return false;
  }
  unlistLine(cursor);
  cursor.setPosition(block.position());
  edit_->setTextCursor(cursor);
  return true;
}

// A span of more than one character is copied as a selection. For one character or a bare caret
// the embed at the anchor comes first, so an image can be copied without being selected as text.
bool InlineRichTextBlockEditor::handleEditorClipboardShortcut(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || (event->key() != Qt::Key_C && event->key() != Qt::Key_X) ||
      !isCopyModifier(event->modifiers())) {
    return false;
  }
  const bool cut = event->key() == Qt::Key_X;
  const QTextCursor cursor = edit_->textCursor();
  const int start = cursor.anchor();
  const int end = cursor.position();
  if (start < 0 || end < 0) {
    return false;
  }
  if (std::abs(start - end) > 1) {
    startDetached(copySelectionToClipboard(cut));
    return true;
  }
  if (const std::optional<NotesEditorEmbedInfo> embed = notesEditorEmbedInfoAtOffset(*edit_->document(), start)) {
    if (cut && !readOnly()) {
      startDetached(cutEmbedAt(embed->offset, embed->insertMap));
    } else {
      startDetached(copyEmbedToClipboard(embed->insertMap));
    }
    return true;
  }
  // The editor's own copy and cut of a selection: the same copy, never its HTML.
  startDetached(copySelectionToClipboard(cut));
  return true;
}

// Replaces Qt's Return to control what the new line inherits. It keeps the list, as the block
// format carries the list link, but not a tick and, at the end of a heading, not the heading.
bool InlineRichTextBlockEditor::handleReturn(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
      readOnly() || event->modifiers().testFlag(Qt::ControlModifier)) {
    return false;
  }
  QTextCursor cursor = edit_->textCursor();
  const QTextBlock block = cursor.block();
  // Opened before the branches, so removing a selection and adding the line undo together; both
  // ways out have to close it.
  cursor.beginEditBlock();
  if (!cursor.hasSelection() && block.textList() && block.text().isEmpty()) {
    // Return on an empty list line ends the list there.
    unlistLine(cursor);
    cursor.endEditBlock();
    edit_->setTextCursor(cursor);
    return true;
  }
  cursor.removeSelectedText();
  // Read after the selection is gone, because removing lines can leave the caret in a block with
  // another format.
  QTextBlockFormat format = cursor.blockFormat();
  QTextCharFormat chars = cursor.charFormat();
  const bool atEnd = cursor.atBlockEnd();
  // Return inside a heading splits it, and both halves stay headings.
  if (format.headingLevel() > 0 && atEnd) {
    // A new line after a heading is body text.
    format.setHeadingLevel(0);
    chars = withoutHeadingDisplay(chars);
  }
  if (format.marker() == QTextBlockFormat::MarkerType::Checked) {
    format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
  }
  cursor.insertBlock(format, chars);
  cursor.endEditBlock();
  edit_->setTextCursor(cursor);
  return true;
}

QCoro::Task<void> InlineRichTextBlockEditor::dropFiles(QStringList paths) {
  if (!config_.onDropFiles) {
    co_return;
  }
  auto drop = config_.onDropFiles(paths);
  co_await std::move(drop);
}

// ---- inline images ---------------------------------------------------------------------------

namespace {

// Turns viewport points into document points when added, and back when subtracted: with the text
// scrolled down by 300, y 40 in the view is y 340 in the document.
QPointF scrollOffset(const QTextEdit& edit) {
  return {qreal(edit.horizontalScrollBar()->value()), qreal(edit.verticalScrollBar()->value())};
}

}  // namespace

NoteEmbedObject* InlineRichTextBlockEditor::embedObject() const { return noteEmbedObjectOf(*edit_->document()); }

std::optional<std::pair<QString, int>> InlineRichTextBlockEditor::imageKeyAtViewportPoint(QPoint point) const {
  NoteEmbedObject* embeds = embedObject();
  if (!embeds) {
    return std::nullopt;
  }
  const std::optional<NoteEmbedObject::ImageBox> box = embeds->imageBoxAt(QPointF(point) + scrollOffset(*edit_));
  if (!box) {
    return std::nullopt;
  }
  return std::pair{box->key, box->offset};
}

void InlineRichTextBlockEditor::selectImageAt(QPoint viewportPoint) {
  if (readOnly()) {
    return;
  }
  if (const auto image = imageKeyAtViewportPoint(viewportPoint)) {
    notesEditorSelectedImageEmbedId().set(image->first);
  }
}

// Handles exist in editable notes. They are placed on the picture's corners, not on those of the
// padded box, and hidden when the selected image is not in this document.
void InlineRichTextBlockEditor::placeResizeHandles() {
  if (handles_.isEmpty()) {
    return;
  }
  std::optional<QRectF> image;
  const std::optional<QString>& selected = notesEditorSelectedImageEmbedId().value();
  NoteEmbedObject* embeds = embedObject();
  if (selected && embeds) {
    for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
      if (box.key == *selected) {
        image = box.imageRect.translated(-scrollOffset(*edit_));
        break;
      }
    }
  }
  for (NoteImageResizeHandle* handle : handles_) {
    if (!image) {
      handle->hide();
      continue;
    }
    const QPointF corner(handle->direction() < 0 ? image->left() : image->right(),
                         handle->top() ? image->top() : image->bottom());
    const int half = NoteImageResizeHandle::size / 2;
    handle->move(corner.toPoint() - QPoint(half, half));
    handle->show();
    handle->raise();
  }
}

void InlineRichTextBlockEditor::persistImageWidth(const QString& key, double width) {
  NoteEmbedObject* embeds = embedObject();
  if (!embeds || readOnly()) {
    return;
  }
  width = std::max(120.0, width);
  std::optional<NoteEmbedObject::ImageBox> image;
  for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
    if (box.key == key) {
      image = box;
      break;
    }
  }
  if (!image) {
    return;
  }
  // Written in place: the document, its undo history and the selection stay.
  QTextDocument* document = edit_->document();
  QTextCursor edit(document);
  edit.beginEditBlock();
  bool changed = false;
  // Goes through the whole document, so an embed that the rewriter matches by id and source gets
  // the width even if it is not the dragged one. The closing separator is left out.
  for (int offset = 0; offset < document->characterCount() - 1; ++offset) {
    const std::optional<Json> map = embedInsertMapAt(*document, offset);
    if (!map) {
      continue;
    }
    // The rewriter works on a delta, so the embed is wrapped into one with a single insert and
    // taken out again afterwards.
    const RichTextDelta single{Json{{"insert", *map}}};
    if (const auto rewritten = notesEditorRewriteImageEmbedWidthInDelta(single, image->embedId, image->source, width)) {
      replaceEmbedAt(*document, offset, rewritten->front().at("insert"));
      changed = true;
    }
  }
  edit.endEditBlock();
  if (!changed) {
    return;
  }
  // A plain image got an id on its first resize: the selection follows it.
  if (!image->embedId) {
    // The new id changes the image's key, so the same place in the document is looked up again.
    // The shown width is stored under the new key, and the selection moves if it still held the
    // old one.
    for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
      if (box.offset == image->offset) {
        embeds->setDragWidth(box.key, width);
        if (notesEditorSelectedImageEmbedId().value() == key) {
          notesEditorSelectedImageEmbedId().set(box.key);
        }
        break;
      }
    }
  }
}

NoteImageZoomDialog* InlineRichTextBlockEditor::showZoomedImageAt(QPoint viewportPoint) {
  NoteEmbedObject* embeds = embedObject();
  const std::optional<NoteEmbedObject::ImageBox> box =
      embeds ? embeds->imageBoxAt(QPointF(viewportPoint) + scrollOffset(*edit_)) : std::nullopt;
  if (!box) {
    return nullptr;
  }
  auto* dialog = new NoteImageZoomDialog(window(), embeds->originalImage(box->source), box->source);
  dialog->open();
  return dialog;
}

std::optional<DraggedInlineImage> InlineRichTextBlockEditor::draggedImageAt(QPoint viewportPoint) const {
  NoteEmbedObject* embeds = embedObject();
  const std::optional<NoteEmbedObject::ImageBox> box =
      embeds ? embeds->imageBoxAt(QPointF(viewportPoint) + scrollOffset(*edit_)) : std::nullopt;
  if (!box) {
    return std::nullopt;
  }
  DraggedInlineImage image;
  image.source = box->source;
  image.sourceBlockId = config_.blockId;
  image.embedId = box->embedId;
  // The width on screen wins over the stored one, which may be older.
  image.width = embeds->dragWidth(box->key) ? embeds->dragWidth(box->key) : box->storedWidth;
  image.insertMap = embedInsertMapAt(*edit_->document(), box->offset)
                        .value_or(notesEditorImageAttachmentInsertMap(box->source, box->embedId, image.width));
  // The image's own place: with two images of one source the lookup by source would find the first.
  image.documentOffset = box->offset;
  return image;
}

void InlineRichTextBlockEditor::startImageDrag(QPoint viewportPoint) {
  const std::optional<DraggedInlineImage> image = draggedImageAt(viewportPoint);
  // Weak, because the drag runs an event loop in which a drop can replace the document and delete
  // its embed object; it is tested again before the faint drawing is taken back.
  QPointer<NoteEmbedObject> embeds(embedObject());
  if (!image || !embeds) {
    return;
  }
  const std::optional<NoteEmbedObject::ImageBox> box = embeds->imageBoxAt(QPointF(viewportPoint) + scrollOffset(*edit_));
  auto* data = new QMimeData;
  data->setData(draggedImageMimeType, QByteArray::fromStdString(image->toJson().dump()));
  auto* drag = new QDrag(edit_->viewport());
  drag->setMimeData(data);
  if (box) {
    const QImage original = embeds->originalImage(box->source);
    QPixmap picture(box->imageRect.size().toSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setOpacity(0.85);
    if (!original.isNull()) {
      painter.drawImage(QRectF(QPointF(0, 0), box->imageRect.size()), original);
    }
    painter.setOpacity(1);
    painter.setPen(QPen(QColor::fromRgba(NoteEmbedObject::selectionBlue), 2));
    // The pen is 2 wide and centred on the line, so the frame is drawn 1 inside the edge;
    // otherwise its outer half would be cut off.
    painter.drawRect(QRectF(QPointF(1, 1), box->imageRect.size() - QSizeF(2, 2)));
    painter.end();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(0, 0));
    embeds->setDraggedImage(box->key);
  }
  if (imageDragRunner_) {
    imageDragRunner_(*drag);
  } else {
    drag->exec(Qt::MoveAction);
  }
  if (embeds) {
    embeds->setDraggedImage(std::nullopt);
  }
}

// The image boxes are asked first, in window coordinates as they are stored there. If none
// answers, the nearest caret place is taken.
int InlineRichTextBlockEditor::dropOffsetForViewportPoint(QPoint point) const {
  const QPoint inWindow = edit_->viewport()->mapTo(window(), point);
  if (const std::optional<int> offset = notesEditorDropOffsetFromInlineImageLayouts(controllerIdentity(), inWindow)) {
    return *offset;
  }
  const int position = edit_->cursorForPosition(point).position();
  return position >= 0 ? position : clampOffset(edit_->textCursor().anchor());
}

// The caret shows where the image would land, so the editor takes the focus and the selection
// frame with its handles goes away.
void InlineRichTextBlockEditor::previewImageDrop(QPoint viewportPoint) {
  notesEditorSelectedImageEmbedId().set(std::nullopt);
  focusEditor();
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(clampOffset(dropOffsetForViewportPoint(viewportPoint)));
  edit_->setTextCursor(cursor);
}

void InlineRichTextBlockEditor::dropImage(const QMimeData* data, QPoint viewportPoint) {
  const std::optional<Json> json = parseJson(data->data(draggedImageMimeType));
  const std::optional<DraggedInlineImage> image = json ? DraggedInlineImage::fromJson(*json) : std::nullopt;
  if (!image) {
    return;
  }
  const int offset = dropOffsetForViewportPoint(viewportPoint);
  focusEditor();
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(clampOffset(offset));
  edit_->setTextCursor(cursor);
  // The editor itself moves just the caret; the image and the target offset go to the callback,
  // and without one the drop changes no text.
  if (config_.onMoveInlineImage) {
    config_.onMoveInlineImage(*image, offset);
  }
}

// Many layout signals can come in one go; the flag folds them into one update in a later turn of
// the event loop. The timer is tied to this object and does not fire after its deletion.
void InlineRichTextBlockEditor::scheduleImageLayoutUpdate() {
  if (layoutUpdateQueued_) {
    return;
  }
  layoutUpdateQueued_ = true;
  QTimer::singleShot(0, this, &InlineRichTextBlockEditor::updateImageLayoutCache);
}

void InlineRichTextBlockEditor::removeImageLayouts(quintptr identity) {
  if (identity == 0) {
    return;
  }
  auto& layouts = notesEditorInlineImageLayouts();
  for (auto it = layouts.begin(); it != layouts.end();) {
    it = it->controllerIdentity == identity ? layouts.erase(it) : std::next(it);
  }
}

void InlineRichTextBlockEditor::updateImageLayoutCache() {
  // Cleared first, so a layout change caused further down queues a new update instead of being
  // lost.
  layoutUpdateQueued_ = false;
  const quintptr identity = controllerIdentity();
  removeImageLayouts(identity);
  if (NoteEmbedObject* embeds = embedObject(); embeds && isVisible()) {
    // Moves boxes from document to window coordinates. With the viewport at y 80 and the text
    // scrolled by 300 the origin is -220, so a box at 340 lands at 120.
    const QPointF origin = QPointF(edit_->viewport()->mapTo(window(), QPoint(0, 0))) - scrollOffset(*edit_);
    auto& layouts = notesEditorInlineImageLayouts();
    for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
      if (box.paddedBox.isEmpty()) {
        continue;
      }
      layouts.insert(box.key, NotesEditorInlineImageLayout{box.paddedBox.translated(origin), box.offset, identity});
    }
  }
  // Runs for hidden editors too, and after a scroll, since the handles are placed in the viewport
  // and have to be moved along with the text.
  placeResizeHandles();
}
