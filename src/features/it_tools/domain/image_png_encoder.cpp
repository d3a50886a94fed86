// PNG and animated PNG. Debian's libpng has no APNG support, so each frame is compressed by
// libpng as a still PNG and the animation chunks (acTL, fcTL, fdAT) are assembled here.
#include <png.h>
#include <zlib.h>

#include <QtEndian>
#include <csetjmp>
#include <stdexcept>
#include <vector>

#include "features/it_tools/domain/image_frame_encoders.h"

namespace {

// Plain pointers to data owned by encodeStill(), which keeps it alive for the whole write. Holding
// no owning members here leaves nothing for a longjmp to skip over.
struct PngStillJob {
  const QImage* frame = nullptr;
  bool alpha = false;
  const QByteArray* icc = nullptr;
  std::vector<png_text>* texts = nullptr;
  QByteArray* out = nullptr;
  int compressionLevel = kPngDefaultCompression;
};

// libpng's write callback: the io pointer is the QByteArray given to png_set_write_fn, so the file
// grows in memory.
void pngAppendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
void pngFlushNothing(png_structp) {}
void pngQuietWarning(png_structp, png_const_charp) {}

// Plain C control flow only between setjmp and the return: libpng reports errors by longjmp.
bool writePngStill(const PngStillJob& job) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngQuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in a later libpng call lands here with a non-zero value. An object with a destructor
  // created below this point would be jumped over, so keep such objects in the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, job.out, pngAppendBytes, pngFlushNothing);
  png_set_compression_level(png, job.compressionLevel);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  const int width = job.frame->width();
  const int height = job.frame->height();
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               job.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (job.icc && !job.icc->isEmpty()) {
    png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(job.icc->constData()), png_uint_32(job.icc->size()));
  }
  if (job.texts && !job.texts->empty()) png_set_text(png, info, job.texts->data(), int(job.texts->size()));
  png_write_info(png, info);
  // Frames are 32-bit BGRA/BGRX words in memory (little-endian ARGB32/RGB32).
  png_set_bgr(png);
  // Without alpha the rows still carry four bytes per pixel; the filler setting makes libpng drop
  // the fourth one to match the RGB colour type.
  if (!job.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(job.frame->constScanLine(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct PngChunk {
  QByteArray type;
  QByteArray data;
};

// Splits a PNG file into type and data, starting after the 8-byte signature. The CRCs are not kept
// because appendPngChunk() computes new ones. Each chunk costs 12 bytes besides its data (length,
// type, CRC), so an IHDR with 13 data bytes at offset 8 puts the next chunk at 33.
std::vector<PngChunk> pngChunks(const QByteArray& file) {
  std::vector<PngChunk> chunks;
  qsizetype at = 8;
  while (at + 12 <= file.size()) {
    const quint32 length = qFromBigEndian<quint32>(file.constData() + at);
    // A length reaching past the end of the file ends the walk, keeping the chunks found so far.
    if (qsizetype(length) > file.size() - at - 12) break;
    chunks.push_back({file.mid(at + 4, 4), file.mid(at + 8, length)});
    at += 12 + qsizetype(length);
  }
  return chunks;
}

void appendBigEndian32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToBigEndian<quint32>(value, bytes);
  out.append(bytes, 4);
}

void appendPngChunk(QByteArray& out, const char* type, const QByteArray& data) {
  appendBigEndian32(out, quint32(data.size()));
  // The CRC covers type and data but not the length, so the position after the length is
  // remembered.
  const qsizetype typeAt = out.size();
  out.append(type, 4);
  out.append(data);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.constData() + typeAt), uInt(4 + data.size()));
  appendBigEndian32(out, quint32(crc));
}

// Holds the first frame as a complete still PNG and turns to animation only when a second frame
// arrives. From then on head_ collects the first frame's fcTL and IDATs, body_ the fcTL and fdATs
// of later frames, and finish() joins them. Frames must be added in playing order, since sequence
// numbers are given out as chunks are built.
class PngFrameEncoder : public ImageFrameEncoder {
 public:
  PngFrameEncoder(ImageCarriedMetadata metadata, int compressionLevel)
      : metadata_(std::move(metadata)), compressionLevel_(compressionLevel) {}

  void addFrame(const QImage& frame, int delayMs) override {
    // The first frame fixes size and alpha for the whole file, because one IHDR describes every
    // frame.
    if (frames_ == 0) {
      alpha_ = frame.hasAlphaChannel();
      size_ = frame.size();
      first_ = encodeStill(frame, true);
    } else {
      if (frame.size() != size_) throw std::runtime_error("animation frames differ in size");
      // Must run before appendFrameControl(), so that the first frame's fcTL gets sequence number
      // 0.
      if (frames_ == 1) beginAnimation();
      appendFrameControl(delayMs);
      // Later frames give up only their image data. Each IDAT becomes an fdAT: a 4-byte sequence
      // number followed by the same compressed bytes.
      for (const PngChunk& chunk : pngChunks(encodeStill(frame, false))) {
        if (chunk.type != "IDAT") continue;
        QByteArray data;
        appendBigEndian32(data, sequence_++);
        data.append(chunk.data);
        appendPngChunk(body_, "fdAT", data);
      }
    }
    // Kept because the first frame's fcTL is not written until a second frame shows that this is
    // an animation.
    if (frames_ == 0) firstDelayMs_ = delayMs;
    ++frames_;
  }

