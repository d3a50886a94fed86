// Lossy WebP through libwebp (Qt's writer turns quality 100 into lossless), animations through
// WebPAnimEncoder, EXIF and ICCP chunks through libwebpmux.
#include <webp/encode.h>
#include <webp/mux.h>

#include <stdexcept>

#include "features/it_tools/domain/image_frame_encoders.h"

namespace {

// A format with an alpha channel can still hold only opaque pixels, so the scan goes on until the
// first alpha below 255. Rows are read as 32-bit QRgb words, which holds because both encode paths
// import frames that webpInputFrame has already converted.
bool webpAllOpaque(const QImage& frame) {
  if (!frame.hasAlphaChannel()) return true;
  for (int y = 0; y < frame.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      if (qAlpha(row[x]) != 255) return false;
    }
  }
  return true;
}

// Any other format, a premultiplied one included, becomes straight 32-bit ARGB, the layout
// webpImport hands to libwebp; without this the row casts and the stride would not match the
// pixels.
QImage webpInputFrame(const QImage& frame) {
  if (frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32) return frame;
  return frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Fills picture from a 32-bit frame (BGRA words in memory); alpha only when it matters.
bool webpImport(WebPPicture& picture, const QImage& frame) {
  // The import functions allocate the picture's planes from these dimensions, so both are set
  // first. That memory belongs to the picture, and the caller frees it with WebPPictureFree even
  // when the import fails.
  picture.width = frame.width();
  picture.height = frame.height();
  const int stride = int(frame.bytesPerLine());
  return webpAllOpaque(frame) ? WebPPictureImportBGRX(&picture, frame.constBits(), stride) != 0
                              : WebPPictureImportBGRA(&picture, frame.constBits(), stride) != 0;
}

WebPConfig webpLossyConfig(int quality) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw std::runtime_error("libwebp version mismatch");
  config.lossless = 0;
  // The quality is not clamped here: libwebp takes 0 to 100, and a value outside that range makes
  // the encode call fail rather than this function.
  config.quality = float(quality);
  return config;
}

// Decides between a still and an animation only as frames arrive. One frame stays in first_ and
// finish encodes it as a plain WebP; a second one creates animation_, and from then on frames go
// straight into it.
class WebpFrameEncoder : public ImageFrameEncoder {
 public:
  WebpFrameEncoder(ImageCarriedMetadata metadata, int quality)
      : metadata_(std::move(metadata)), config_(webpLossyConfig(quality)) {}
  ~WebpFrameEncoder() override {
    if (animation_) WebPAnimEncoderDelete(animation_);
  }

  void addFrame(const QImage& frame, int delayMs) override {
    const QImage input = webpInputFrame(frame);
    if (frames_ == 0) {
      // Held until a second frame shows whether this is an animation.
      first_ = input;
      firstDelayMs_ = delayMs;
      size_ = input.size();
    } else {
      // The animation canvas is fixed to the first frame's size, so a later frame of another size
      // is refused before it reaches libwebp.
      if (input.size() != size_) throw std::runtime_error("animation frames differ in size");
      if (!animation_) {
        // The order matters: the encoder takes its canvas size from first_, and the held frame
        // must go in with its own delay before the current one. Only then is its pixel memory
        // released.
        startAnimation();
        addAnimationFrame(first_, firstDelayMs_);
        first_ = QImage();
      }
      addAnimationFrame(input, delayMs);
    }
    ++frames_;
  }

  QByteArray finish() override {
    if (frames_ == 0) throw std::runtime_error("no frame to encode");
    return withMetadataChunks(animation_ ? assembleAnimation() : encodeStill());
  }

