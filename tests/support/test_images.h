#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <QtEndian>
#include <cstdlib>
#include <vector>

#include "support/test_support.h"

// A small solid picture encoded in a format ("PNG", "JPG").
inline QByteArray encodedTestImage(const char* format, QSize size = QSize(8, 6), QColor color = QColor(40, 120, 200)) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A phone's 48-megapixel photo: four colour blocks, 8064 × 6048 pixels, as a JPEG in folder.
inline QString writeLargeTestPhoto(const QString& folder) {
  QImage photo(8064, 6048, QImage::Format_RGB32);
  photo.fill(QColor(30, 110, 200));
  {
    QPainter painter(&photo);
    painter.fillRect(0, 0, 4032, 3024, QColor(220, 60, 40));
    painter.fillRect(4032, 3024, 4032, 3024, QColor(40, 170, 80));
  }
  const QString path = folder + QStringLiteral("/phone-photo.jpg");
  QImageWriter writer(path, "jpeg");
  writer.setQuality(80);
  EXPECT_TRUE(writer.write(photo)) << writer.errorString().toStdString();
  return path;
}

// Lossy encoders move colours a little; each channel may differ by the tolerance.
inline bool imagePixelNear(QRgb actual, QRgb expected, int tolerance) {
  return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
         std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

struct PngChunkRead {
  QByteArray type;
  QByteArray data;
};
// The chunks of a PNG file in order, read by their lengths (the CRCs are not checked).
inline std::vector<PngChunkRead> readPngChunks(const QByteArray& file) {
  std::vector<PngChunkRead> chunks;
  for (qsizetype at = 8; at + 12 <= file.size();) {
    const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
    chunks.push_back({file.mid(at + 4, 4), file.mid(at + 8, length)});
    at += 12 + qsizetype(length);
  }
  return chunks;
}

inline QList<QByteArray> pngChunkTypes(const QByteArray& file) {
  QList<QByteArray> types;
  for (const PngChunkRead& chunk : readPngChunks(file)) types.append(chunk.type);
  return types;
}

// Sets EXIF tags with the exiv2 program ("set Exif.Image.Orientation Short 6" …), no shell
// between.
inline ToolRun setExifTags(const QString& file, const QStringList& commands) {
  QStringList arguments;
  for (const QString& command : commands) arguments << QStringLiteral("-M") << command;
  arguments << file;
  return runTool(QStringLiteral("exiv2"), arguments);
}
