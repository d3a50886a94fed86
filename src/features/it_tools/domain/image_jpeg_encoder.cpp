// Baseline 4:4:4 JPEG through turbojpeg, with the EXIF (APP1) and ICC (APP2) segments added
// after the JFIF header.
#include <turbojpeg.h>

#include <QtEndian>
#include <stdexcept>

#include "features/it_tools/domain/image_frame_encoders.h"

namespace {

// APP1 holds at most 65533 bytes after its length: "Exif\0\0" and the TIFF block.
constexpr qsizetype kJpegMaxExifTiff = 65533 - 6;
// APP2 ICC chunks: "ICC_PROFILE\0", sequence number, count, then the profile's bytes.
constexpr qsizetype kJpegIccChunk = 65533 - 14;

// The length field counts its own two bytes but not the marker, hence the + 2. A payload may hold
// at most 65533 bytes, or the 16-bit length would wrap; both size constants above are chosen to
// keep it within that.
void appendJpegSegment(QByteArray& out, quint8 marker, const QByteArray& payload) {
  out.append(char(0xff)).append(char(marker));
  const quint16 length = quint16(payload.size() + 2);
  out.append(char(length >> 8)).append(char(length & 0xff));
  out.append(payload);
}

// Metadata that cannot fit is left out and the image is still encoded: an EXIF block must fit one
// segment, while an ICC profile may span several.
QByteArray jpegMetadataSegments(const ImageCarriedMetadata& metadata) {
  QByteArray segments;
  if (!metadata.exifTiff.isEmpty() && metadata.exifTiff.size() <= kJpegMaxExifTiff) {
    appendJpegSegment(segments, 0xe1, QByteArray("Exif\0\0", 6) + metadata.exifTiff);
  }
  const QByteArray& icc = metadata.iccProfile;
  // Rounds up to whole chunks: a 70000-byte profile gives (70000 + 65518) / 65519 = 2 chunks, of
  // 65519 and 4481 bytes. Sequence number and count are single bytes and numbering starts at 1, so
  // a profile needing more than 255 chunks is skipped.
  const qsizetype count = (icc.size() + kJpegIccChunk - 1) / kJpegIccChunk;
  if (!icc.isEmpty() && count <= 255) {
    for (qsizetype i = 0; i < count; ++i) {
      QByteArray payload("ICC_PROFILE\0", 12);
      payload.append(char(i + 1)).append(char(count));
      payload.append(icc.mid(i * kJpegIccChunk, kJpegIccChunk));
      appendJpegSegment(segments, 0xe2, payload);
    }
  }
  return segments;
}

// Straight-alpha pixels over white: c' = (c·a + 255·(255 − a)) / 255.
QImage jpegOverWhite(const QImage& frame) {
  if (!frame.hasAlphaChannel()) return frame;
  QImage flat(frame.size(), QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      const int a = qAlpha(in[x]);
      // The + 127 below turns the truncating division into rounding to nearest. With a = 128 and a
      // channel of 100: (12800 + 32385 + 127) / 255 = 177.
      const int white = 255 * (255 - a);
      out[x] = qRgb((qRed(in[x]) * a + white + 127) / 255, (qGreen(in[x]) * a + white + 127) / 255,
                    (qBlue(in[x]) * a + white + 127) / 255);
    }
  }
  return flat;
}

// Compresses the first frame at once and keeps only the resulting bytes; encoded_ being non-empty
// is the sign that the frame is taken. Metadata waits until finish().
class JpegFrameEncoder : public ImageFrameEncoder {
 public:
  JpegFrameEncoder(ImageCarriedMetadata metadata, int quality) : metadata_(std::move(metadata)), quality_(quality) {}

  void addFrame(const QImage& frame, int) override {
    if (!encoded_.isEmpty()) return;
    // The blend reads 32-bit words with straight alpha, so other formats are converted first.
    const QImage flat = jpegOverWhite(frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32
                                          ? frame
                                          : frame.convertToFormat(QImage::Format_ARGB32));
    tjhandle handle = tjInitCompress();
    if (!handle) throw std::runtime_error("turbojpeg unavailable");
    // Starting from null lets turbojpeg allocate the output itself, so it has to be released with
    // tjFree. The bytes are copied into encoded_ before that.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, flat.constBits(), flat.width(), int(flat.bytesPerLine()), flat.height(),
                                   TJPF_BGRX, &buffer, &size, TJSAMP_444, quality_, 0);
    if (failed == 0 && buffer) encoded_ = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    tjFree(buffer);
    tjDestroy(handle);
    if (encoded_.size() < 4) throw std::runtime_error("JPEG encoding failed");
  }

  bool wantsMoreFrames() const override { return encoded_.isEmpty(); }

  QByteArray finish() override {
    if (encoded_.isEmpty()) throw std::runtime_error("no frame to encode");
    // After SOI and, when present, the JFIF APP0 segment.
    qsizetype at = 2;
    // The APP0 length starts at offset 4 and includes itself, so the segment ends at 4 + length: a
    // length of 16 gives 20, which is SOI (2), marker (2) and 16 bytes.
    if (encoded_.size() > 6 && quint8(encoded_[2]) == 0xff && quint8(encoded_[3]) == 0xe0) {
      at = 4 + qFromBigEndian<quint16>(encoded_.constData() + 4);
    }
    return encoded_.left(at) + jpegMetadataSegments(metadata_) + encoded_.mid(at);
  }

 private:
  ImageCarriedMetadata metadata_;
  int quality_;
  QByteArray encoded_;
};

}  // namespace

std::unique_ptr<ImageFrameEncoder> makeJpegFrameEncoder(ImageCarriedMetadata metadata, int quality) {
  return std::make_unique<JpegFrameEncoder>(std::move(metadata), quality);
}
