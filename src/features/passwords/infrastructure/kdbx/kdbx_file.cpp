/*
 * Opens and writes KDBX vault files. unseal checks the signatures and the version, then passes the
 * same cursor to the version 4 or version 3 reader; seal writes version 4.1. Both readers go from
 * header fields to KDF limits, key derivation, decryption and a ContentPipe that inflates and
 * parses, and failures found here are thrown as KdbxError. The transformed key is returned with
 * its KDF parameters, so that a later unseal or seal can skip the slow derivation. Cursor views
 * point into the buffer they were made from, so that buffer must outlive them.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"

namespace kdbx_file {
namespace {

using kdbx_crypto::equalConstantTime;

// Both signatures are stored low byte first, so a vault file begins with the bytes 03 D9 A2 9A.
constexpr std::uint32_t kSignature1 = 0x9AA2D903;
constexpr std::uint32_t kSignature2 = 0xB54BFB67;
// Block size in bytes of encrypted data when writing. Reading accepts other sizes up to
// KdbxLimits::kMaxBlock.
constexpr std::size_t kWriteBlockSize = 1u << 20;

// The ids below are kept in file byte order and compared byte by byte, so they must not be swapped
// like the little-endian numbers.
constexpr std::array<std::uint8_t, 16> kAesCipher{0x31, 0xc1, 0xf2, 0xe6, 0xbf, 0x71, 0x43, 0x50,
                                                  0xbe, 0x58, 0x05, 0x21, 0x6a, 0xfc, 0x5a, 0xff};
constexpr std::array<std::uint8_t, 16> kChaCha20Cipher{0xd6, 0x03, 0x8a, 0x2b, 0x8b, 0x6f, 0x4c, 0xb5,
                                                       0xa5, 0x24, 0x33, 0x9a, 0x31, 0xdb, 0xb5, 0x9a};
constexpr std::array<std::uint8_t, 16> kTwofishCipher{0xad, 0x68, 0xf2, 0x9f, 0x57, 0x6f, 0x4b, 0xb9,
                                                      0xa3, 0x6a, 0xd4, 0x7a, 0xf9, 0x65, 0x34, 0x6c};
constexpr std::array<std::uint8_t, 16> kAesKdf{0xc9, 0xd9, 0xf3, 0x9a, 0x62, 0x8a, 0x44, 0x60,
                                               0xbf, 0x74, 0x0d, 0x08, 0xc1, 0x8a, 0x4f, 0xea};
constexpr std::array<std::uint8_t, 16> kAesKdf4{0x7c, 0x02, 0xbb, 0x82, 0x79, 0xa7, 0x4a, 0xc0,
                                                0x92, 0x7d, 0x11, 0x4a, 0x00, 0x64, 0x82, 0x38};
constexpr std::array<std::uint8_t, 16> kArgon2d{0xef, 0x63, 0x6d, 0xdf, 0x8c, 0x29, 0x44, 0x4b,
                                                0x91, 0xf7, 0xa9, 0xa4, 0x03, 0xe3, 0x0a, 0x0c};
constexpr std::array<std::uint8_t, 16> kArgon2id{0x9e, 0x29, 0x8b, 0x19, 0x56, 0xdb, 0x47, 0x73,
                                                 0xb2, 0x3d, 0xfc, 0x3e, 0xc6, 0xf0, 0xa1, 0xe6};
// The nonce is the same for every vault, so the inner Salsa20 stream differs between files through
// its key alone.
constexpr std::uint8_t kSalsa20Nonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};

// One id space serves both versions. Version 4 needs kKdfParameters, while version 3 spreads the
// same information over the transform seed and rounds and also needs the stream fields. Ids that
// no reader asks for stay in the map and are ignored.
enum HeaderField : std::uint8_t {
  kEndOfHeader = 0,
  kCipherId = 2,
  kCompressionFlags = 3,
  kMasterSeed = 4,
  kTransformSeed = 5,
  kTransformRounds = 6,
  kEncryptionIv = 7,
  kProtectedStreamKey = 8,
  kStreamStartBytes = 9,
  kInnerRandomStreamId = 10,
  kKdfParameters = 11,
};

enum VariantType : std::uint8_t {
  kVariantEnd = 0,
  kVariantUInt32 = 0x04,
  kVariantUInt64 = 0x05,
  kVariantBool = 0x08,
  kVariantInt32 = 0x0C,
  kVariantInt64 = 0x0D,
  kVariantString = 0x18,
  kVariantBytes = 0x42,
};

// [[noreturn]] lets functions that return a value end in a call to fail without a return statement
// after it.
[[noreturn]] void fail(KdbxErrorKind kind, const char* detail) { throw KdbxError(kind, detail); }

// Reads little-endian values off a byte span; running short is a damaged file.
class Cursor {
 public:
  explicit Cursor(ByteView data) : data_(data) {}
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }
  // Returns a view, not a copy. Comparing with remaining() instead of adding size to pos_ keeps a
  // huge size from wrapping around, and pos_ can't pass the end.
  ByteView take(std::size_t size, const char* detail) {
    if (size > remaining()) {
      fail(KdbxErrorKind::Damaged, detail);
    }
    ByteView out = data_.subspan(pos_, size);
    pos_ += size;
    return out;
  }
  // Works from the last byte down: bytes 34 12 give 0x12 first, then 0x1234. Sizes above 8 would
  // push the high bytes out of the result.
  std::uint64_t number(std::size_t size, const char* detail) {
    ByteView bytes = take(size, detail);
    std::uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
      value = (value << 8) | bytes[i - 1];
    }
    return value;
  }

 private:
  ByteView data_;
  std::size_t pos_ = 0;
};

// Writes the low size bytes and drops higher ones without an error, so the caller picks a size
// that fits. The value 0x0100 in 2 bytes becomes 00 01. A size above 8 would shift past the width
// of the value.
void putNumber(QByteArray& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.append(static_cast<char>(value >> (8 * i)));
  }
}

// Empty input gives 0, so callers check the field size first or rely on the size check in
// readVariantDictionary.
std::uint64_t numberOf(const QByteArray& bytes) {
  std::uint64_t value = 0;
  for (qsizetype i = bytes.size(); i > 0; --i) {
    // Without the cast to unsigned, a signed char such as 0x80 would be sign-extended and set all
    // the higher bits.
    value = (value << 8) | static_cast<std::uint8_t>(bytes[i - 1]);
  }
  return value;
}

// The length test comes first so that memcmp does not read past the end of a shorter field.
bool sameUuid(const QByteArray& bytes, const std::array<std::uint8_t, 16>& uuid) {
  return bytes.size() == 16 && std::memcmp(bytes.constData(), uuid.data(), 16) == 0;
}

QByteArray uuidBytes(const std::array<std::uint8_t, 16>& uuid) {
  return QByteArray(reinterpret_cast<const char*>(uuid.data()), 16);
}

// A typed value of a variant dictionary.
struct Variant {
  // Kept beside the bytes so that readKdfParameters can refuse a value stored under the wrong
  // type.
  std::uint8_t type = 0;
  QByteArray value;
};

// Reads a 2-byte version, then entries of type, key size, key, value size and value, until a zero
// type byte. Without that closing byte the cursor runs out and the file counts as damaged.
std::map<std::string, Variant> readVariantDictionary(const QByteArray& raw) {
  Cursor cursor(byteView(raw));
  const std::uint64_t version = cursor.number(2, "variant dictionary is cut short");
  // Just the high byte decides: 0x01FF is still read, 0x0200 is refused.
  if ((version & 0xFF00) > 0x0100) {
    fail(KdbxErrorKind::Unsupported, "variant dictionary version is newer");
  }
  std::map<std::string, Variant> items;
  while (true) {
    const auto type = static_cast<std::uint8_t>(cursor.number(1, "variant dictionary is cut short"));
    if (type == kVariantEnd) {
      return items;
    }
    const std::uint64_t keySize = cursor.number(4, "variant dictionary is cut short");
    // Sizes are signed 32-bit numbers in the format, so anything above 0x7fffffff stands for a
    // negative size.
    if (keySize > 0x7fffffff) {
      fail(KdbxErrorKind::Damaged, "variant dictionary key size");
    }
    const ByteView key = cursor.take(keySize, "variant dictionary is cut short");
    const std::uint64_t valueSize = cursor.number(4, "variant dictionary is cut short");
    if (valueSize > 0x7fffffff) {
      fail(KdbxErrorKind::Damaged, "variant dictionary value size");
    }
    const ByteView value = cursor.take(valueSize, "variant dictionary is cut short");
    // Numbers and booleans have a fixed width. Strings, byte arrays and unknown types expect their
    // own size, so the test below can't fail for them.
    const std::size_t expected = type == kVariantUInt32 || type == kVariantInt32   ? 4
                                 : type == kVariantUInt64 || type == kVariantInt64 ? 8
                                 : type == kVariantBool                             ? 1
                                                                                    : valueSize;
    if (valueSize != expected) {
      fail(KdbxErrorKind::Damaged, "variant dictionary value has the wrong size");
    }
    // A repeated key replaces the earlier entry.
    items[std::string(reinterpret_cast<const char*>(key.data()), key.size())] = {type, toByteArray(value)};
  }
}

// Mirrors one entry of readVariantDictionary. The key is written without its terminating zero,
// since its length comes before it.
void putVariant(QByteArray& out, std::uint8_t type, const char* key, const QByteArray& value) {
  out.append(static_cast<char>(type));
  putNumber(out, std::strlen(key), 4);
  out.append(key);
  putNumber(out, static_cast<std::uint64_t>(value.size()), 4);
  out.append(value);
}

QByteArray numberBytes(std::uint64_t value, std::size_t size) {
  QByteArray out;
  putNumber(out, value, size);
  return out;
}

// Collects the entries a known derivation needs and copies them out of the dictionary. Ranges are
// not judged here; checkKdfLimits has to run before the result is used.
KdbxKdfParameters readKdfParameters(const QByteArray& raw) {
  const auto items = readVariantDictionary(raw);
  // Returns null for an absent entry, but a present one of the wrong type is an error even when
  // the entry is optional.
  auto item = [&](const char* key, std::uint8_t type) -> const QByteArray* {
    const auto it = items.find(key);
    if (it == items.end()) {
      return nullptr;
    }
    if (it->second.type != type) {
      fail(KdbxErrorKind::Damaged, "key derivation parameter has the wrong type");
    }
    return &it->second.value;
  };
  // The reference points into items and is valid only until readKdfParameters returns.
  auto required = [&](const char* key, std::uint8_t type) -> const QByteArray& {
    const QByteArray* value = item(key, type);
    if (value == nullptr) {
      fail(KdbxErrorKind::Damaged, "key derivation parameter is missing");
    }
    return *value;
  };
  // The id is read first because it decides which other entries are required.
  const QByteArray& uuid = required("$UUID", kVariantBytes);
  KdbxKdfParameters kdf;
  kdf.uuid = KdbxUuid::fromBytes(uuid);
  // Two ids select the same derivation. The one found is kept in kdf.uuid, so that
  // writeKdfParameters can write it back unchanged.
  if (sameUuid(uuid, kAesKdf) || sameUuid(uuid, kAesKdf4)) {
    kdf.kind = KdbxKdfKind::AesKdf;
    kdf.rounds = numberOf(required("R", kVariantUInt64));
    kdf.salt = required("S", kVariantBytes);
    return kdf;
  }
  if (sameUuid(uuid, kArgon2d) || sameUuid(uuid, kArgon2id)) {
    kdf.kind = sameUuid(uuid, kArgon2d) ? KdbxKdfKind::Argon2d : KdbxKdfKind::Argon2id;
    kdf.salt = required("S", kVariantBytes);
    // The narrowing loses nothing: the dictionary reader has already made sure that a value of
    // this type is 4 bytes long.
    kdf.parallelism = static_cast<std::uint32_t>(numberOf(required("P", kVariantUInt32)));
    kdf.memoryBytes = numberOf(required("M", kVariantUInt64));
    kdf.iterations = numberOf(required("I", kVariantUInt64));
    kdf.version = static_cast<std::uint32_t>(numberOf(required("V", kVariantUInt32)));
    if (const QByteArray* secret = item("K", kVariantBytes)) {
      kdf.secretKey = *secret;
    }
    if (const QByteArray* data = item("A", kVariantBytes)) {
      kdf.associatedData = *data;
    }
    return kdf;
  }
  fail(KdbxErrorKind::Unsupported, "unknown key derivation");
}

// Has to write the names and types that readKdfParameters asks for, or the saved file can't be
// opened again.
QByteArray writeKdfParameters(const KdbxKdfParameters& kdf) {
  QByteArray out;
  putNumber(out, 0x0100, 2);
  if (kdf.kind == KdbxKdfKind::AesKdf) {
    // Parameters without an id get kAesKdf. For Argon2 the id follows from kind, so kdf.uuid plays
    // no part there.
    putVariant(out, kVariantBytes, "$UUID", kdf.uuid.isNull() ? uuidBytes(kAesKdf) : kdf.uuid.toBytes());
    putVariant(out, kVariantUInt64, "R", numberBytes(kdf.rounds, 8));
    putVariant(out, kVariantBytes, "S", kdf.salt);
  } else {
    putVariant(out, kVariantBytes, "$UUID", uuidBytes(kdf.kind == KdbxKdfKind::Argon2d ? kArgon2d : kArgon2id));
    putVariant(out, kVariantBytes, "S", kdf.salt);
    putVariant(out, kVariantUInt32, "P", numberBytes(kdf.parallelism, 4));
    putVariant(out, kVariantUInt64, "M", numberBytes(kdf.memoryBytes, 8));
    putVariant(out, kVariantUInt64, "I", numberBytes(kdf.iterations, 8));
    putVariant(out, kVariantUInt32, "V", numberBytes(kdf.version, 4));
    // Empty optional values are left out, and the reader treats their absence as nothing set.
    if (!kdf.secretKey.isEmpty()) {
      putVariant(out, kVariantBytes, "K", kdf.secretKey);
    }
    if (!kdf.associatedData.isEmpty()) {
      putVariant(out, kVariantBytes, "A", kdf.associatedData);
    }
  }
  // This zero byte is the kVariantEnd type that ends the dictionary.
  out.append('\0');
  return out;
}

// Returns 0 when the system can't tell, and checkKdfLimits then skips the test against half the
// memory. Both factors are widened before multiplying so that a 32-bit long can't overflow.
std::uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

KdbxCipher cipherOf(const QByteArray& id) {
  if (sameUuid(id, kAesCipher)) {
    return KdbxCipher::Aes256;
  }
  if (sameUuid(id, kChaCha20Cipher)) {
    return KdbxCipher::ChaCha20;
  }
  if (sameUuid(id, kTwofishCipher)) {
    return KdbxCipher::Twofish;
  }
  fail(KdbxErrorKind::Unsupported, "unknown cipher");
}

// The inverse of cipherOf; a cipher added to one must be added to the other, to ivSize, to
// decryptorFor and to encrypt.
QByteArray cipherId(KdbxCipher cipher) {
  switch (cipher) {
    case KdbxCipher::ChaCha20:
      return uuidBytes(kChaCha20Cipher);
    case KdbxCipher::Twofish:
      return uuidBytes(kTwofishCipher);
    case KdbxCipher::Aes256:
      break;
  }
  return uuidBytes(kAesCipher);
}

// ChaCha20 takes a 12-byte nonce, while AES and Twofish in CBC mode take one 16-byte block.
std::size_t ivSize(KdbxCipher cipher) { return cipher == KdbxCipher::ChaCha20 ? 12 : 16; }

std::unique_ptr<kdbx_crypto::Decryptor> decryptorFor(KdbxCipher cipher, ByteView key, ByteView iv) {
  switch (cipher) {
    case KdbxCipher::ChaCha20:
      return kdbx_crypto::chacha20Decryptor(key, iv);
    case KdbxCipher::Twofish:
      return kdbx_crypto::twofishCbcDecryptor(key, iv);
    case KdbxCipher::Aes256:
      break;
  }
  return kdbx_crypto::aes256CbcDecryptor(key, iv);
}

// Gathers the whole plain text in one buffer, which version 3 needs because its block list lies
// inside the encrypted data. On false, plain may already hold output, so the result has to be
// checked before it is used.
bool decrypt(KdbxCipher cipher, ByteView key, ByteView iv, ByteView data, SecureBytes& plain) {
  plain.clear();
  const kdbx_crypto::ByteSink collect = [&](ByteView piece) { appendBytes(plain, piece); };
  const auto decryptor = decryptorFor(cipher, key, iv);
  decryptor->update(data, collect);
  return decryptor->finish(collect);
}

// Decrypted content on its way to the payload reader, through the inflater when compressed.
class ContentPipe {
 public:
  // An empty inflater_ means the content is passed straight on. innerHeader is true for version 4,
  // whose payload starts with its own header, and false for version 3.
  ContentPipe(bool compressed, bool innerHeader) : reader_(innerHeader) {
    if (compressed) {
      inflater_.emplace();
    }
  }
  void push(ByteView plain) {
    if (inflater_) {
      inflater_->update(plain, [this](ByteView inflated) { reader_.append(inflated); });
    } else {
      reader_.append(plain);
    }
  }
  // Ends the stages in the order the data flows, so an exception from the inflater keeps the
  // reader from returning a payload.
  KdbxPayload finish() {
    if (inflater_) {
      inflater_->finish();
    }
    return reader_.finish();
  }

 private:
  std::optional<kdbx_crypto::GzipInflater> inflater_;
  KdbxPayloadReader reader_;
};

// ChaCha20 works in place, so it gets a copy of the input; the CBC functions return a buffer of
// their own.
SecureBytes encrypt(KdbxCipher cipher, ByteView key, ByteView iv, ByteView data) {
  switch (cipher) {
    case KdbxCipher::ChaCha20: {
      SecureBytes out = secureCopy(data);
      kdbx_crypto::chacha20(key, iv)->apply(out);
      return out;
    }
    case KdbxCipher::Twofish:
      return kdbx_crypto::twofishCbcEncrypt(key, iv, data);
    case KdbxCipher::Aes256:
      break;
  }
  return kdbx_crypto::aes256CbcEncrypt(key, iv, data);
}

// Joins the parts without separators, as the key hashes require. The result is SecureBytes because
// the parts include key material.
SecureBytes joined(std::initializer_list<ByteView> parts) {
  SecureBytes out;
  for (ByteView part : parts) {
    appendBytes(out, part);
  }
  return out;
}

// Gives each block its own key: SHA-512 over the 8-byte index followed by hmacBase.
SecureBytes blockHmacKey(ByteView hmacBase, std::uint64_t index) {
  SecureBytes input;
  appendLittleEndian(input, index, 8);
  appendBytes(input, hmacBase);
  return kdbx_crypto::sha512(byteView(input));
}

// Covers index, size and data, so a block that was moved or resized fails even if its bytes are
// intact. Swapping blocks 0 and 1 makes both fail. The 12 reserved bytes are the 8-byte index and
// the 4-byte size.
SecureBytes blockHmac(ByteView hmacBase, std::uint64_t index, ByteView data) {
  SecureBytes message;
  message.reserve(data.size() + 12);
  appendLittleEndian(message, index, 8);
  appendLittleEndian(message, data.size(), 4);
  appendBytes(message, data);
  const SecureBytes key = blockHmacKey(hmacBase, index);
  return kdbx_crypto::hmacSha256(byteView(key), byteView(message));
}

struct Header {
  std::map<std::uint8_t, QByteArray> fields;
  std::size_t end = 0;  // bytes of the header, signatures included
};

// sizeBytes is the width of a field's size: 4 in version 4, 2 in version 3. The cursor must come
// straight from unseal, because header.end is taken as an offset from the start of the file.
Header readHeader(Cursor& cursor, std::size_t sizeBytes) {
  Header header;
  while (true) {
    const auto id = static_cast<std::uint8_t>(cursor.number(1, "header is cut short"));
    const std::uint64_t size = cursor.number(sizeBytes, "header is cut short");
    // Checked before the value is copied, since a 4-byte size can claim almost 4 GiB.
    if (size > KdbxLimits::kMaxHeaderField) {
      fail(KdbxErrorKind::OverLimit, "header field is too large");
    }
    const ByteView value = cursor.take(size, "header is cut short");
    if (id == kEndOfHeader) {
      // Taken after the value of the end field, which therefore belongs to the hashed bytes
      // although its content is dropped. A 4-byte value makes this last field 9 bytes long in
      // version 4.
      header.end = cursor.position();
      return header;
    }
    header.fields[id] = toByteArray(value);
  }
}

// The reference points into header, so header must stay alive as long as the result is used.
const QByteArray& requiredField(const Header& header, std::uint8_t id) {
  const auto it = header.fields.find(id);
  if (it == header.fields.end()) {
    fail(KdbxErrorKind::Damaged, "header field is missing");
  }
  return it->second;
}

// A missing field means the content is not compressed; 0 and 1 are the known values.
bool compressionOf(const Header& header) {
  const auto it = header.fields.find(kCompressionFlags);
  if (it == header.fields.end()) {
    return false;
  }
  if (it->second.size() != 4) {
    fail(KdbxErrorKind::Damaged, "compression flags");
  }
  const std::uint64_t flags = numberOf(it->second);
  if (flags > 1) {
    fail(KdbxErrorKind::Unsupported, "unknown compression");
  }
  return flags == 1;
}

// The ids are not compared: deriveKey looks at kind alone, so both AES-KDF ids lead to the same
// key.
bool sameKdf(const KdbxKdfParameters& a, const KdbxKdfParameters& b) {
  return a.kind == b.kind && a.salt == b.salt && a.rounds == b.rounds && a.memoryBytes == b.memoryBytes &&
         a.iterations == b.iterations && a.parallelism == b.parallelism && a.version == b.version &&
         a.secretKey == b.secretKey && a.associatedData == b.associatedData;
}

// A key from an earlier open or save with the very same parameters skips the derivation; one
// made from other credentials simply fails the integrity check as a wrong password does.
SecureBytes deriveOrReuse(const SecureBytes& compositeKey, const KdbxKdfParameters& kdf, const KdbxDerivedKey* known) {
  if (known != nullptr && sameKdf(known->kdf, kdf)) {
    return known->transformedKey;
  }
  return kdbx_file::deriveKey(compositeKey, kdf);
}

// The order of checks decides what the user is told. The plain header hash needs no password, so a
// mismatch means damage and is found before the slow derivation. Once it matches, a failing header
// HMAC is put down to the password.
Unsealed unsealVersion4(ByteView file, Cursor& cursor, const SecureBytes& compositeKey, std::uint16_t minor,
                        const KdbxDerivedKey* known) {
  const Header header = readHeader(cursor, 4);
  const ByteView headerBytes = file.first(header.end);
  const ByteView storedHash = cursor.take(32, "header hash is cut short");
  if (!equalConstantTime(storedHash, byteView(kdbx_crypto::sha256(headerBytes)))) {
    fail(KdbxErrorKind::Damaged, "header hash does not match");
  }
  const ByteView storedHmac = cursor.take(32, "header hmac is cut short");

  Unsealed out;
  out.settings.majorVersion = 4;
  out.settings.minorVersion = minor;
  out.settings.cipher = cipherOf(requiredField(header, kCipherId));
  out.settings.compressed = compressionOf(header);
  const QByteArray& masterSeed = requiredField(header, kMasterSeed);
  const QByteArray& iv = requiredField(header, kEncryptionIv);
  // The cipher must be known by now, since the right iv size depends on it.
  if (masterSeed.size() != 32 || static_cast<std::size_t>(iv.size()) != ivSize(out.settings.cipher)) {
    fail(KdbxErrorKind::Damaged, "master seed or iv has the wrong size");
  }
  out.settings.kdf = readKdfParameters(requiredField(header, kKdfParameters));
  // Must come before the derivation, whose memory and time these values set. deriveKey checks
  // again, but a reused key does not pass through it.
  checkKdfLimits(out.settings.kdf);

  SecureBytes transformed = deriveOrReuse(compositeKey, out.settings.kdf, known);
  const std::uint8_t one = 1;
  // The added byte 1 sets this hash apart from the encryption key below, which is made from the
  // same seed and transformed key.
  const SecureBytes hmacBase =
      kdbx_crypto::sha512(byteView(joined({byteView(masterSeed), byteView(transformed), ByteView(&one, 1)})));
  // The header uses the highest 64-bit index, which the blocks, counting up from 0, don't reach.
  const SecureBytes headerKey = blockHmacKey(byteView(hmacBase), ~0ull);
  if (!equalConstantTime(storedHmac, byteView(kdbx_crypto::hmacSha256(byteView(headerKey), headerBytes)))) {
    fail(KdbxErrorKind::WrongPassword, "header hmac does not match");
  }

  // Every block is authenticated before a byte of it is decrypted; the plain text goes on to
  // the inflater and the payload reader block by block.
  const SecureBytes key = kdbx_crypto::sha256(byteView(joined({byteView(masterSeed), byteView(transformed)})));
  const auto decryptor = decryptorFor(out.settings.cipher, byteView(key), byteView(iv));
  ContentPipe pipe(out.settings.compressed, true);
  const kdbx_crypto::ByteSink toPipe = [&pipe](ByteView plain) { pipe.push(plain); };
  // The index is not stored in the file; it is counted here and goes into the HMAC. The loop ends
  // only at an empty block, so a file cut off between two blocks fails in take.
  for (std::uint64_t index = 0;; ++index) {
    const ByteView hmac = cursor.take(32, "block is cut short");
    const std::uint64_t size = cursor.number(4, "block is cut short");
    if (size > 0x7fffffff) {
      fail(KdbxErrorKind::Damaged, "block size is negative");
    }
    if (size > KdbxLimits::kMaxBlock) {
      fail(KdbxErrorKind::OverLimit, "block is too large");
    }
    const ByteView data = cursor.take(size, "block is cut short");
    if (!equalConstantTime(hmac, byteView(blockHmac(byteView(hmacBase), index, data)))) {
      fail(KdbxErrorKind::Damaged, "block hmac does not match");
    }
    // Tested after the HMAC, so the end marker is authenticated like any other block.
    if (size == 0) {
      break;
    }
    decryptor->update(data, toPipe);
  }
  // The header HMAC has already confirmed the key, so a failure here is damage and not a wrong
  // password.
  if (!decryptor->finish(toPipe)) {
    fail(KdbxErrorKind::Damaged, "payload does not decrypt");
  }
  // Has to follow decryptor->finish, which may still send its last plain text into the pipe.
  out.payload = pipe.finish();
  // transformed is moved away here, after the hashes that need it have been made.
  out.key = {out.settings.kdf, std::move(transformed)};
  return out;
}

// Version 3 has no keyed check before the payload, so the whole payload is decrypted before the
// password can be judged. Damage to the first encrypted bytes therefore also shows up as a wrong
// password.
Unsealed unsealVersion3(ByteView file, Cursor& cursor, const SecureBytes& compositeKey, std::uint16_t minor,
                        const KdbxDerivedKey* known) {
  const Header header = readHeader(cursor, 2);
  Unsealed out;
  out.settings.majorVersion = 3;
  out.settings.minorVersion = minor;
  out.settings.cipher = cipherOf(requiredField(header, kCipherId));
  out.settings.compressed = compressionOf(header);
  const QByteArray& masterSeed = requiredField(header, kMasterSeed);
  const QByteArray& iv = requiredField(header, kEncryptionIv);
  const QByteArray& rounds = requiredField(header, kTransformRounds);
  const QByteArray& startBytes = requiredField(header, kStreamStartBytes);
  const QByteArray& streamIdField = requiredField(header, kInnerRandomStreamId);
  if (masterSeed.size() != 32 || static_cast<std::size_t>(iv.size()) != ivSize(out.settings.cipher) ||
      rounds.size() != 8 || startBytes.size() != 32 || streamIdField.size() != 4) {
    fail(KdbxErrorKind::Damaged, "header field has the wrong size");
  }
  // Version 3 has no parameter dictionary. Its fields are put into the same structure, so that the
  // limits, key reuse and a later seal work as for version 4.
  out.settings.kdf.kind = KdbxKdfKind::AesKdf;
  out.settings.kdf.uuid = KdbxUuid::fromBytes(uuidBytes(kAesKdf));
  out.settings.kdf.rounds = numberOf(rounds);
  out.settings.kdf.salt = requiredField(header, kTransformSeed);
  const auto streamId = static_cast<std::uint32_t>(numberOf(streamIdField));
  SecureBytes streamKey = secureCopy(byteView(requiredField(header, kProtectedStreamKey)));
  if (streamId != 0 && streamId != 2 && streamId != 3) {
    fail(KdbxErrorKind::Unsupported, "unknown inner stream");
  }
  checkKdfLimits(out.settings.kdf);

  SecureBytes transformed = deriveOrReuse(compositeKey, out.settings.kdf, known);
  const SecureBytes key = kdbx_crypto::sha256(byteView(joined({byteView(masterSeed), byteView(transformed)})));
  SecureBytes plain;
  const ByteView encrypted = cursor.take(cursor.remaining(), "payload is cut short");
  // A wrong key can already make decrypt fail, hence the same error for all three tests. The size
  // test must come before the comparison, which reads 32 bytes.
  if (!decrypt(out.settings.cipher, byteView(key), byteView(iv), encrypted, plain) || plain.size() < 32 ||
      !equalConstantTime(ByteView(plain.data(), 32), byteView(startBytes))) {
    fail(KdbxErrorKind::WrongPassword, "stream start bytes do not match");
  }

  // The blocks start after the 32 start bytes. This cursor looks into plain, which must not change
  // while the loop runs.
  Cursor blocks(ByteView(plain.data(), plain.size()).subspan(32));
  ContentPipe pipe(out.settings.compressed, false);
  for (std::uint64_t index = 0;; ++index) {
    // Here the index is stored and must count up from 0: a block numbered 2 right after block 0 is
    // refused.
    if (blocks.number(4, "hashed block is cut short") != index) {
      fail(KdbxErrorKind::Damaged, "hashed block out of order");
    }
    const ByteView hash = blocks.take(32, "hashed block is cut short");
    const std::uint64_t size = blocks.number(4, "hashed block is cut short");
    if (size > 0x7fffffff) {
      fail(KdbxErrorKind::Damaged, "hashed block size is negative");
    }
    if (size > KdbxLimits::kMaxBlock) {
      fail(KdbxErrorKind::OverLimit, "hashed block is too large");
    }
    if (size == 0) {
      // The closing block has no data to hash, and its hash field must be all zeros.
      if (std::any_of(hash.begin(), hash.end(), [](std::uint8_t b) { return b != 0; })) {
        fail(KdbxErrorKind::Damaged, "final hashed block");
      }
      break;
    }
    const ByteView data = blocks.take(size, "hashed block is cut short");
    if (!equalConstantTime(hash, byteView(kdbx_crypto::sha256(data)))) {
      fail(KdbxErrorKind::Damaged, "hashed block does not match");
    }
    pipe.push(data);
  }
  out.payload = pipe.finish();
  // Set after pipe.finish, whose result replaces the whole payload. In version 3 the stream id and
  // key come from the outer header.
  out.payload.streamId = streamId;
  out.payload.streamKey = std::move(streamKey);
  // The header is not checked against a stored hash here; its hash is handed to the caller
  // instead.
  out.headerHash = kdbx_crypto::sha256(file.first(header.end));
  out.key = {out.settings.kdf, std::move(transformed)};
  return out;
}

}  // namespace

// Bounds the work a file can demand. Readers call it before deriving, and deriveKey calls it for
// parameters from elsewhere. The AES branch returns early because the remaining values apply to
// Argon2.
void checkKdfLimits(const KdbxKdfParameters& kdf) {
  if (kdf.kind == KdbxKdfKind::AesKdf) {
    if (kdf.rounds > KdbxLimits::kMaxAesKdfRounds) {
      fail(KdbxErrorKind::OverLimit, "aes-kdf rounds over the limit");
    }
    if (kdf.salt.size() != 32) {
      fail(KdbxErrorKind::Damaged, "aes-kdf seed has the wrong size");
    }
    return;
  }
  // These are the Argon2 versions 1.0 and 1.3.
  if (kdf.version != 0x10 && kdf.version != 0x13) {
    fail(KdbxErrorKind::Unsupported, "unknown argon2 version");
  }
  const std::uint64_t halfMemory = physicalMemory() / 2;
  // With 8 GiB of physical memory, a file that asks for 5 GiB is refused even if the fixed limit
  // would allow it.
  if (kdf.memoryBytes > KdbxLimits::kMaxArgon2Memory || (halfMemory > 0 && kdf.memoryBytes > halfMemory)) {
    fail(KdbxErrorKind::OverLimit, "argon2 memory over the limit");
  }
  // Divides because the product could wrap around 64 bits: 2^33 bytes times 2^32 passes would give
  // 0. Rounding down does no harm: with a limit of 10 and 3 passes the quotient is 3, so 4 is
  // refused (12) and 3 passes (9). Zero passes skip this test and are refused below.
  if (kdf.iterations > 0 && kdf.memoryBytes > KdbxLimits::kMaxArgon2MemoryTimesIterations / kdf.iterations) {
    fail(KdbxErrorKind::OverLimit, "argon2 memory times passes over the limit");
  }
  if (kdf.parallelism > KdbxLimits::kMaxArgon2Lanes) {
    fail(KdbxErrorKind::OverLimit, "argon2 lanes over the limit");
  }
  if (kdf.salt.size() < 8 || kdf.salt.size() > 64) {
    fail(KdbxErrorKind::OverLimit, "argon2 salt size outside the limits");
  }
  // The upper bound on passes lets deriveKey narrow them to 32 bits without loss.
  if (kdf.parallelism == 0 || kdf.iterations == 0 || kdf.iterations > 0xffffffffull) {
    fail(KdbxErrorKind::Damaged, "argon2 parameters out of range");
  }
}

SecureBytes deriveKey(const SecureBytes& compositeKey, const KdbxKdfParameters& kdf) {
  checkKdfLimits(kdf);
  if (kdf.kind == KdbxKdfKind::AesKdf) {
    return kdbx_crypto::aesKdf(byteView(compositeKey), byteView(kdf.salt), kdf.rounds);
  }
  kdbx_crypto::Argon2Parameters p;
  p.type = kdf.kind == KdbxKdfKind::Argon2d ? kdbx_crypto::Argon2Type::D : kdbx_crypto::Argon2Type::ID;
  p.version = kdf.version;
  // Argon2 counts memory in KiB: 67108864 bytes become 65536, and a remainder below 1024 bytes is
  // dropped.
  p.memoryKiB = static_cast<std::uint32_t>(kdf.memoryBytes / 1024);
  p.iterations = static_cast<std::uint32_t>(kdf.iterations);
  p.lanes = kdf.parallelism;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Lanes change the resulting key, threads just the speed. With 4 lanes on 2 cores, 2 threads do
  // the work and the key stays the same. hardware_concurrency may return 0, hence the minimum of 1
  // above.
  p.threads = std::min(kdf.parallelism, cores);
  p.salt = kdf.salt;
  p.secret = kdf.secretKey;
  p.associatedData = kdf.associatedData;
  return kdbx_crypto::argon2(byteView(compositeKey), p);
}

// Takes a size instead of the data, so a caller can use it before loading the file.
void checkFileSize(std::uint64_t size) {
  if (size > KdbxLimits::kMaxFileBytes) {
    fail(KdbxErrorKind::OverLimit, "file is too large");
  }
}

// known may be null; otherwise its key is used when its parameters match those in the file.
Unsealed unseal(ByteView file, const SecureBytes& compositeKey, const KdbxDerivedKey* known) {
  checkFileSize(file.size());
  Cursor cursor(file);
  const std::uint64_t signature1 = cursor.number(4, "file is too short");
  const std::uint64_t signature2 = cursor.number(4, "file is too short");
  if (signature1 != kSignature1) {
    fail(KdbxErrorKind::Damaged, "not a vault file");
  }
  if (signature2 != kSignature2) {
    fail(KdbxErrorKind::Unsupported, "vault file of another generation");
  }
  // The minor version comes first in the file: 01 00 04 00 is version 4.1.
  const auto minor = static_cast<std::uint16_t>(cursor.number(2, "file is too short"));
  const auto major = static_cast<std::uint16_t>(cursor.number(2, "file is too short"));
  // A newer minor version of 4 is refused, while version 3 is read whatever its minor number.
  if (major == 4 && minor <= 1) {
    return unsealVersion4(file, cursor, compositeKey, minor, known);
  }
  if (major == 3) {
    return unsealVersion3(file, cursor, compositeKey, minor, known);
  }
  fail(KdbxErrorKind::Unsupported, "unknown file version");
}

// Saves with an already derived key, so no password is needed. The payload must already be in
// version 4 form, with its inner header.
QByteArray seal(ByteView payload, KdbxCipher cipher, bool compressed, const KdbxDerivedKey& key,
                bool alreadyCompressed) {
  // A new seed and iv for each save give a new encryption key even though the transformed key and
  // its salt are reused.
  const QByteArray masterSeed = kdbx_crypto::randomBytes(32);
  const QByteArray iv = kdbx_crypto::randomBytes(ivSize(cipher));

  QByteArray header;
  putNumber(header, kSignature1, 4);
  putNumber(header, kSignature2, 4);
  // Minor version 1, then major version 4, in the order unseal reads them.
  putNumber(header, 1, 2);
  putNumber(header, 4, 2);
  auto field = [&](std::uint8_t id, const QByteArray& value) {
    header.append(static_cast<char>(id));
    putNumber(header, static_cast<std::uint64_t>(value.size()), 4);
    header.append(value);
  };
  field(kCipherId, cipherId(cipher));
  field(kCompressionFlags, numberBytes(compressed ? 1 : 0, 4));
  field(kMasterSeed, masterSeed);
  field(kEncryptionIv, iv);
  field(kKdfParameters, writeKdfParameters(key.kdf));
  // Even the end field and its value are covered by the hash and HMAC, so the header must be
  // complete before they are computed.
  field(kEndOfHeader, QByteArray("\r\n\r\n"));

  const std::uint8_t one = 1;
  const SecureBytes hmacBase =
      kdbx_crypto::sha512(byteView(joined({byteView(masterSeed), byteView(key.transformedKey), ByteView(&one, 1)})));
  const SecureBytes headerKey = blockHmacKey(byteView(hmacBase), ~0ull);
  QByteArray out = header;
  out.append(toByteArray(byteView(kdbx_crypto::sha256(byteView(header)))));
  out.append(toByteArray(byteView(kdbx_crypto::hmacSha256(byteView(headerKey), byteView(header)))));

  const SecureBytes cipherKey =
      kdbx_crypto::sha256(byteView(joined({byteView(masterSeed), byteView(key.transformedKey)})));
  // When the caller has already compressed the payload it is encrypted as it is, while the header
  // still marks it as compressed.
  const SecureBytes encrypted = compressed && !alreadyCompressed
                                    ? encrypt(cipher, byteView(cipherKey), byteView(iv),
                                              byteView(kdbx_crypto::gzipCompress(payload)))
                                    : encrypt(cipher, byteView(cipherKey), byteView(iv), payload);
  // Each block adds 36 bytes: a 32-byte HMAC and a 4-byte size. The 80 bytes leave room for a
  // partial block and the closing one, 72 bytes together.
  out.reserve(out.size() + static_cast<qsizetype>(encrypted.size() + encrypted.size() / kWriteBlockSize * 36 + 80));
  std::size_t offset = 0;
  for (std::uint64_t index = 0;; ++index) {
    // 2.5 MiB of encrypted data gives blocks of 1, 1, 0.5 and 0 MiB; exactly 1 MiB gives one full
    // block and the empty one.
    const std::size_t size = std::min(kWriteBlockSize, encrypted.size() - offset);
    const ByteView data = ByteView(encrypted.data(), encrypted.size()).subspan(offset, size);
    out.append(toByteArray(byteView(blockHmac(byteView(hmacBase), index, data))));
    putNumber(out, size, 4);
    out.append(toByteArray(data));
    offset += size;
    // Tested after writing, because the reader needs the empty block and its HMAC as the end
    // marker.
    if (size == 0) {
      break;
    }
  }
  return out;
}

// Makes the stream for protected values inside the payload. Id 0 means there is none and gives a
// null pointer, which callers must expect.
std::unique_ptr<kdbx_crypto::KeyStream> innerStream(std::uint32_t id, ByteView key) {
  if (id == 3) {
    const SecureBytes hash = kdbx_crypto::sha512(key);
    // Of the 64 hash bytes, the first 32 are the key and the next 12 the nonce; the last 20 are
    // not used.
    return kdbx_crypto::chacha20(ByteView(hash.data(), 32), ByteView(hash.data() + 32, 12));
  }
  if (id == 2) {
    const SecureBytes hash = kdbx_crypto::sha256(key);
    return kdbx_crypto::salsa20(byteView(hash), ByteView(kSalsa20Nonce, 8));
  }
  if (id == 0) {
    return nullptr;
  }
  fail(KdbxErrorKind::Unsupported, "unknown inner stream");
}

}  // namespace kdbx_file
