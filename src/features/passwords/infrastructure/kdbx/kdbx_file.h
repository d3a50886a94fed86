#pragma once

#include <QByteArray>
#include <optional>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

// The outer layers of a vault file: header, key derivation, integrity and encryption.
namespace kdbx_file {

// Refuses, before any work, parameters that would make the derivation too costly.
void checkKdfLimits(const KdbxKdfParameters& kdf);
SecureBytes deriveKey(const SecureBytes& compositeKey, const KdbxKdfParameters& kdf);

// A file's content with its layers removed.
struct Unsealed {
  KdbxSettings settings;
  KdbxDerivedKey key;
  SecureBytes content;       // newer files: inner header + XML; older files: XML
  bool hasInnerHeader = true;
  std::uint32_t streamId = 0;  // older files: the protected-value stream named by the header
  SecureBytes streamKey;
  std::optional<SecureBytes> headerHash;  // older files: what Meta/HeaderHash must match
};
// With a known key of the same derivation parameters the derivation is skipped.
Unsealed unseal(ByteView file, const SecureBytes& compositeKey, const KdbxDerivedKey* known = nullptr);

// Wraps a payload (inner header + XML) as a KDBX 4.1 file. With alreadyCompressed the payload
// is taken as the gzip stream itself (tests hand over hostile streams that way).
QByteArray seal(ByteView payload, KdbxCipher cipher, bool compressed, const KdbxDerivedKey& key,
                bool alreadyCompressed = false);

// The protected-value stream for an inner stream id (2 Salsa20, 3 ChaCha20) and key.
std::unique_ptr<kdbx_crypto::KeyStream> innerStream(std::uint32_t id, ByteView key);

}  // namespace kdbx_file
