#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

#include "features/it_tools/tools/file_checksum/file_checksum.h"

// The checksum tool on a 1 GB file beside its floor: a bare one-pass loop reading 64 KiB
// chunks into the same three EVP contexts. The paired run alternates the two and reports the
// tool's time over the floor's, which a loaded machine disturbs least; sha256sum on the same
// file is timed beside for scale. VERDALIS_BENCH_CHECKSUM_BYTES makes the file smaller for a
// quick run.
namespace {

qint64 checksumBenchBytes() {
  bool ok = false;
  const qint64 bytes = qEnvironmentVariable("VERDALIS_BENCH_CHECKSUM_BYTES").toLongLong(&ok);
  return ok && bytes > 0 ? bytes : qint64(1) << 30;
}

struct ChecksumBenchFile {
  QTemporaryDir dir;
  QString path;
  qint64 bytes = 0;
  ChecksumBenchFile() : path(dir.filePath(QStringLiteral("checksum.bin"))), bytes(checksumBenchBytes()) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
      file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
    }
  }
};

ChecksumBenchFile& checksumFile() {
  static ChecksumBenchFile file;
  return file;
}

// The floor: nothing but the reads and the three digests.
void checksumFloor(const QString& path) {
  const EVP_MD* algorithms[] = {EVP_sha256(), EVP_sha1(), EVP_md5()};
  EVP_MD_CTX* contexts[3];
  for (int i = 0; i < 3; ++i) {
    contexts[i] = EVP_MD_CTX_new();
    EVP_DigestInit_ex(contexts[i], algorithms[i], nullptr);
  }
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[65536]);
  for (ssize_t read = 0; (read = ::read(fd, buffer.get(), 65536)) > 0;) {
    for (EVP_MD_CTX* context : contexts) EVP_DigestUpdate(context, buffer.get(), static_cast<size_t>(read));
  }
  ::close(fd);
  for (EVP_MD_CTX* context : contexts) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
    EVP_MD_CTX_free(context);
  }
}

void BM_FileChecksum_Tool(benchmark::State& state) {
  ChecksumBenchFile& file = checksumFile();
  for (auto _ : state) benchmark::DoNotOptimize(FileChecksum::calculateOnWorker(file.path));
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

void BM_FileChecksum_Floor(benchmark::State& state) {
  ChecksumBenchFile& file = checksumFile();
  for (auto _ : state) checksumFloor(file.path);
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

void BM_FileChecksum_Sha256sum(benchmark::State& state) {
  ChecksumBenchFile& file = checksumFile();
  for (auto _ : state) {
    QProcess process;
    process.start(QStringLiteral("sha256sum"), {file.path});
    process.waitForFinished(-1);
  }
  state.SetBytesProcessed(state.iterations() * file.bytes);
}

// Floor and tool one after another in each iteration; "ratio" is the tool over the floor.
void BM_FileChecksum_PairedRatio(benchmark::State& state) {
  ChecksumBenchFile& file = checksumFile();
  double floorSeconds = 0;
  double toolSeconds = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    checksumFloor(file.path);
    floorSeconds += timer.nsecsElapsed() / 1e9;
    timer.restart();
    benchmark::DoNotOptimize(FileChecksum::calculateOnWorker(file.path));
    toolSeconds += timer.nsecsElapsed() / 1e9;
  }
  state.counters["ratio"] = floorSeconds > 0 ? toolSeconds / floorSeconds : 0;
  state.counters["floor_s"] = floorSeconds / static_cast<double>(state.iterations());
  state.counters["tool_s"] = toolSeconds / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_FileChecksum_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileChecksum_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileChecksum_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FileChecksum_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
