#pragma once

#include <QByteArray>
#include <optional>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_payload.h"

// The outer layers of a vault file: header, key derivation, integrity and encryption.
namespace kdbx_file {

// Refuses, before any work, parameters that would make the derivation too costly.
void checkKdfLimits(const KdbxKdfParameters& kdf);
SecureBytes deriveKey(const SecureBytes& compositeKey, const KdbxKdfParameters& kdf);

// A file's content with its layers removed. Each layer is undone block by block and checked
// against the limits as the content grows, never whole first.
struct Unsealed {
  KdbxSettings settings;
  KdbxDerivedKey key;
  KdbxPayload payload;                    // older files: the stream id and key come from the outer header
  std::optional<SecureBytes> headerHash;  // older files: what Meta/HeaderHash must match
};
// With a known key of the same derivation parameters the derivation is skipped.
Unsealed unseal(ByteView file, const SecureBytes& compositeKey, const KdbxDerivedKey* known = nullptr);

// Refuses a file larger than any vault may be, before it is read.
void checkFileSize(std::uint64_t size);

// Wraps a payload (inner header + XML) as a KDBX 4.1 file. With alreadyCompressed the payload
// is taken as the gzip stream itself (tests hand over hostile streams that way).
QByteArray seal(ByteView payload, KdbxCipher cipher, bool compressed, const KdbxDerivedKey& key,
                bool alreadyCompressed = false);

// The protected-value stream for an inner stream id (2 Salsa20, 3 ChaCha20) and key.
std::unique_ptr<kdbx_crypto::KeyStream> innerStream(std::uint32_t id, ByteView key);

}  // namespace kdbx_file
