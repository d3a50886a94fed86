#include <QApplication>
#include <QImage>
#include <QTextCursor>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "bench_data_root.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/presentation/sticky_board_view.h"
#include "features/stickies/presentation/sticky_card_item.h"
#include "features/stickies/presentation/stickies_page.h"

// The sticky board with 300 notes, the whole board in view (scale 0.5 on 1800 x 1200 points):
// the page's first build and paint and one pan step, beside the floor of painting 300 rounded
// rectangles with their title and text; and one typed character through to the written
// "stickies/state.json", beside the floor of one plain write of the same file.
namespace {
constexpr int kViewWidth = 1800;
constexpr int kViewHeight = 1200;
constexpr double kScale = 0.5;

// A controller on the generated data root (300 notes), showing the board at scale 0.5.
struct BoardFixture {
  BoardFixture() {
    BenchRoot::instance();
    waitForTask(controller.load());
    // The load leaves a sweep for stale temporary files walking the root on the file workers; on
    // two cores it would share the measured loops.
    fileIoPool()->waitForDone();
    controller.replaceState(controller.state().copyWith({.stickyViewport = StickyViewport{kScale, 0, 0}}));
  }
  WorkspaceController controller;
  QWidget window;
  ShellServices services{controller, &window, DesktopShellConfig{}};
};

void BM_StickyBoard_Floor_PaintCards(benchmark::State& state) {
  const std::vector<StickyNote> notes = bench_detail::stickies(300);
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  QFont title = QApplication::font();
  title.setPixelSize(13);
  title.setBold(true);
  QFont body = QApplication::font();
  body.setPixelSize(14);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(kScale, kScale);
    for (const StickyNote& note : notes) {
      const QRectF card(note.x, note.y, note.width, note.height);
      painter.setPen(QColor(0xD3, 0xDB, 0xE5));
      painter.setBrush(QColor(0xEA, 0xF3, 0xFF));
      painter.drawRoundedRect(card, 10, 10);
      painter.setPen(Qt::black);
      painter.setFont(title);
      painter.drawText(card.adjusted(36, 8, -8, 0), Qt::AlignLeft | Qt::AlignTop, note.title);
      painter.setFont(body);
      painter.drawText(card.adjusted(12, 44, -12, -6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note.text);
    }
  }
}
BENCHMARK(BM_StickyBoard_Floor_PaintCards)->Unit(benchmark::kMillisecond);

void BM_StickyBoard_FirstBuild(benchmark::State& state) {
  BoardFixture fixture;
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    StickiesPage page(fixture.services);
    page.resize(kViewWidth, kViewHeight + 80);
    page.sync(fixture.controller.state());
    page.boardView()->viewport()->render(&image);
    benchmark::DoNotOptimize(page.cardFor(QStringLiteral("sticky-299")));
  }
}
BENCHMARK(BM_StickyBoard_FirstBuild)->Unit(benchmark::kMillisecond);

void BM_StickyBoard_PanStep(benchmark::State& state) {
  BoardFixture fixture;
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  StickiesPage page(fixture.services);
  page.resize(kViewWidth, kViewHeight + 80);
  page.sync(fixture.controller.state());
  page.boardView()->viewport()->render(&image);
  double step = 1;
  for (auto _ : state) {
    step = -step;
    page.boardView()->onPan(QPointF(step, step), true);
    page.boardView()->viewport()->render(&image);
  }
}
BENCHMARK(BM_StickyBoard_PanStep)->Unit(benchmark::kMillisecond);

void BM_StickyBoard_Floor_WriteStateFile(benchmark::State& state) {
  BoardFixture fixture;
  const QString file = StickiesModuleStorage::stateFile(BenchRoot::instance().root());
  const QByteArray bytes = QByteArray::fromStdString(dumpJson(StickiesModuleStorage::toFileJson(
      fixture.controller.state().stickyNotes, fixture.controller.state().stickyViewport)));
  for (auto _ : state) {
    StorageFs::writeBytesFile(file, bytes);
  }
}
BENCHMARK(BM_StickyBoard_Floor_WriteStateFile)->Unit(benchmark::kMillisecond);

// One character typed into a note's body, handed on (the pause skipped) and written: the wait
// ends when the save that the keystroke started has reached the file. Every kTypedRun characters
// the typed run is taken out again with the clock stopped, so the note keeps the size of a real
// one instead of growing with the iteration count (a longer paragraph lays out longer).
void BM_StickyBoard_TypeOneCharacterToFile(benchmark::State& state) {
  constexpr int kTypedRun = 32;
  BoardFixture fixture;
  waitForTask(fixture.controller.persist());
  StickiesPage page(fixture.services);
  page.resize(kViewWidth, kViewHeight + 80);
  page.show();
  page.sync(fixture.controller.state());
  QObject::connect(&fixture.controller, &WorkspaceController::changed, &page,
                   [&] { page.sync(fixture.controller.state()); });
  StickyTextItem* body = page.cardFor(QStringLiteral("sticky-0"))->bodyField()->enter(Qt::OtherFocusReason);
  body->setCaret(1 << 20);
  const QString typing = QStringLiteral("note ");
  int typed = 0;
  for (auto _ : state) {
    if (typed == kTypedRun) {
      state.PauseTiming();
      QTextCursor run = body->textCursor();
      run.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, kTypedRun);
      run.removeSelectedText();
      body->setTextCursor(run);
      page.flushPendingSaves();
      waitForTask(fixture.controller.whenPersisted());
      typed = 0;
      state.ResumeTiming();
    }
    // The character goes in where a key press puts it: at the field's caret, in its document.
    QTextCursor caret = body->textCursor();
    caret.insertText(typing.at(typed++ % typing.size()));
    body->setTextCursor(caret);
    page.flushPendingSaves();
    waitForTask(fixture.controller.whenPersisted());
  }
  QFile written(StickiesModuleStorage::stateFile(BenchRoot::instance().root()));
  const std::optional<Json> file = written.open(QIODevice::ReadOnly) ? parseJson(written.readAll()) : std::nullopt;
  const QString text = listItems(fixture.controller.state().stickyNotes).front().text;
  if (typed == 0 || !text.endsWith(typing.at((typed - 1) % typing.size())) || !file ||
      (*file)["notes"][0]["text"] != text.toStdString()) {
    state.SkipWithError("the typed text did not reach the file");
  }
}
BENCHMARK(BM_StickyBoard_TypeOneCharacterToFile)->Unit(benchmark::kMillisecond);

}  // namespace