  QByteArray finish() override {
    if (frames_ == 0) throw std::runtime_error("no frame to encode");
    // A single frame stays an ordinary PNG without animation chunks.
    if (frames_ == 1) return first_;
    QByteArray out = first_.left(8);
    QByteArray tail;
    for (const PngChunk& chunk : pngChunks(first_)) {
      if (chunk.type == "IDAT" || chunk.type == "IEND") continue;
      appendPngChunk(out, chunk.type.constData(), chunk.data);
      // acTL has to come before the first IDAT, so it goes right after IHDR. Colour profile and
      // texts of the first frame follow it, and then head_ with the image data. A negative loop
      // count is written as 0, which plays forever.
      if (chunk.type == "IHDR") {
        QByteArray control;
        appendBigEndian32(control, quint32(frames_));
        appendBigEndian32(control, quint32(qMax(0, metadata_.loopCount)));
        appendPngChunk(out, "acTL", control);
      }
    }
    out.append(head_);
    out.append(body_);
    appendPngChunk(out, "IEND", {});
    return out;
  }

 private:
  QByteArray encodeStill(const QImage& frame, bool withMetadata) {
    // Latin-1 texts go into tEXt, others into uncompressed iTXt as UTF-8.
    struct TextBytes {
      QByteArray key;
      QByteArray value;
      bool latin = true;
    };
    std::vector<TextBytes> storage;
    std::vector<png_text> texts;
    if (withMetadata) {
      for (const auto& [key, value] : metadata_.texts) {
        const QByteArray latinKey = key.toLatin1();
        // PNG keywords are 1 to 79 Latin-1 bytes. The round trip finds keys that toLatin1() had to
        // alter, and those texts are dropped rather than stored under a changed key.
        if (latinKey.isEmpty() || latinKey.size() > 79 || QString::fromLatin1(latinKey) != key) continue;
        const bool latin = QString::fromLatin1(value.toLatin1()) == value;
        storage.push_back({latinKey, latin ? value.toLatin1() : value.toUtf8(), latin});
      }
      // png_text only points at key and value, so storage is completely filled before the pointers
      // are taken and lives until the write is done.
      for (TextBytes& bytes : storage) {
        png_text text{};
        text.key = bytes.key.data();
        text.text = bytes.value.data();
        text.compression = bytes.latin ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        (bytes.latin ? text.text_length : text.itxt_length) = std::size_t(bytes.value.size());
        texts.push_back(text);
      }
    }
    QByteArray out;
    const QImage normal = frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32
                              ? frame
                              : frame.convertToFormat(alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A frame whose alpha differs from the first frame's is converted, so that its rows fit the
    // shared colour type.
    const QImage matched = normal.hasAlphaChannel() == alpha_
                               ? normal
                               : normal.convertToFormat(alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    PngStillJob job{&matched, alpha_, withMetadata ? &metadata_.iccProfile : nullptr, &texts, &out, compressionLevel_};
    if (!writePngStill(job)) throw std::runtime_error("PNG encoding failed");
    return out;
  }

  // The first frame's image data doubles as the default image: its fcTL goes before the IDATs.
  void beginAnimation() {
    QByteArray control = frameControl(firstDelayMs_);
    appendPngChunk(head_, "fcTL", control);
    for (const PngChunk& chunk : pngChunks(first_)) {
      if (chunk.type == "IDAT") appendPngChunk(head_, "IDAT", chunk.data);
    }
  }

  void appendFrameControl(int delayMs) { appendPngChunk(body_, "fcTL", frameControl(delayMs)); }

  // Builds the 26 data bytes of an fcTL: sequence number, size, zero offset, delay, dispose and
  // blend. Each call uses up a sequence number, so call it once per frame and in file order.
  QByteArray frameControl(int delayMs) {
    QByteArray control;
    appendBigEndian32(control, sequence_++);
    appendBigEndian32(control, quint32(size_.width()));
    appendBigEndian32(control, quint32(size_.height()));
    appendBigEndian32(control, 0);
    appendBigEndian32(control, 0);
    // The delay is a fraction with 16-bit parts; the denominator 1000 makes the numerator
    // milliseconds. 100 ms is written as 100/1000, and delays above 65535 ms are cut to that.
    const quint16 delay = quint16(qBound(0, delayMs, 65535));
    control.append(char(delay >> 8)).append(char(delay & 0xff));
    control.append(char(1000 >> 8)).append(char(1000 & 0xff));
    control.append(char(0));  // dispose: none (frames are whole canvases)
    control.append(char(0));  // blend: source
    return control;
  }

  ImageCarriedMetadata metadata_;
  int compressionLevel_;
  QSize size_;
  bool alpha_ = false;
  int frames_ = 0;
  int firstDelayMs_ = 0;
  // Shared by fcTL and fdAT chunks, as APNG wants one unbroken count. With one IDAT per frame the
  // order is fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
  quint32 sequence_ = 0;
  QByteArray first_;
  QByteArray head_;
  QByteArray body_;
};

}  // namespace

std::unique_ptr<ImageFrameEncoder> makePngFrameEncoder(ImageCarriedMetadata metadata, int compressionLevel) {
  return std::make_unique<PngFrameEncoder>(std::move(metadata), compressionLevel);
}
