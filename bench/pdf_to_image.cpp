/*
 * Runs both conversions on one generated PDF, which the first benchmark to ask for it writes
 * before its timing loop and later ones reuse. The floor leaves its images in numbered folders
 * inside the fixture's temporary directory, while the tool's output is deleted after each
 * conversion, within the measured time.
 */
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "../tests/it_tools/pdf_test_files.h"
#include "features/it_tools/tools/pdf_to_image/pdf_image_converter.h"

// A 50-page PDF rendered to PNG at 144 DPI by the tool beside its floor: a bare loop of
// QPdfDocument::render and QImage::save into a folder. The paired run alternates the two and
// reports the tool's time over the floor's.
namespace {

constexpr int kPdfBenchPages = 50;
constexpr int kPdfBenchDpi = 144;

struct PdfBenchFiles {
  // Declared before pdf, whose initializer needs its path: members are built in declaration order.
  QTemporaryDir dir;
  QString pdf;
  PdfBenchFiles() : pdf(dir.filePath(QStringLiteral("fifty.pdf"))) {
    // Holds for the whole process from here on; each benchmark fetches the fixture before
    // converting, so the tool runs with this directory in place.
    qputenv("XDG_RUNTIME_DIR", dir.filePath(QStringLiteral("runtime")).toUtf8());
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    std::vector<TestPdfPage> pages;
    for (int i = 0; i < kPdfBenchPages; ++i) {
      pages.push_back({QSizeF(595, 842), QStringLiteral("Page %1 of the benchmark document, with a line of text").arg(i + 1)});
    }
    writeQtTestPdf(pdf, pages);
  }
};

PdfBenchFiles& pdfBenchFiles() {
  static PdfBenchFiles files;
  return files;
}

void pdfFloor(const QString& pdf, const QString& folder) {
  QDir().mkpath(folder);
  QPdfDocument document;
  document.load(pdf);
  for (int i = 0; i < document.pageCount(); ++i) {
    const QSizeF points = document.pagePointSize(i);
    // Points are 1/72 inch, so a 595 x 842 page at 144 DPI becomes 1190 x 1684 pixels; fractions
    // are cut off.
    const QSize size(int(points.width() * kPdfBenchDpi / 72), int(points.height() * kPdfBenchDpi / 72));
    const QImage image = document.render(i, size);
    image.save(folder + QStringLiteral("/page-%1.png").arg(i + 1), "PNG");
  }
}

void pdfTool(const QString& pdf) {
  const PdfImageConversionResult result = PdfImageConverter::convertOnWorker(pdf, kPdfBenchDpi);
  // Throwing keeps a failed conversion from being counted as a quick one.
  if (!result.success) throw std::runtime_error(result.message.toStdString());
  PdfImageConverter::temporaryRoot().deleteTemporaryOutput(result.outputDirectory);
}

void BM_PdfToImage_Floor(benchmark::State& state) {
  PdfBenchFiles& files = pdfBenchFiles();
  int run = 0;
  for (auto _ : state) pdfFloor(files.pdf, files.dir.filePath(QStringLiteral("floor-%1").arg(++run)));
  state.SetItemsProcessed(state.iterations() * kPdfBenchPages);
}

void BM_PdfToImage_Tool(benchmark::State& state) {
  PdfBenchFiles& files = pdfBenchFiles();
  for (auto _ : state) pdfTool(files.pdf);
  state.SetItemsProcessed(state.iterations() * kPdfBenchPages);
}

void BM_PdfToImage_PairedRatio(benchmark::State& state) {
  PdfBenchFiles& files = pdfBenchFiles();
  double floorSeconds = 0;
  double toolSeconds = 0;
  int run = 0;
  for (auto _ : state) {
    // Floor and tool run back to back in each round, so a slow spell of the machine tends to
    // affect both.
    QElapsedTimer timer;
    timer.start();
    pdfFloor(files.pdf, files.dir.filePath(QStringLiteral("paired-%1").arg(++run)));
    floorSeconds += timer.nsecsElapsed() / 1e9;
    timer.restart();
    pdfTool(files.pdf);
    toolSeconds += timer.nsecsElapsed() / 1e9;
  }
  // Divides the summed times, so longer rounds weigh more: 4 s of floor and 5 s of tool give 1.25.
  state.counters["ratio"] = floorSeconds > 0 ? toolSeconds / floorSeconds : 0;
  state.counters["floor_s"] = floorSeconds / static_cast<double>(state.iterations());
  state.counters["tool_s"] = toolSeconds / static_cast<double>(state.iterations());
}

}  // namespace

// Wall time also covers work done off the benchmark's thread.
BENCHMARK(BM_PdfToImage_Floor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PdfToImage_Tool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PdfToImage_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
