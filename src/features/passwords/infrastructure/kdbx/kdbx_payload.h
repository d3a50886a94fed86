#pragma once

#include <cstdint>
#include <vector>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

// The decrypted, inflated content of a vault file: in newer files an inner header (the
// protected-value stream and the attachments) followed by the XML, in older files the XML alone.
struct KdbxPayload {
  std::uint32_t streamId = 0;
  SecureBytes streamKey;
  std::vector<KdbxBinary> binaries;
  SecureBytes xml;
};

// Takes the content a piece at a time, as the inflater or the decryptor hands it over, and
// refuses (OverLimit) the moment the attachments or the XML pass their limits, so a bomb costs
// no more than the limit.
class KdbxPayloadReader {
 public:
  explicit KdbxPayloadReader(bool innerHeader);
  void append(ByteView bytes);
  // Damaged when the inner header was cut short.
  KdbxPayload finish();

 private:
  void appendHeader(ByteView& bytes);

  KdbxPayload payload_;
  bool inHeader_;
  SecureBytes field_;  // the current field's id and size, then its value
  std::uint64_t fieldSize_ = 0;
  std::uint64_t fieldDone_ = 0;
  bool fieldSizeKnown_ = false;
  std::uint64_t attachmentBytes_ = 0;
  std::uint64_t totalBytes_ = 0;
};
