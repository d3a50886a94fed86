#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>

#include "bench_photo.h"
#include "features/it_tools/tools/image_collage/image_collage_builder.h"
#include "features/it_tools/tools/image_palette/image_palette_extractor.h"

// The palette of a 24-megapixel JPEG beside its floor, the same file decoded by a bare
// QImageReader (the tool adds the EXIF read and about 70000 samples); and a grid collage of
// nine 12-megapixel JPEGs beside decoding the nine (the tool adds the sampling to the cells,
// the composing and the PNG encoding of a 3256 × 3256 canvas). The photos are made here, in
// a temporary folder.
namespace {

const QTemporaryDir& paletteCollageBenchFolder() {
  static QTemporaryDir folder;
  return folder;
}

QString paletteCollagePhoto(const QString& name, int width, int height, quint32 seed) {
  const QString path = paletteCollageBenchFolder().filePath(name);
  if (!QFileInfo::exists(path)) benchPhotoImage(width, height, seed).save(path, "JPEG", 90);
  return path;
}

qint64 bareDecodeNanos(const QStringList& paths) {
  QElapsedTimer timer;
  timer.start();
  for (const QString& path : paths) {
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QImage decoded = reader.read();
    benchmark::DoNotOptimize(decoded.constBits());
  }
  return timer.nsecsElapsed();
}

// The tool and its floor alternate inside one loop, so both see the same load.
void BM_PaletteOf24MegapixelJpeg(benchmark::State& state) {
  const QString photo = paletteCollagePhoto(QStringLiteral("palette.jpg"), 6000, 4000, 777);
  qint64 toolNanos = 0;
  qint64 floorNanos = 0;
  for (auto _ : state) {
    floorNanos += bareDecodeNanos({photo});
    QElapsedTimer tool;
    tool.start();
    const QVariantMap answer = ImagePaletteExtractor::extractOnWorker(photo, ImagePaletteExtractor::kMaxColors);
    benchmark::DoNotOptimize(answer);
    toolNanos += tool.nsecsElapsed();
  }
  const double iterations = double(state.iterations());
  state.counters["tool_ms"] = double(toolNanos) / 1e6 / iterations;
  state.counters["floor_ms"] = double(floorNanos) / 1e6 / iterations;
  state.counters["ratio"] = double(toolNanos) / double(std::max<qint64>(1, floorNanos));
}

void BM_GridCollageOfNine12MegapixelJpegs(benchmark::State& state) {
  QStringList photos;
  for (int i = 0; i < 9; ++i) {
    photos.append(paletteCollagePhoto(QStringLiteral("cell-%1.jpg").arg(i), 4000, 3000, 1000u + quint32(i)));
  }
  qint64 toolNanos = 0;
  qint64 floorNanos = 0;
  for (auto _ : state) {
    floorNanos += bareDecodeNanos(photos);
    QElapsedTimer tool;
    tool.start();
    const ImageCollageResult result = QCoro::waitFor(ImageCollageBuilder::build(
        photos, QStringLiteral("grid"), 1080, 3, 8, QStringLiteral("white"), QString::fromLatin1(state.range(0) ? "jpg" : "png")));
    toolNanos += tool.nsecsElapsed();
    if (result.inputCount != 9) state.SkipWithError("the collage did not join all nine");
    state.PauseTiming();
    QDir(result.outputDirectory).removeRecursively();
    state.ResumeTiming();
  }
  const double iterations = double(state.iterations());
  state.counters["tool_ms"] = double(toolNanos) / 1e6 / iterations;
  state.counters["floor_ms"] = double(floorNanos) / 1e6 / iterations;
  state.counters["ratio"] = double(toolNanos) / double(std::max<qint64>(1, floorNanos));
}

}  // namespace

BENCHMARK(BM_PaletteOf24MegapixelJpeg)->Unit(benchmark::kMillisecond)->Iterations(6);
// 0: PNG (the card's default), 1: JPEG.
BENCHMARK(BM_GridCollageOfNine12MegapixelJpegs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
