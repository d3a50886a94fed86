#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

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
