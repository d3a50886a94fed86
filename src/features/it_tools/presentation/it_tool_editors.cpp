#include "features/it_tools/presentation/it_tool_editors.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "features/it_tools/domain/it_tool_tab_state.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/presentation/it_tools_ui_state.h"

namespace {

QHash<QString, ItToolEditorsFactory>& editorsFactories() {
  static QHash<QString, ItToolEditorsFactory> factories;
  return factories;
}

// A long-text editor whose paste, drop and undo its editor set may take over.
class ItToolInputEdit : public QPlainTextEdit {
 public:
  std::function<bool(const QMimeData&)> insertLarge;
  std::function<bool()> undoLarge;

 protected:
  void insertFromMimeData(const QMimeData* source) override {
    if (source && insertLarge && insertLarge(*source)) return;
    QPlainTextEdit::insertFromMimeData(source);
  }
  // The view over the editor passes on the keys it leaves, undo among them.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Undo) && undoLarge && undoLarge()) {
      event->accept();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }
};

}  // namespace

ItToolEditorsRegistration::ItToolEditorsRegistration(const char* toolId, ItToolEditorsFactory factory) {
  editorsFactories().insert(QString::fromUtf8(toolId), std::move(factory));
}

const ItToolEditorsFactory* itToolEditorsFactory(const QString& toolId) {
  const auto found = editorsFactories().constFind(toolId);
  return found == editorsFactories().cend() ? nullptr : &found.value();
}

std::optional<QString> clampItToolNumericText(const QString& text, const ItToolNumericClamp& clamp) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
  qint64 value = clamp.fallback;
  if (integer.match(trimmed).hasMatch()) {
    bool ok = false;
    const qint64 parsed = trimmed.toLongLong(&ok);
    // Digits beyond the integer range are still a number: past either bound.
    value = ok ? parsed : (trimmed.startsWith(u'-') ? clamp.min : clamp.max);
  }
  return QString::number(std::clamp<qint64>(value, clamp.min, clamp.max));
}

QString itToolPlainPastedText(QString text) {
  // Most texts need no change and stay shared with the clipboard's copy. One pass with no early
  // exit, which the compiler turns into vector compares.
  bool changes = false;
  const char16_t* units = QStringView(text).utf16();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = units[i];
    changes |= (unit == u'\r') | (unit == QChar::LineSeparator) | (unit == QChar::ParagraphSeparator) | (unit == QChar::Nbsp);
  }
  if (!changes) return text;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n').replace(QChar(QChar::LineSeparator), u'\n').replace(QChar(QChar::ParagraphSeparator), u'\n');
  return text.replace(QChar(QChar::Nbsp), u' ');
}

ItToolEditors::ItToolEditors(ItToolsUiState& tools, QString toolId)
    : QObject(&tools), tools_(tools), toolId_(std::move(toolId)) {}

ItToolEditors::~ItToolEditors() {
  // Editors no card took are this set's own.
  for (const auto& binding : bindings_) {
    if (binding->editor && !binding->editor->parent()) delete binding->editor.data();
  }
}

QPlainTextEdit* ItToolEditors::addLongText(const QString& objectName, const QString& label, Field field, Listen listen) {
  auto* editor = new ItToolInputEdit;
  editor->setObjectName(objectName);
  // A line with no break point (Base64, a minified file) laid out at word boundaries takes
  // minutes; breaking anywhere keeps it at a second.
  editor->setWordWrapMode(QTextOption::WrapAnywhere);
  // No tool input needs a typed tab; Tab and Shift+Tab move on, so the keyboard can leave it.
  editor->setTabChangesFocus(true);
  editor->setAccessibleName(label);
  editor->setPlaceholderText(label);
  auto binding = std::make_unique<Binding>(Binding{editor, std::move(field), listen, std::nullopt, true});
  Binding* raw = binding.get();
  bindings_.push_back(std::move(binding));
  editor->insertLarge = [this, raw](const QMimeData& source) { return insertLargeText(*raw, source); };
  editor->undoLarge = [this, raw] { return undoLargePaste(*raw); };
  if (listen != Listen::none) {
    // The text is read from the editor only when the record needs it.
    connect(editor->document(), &QTextDocument::contentsChanged, this, [this, raw] { onEdited(*raw); });
    if (listen == Listen::mirrorClearingError) {
      connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        ItToolTabState* record = currentRecord();
        if (loading_ || !record || !record->error) return;
        record->error.reset();
        setShownError(std::nullopt);
        requestSave();
      });
    }
    // Emptying an editor whose text a large-text view shows is an edit of that text.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, raw, editor] {
      const ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
      if (loading_ || !view || view->isHidden()) return;
      hideItToolLargeTextView(editor);
      forgetLargePaste(*raw);
      onEdited(*raw);
    });
  }
  return editor;
}

