#include <QApplication>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/inline_rich_text_block_editor.h"
#include "model/notes/delta.h"
#include "model/notes/note_embeds.h"

// A 5,000-line note in the editor: paragraphs with bold runs and images, headings, list and
// check-list lines. Each measure sits beside a plain-text floor on the same text; a keystroke
// beside the same key in a bare text area of that plain text.
namespace {
constexpr int kBlocks = 5000;

RichTextDelta largeDelta() {
  Delta delta;
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 5) {
      case 0:
        delta.insert(QStringLiteral("标题 %1").arg(i));
        delta.insert(QStringLiteral("\n"), Json{{"header", 2}});
        break;
      case 1:
        delta.insert(QStringLiteral("待办事项 %1 item").arg(i));
        delta.insert(QStringLiteral("\n"), Json{{"list", i % 2 ? "checked" : "unchecked"}});
        break;
      case 2:
        delta.insert(QStringLiteral("列表 %1 entry").arg(i));
        delta.insert(QStringLiteral("\n"), Json{{"list", "bullet"}});
        break;
      case 3:
        delta.insertEmbed(notesEditorImageAttachmentInsertMap(QStringLiteral("note.assets/img-%1.png").arg(i),
                                                              QStringLiteral("block-%1").arg(i), 320.0));
        delta.insert(QStringLiteral("\n"));
        break;
      default:
        delta.insert(QStringLiteral("第 %1 段，带有 ").arg(i));
        delta.insert(QStringLiteral("加粗"), Json{{"bold", true}});
        delta.insert(QStringLiteral(" 的文字 and some more words to fill the line\n"));
    }
  }
  return delta.toOperations();
}

QString plainTextOf(const RichTextDelta& operations) {
  QTextDocument document;
  loadDeltaIntoDocument(document, operations);
  return document.toPlainText();
}

void BM_NoteEditor_LoadFloor_SetPlainText(benchmark::State& state) {
  const QString text = plainTextOf(largeDelta());
  for (auto _ : state) {
    QTextDocument document;
    document.setPlainText(text);
    benchmark::DoNotOptimize(document.characterCount());
  }
}
BENCHMARK(BM_NoteEditor_LoadFloor_SetPlainText)->Unit(benchmark::kMillisecond);

void BM_NoteEditor_LoadDelta(benchmark::State& state) {
  const RichTextDelta delta = largeDelta();
  for (auto _ : state) {
    QTextDocument document;
    loadDeltaIntoDocument(document, delta);
    benchmark::DoNotOptimize(document.characterCount());
  }
}
BENCHMARK(BM_NoteEditor_LoadDelta)->Unit(benchmark::kMillisecond);

// The whole editor widget built on the note, toolbar included.
void BM_NoteEditor_OpenEditor(benchmark::State& state) {
  const RichTextDelta delta = largeDelta();
  for (auto _ : state) {
    InlineRichTextBlockEditorConfig config;
    config.initialDelta = delta;
    InlineRichTextBlockEditor editor(std::move(config));
    benchmark::DoNotOptimize(editor.documentLength());
  }
}
BENCHMARK(BM_NoteEditor_OpenEditor)->Unit(benchmark::kMillisecond);

// A shown editor on the note, its changes restarting a 400 ms draft timer as the page does.
struct ShownEditor {
  QTimer draft;
  std::unique_ptr<InlineRichTextBlockEditor> editor;
  ShownEditor() {
    draft.setSingleShot(true);
    draft.setInterval(400);
    InlineRichTextBlockEditorConfig config;
    config.initialDelta = largeDelta();
    config.onChanged = [this] { draft.start(); };
    editor = std::make_unique<InlineRichTextBlockEditor>(std::move(config));
    editor->resize(900, 700);
    editor->show();
    QTextCursor cursor = editor->textEdit()->textCursor();
    cursor.setPosition(editor->documentLength() / 2);
    editor->textEdit()->setTextCursor(cursor);
    QApplication::processEvents();
  }
};

void BM_NoteEditor_KeystrokeFloor_ToPlainText(benchmark::State& state) {
  ShownEditor shown;
  for (auto _ : state) {
    QString text = shown.editor->textEdit()->toPlainText();
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_NoteEditor_KeystrokeFloor_ToPlainText)->Unit(benchmark::kMicrosecond);

// The same key pressed in a bare text area holding the note's plain text: what any editor of
// that text must do for a key (insert it, lay its line out again), which the copy of the whole
// text above does not.
void BM_NoteEditor_KeystrokeFloor_PlainTextEdit(benchmark::State& state) {
  QTextEdit edit;
  edit.setPlainText(plainTextOf(largeDelta()));
  edit.resize(900, 700);
  edit.show();
  QTextCursor cursor = edit.textCursor();
  cursor.setPosition(edit.document()->characterCount() / 2);
  edit.setTextCursor(cursor);
  QApplication::processEvents();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&edit, &release);
  }
}
BENCHMARK(BM_NoteEditor_KeystrokeFloor_PlainTextEdit)->Unit(benchmark::kMicrosecond);

void BM_NoteEditor_Keystroke(benchmark::State& state) {
  ShownEditor shown;
  QWidget* target = shown.editor->textEdit();
  for (auto _ : state) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(target, &release);
  }
  benchmark::DoNotOptimize(shown.draft.isActive());
}
BENCHMARK(BM_NoteEditor_Keystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
