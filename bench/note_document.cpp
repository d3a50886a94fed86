/*
 * Times three conversions of one large generated note: text to document, document to text, and
 * document to editor delta. largeDocument() asks blockAt() for each block, and the index alone
 * decides its kind and content, so each run measures the same note. The parser's input comes from
 * the serialiser, so a change to the written format changes what parsing is timed on. Inputs are
 * built before each loop and stay constant in it.
 */
#include <benchmark/benchmark.h>

#include "model/notes/delta.h"
#include "model/notes/note_editor_delta.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_file_format.h"

// A note of 5,000 blocks: text paragraphs carrying image embeds, headings, lists, images,
// files and audio, so reading and writing see every kind of stored map and payload.
namespace {
constexpr int kBlocks = 5000;

// The operations are in reading order: a line with a bold run in the middle, then an image on a
// line of its own, closed by the last newline.
RichTextDelta paragraphDelta(int index) {
  Delta delta;
  delta.insert(QStringLiteral("第 %1 段，带有 ").arg(index));
  delta.insert(QStringLiteral("加粗"), Json{{"bold", true}});
  delta.insert(QStringLiteral(" 的文字\n"));
  // The embed gets the same id string as the block that holds this delta.
  delta.insertEmbed(notesEditorImageAttachmentInsertMap(QStringLiteral("note.assets/img-%1.png").arg(index),
                                                        QStringLiteral("block-%1").arg(index), 320.0));
  delta.insert(QStringLiteral("\n"));
  return delta.toOperations();
}

NoteBlockPtr blockAt(int index) {
  const QString id = QStringLiteral("block-%1").arg(index);
  // Six kinds take turns, so index 8 gives an image block. As 5000 = 6 * 833 + 2, headings and
  // check lists get 834 blocks each and the other kinds 833.
  switch (index % 6) {
    case 0: {
      HeadingBlock block;
      block.id = id;
      block.level = 2;
      block.text = QStringLiteral("标题 %1").arg(index);
      return makeNoteBlock(block);
    }
    case 1: {
      CheckListBlock block;
      block.id = id;
      // The second item has an empty delta, so items without text are covered as well.
      block.items = {NoteChecklistItem{true, paragraphDelta(index)}, NoteChecklistItem{false, {}}};
      return makeNoteBlock(block);
    }
    case 2: {
      ImageBlock block;
      block.id = id;
      block.attachment.path = QStringLiteral("note.assets/photo-%1.jpg").arg(index);
      block.caption = QStringLiteral("图 %1").arg(index);
      block.width = 480;
      return makeNoteBlock(block);
    }
    case 3: {
      FileBlock block;
      block.id = id;
      block.attachment.path = QStringLiteral("note.assets/report-%1.pdf").arg(index);
      block.attachment.mime = QStringLiteral("application/pdf");
      return makeNoteBlock(block);
    }
    case 4: {
      AudioBlock block;
      block.id = id;
      block.attachment.path = QStringLiteral("note.assets/voice-%1.m4a").arg(index);
      block.title = QStringLiteral("录音 %1").arg(index);
      block.durationMs = 61000;
      return makeNoteBlock(block);
    }
    // Takes remainder 5, since the indexes passed in are never negative.
    default: {
      ParagraphBlock block;
      block.id = id;
      block.delta = paragraphDelta(index);
      return makeNoteBlock(block);
    }
  }
}

NoteDocument largeDocument() {
  NoteDocument document;
  document.blocks.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    document.blocks.push_back(blockAt(i));
  }
  return document;
}

void BM_NoteDocument_Parse(benchmark::State& state) {
  const QString text = serializeNoteDocument(largeDocument());
  for (auto _ : state) {
    NoteDocument document = noteDocumentFromText(text);
    benchmark::DoNotOptimize(document.blocks.data());
  }
  // QString::size() counts UTF-16 units, not bytes, so the text is converted first: 标题 is 2 units
  // but 6 bytes in UTF-8.
  state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_NoteDocument_Parse)->Unit(benchmark::kMillisecond);

void BM_NoteDocument_Serialise(benchmark::State& state) {
  const NoteDocument document = largeDocument();
  for (auto _ : state) {
    QString text = serializeNoteDocument(document);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_NoteDocument_Serialise)->Unit(benchmark::kMillisecond);

// What opening the note in the editor costs: the whole document as one normalised delta.
void BM_NoteDocument_EditorDelta(benchmark::State& state) {
  const NoteDocument document = largeDocument();
  for (auto _ : state) {
    // The delta is made and destroyed in each pass, so freeing it is part of the time.
    RichTextDelta delta = documentEditorDelta(document);
    benchmark::DoNotOptimize(delta.data());
  }
}
BENCHMARK(BM_NoteDocument_EditorDelta)->Unit(benchmark::kMillisecond);

}  // namespace