QLineEdit* ItToolEditors::addLineText(const QString& objectName, const QString& label, Field field, Listen listen,
                                      std::optional<ItToolNumericClamp> clamp) {
  auto* editor = new QLineEdit;
  editor->setObjectName(objectName);
  editor->setAccessibleName(label);
  editor->setPlaceholderText(label);
  auto binding = std::make_unique<Binding>(Binding{editor, std::move(field), listen, clamp, false});
  Binding* raw = binding.get();
  bindings_.push_back(std::move(binding));
  if (listen != Listen::none) {
    connect(editor, &QLineEdit::textChanged, this, [this, raw] { onEdited(*raw); });
  }
  return editor;
}

void ItToolEditors::onEdited(Binding& binding) {
  if (loading_) return;
  ItToolTabState* record = currentRecord();
  if (!record) return;
  if (binding.clamp) {
    auto* line = qobject_cast<QLineEdit*>(binding.editor.data());
    if (const std::optional<QString> clamped = clampItToolNumericText(line->text(), *binding.clamp);
        clamped && *clamped != line->text()) {
      line->setText(*clamped);  // runs this listener again with the clamped text
      return;
    }
  }
  if (binding.longText) {
    binding.dirty = true;
  } else {
    binding.field(*record) = editorText(binding.editor);
  }
  if (binding.listen == Listen::mirrorClearingError && record->error) {
    record->error.reset();
    setShownError(std::nullopt);
  }
  edited(binding.editor);
  requestSave();
}

// A paste that leaves the text large is put together here and shown by the view at once: the
// text box would take it for seconds and hold tens of times its size. The view's selection is
// what a paste into it replaces.
bool ItToolEditors::insertLargeText(Binding& binding, const QMimeData& source) {
  auto* editor = qobject_cast<QPlainTextEdit*>(binding.editor.data());
  if (!editor || editor->isReadOnly() || !source.hasText()) return false;
  const ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
  const bool viewShown = view && !view->isHidden();
  const QTextCursor cursor = editor->textCursor();
  const qsizetype from = viewShown ? view->selectionStart() : cursor.selectionStart();
  const qsizetype to = viewShown ? view->selectionEnd() : cursor.selectionEnd();
  const qsizetype shownChars = viewShown ? view->text().size() : editor->document()->characterCount() - 1;
  const QString pasted = itToolPlainPastedText(source.text());
  if (!viewShown && shownChars - (to - from) + pasted.size() <= kItToolLargeTextChars) return false;
  const QString before = viewShown ? view->text() : editor->toPlainText();
  // A paste over the whole text (or into an empty one) is the text as it stands, not a copy.
  QString whole;
  if (from == 0 && to == before.size()) {
    whole = pasted;
  } else {
    whole.reserve(before.size() - (to - from) + pasted.size());
    whole.append(before.constData(), from).append(pasted).append(before.constData() + to, before.size() - to);
  }
  binding.beforeLargePaste = before;
  binding.caretBeforeLargePaste = from;
  binding.largePaste = whole;
  replaceEditedText(binding, editor, whole, from + pasted.size());
  return true;
}

