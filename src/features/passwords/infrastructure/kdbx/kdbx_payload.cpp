/*
 * Splits decrypted content, arriving in pieces of any length, into inner header fields and XML.
 * append first offers a piece to appendHeader, which eats bytes from its front until the end field
 * has been read; the remainder of that same piece goes to the XML. Progress inside a field is kept
 * in members, so a field may be spread over many calls. finish is called once after the last
 * piece, as it moves the result out.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_payload.h"

#include <algorithm>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"

namespace {

constexpr std::uint8_t kEnd = 0;
constexpr std::uint8_t kStreamId = 1;
constexpr std::uint8_t kStreamKey = 2;
constexpr std::uint8_t kBinary = 3;
// One byte of id, then four bytes of value size, lowest byte first.
constexpr std::size_t kFieldHead = 5;

[[noreturn]] void fail(KdbxErrorKind kind, const char* detail) { throw KdbxError(kind, detail); }

}  // namespace

KdbxPayloadReader::KdbxPayloadReader(bool innerHeader) : inHeader_(innerHeader) {}

void KdbxPayloadReader::append(ByteView bytes) {
  totalBytes_ += bytes.size();
  // A run of small header fields passes the limit on a single field, so this sum over the whole
  // content is what stops an endless one.
  if (totalBytes_ > KdbxLimits::kMaxAttachmentBytes + KdbxLimits::kMaxXmlBytes + KdbxLimits::kMaxHeaderField) {
    fail(KdbxErrorKind::OverLimit, "payload is too large");
  }
  if (inHeader_) {
    appendHeader(bytes);
  }
  if (bytes.empty()) {
    return;
  }
  if (payload_.xml.size() + bytes.size() > KdbxLimits::kMaxXmlBytes) {
    fail(KdbxErrorKind::OverLimit, "xml is too large");
  }
  appendBytes(payload_.xml, bytes);
}

// Consumes inner header bytes from the front of bytes; what is left belongs to the XML.
void KdbxPayloadReader::appendHeader(ByteView& bytes) {
  while (inHeader_ && !bytes.empty()) {
    if (!fieldSizeKnown_) {
      // The head itself may be split: with 3 of its 5 bytes held, at most 2 more are taken.
      const std::size_t take = std::min(kFieldHead - field_.size(), bytes.size());
      appendBytes(field_, bytes.first(take));
      bytes = bytes.subspan(take);
      if (field_.size() < kFieldHead) {
        return;
      }
      // The head 03 05 01 00 00 is a binary of 5 + 256 = 261 bytes: one byte of flags and 260 of
      // data.
      fieldSize_ = static_cast<std::uint64_t>(field_[1]) | static_cast<std::uint64_t>(field_[2]) << 8 |
                   static_cast<std::uint64_t>(field_[3]) << 16 | static_cast<std::uint64_t>(field_[4]) << 24;
      fieldSizeKnown_ = true;
      fieldDone_ = 0;
      if (field_[0] == kBinary) {
        if (fieldSize_ == 0) {
          fail(KdbxErrorKind::Damaged, "inner binary without flags");
        }
        // The declared size is counted before any data arrives, so the reserve below cannot ask
        // for more than the limit.
        attachmentBytes_ += fieldSize_ - 1;
        if (attachmentBytes_ > KdbxLimits::kMaxAttachmentBytes) {
          fail(KdbxErrorKind::OverLimit, "attachments are too large");
        }
      }
    }
    const std::uint8_t id = field_[0];
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(fieldSize_ - fieldDone_, bytes.size()));
    const ByteView piece = bytes.first(take);
    bytes = bytes.subspan(take);
    if (id == kBinary) {
      // The attachment goes straight into a buffer of its own: no second copy of a large one.
      ByteView data = piece;
      // fieldDone_ is 0 just until the field's first byte is taken, so the flags byte is stripped
      // once and not from later pieces.
      if (fieldDone_ == 0 && !data.empty()) {
        payload_.binaries.push_back({QByteArray(), (data[0] & 1) != 0});
        payload_.binaries.back().data.reserve(static_cast<qsizetype>(fieldSize_ - 1));
        data = data.subspan(1);
      }
      payload_.binaries.back().data.append(reinterpret_cast<const char*>(data.data()),
                                           static_cast<qsizetype>(data.size()));
    } else if (fieldSize_ <= KdbxLimits::kMaxHeaderField) {
      appendBytes(field_, piece);
    }
    fieldDone_ += take;
    // A field of size 0 is complete at once, even when the piece ended with its head.
    if (fieldDone_ < fieldSize_) {
      return;
    }
    if (id != kBinary) {
      // A field this large can only be hostile; one that ends early is simply cut short.
      if (fieldSize_ > KdbxLimits::kMaxHeaderField) {
        fail(KdbxErrorKind::OverLimit, "inner header field is too large");
      }
      const ByteView value(field_.data() + kFieldHead, static_cast<std::size_t>(fieldSize_));
      // The end field's own value is read and ignored. Ids not handled here are skipped in the
      // same way.
      if (id == kEnd) {
        inHeader_ = false;
      } else if (id == kStreamId) {
        if (value.size() != 4) {
          fail(KdbxErrorKind::Damaged, "inner stream id");
        }
        payload_.streamId = static_cast<std::uint32_t>(value[0] | value[1] << 8 | value[2] << 16 | value[3] << 24);
      } else if (id == kStreamKey) {
        payload_.streamKey = secureCopy(value);
      }
    }
    field_.clear();
    fieldSizeKnown_ = false;
  }
}

KdbxPayload KdbxPayloadReader::finish() {
  if (inHeader_) {
    fail(KdbxErrorKind::Damaged, "inner header is cut short");
  }
  return std::move(payload_);
}
