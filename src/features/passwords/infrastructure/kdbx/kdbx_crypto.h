#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Allocator that wipes every buffer before handing it back, so key material and decrypted
// content never linger in freed memory (vector growth included).
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n);
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const { return true; }
};

void wipeMemory(void* data, std::size_t size);

template <typename T>
void WipingAllocator<T>::deallocate(T* p, std::size_t n) {
  wipeMemory(p, n * sizeof(T));
  std::allocator<T>().deallocate(p, n);
}

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView byteView(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}
inline ByteView byteView(const SecureBytes& bytes) { return {bytes.data(), bytes.size()}; }
inline SecureBytes secureCopy(ByteView bytes) { return SecureBytes(bytes.begin(), bytes.end()); }
inline QByteArray toByteArray(ByteView bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}
void appendBytes(SecureBytes& target, ByteView bytes);
// Appends the low `size` bytes of value, least significant first.
void appendLittleEndian(SecureBytes& target, std::uint64_t value, std::size_t size);

// The primitives the vault format needs, on OpenSSL, libargon2 and libgcrypt. Every function
// throws KdbxError (kind Damaged for bad input, Unsupported for a library refusal).
namespace kdbx_crypto {

SecureBytes sha256(ByteView data);
SecureBytes sha512(ByteView data);
SecureBytes hmacSha256(ByteView key, ByteView data);
QByteArray randomBytes(std::size_t count);
bool equalConstantTime(ByteView a, ByteView b);

// Block ciphers in CBC mode with PKCS#7 padding. Decryption returns false on a bad padding.
SecureBytes aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plain);
bool aes256CbcDecrypt(ByteView key, ByteView iv, ByteView cipher, SecureBytes& plain);
SecureBytes twofishCbcEncrypt(ByteView key, ByteView iv, ByteView plain);
bool twofishCbcDecrypt(ByteView key, ByteView iv, ByteView cipher, SecureBytes& plain);

// A key stream applied in place; successive calls continue the stream.
class KeyStream {
 public:
  virtual ~KeyStream() = default;
  virtual void apply(std::uint8_t* data, std::size_t size) = 0;
  void apply(SecureBytes& data) { apply(data.data(), data.size()); }
};

// ChaCha20 with a 32-byte key, a 12-byte nonce and a 32-bit block counter to start from.
std::unique_ptr<KeyStream> chacha20(ByteView key, ByteView nonce, std::uint32_t counter = 0);
// Salsa20 with a 32-byte key and an 8-byte nonce, block counter from zero.
std::unique_ptr<KeyStream> salsa20(ByteView key, ByteView nonce);

// AES-KDF: the 32-byte key encrypted `rounds` times with AES-256-ECB under the seed, then SHA-256.
SecureBytes aesKdf(ByteView key, ByteView seed, std::uint64_t rounds);

enum class Argon2Type { D, ID };
struct Argon2Parameters {
  Argon2Type type = Argon2Type::D;
  std::uint32_t version = 0x13;
  std::uint32_t memoryKiB = 0;
  std::uint32_t iterations = 0;
  std::uint32_t lanes = 0;
  std::uint32_t threads = 0;
  QByteArray salt;
  QByteArray secret;
  QByteArray associatedData;
};
SecureBytes argon2(ByteView password, const Argon2Parameters& parameters, std::size_t tagLength = 32);

// Receives output a piece at a time; throwing stops the work that feeds it.
using ByteSink = std::function<void(ByteView)>;

// Decrypts a payload handed over in pieces and passes the plain text on as it comes. The CBC
// ciphers hold the last block back until finish(), which checks the padding (false when bad).
class Decryptor {
 public:
  virtual ~Decryptor() = default;
  virtual void update(ByteView cipher, const ByteSink& out) = 0;
  virtual bool finish(const ByteSink& out) = 0;
};
std::unique_ptr<Decryptor> aes256CbcDecryptor(ByteView key, ByteView iv);
std::unique_ptr<Decryptor> twofishCbcDecryptor(ByteView key, ByteView iv);
std::unique_ptr<Decryptor> chacha20Decryptor(ByteView key, ByteView nonce);

// Inflates a gzip stream handed over in pieces and passes the output on in pieces of at most
// 64 KiB, so the receiver sees every byte as it grows and can stop a bomb early. Bytes after
// the end of the stream are ignored; finish() fails (Damaged) when the stream did not end.
class GzipInflater {
 public:
  GzipInflater();
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;
  void update(ByteView compressed, const ByteSink& out);
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// gzip framing on zlib. Inflating stops with KdbxError (OverLimit) as soon as the output
// passes maxOutput bytes.
SecureBytes gzipCompress(ByteView data);
SecureBytes gzipDecompress(ByteView data, std::size_t maxOutput);

}  // namespace kdbx_crypto
