#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <webp/encode.h>

#include <qcoro/qcorotask.h>

#include "bench_photo.h"
#include "features/it_tools/domain/image_transformer.h"

// A 24-megapixel photo to a 1920 px WebP through the image transform tool, beside the floor:
// the same photo decoded by a bare QImageReader, sampled to the same size by Qt and encoded by
// a bare libwebp call. The tool adds the EXIF read, its own sampling, the container and the
// flushed write. A batch of ten photos through the whole asynchronous run is reported per image.
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kLimit = 1920;
constexpr int kQuality = 82;
constexpr int kBatch = 10;

QImage benchPhoto(int width, int height) { return benchPhotoImage(width, height); }

const QTemporaryDir& benchFolder() {
  static QTemporaryDir folder;
  return folder;
}

QString benchPhotoPath(int index = 0) {
  const QString path = benchFolder().filePath(QStringLiteral("photo-%1.jpg").arg(index));
  if (!QFileInfo::exists(path)) {
    static const QImage photo = benchPhoto(kWidth, kHeight);
    photo.save(path, "JPEG", 90);
  }
  return path;
}

// The tool and its floor alternate inside one loop, so both see the same load; the ratio of
// their times is the figure to read.
void BM_TransformOnePhotoToWebp(benchmark::State& state) {
  const QString source = benchPhotoPath();
  const QString run = benchFolder().filePath(QStringLiteral("run"));
  QDir().mkpath(run);
  qint64 toolNanos = 0;
  qint64 floorNanos = 0;
  for (auto _ : state) {
    QElapsedTimer floor;
    floor.start();
    {
      QImageReader reader(source);
      reader.setAutoTransform(false);
      const QImage decoded = reader.read();
      const QImage scaled =
          decoded.scaled(kLimit, kLimit * kHeight / kWidth, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      uint8_t* output = nullptr;
      const size_t size = WebPEncodeBGRA(scaled.constBits(), scaled.width(), scaled.height(),
                                         int(scaled.bytesPerLine()), float(kQuality), &output);
      benchmark::DoNotOptimize(size);
      WebPFree(output);
    }
    floorNanos += floor.nsecsElapsed();
    QElapsedTimer tool;
    tool.start();
    const QVariantMap item = ImageTransformer::transformOne(QStringLiteral("webp"), kLimit, run, 1, kQuality, source);
    benchmark::DoNotOptimize(item);
    toolNanos += tool.nsecsElapsed();
  }
  const double iterations = double(state.iterations());
  state.counters["tool_ms"] = double(toolNanos) / 1e6 / iterations;
  state.counters["floor_ms"] = double(floorNanos) / 1e6 / iterations;
  state.counters["ratio"] = double(toolNanos) / double(std::max<qint64>(1, floorNanos));
}

void BM_TransformBatchOfTen(benchmark::State& state) {
  QStringList paths;
  for (int i = 0; i < kBatch; ++i) paths.append(benchPhotoPath(i));
  qint64 nanos = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const ImageTransformResult result = QCoro::waitFor(
        ImageTransformer::transform(paths, QStringLiteral("webp"), kLimit, nullptr, kQuality));
    nanos += timer.nsecsElapsed();
    if (result.items.size() != kBatch) state.SkipWithError("the batch did not convert");
    state.PauseTiming();
    QDir(result.outputDirectory).removeRecursively();
    state.ResumeTiming();
  }
  state.counters["per_image_ms"] = double(nanos) / 1e6 / (double(state.iterations()) * kBatch);
}

}  // namespace

BENCHMARK(BM_TransformOnePhotoToWebp)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_TransformBatchOfTen)->Unit(benchmark::kMillisecond)->Iterations(2);
