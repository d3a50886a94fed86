#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_embed_object.h"
#include "model/notes/delta.h"
#include "model/notes/note_embeds.h"

// A note of 300 inline images (each its own picture, 800 × 600, one per line, at stored or
// default widths) shown 900 px wide: painting one 900 × 700 viewport after another down the
// note, beside the floor of drawing the same scaled pixmaps at the same places with
// QPainter::drawPixmap. The note holds no text, so the two draw the same pixels and the ratio
// is what the embeds cost over a plain blit.
namespace {

constexpr int kImages = 300;
constexpr QSize kViewport(900, 700);

struct ImageNote {
  QTemporaryDir folder;
  QTextDocument document;
  std::vector<qreal> viewportTops;

  ImageNote() {
    QDir(folder.path()).mkpath(QStringLiteral("n.assets"));
    Delta delta;
    for (int i = 0; i < kImages; ++i) {
      QImage picture(800, 600, QImage::Format_RGB32);
      picture.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
      QPainter painter(&picture);
      painter.fillRect(100, 100, 300, 200, QColor::fromHsv((i * 71) % 360, 200, 120));
      painter.end();
      const QString path = QStringLiteral("n.assets/img-%1.png").arg(i);
      picture.save(folder.filePath(path));
      delta.insertEmbed(notesEditorImageAttachmentInsertMap(path, QStringLiteral("e%1").arg(i),
                                                            i % 3 == 0 ? std::optional<double>() : 240.0 + i % 200));
      delta.insert(QStringLiteral("\n"));
    }
    loadDeltaIntoDocument(document, delta.toOperations());
    installNoteEmbedObjects(document, NoteEmbedContext{folder.path(), false});
    document.setTextWidth(kViewport.width());
    const qreal height = document.documentLayout()->documentSize().height();
    for (qreal top = 0; top < height; top += kViewport.height()) {
      viewportTops.push_back(top);
    }
  }
};

ImageNote& note() {
  static ImageNote* shared = new ImageNote;
  return *shared;
}

void paintViewport(QImage& target, QTextDocument& document, qreal top) {
  QPainter painter(&target);
  painter.translate(0, -top);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(QPointF(0, top), QSizeF(kViewport));
  document.documentLayout()->draw(&painter, context);
}

void BM_NoteImages_PaintViewport(benchmark::State& state) {
  ImageNote& shown = note();
  QImage target(kViewport, QImage::Format_ARGB32_Premultiplied);
  // Every picture is decoded once before measuring, as after the first scroll through the note.
  for (const qreal top : shown.viewportTops) {
    paintViewport(target, shown.document, top);
  }
  size_t next = 0;
  for (auto _ : state) {
    paintViewport(target, shown.document, shown.viewportTops[next]);
    next = (next + 1) % shown.viewportTops.size();
  }
  state.counters["viewports"] = double(shown.viewportTops.size());
}

void BM_NoteImages_PaintViewportFloor_DrawPixmap(benchmark::State& state) {
  ImageNote& shown = note();
  NoteEmbedObject* embeds = noteEmbedObjectOf(shown.document);
  struct Placed {
    QPointF at;
    QPixmap pixmap;
  };
  std::vector<std::vector<Placed>> frames(shown.viewportTops.size());
  for (const NoteEmbedObject::ImageBox& box : embeds->imageBoxes()) {
    const QPixmap pixmap = QPixmap::fromImage(embeds->originalImage(box.source)
                                                  .scaled(box.imageRect.size().toSize(), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation));
    for (size_t i = 0; i < shown.viewportTops.size(); ++i) {
      const QRectF viewport(QPointF(0, shown.viewportTops[i]), QSizeF(kViewport));
      if (viewport.intersects(box.paddedBox)) {
        frames[i].push_back({box.imageRect.topLeft(), pixmap});
      }
    }
  }
  QImage target(kViewport, QImage::Format_ARGB32_Premultiplied);
  size_t next = 0;
  for (auto _ : state) {
    QPainter painter(&target);
    painter.translate(0, -shown.viewportTops[next]);
    for (const Placed& placed : frames[next]) {
      painter.drawPixmap(placed.at, placed.pixmap);
    }
    painter.end();
    next = (next + 1) % frames.size();
  }
}

}  // namespace

BENCHMARK(BM_NoteImages_PaintViewportFloor_DrawPixmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteImages_PaintViewport)->Unit(benchmark::kMicrosecond);