 private:
  QByteArray encodeStill() {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::runtime_error("libwebp version mismatch");
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // WebPEncode hands its output to this callback in pieces, and custom_ptr tells the callback
    // which buffer to append them to.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = webpImport(picture, first_) && WebPEncode(&config_, &picture);
    // The bytes are copied out before the writer's buffer is cleared. A failure leaves the array
    // empty, so both libwebp objects are freed before the throw below.
    QByteArray out = ok ? QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size)) : QByteArray();
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    if (out.isEmpty()) throw std::runtime_error("WebP encoding failed");
    return out;
  }

  void startAnimation() {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("libwebp version mismatch");
    // A negative loop count becomes 0, which in WebP means looping forever.
    options.anim_params.loop_count = qMax(0, metadata_.loopCount);
    animation_ = WebPAnimEncoderNew(first_.width(), first_.height(), &options);
    if (!animation_) throw std::runtime_error("WebP animation encoder failed");
  }

  void addAnimationFrame(const QImage& frame, int delayMs) {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::runtime_error("libwebp version mismatch");
    picture.use_argb = 1;
    // The timestamp is the frame's start, not its length. Delays of 100 and 50 put two frames at 0
    // and 100 and leave timestampMs_ at 150, the end of the second.
    const bool ok = webpImport(picture, frame) && WebPAnimEncoderAdd(animation_, &picture, timestampMs_, &config_);
    WebPPictureFree(&picture);
    if (!ok) throw std::runtime_error("WebP animation frame failed");
    timestampMs_ += qMax(0, delayMs);
  }

  QByteArray assembleAnimation() {
    WebPData data;
    WebPDataInit(&data);
    // The null frame closes the stream and carries the end time of the last real frame; without it
    // libwebp would have to estimate that frame's duration.
    const bool ok = WebPAnimEncoderAdd(animation_, nullptr, timestampMs_, nullptr) &&
                    WebPAnimEncoderAssemble(animation_, &data);
    QByteArray out = ok ? QByteArray(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size)) : QByteArray();
    WebPDataClear(&data);
    if (out.isEmpty()) throw std::runtime_error("WebP animation assembly failed");
    return out;
  }

  QByteArray withMetadataChunks(const QByteArray& bitstream) const {
    if (metadata_.exifTiff.isEmpty() && metadata_.iccProfile.isEmpty()) return bitstream;
    const WebPData input{reinterpret_cast<const uint8_t*>(bitstream.constData()), std::size_t(bitstream.size())};
    // The 1 makes the mux copy its input, as it does for the chunks below, so it does not depend
    // on the lifetime of these byte arrays.
    WebPMux* mux = WebPMuxCreate(&input, 1);
    if (!mux) throw std::runtime_error("WebP container failed");
    bool ok = true;
    if (!metadata_.exifTiff.isEmpty()) {
      const WebPData exif{reinterpret_cast<const uint8_t*>(metadata_.exifTiff.constData()),
                          std::size_t(metadata_.exifTiff.size())};
      ok = ok && WebPMuxSetChunk(mux, "EXIF", &exif, 1) == WEBP_MUX_OK;
    }
    if (!metadata_.iccProfile.isEmpty()) {
      const WebPData icc{reinterpret_cast<const uint8_t*>(metadata_.iccProfile.constData()),
                         std::size_t(metadata_.iccProfile.size())};
      ok = ok && WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK;
    }
    WebPData assembled;
    WebPDataInit(&assembled);
    // After one failed step ok stays false and assembly is skipped, yet the cleanup below still
    // runs because assembled was initialised to empty.
    ok = ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    QByteArray out =
        ok ? QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size)) : QByteArray();
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    if (out.isEmpty()) throw std::runtime_error("WebP metadata chunks failed");
    return out;
  }

  ImageCarriedMetadata metadata_;
  WebPConfig config_;
  QImage first_;
  QSize size_;
  int firstDelayMs_ = 0;
  int frames_ = 0;
  int timestampMs_ = 0;
  WebPAnimEncoder* animation_ = nullptr;
};

}  // namespace

std::unique_ptr<ImageFrameEncoder> makeWebpFrameEncoder(ImageCarriedMetadata metadata, int quality) {
  return std::make_unique<WebpFrameEncoder>(std::move(metadata), quality);
}
