#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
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