bool ItToolEditors::undoLargePaste(Binding& binding) {
  auto* editor = qobject_cast<QPlainTextEdit*>(binding.editor.data());
  const ItToolLargeTextView* view = editor ? itToolLargeTextViewOf(editor) : nullptr;
  if (!view || view->isHidden() || binding.largePaste.isNull() ||
      view->text().constData() != binding.largePaste.constData()) {
    return false;
  }
  const QString before = binding.beforeLargePaste;
  forgetLargePaste(binding);
  replaceEditedText(binding, editor, before, binding.caretBeforeLargePaste);
  return true;
}

void ItToolEditors::forgetLargePaste(Binding& binding) {
  binding.beforeLargePaste = QString();
  binding.largePaste = QString();
}

void ItToolEditors::replaceEditedText(Binding& binding, QPlainTextEdit* editor, const QString& text, qsizetype caret) {
  const bool wasLoading = loading_;
  loading_ = true;
  const ItToolLargeTextView* shown = itToolLargeTextViewOf(editor);
  const bool focused = editor->hasFocus() || (shown && shown->hasFocus());
  if (showItToolLargeText(editor, text)) {
    itToolLargeTextViewOf(editor)->setCaret(caret);
  } else {
    editor->setPlainText(text);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(std::min(caret, text.size())));
    editor->setTextCursor(cursor);
  }
  // The keyboard stays with the text: on the view, or on the text box it gave back.
  if (focused) editor->setFocus(Qt::OtherFocusReason);
  loading_ = wasLoading;
  onEdited(binding);
}

ItToolTabState* ItToolEditors::currentRecord() const {
  const std::shared_ptr<ItToolTabState> current = tools_.tabs().currentRecordOf(toolId_);
  const std::shared_ptr<ItToolTabState> loaded = loaded_.lock();
  return current && current == loaded ? current.get() : nullptr;
}

QString ItToolEditors::loadedTabId() const { return currentRecord() ? loadedTabId_ : QString(); }

void ItToolEditors::requestSave() const { tools_.scheduleSave(); }

void ItToolEditors::flushToRecord() {
  const std::shared_ptr<ItToolTabState> record = loaded_.lock();
  for (const auto& binding : bindings_) {
    if (!binding->dirty) continue;
    binding->dirty = false;
    if (record && binding->editor) {
      binding->field(*record) = editorText(binding->editor);
      if (auto found = binding->documents.find(loadedTabId_); found != binding->documents.end()) {
        found->synced = binding->field(*record);
      }
    }
  }
}

QString ItToolEditors::textOf(QWidget* editor) {
  const std::shared_ptr<ItToolTabState> record = loaded_.lock();
  for (const auto& binding : bindings_) {
    if (binding->editor != editor || !binding->longText || !record || binding->listen == Listen::none) continue;
    if (binding->dirty) {
      binding->dirty = false;
      binding->field(*record) = editorText(editor);
      if (auto found = binding->documents.find(loadedTabId_); found != binding->documents.end()) {
        found->synced = binding->field(*record);
      }
    }
    return binding->field(*record);
  }
  return editorText(editor);
}

void ItToolEditors::rememberCarets() {
  if (loadedTabId_.isEmpty()) return;
  for (const auto& binding : bindings_) {
    if (auto* plain = qobject_cast<QPlainTextEdit*>(binding->editor.data())) {
      binding->caretByTab.insert(loadedTabId_, plain->textCursor().position());
    } else if (auto* line = qobject_cast<QLineEdit*>(binding->editor.data())) {
      binding->caretByTab.insert(loadedTabId_, line->cursorPosition());
    }
  }
}

