/*
 * Turns one image file into a short list of its most frequent colours. extract sends
 * extractOnWorker to the job pool, where the first frame is decoded, grid samples are counted per
 * 12-bit key and the keys are ranked; the answer comes back as a plain QVariantMap, which fromMap
 * checks and turns into the typed result. The map's keys and value types must agree on both sides:
 * a change in extractOnWorker alone makes fromMap throw.
 */
#include "features/it_tools/tools/image_palette/image_palette_extractor.h"

#include <QFileInfo>
#include <array>
#include <cmath>
#include <stdexcept>

#include "app/storage/io_queues.h"
#include "features/it_tools/domain/image_transformer.h"
#include "features/it_tools/domain/it_tool_job_runner.h"
#include "features/it_tools/domain/oriented_image_reader.h"

namespace {

const char* const kPaletteUnknownFormat = "无法识别图片格式。";
const char* const kPaletteNoVisiblePixels = "图片没有可用的可见像素。";

// A missing key also reads as 0 through toInt, so the type check is what tells it apart from a
// real channel of 0.
int paletteChannel(const QVariantMap& map, const char* key) {
  const QVariant value = map.value(QLatin1String(key));
  const int number = value.toInt();
  if (value.typeId() != QMetaType::Int || number < 0 || number > 255) {
    throw std::runtime_error(std::string("palette colour without a valid ") + key);
  }
  return number;
}

}  // namespace

// Each channel is padded to two digits, so 204, 0, 51 gives "#CC0033".
QString ImagePaletteColor::hex() const {
  return QStringLiteral("#%1%2%3")
      .arg(red, 2, 16, QLatin1Char('0'))
      .arg(green, 2, 16, QLatin1Char('0'))
      .arg(blue, 2, 16, QLatin1Char('0'))
      .toUpper();
}

// percentage is held as a fraction of 1, so 0.25 is shown as "25.0%".
QString ImagePaletteColor::rgbShareText() const {
  return QStringLiteral("RGB(%1, %2, %3) · %4%")
      .arg(red)
      .arg(green)
      .arg(blue)
      .arg(QString::number(percentage * 100, 'f', 1));
}

// Numbers start at 1 and follow the list order; an empty list gives an empty string.
QString ImagePaletteResult::cssVariables() const {
  QStringList lines;
  for (int i = 0; i < colors.size(); ++i) {
    lines.append(QStringLiteral("--palette-%1: %2;").arg(i + 1).arg(colors[i].hex()));
  }
  return lines.join(QLatin1Char('\n'));
}

ImagePaletteResult ImagePaletteResult::fromMap(const QVariantMap& map) {
  const QVariant source = map.value(QStringLiteral("sourcePath"));
  const QVariant width = map.value(QStringLiteral("width"));
  const QVariant height = map.value(QStringLiteral("height"));
  const QVariant colors = map.value(QStringLiteral("colors"));
  if (source.typeId() != QMetaType::QString || width.typeId() != QMetaType::Int || height.typeId() != QMetaType::Int ||
      colors.typeId() != QMetaType::QVariantList) {
    throw std::runtime_error("palette answer with missing or mistyped fields");
  }
  ImagePaletteResult result{.sourcePath = source.toString(), .width = width.toInt(), .height = height.toInt()};
  for (const QVariant& entry : colors.toList()) {
    if (entry.typeId() != QMetaType::QVariantMap) throw std::runtime_error("palette colour is not a map");
    const QVariantMap color = entry.toMap();
    const QVariant share = color.value(QStringLiteral("percentage"));
    // sampleCount must be present but is not carried into the result. The share has to be a
    // Double, which is why the worker divides as doubles.
    if (share.typeId() != QMetaType::Double || color.value(QStringLiteral("sampleCount")).typeId() != QMetaType::Int) {
      throw std::runtime_error("palette colour without count or share");
    }
    result.colors.append({.red = paletteChannel(color, "red"),
                          .green = paletteChannel(color, "green"),
                          .blue = paletteChannel(color, "blue"),
                          .percentage = share.toDouble()});
  }
  return result;
}

// Rounding up keeps the grid at or near the target: 4000 × 3000 gives sqrt(171.4) = 13.09, so step
// 14 and 286 × 215 = 61490 samples. The product is taken in double because it could overflow int.
// The floor of 1 covers small and empty images and keeps the sampling loops advancing.
int ImagePaletteExtractor::sampleStep(int width, int height) {
  const double ratio = double(width) * double(height) / double(kTargetSamples);
  return std::max(1, int(std::ceil(std::sqrt(ratio))));
}

