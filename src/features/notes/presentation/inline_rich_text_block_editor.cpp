#include "features/notes/presentation/inline_rich_text_block_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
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

#include "app/shell/app_theme.h"
#include "app/storage/detached_task.h"
#include "features/notes/presentation/note_fields_dialog.h"
#include "notes/editor/delta_text_document.h"
#include "notes/editor/note_editor_clipboard.h"

namespace {

constexpr QRgb kBorder = 0xFFD8E1EC;
constexpr QRgb kBodyText = 0xFF1A2632;
constexpr QRgb kToolbarIcon = 0xFF3D4A5A;

QStringList localFilePaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) {
    return paths;
  }
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) {
      paths << url.toLocalFile();
    }
  }
  return paths;
}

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

void NoteTextEdit::keyPressEvent(QKeyEvent* event) {
  if (owner_.handleChecklistEmptyLineBackspace(event) || owner_.handleEditorClipboardShortcut(event) ||
      owner_.handleReturn(event)) {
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

void NoteTextEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!localFilePaths(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QTextEdit::dragEnterEvent(event);
}

void NoteTextEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (!localFilePaths(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
    return;
  }
  QTextEdit::dragMoveEvent(event);
}

void NoteTextEdit::dropEvent(QDropEvent* event) {
  const QStringList paths = localFilePaths(event->mimeData());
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
  if (!config_.readOnly) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("noteEditorToolbar"));
    buildToolbar(bar);
    column->addWidget(bar);
  }
  auto* area = new QFrame(this);
  area->setObjectName(QStringLiteral("noteEditorArea"));
  area->setStyleSheet(QStringLiteral("#noteEditorArea { background: white; border: 1px solid %1; }")
                          .arg(QColor::fromRgba(kBorder).name()));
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
}

void InlineRichTextBlockEditor::installDocument(QTextDocument* document) {
  // The text area deletes a document of its own; one of ours goes here.
  const QPointer<QTextDocument> old = edit_->document();
  edit_->setDocument(document);
  if (old && old != document && old->parent() == edit_) {
    delete old.data();
  }
  connect(document, &QTextDocument::contentsChanged, this, &InlineRichTextBlockEditor::notifyChanged);
}

QTextDocument* InlineRichTextBlockEditor::newDocument(const RichTextDelta& delta) {
  auto* document = new QTextDocument(edit_);
  document->setDefaultFont(edit_->font());
  // Set on the empty document, the highlighter restyles only the lines each change touches; the
  // load itself goes past it, and the ticked lines are styled once afterwards.
  auto* highlighter = new TickedLineHighlighter(document);
  {
    const QSignalBlocker quiet(document);
    loadDeltaIntoDocument(*document, delta);
  }
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked) {
      highlighter->rehighlightBlock(block);
    }
  }
  installNoteEmbedObjects(*document);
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
    // A press keeps the text's focus and selection; the action runs on the click.
    connect(button, &QToolButton::clicked, this, [this, action = spec.action] {
      action();
      refreshToolbarState();
    });
    row->addWidget(button);
    buttons_.push_back(button);
  }
  row->addStretch(1);
}

void InlineRichTextBlockEditor::refreshToolbarState() {
  if (buttons_.size() != 10) {
    return;
  }
  const QTextCharFormat format = edit_->currentCharFormat();
  const QString list = noteListValueOf(edit_->textCursor().block());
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

void InlineRichTextBlockEditor::toggleList(const QString& value) {
  QTextCursor cursor = edit_->textCursor();
  QTextDocument* document = edit_->document();
  const QTextBlock first = document->findBlock(cursor.selectionStart());
  const QTextBlock last = document->findBlock(cursor.selectionEnd());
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
      if (value == NoteTextFormat::uncheckedList) {
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
      }
      line.setBlockFormat(format);
      const QTextBlock previous = block.previous();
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
    format.setForeground(QColor::fromRgba(kBodyText));
  } else {
    format.setAnchor(true);
    format.setAnchorHref(url);
    format.setForeground(edit_->palette().color(QPalette::Link));
  }
  if (edit.hasSelection()) {
    edit.mergeCharFormat(format);
  } else if (!url.isEmpty()) {
    edit.insertText(url, format);
  }
  edit_->setTextCursor(edit);
  edit_->setFocus();
}

void InlineRichTextBlockEditor::notifyChanged() {
  if (config_.onChanged) {
    config_.onChanged();
  }
  Q_EMIT changed();
}

RichTextDelta InlineRichTextBlockEditor::delta() const { return deltaFromDocument(*edit_->document()); }

int InlineRichTextBlockEditor::documentLength() const { return edit_->document()->characterCount(); }

int InlineRichTextBlockEditor::clampOffset(int offset) const {
  return std::clamp(offset, 0, std::max(documentLength() - 1, 0));
}

quintptr InlineRichTextBlockEditor::controllerIdentity() const {
  return reinterpret_cast<quintptr>(edit_->document());
}