void ItToolEditors::load(const QString& tabId, const std::shared_ptr<ItToolTabState>& record) {
  if (!record) return;
  // A composition in progress belongs to the tab being left: commit it there first.
  if (QInputMethod* inputMethod = QGuiApplication::inputMethod()) inputMethod->commit();
  flushToRecord();
  rememberCarets();
  loading_ = true;
  loaded_ = record;
  loadedTabId_ = tabId;
  for (const auto& binding : bindings_) {
    if (!binding->editor) continue;
    const QString& text = binding->field(*record);
    const int caret = binding->caretByTab.value(tabId, -1);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(binding->editor.data())) {
      showTabDocument(*binding, plain, tabId, text);
      QTextCursor cursor = plain->textCursor();
      cursor.setPosition(caret >= 0 ? std::min(caret, static_cast<int>(plain->document()->characterCount() - 1))
                                    : plain->document()->characterCount() - 1);
      plain->setTextCursor(cursor);
    } else if (auto* line = qobject_cast<QLineEdit*>(binding->editor.data())) {
      if (line->text() != text) line->setText(text);
      line->setCursorPosition(caret >= 0 ? std::min(caret, static_cast<int>(text.size())) : static_cast<int>(text.size()));
    }
    binding->dirty = false;
    forgetLargePaste(*binding);
    dropClosedTabDocuments(*binding);
  }
  shownError_ = record->error;
  shownResultLabel_ = record->resultLabel;
  loadShownOptions(*record);
  loading_ = false;
  Q_EMIT shownValuesChanged();
}

// The tab's own document is shown; its text is set only when it is new or the record's text
// changed since (a run's result, a restore), so going back to a tab with a large text costs no
// more than showing it.
void ItToolEditors::showTabDocument(Binding& binding, QPlainTextEdit* editor, const QString& tabId,
                                    const QString& text) {
  Binding::TabDocument& entry = binding.documents[tabId];
  const bool fresh = entry.document.isNull();
  if (fresh) {
    QTextDocument* shown = editor->document();
    auto* document = new QTextDocument(editor);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(shown->defaultFont());
    document->setDefaultTextOption(shown->defaultTextOption());
    document->setDocumentMargin(shown->documentMargin());
    if (binding.listen != Listen::none) {
      Binding* raw = &binding;
      connect(document, &QTextDocument::contentsChanged, this, [this, raw] { onEdited(*raw); });
    }
    entry.document = document;
  }
  if (editor->document() != entry.document) editor->setDocument(entry.document);
  if (showItToolLargeText(editor, text)) {
    entry.synced = text;
    return;
  }
  const bool same = entry.synced.size() == text.size() && (entry.synced.constData() == text.constData() || entry.synced == text);
  if (fresh ? !text.isEmpty() : !same) editor->setPlainText(text);
  entry.synced = text;
}

void ItToolEditors::dropClosedTabDocuments(Binding& binding) {
  for (auto it = binding.documents.begin(); it != binding.documents.end();) {
    if (tools_.tabs().hasTab(it.key())) {
      ++it;
      continue;
    }
    if (it->document && binding.editor && it->document != qobject_cast<QPlainTextEdit*>(binding.editor.data())->document()) {
      delete it->document.data();
    }
    it = binding.documents.erase(it);
  }
}

void ItToolEditors::resetShownValues() {
  flushToRecord();
  rememberCarets();
  loaded_.reset();
  loadedTabId_.clear();
  shownError_.reset();
  shownResultLabel_ = QStringLiteral("未运行");
  resetShownOptions();
  Q_EMIT shownValuesChanged();
}

void ItToolEditors::setShownError(const std::optional<QString>& error) {
  if (shownError_ == error) return;
  shownError_ = error;
  Q_EMIT shownValuesChanged();
}

void ItToolEditors::setShownResultLabel(const QString& label) {
  if (shownResultLabel_ == label) return;
  shownResultLabel_ = label;
  Q_EMIT shownValuesChanged();
}

void ItToolEditors::setEditorText(QWidget* editor, const QString& text) {
  const bool wasLoading = loading_;
  loading_ = true;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
    if (!showItToolLargeText(plain, text)) {
      plain->setPlainText(text);
      plain->moveCursor(QTextCursor::End);
      plain->verticalScrollBar()->setValue(0);
    }
    // The record holds this text already: its tab's document is in step with it.
    for (const auto& binding : bindings_) {
      if (binding->editor != editor) continue;
      if (auto found = binding->documents.find(loadedTabId_); found != binding->documents.end() &&
                                                               found->document == plain->document()) {
        found->synced = text;
      }
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(text);
  }
  loading_ = wasLoading;
}

QString ItToolEditors::editorText(QWidget* editor) const {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) return itToolShownText(plain);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
  return QString();
}
