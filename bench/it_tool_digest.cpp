#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "features/it_tools/tools/hash/hash_digest.h"

// SHA-256 of a 256 MB text through the hash tool's run (UTF-8 conversion in slices beside the
// hashing, hex, the outcome) beside its floor: one EVP_Digest call over the same bytes already
// in UTF-8. Compare the two means as a ratio, or read the paired run's "ratio" (the two
// alternate, so both see the same load); the tool should stay within 1.1x.
namespace {

constexpr qsizetype kTextChars = qsizetype(256) << 20;

const QString& digestBenchText() {
  static const QString text = [] {
    QString made(kTextChars, Qt::Uninitialized);
    for (qsizetype i = 0; i < made.size(); ++i) made[i] = QChar(u'a' + char16_t(i % 26));
    return made;
  }();
  return text;
}

void BM_HashToolSha256_256MB(benchmark::State& state) {
  const HashToolRequest request{QStringLiteral("sha256"), false, digestBenchText(), QString(), 10};
  for (auto _ : state) {
    const GeneratorToolOutcome outcome = runHashTool(request);
    if (!outcome.succeeded()) state.SkipWithError("the tool failed");
    benchmark::DoNotOptimize(outcome.output);
  }
  state.SetBytesProcessed(state.iterations() * kTextChars);
}

void BM_EvpDigestSha256_256MB_Floor(benchmark::State& state) {
  const QByteArray bytes = digestBenchText().toUtf8();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_HashToolSha256_256MB_PairedRatio(benchmark::State& state) {
  const HashToolRequest request{QStringLiteral("sha256"), false, digestBenchText(), QString(), 10};
  const QByteArray bytes = digestBenchText().toUtf8();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  qint64 floorNanos = 0;
  qint64 toolNanos = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
    floorNanos += timer.nsecsElapsed();
    timer.restart();
    const GeneratorToolOutcome outcome = runHashTool(request);
    benchmark::DoNotOptimize(outcome.output);
    toolNanos += timer.nsecsElapsed();
    if (!outcome.succeeded()) state.SkipWithError("the tool failed");
  }
  const double iterations = double(state.iterations());
  state.counters["floor_ms"] = double(floorNanos) / 1e6 / iterations;
  state.counters["tool_ms"] = double(toolNanos) / 1e6 / iterations;
  state.counters["ratio"] = double(toolNanos) / double(std::max<qint64>(1, floorNanos));
}

}  // namespace

BENCHMARK(BM_EvpDigestSha256_256MB_Floor)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3);
BENCHMARK(BM_HashToolSha256_256MB)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(3);
BENCHMARK(BM_HashToolSha256_256MB_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