void InlineRichTextBlockEditor::replaceDelta(const RichTextDelta& delta) {
  if (sameDocumentDelta(delta, this->delta())) {
    return;
  }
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
  QTextCursor cursor = edit_->textCursor();
  const int start = std::max(cursor.selectionStart(), 0);
  const int end = std::max(cursor.selectionEnd(), start);
  cursor.setPosition(clampOffset(start));
  cursor.setPosition(clampOffset(end), QTextCursor::KeepAnchor);
  insertEmbedAtCursor(cursor, insertMap);
  edit_->setTextCursor(cursor);
}

void InlineRichTextBlockEditor::replaceSelectionWithText(const QString& text) {
  QTextCursor cursor = edit_->textCursor();
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(u'\r', u'\n');
  normalized.replace(QChar::LineSeparator, u'\n');
  cursor.insertText(normalized);
  edit_->setTextCursor(cursor);
}

void InlineRichTextBlockEditor::focusEditor() { edit_->setFocus(Qt::OtherFocusReason); }

// ---- clipboard -------------------------------------------------------------------------------

QCoro::Task<bool> InlineRichTextBlockEditor::copySelectionToClipboard(bool cut) {
  QPointer<InlineRichTextBlockEditor> self(this);
  const QTextCursor cursor = edit_->textCursor();
  const int start = cursor.anchor();
  const int end = cursor.position();
  if (start < 0 || end < 0 || start == end) {
    co_return false;
  }
  const int low = std::min(start, end);
  const int high = std::max(start, end);
  QTextDocument* document = edit_->document();
  const QPointer<QTextDocument> copiedFrom(document);
  NotesEditorCopiedSelection copied{documentTextBetween(*document, low, high),
                                    deltaSliceFromDocument(*document, low, high), high - low};
  const QString plainText = copied.plainText;
  notesEditorLastCopiedSelection() = std::move(copied);
  auto write = notesEditorSetClipboardTextWithRetry(plainText);
  const bool written = co_await std::move(write);
  if (written && cut && self && !self->readOnly() && copiedFrom && self->edit_->document() == copiedFrom) {
    QTextCursor remove(copiedFrom);
    remove.setPosition(std::min(low, copiedFrom->characterCount() - 1));
    remove.setPosition(std::min(high, copiedFrom->characterCount() - 1), QTextCursor::KeepAnchor);
    remove.removeSelectedText();
    self->edit_->setTextCursor(remove);
  }
  co_return written;
}

QCoro::Task<void> InlineRichTextBlockEditor::copyEmbedToClipboard(Json insertMap) {
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  notesEditorLastCopiedEmbed() = NotesEditorCopiedEmbed{insertMap, signature};
  auto write = notesEditorSetClipboardTextWithRetry(signature);
  co_await std::move(write);
}

QCoro::Task<void> InlineRichTextBlockEditor::cutEmbedAt(int offset, Json insertMap) {
  QPointer<InlineRichTextBlockEditor> self(this);
  const QPointer<QTextDocument> document(edit_->document());
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  notesEditorLastCopiedEmbed() = NotesEditorCopiedEmbed{insertMap, signature};
  auto write = notesEditorSetClipboardTextWithRetry(signature);
  const bool written = co_await std::move(write);
  // The embed goes only once the clipboard holds it, and only if it is still where it was.
  if (!written || !self || self->readOnly() || !document || self->edit_->document() != document) {
    co_return;
  }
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

QCoro::Task<bool> InlineRichTextBlockEditor::pasteClipboardIntoSelection() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard ? clipboard->text() : QString();
  if (text.isEmpty() || readOnly()) {
    co_return false;
  }
  replaceSelectionWithText(text);
  co_return true;
}

std::optional<InlineRichTextBlockEditor::EmbedAtPoint> InlineRichTextBlockEditor::embedAtViewportPoint(
    QPoint point) const {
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
  if (cursor.position() != block.position() || !block.text().trimmed().isEmpty()) {
    return false;
  }
  unlistLine(cursor);
  cursor.setPosition(block.position());
  edit_->setTextCursor(cursor);
  return true;
}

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

bool InlineRichTextBlockEditor::handleReturn(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) ||
      readOnly() || event->modifiers().testFlag(Qt::ControlModifier)) {
    return false;
  }
  QTextCursor cursor = edit_->textCursor();
  const QTextBlock block = cursor.block();
  cursor.beginEditBlock();
  if (!cursor.hasSelection() && block.textList() && block.text().isEmpty()) {
    // Return on an empty list line ends the list there.
    unlistLine(cursor);
    cursor.endEditBlock();
    edit_->setTextCursor(cursor);
    return true;
  }
  cursor.removeSelectedText();
  QTextBlockFormat format = cursor.blockFormat();
  QTextCharFormat chars = cursor.charFormat();
  const bool atEnd = cursor.atBlockEnd();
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