// Undoes the key's packing and spreads each 4-bit value over 0 to 255, as 15 × 17 = 255. Key 3171
// holds 12, 6 and 3, which gives 204, 102, 51.
ImagePaletteColor ImagePaletteExtractor::colorFromKey(int key) {
  return {.red = ((key / 256) % 16) * 17, .green = ((key / 16) % 16) * 17, .blue = (key % 16) * 17};
}

int ImagePaletteExtractor::colorDistance(const ImagePaletteColor& a, const ImagePaletteColor& b) {
  return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

QVariantMap ImagePaletteExtractor::extractOnWorker(const QString& path, int maxColors) {
  const QString source = path.trimmed();
  QImage frame;
  {
    if (!QFileInfo(source).isFile()) throw std::runtime_error("the image cannot be read");
    // The reader lives only inside this block, so it is gone before sampling starts; frame is
    // declared outside because it has to outlast it.
    std::optional<OrientedImageReader> reader;
    try {
      reader.emplace(source, ImageTransformer::decodeLimits());
    } catch (const std::runtime_error&) {
      throw std::runtime_error(kPaletteUnknownFormat);
    }
    int delayMs = 0;
    // The first frame, upright at its own size.
    if (!reader->readFrame(QSize(), &frame, &delayMs)) throw std::runtime_error(kPaletteUnknownFormat);
  }
  // A null frame becomes 0 × 0: the loops below do not run, and it ends in the error for no
  // visible pixels.
  const int width = frame.isNull() ? 0 : frame.width();
  const int height = frame.isNull() ? 0 : frame.height();
  const int step = sampleStep(width, height);
  // Counts per 12-bit key, and the keys in the order of their first sample (the tie order).
  std::array<int, 4096> counts{};
  std::vector<int> firstSeen;
  firstSeen.reserve(4096);
  qint64 counted = 0;
  // In Format_RGB32 the alpha byte carries no meaning, so the transparency test must be skipped
  // for it.
  const bool opaque = frame.format() == QImage::Format_RGB32;
  for (int y = 0; y < height; y += step) {
    const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < width; x += step) {
      const QRgb pixel = line[x];
      if (!opaque && qAlpha(pixel) < kMinAlpha) continue;
      // Four bits a channel, red highest: 200, 100, 50 gives 12, 6, 3 and the key 12 × 256 + 6 ×
      // 16 + 3 = 3171.
      const int key = (qRed(pixel) / 16) * 256 + (qGreen(pixel) / 16) * 16 + qBlue(pixel) / 16;
      // The count before the increment is 0 just once per key, so firstSeen holds no duplicates.
      if (counts[std::size_t(key)]++ == 0) firstSeen.push_back(key);
      ++counted;
    }
  }
  if (counted == 0) throw std::runtime_error(kPaletteNoVisiblePixels);
  // The sort must be stable, or keys with equal counts would lose their first-seen order.
  std::stable_sort(firstSeen.begin(), firstSeen.end(),
                   [&counts](int a, int b) { return counts[std::size_t(a)] > counts[std::size_t(b)]; });
  QList<ImagePaletteColor> accepted;
  QVariantList colors;
  for (int key : firstSeen) {
    if (accepted.size() >= maxColors) break;
    const ImagePaletteColor color = colorFromKey(key);
    // One 4-bit step is 17, so colours up to three steps apart in total (51) count as near and
    // four steps (68) as distinct. The more frequent colour wins because it comes first.
    const bool near = std::any_of(accepted.begin(), accepted.end(),
                                  [&](const ImagePaletteColor& kept) { return colorDistance(color, kept) < kMinDistance; });
    if (near) continue;
    accepted.append(color);
    // The samples of buckets dropped as near are not added to the kept colour, but they stay in
    // counted, so the shares can sum to less than 1.
    const int count = counts[std::size_t(key)];
    colors.append(QVariantMap{{QStringLiteral("red"), color.red},
                              {QStringLiteral("green"), color.green},
                              {QStringLiteral("blue"), color.blue},
                              {QStringLiteral("sampleCount"), count},
                              {QStringLiteral("percentage"), double(count) / double(counted)}});
  }
  return {{QStringLiteral("sourcePath"), source},
          {QStringLiteral("width"), width},
          {QStringLiteral("height"), height},
          {QStringLiteral("colors"), colors}};
}

QCoro::Task<ImagePaletteResult> ImagePaletteExtractor::extract(QString path) {
  const QString source = path.trimmed();
  auto extracting = runOn(ItToolJobRunner::pool(), [source] { return extractOnWorker(source, kMaxColors); });
  const QVariantMap map = co_await std::move(extracting);
  co_return ImagePaletteResult::fromMap(map);
}
