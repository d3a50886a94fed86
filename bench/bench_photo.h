#pragma once

#include <QImage>

// A photo-like picture: gradients with grain, so decoders and encoders have real work.
inline QImage benchPhotoImage(int width, int height, quint32 seed = 12345) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = int(seed >> 27);
      line[x] = qRgb((x * 255 / width + grain) & 0xff, (y * 255 / height + grain) & 0xff, ((x + y) / 40 + grain) & 0xff);
    }
  }
  return image;
}
