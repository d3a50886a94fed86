/*
 * Supplies hashes, random bytes, ciphers, key derivation and gzip on top of OpenSSL, libgcrypt,
 * libargon2 and zlib. AES and Twofish exist as whole-buffer calls and as streaming decryptors. A
 * streaming object takes its input in order through update, passes plain pieces to a sink and
 * needs a closing finish, which tells whether the data ended properly. Library errors are thrown
 * as KdbxError through fail, while bad padding comes back as false. Small owner types free the
 * library handles when an exception unwinds.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

#include <argon2.h>
#include <gcrypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_secure_heap.h"

void wipeMemory(void* data, std::size_t size) {
  if (data != nullptr && size > 0) {
    // Unlike a plain memset before a free, this call is not optimized away.
    OPENSSL_cleanse(data, size);
  }
}

void appendBytes(SecureBytes& target, ByteView bytes) {
  // An empty view may hold a null pointer, which must not reach memcpy.
  if (bytes.empty()) {
    return;
  }
  const std::size_t at = target.size();
  // Growing at least twofold keeps many small appends cheap: with capacity 100 and size 90, adding
  // 20 reserves 200, not 110. Growth moves the data, so bytes must not point into target.
  if (target.capacity() < at + bytes.size()) {
    target.reserve(std::max(at + bytes.size(), target.capacity() * 2));
  }
  target.resize(at + bytes.size());
  std::memcpy(target.data() + at, bytes.data(), bytes.size());
}

// Lowest byte first: 0x1234 with size 4 gives 34 12 00 00. The size may be at most 8, since
// shifting a 64-bit value by 64 or more is undefined.
void appendLittleEndian(SecureBytes& target, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    target.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

namespace kdbx_crypto {
namespace {

[[noreturn]] void fail(KdbxErrorKind kind, const char* detail) { throw KdbxError(kind, detail); }

// libgcrypt wants its version check before other use, and its settings before initialization is
// declared finished. If the check throws, the once flag stays unset and the next call tries again.
void ensureGcrypt() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
      fail(KdbxErrorKind::Unsupported, "libgcrypt version mismatch");
    }
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

// The context is null when its allocation fails, so users test it before the first call; freeing
// null does nothing.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

struct GcryHandle {
  GcryHandle() = default;
  // A copy would close the same handle a second time.
  GcryHandle(const GcryHandle&) = delete;
  GcryHandle& operator=(const GcryHandle&) = delete;
  gcry_cipher_hd_t handle = nullptr;
  ~GcryHandle() {
    if (handle != nullptr) {
      gcry_cipher_close(handle);
    }
  }
};

void openGcry(GcryHandle& h, int algorithm, int mode, ByteView key, ByteView iv) {
  ensureGcrypt();
  // The order matters: open, then key, then IV. If a later step fails, the handle is already in h,
  // whose destructor closes it while the exception unwinds.
  if (gcry_cipher_open(&h.handle, algorithm, mode, 0) != 0 || gcry_cipher_setkey(h.handle, key.data(), key.size()) != 0 ||
      gcry_cipher_setiv(h.handle, iv.data(), iv.size()) != 0) {
    fail(KdbxErrorKind::Unsupported, "cipher setup failed");
  }
}

void requireSize(ByteView bytes, std::size_t size, const char* detail) {
  if (bytes.size() != size) {
    fail(KdbxErrorKind::Damaged, detail);
  }
}

// Runs a whole message through one context. On failure ok is false and the result empty; the
// caller decides whether that is an exception or an answer.
SecureBytes evpCrypt(const EVP_CIPHER* cipher, bool encrypt, ByteView key, ByteView iv, ByteView input, bool& ok) {
  CipherContext c;
  // Encrypting adds up to one 16-byte block of padding, so the output needs room beyond the input
  // size.
  SecureBytes out(input.size() + 32);
  int produced = 0;
  int tail = 0;
  ok = c.ctx != nullptr && EVP_CipherInit_ex(c.ctx, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
       EVP_CipherUpdate(c.ctx, out.data(), &produced, input.data(), static_cast<int>(input.size())) == 1 &&
       EVP_CipherFinal_ex(c.ctx, out.data() + produced, &tail) == 1;
  out.resize(ok ? static_cast<std::size_t>(produced + tail) : 0);
  return out;
}

class ChaCha20Stream final : public KeyStream {
 public:
  ChaCha20Stream(ByteView key, ByteView nonce, std::uint32_t counter) {
    requireSize(key, 32, "chacha20 key size");
    requireSize(nonce, 12, "chacha20 nonce size");
    // OpenSSL takes the block counter and the nonce as one 16-byte IV: four counter bytes, lowest
    // first, then the 12 of the nonce.
    std::uint8_t iv[16];
    for (int i = 0; i < 4; ++i) {
      iv[i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    std::memcpy(iv + 4, nonce.data(), 12);
    if (c_.ctx == nullptr || EVP_EncryptInit_ex(c_.ctx, EVP_chacha20(), nullptr, key.data(), iv) != 1) {
      fail(KdbxErrorKind::Unsupported, "chacha20 setup failed");
    }
  }
  // Works in place. The key stream carries on from call to call, so pieces may have any size but
  // must come in order.
  void apply(std::uint8_t* data, std::size_t size) override {
    while (size > 0) {
      // OpenSSL takes the length as an int; pieces of 1 GiB stay within it.
      const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
      int produced = 0;
      if (EVP_EncryptUpdate(c_.ctx, data, &produced, data, chunk) != 1) {
        fail(KdbxErrorKind::Unsupported, "chacha20 failed");
      }
      data += chunk;
      size -= static_cast<std::size_t>(chunk);
    }
  }

 private:
  CipherContext c_;
};

class Salsa20Stream final : public KeyStream {
 public:
  Salsa20Stream(ByteView key, ByteView nonce) {
    requireSize(key, 32, "salsa20 key size");
    requireSize(nonce, 8, "salsa20 nonce size");
    openGcry(h_, GCRY_CIPHER_SALSA20, GCRY_CIPHER_MODE_STREAM, key, nonce);
  }
  void apply(std::uint8_t* data, std::size_t size) override {
    // With a null input libgcrypt encrypts the buffer in place. The stream position carries on
    // here as well.
    if (size > 0 && gcry_cipher_encrypt(h_.handle, data, size, nullptr, 0) != 0) {
      fail(KdbxErrorKind::Unsupported, "salsa20 failed");
    }
  }

 private:
  GcryHandle h_;
};

// zlib's own state holds plain text too, so it lives on the wiping heap.
voidpf zlibAlloc(voidpf, uInt items, uInt size) { return secureHeapAllocate(static_cast<std::size_t>(items) * size); }
// Must stay paired with zlibAlloc, whose blocks come from the same heap.
void zlibFree(voidpf, voidpf address) { secureHeapFree(address); }

}  // namespace

SecureBytes sha256(ByteView data) {
  SecureBytes out(32);
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha256(), nullptr) != 1) {
    fail(KdbxErrorKind::Unsupported, "sha256 failed");
  }
  return out;
}

SecureBytes sha512(ByteView data) {
  SecureBytes out(64);
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), out.data(), &size, EVP_sha512(), nullptr) != 1) {
    fail(KdbxErrorKind::Unsupported, "sha512 failed");
  }
  return out;
}

SecureBytes hmacSha256(ByteView key, ByteView data) {
  SecureBytes out(32);
  std::size_t size = out.size();
  if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(), data.data(), data.size(), out.data(),
                out.size(), &size) == nullptr) {
    fail(KdbxErrorKind::Unsupported, "hmac failed");
  }
  return out;
}

QByteArray randomBytes(std::size_t count) {
  QByteArray out(static_cast<qsizetype>(count), '\0');
  // A failing source throws, so the zero-filled array is never handed out as random.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    fail(KdbxErrorKind::Unsupported, "random source failed");
  }
  return out;
}

bool equalConstantTime(ByteView a, ByteView b) {
  // The comparison takes the same time wherever the bytes differ; only a difference in length ends
  // it early.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

SecureBytes aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plain) {
  requireSize(key, 32, "aes key size");
  requireSize(iv, 16, "aes iv size");
  bool ok = false;
  // OpenSSL adds the block padding itself, which is its default; the Twofish functions below do it
  // by hand.
  SecureBytes out = evpCrypt(EVP_aes_256_cbc(), true, key, iv, plain, ok);
  if (!ok) {
    fail(KdbxErrorKind::Unsupported, "aes encryption failed");
  }
  return out;
}

bool aes256CbcDecrypt(ByteView key, ByteView iv, ByteView cipher, SecureBytes& plain) {
  requireSize(key, 32, "aes key size");
  requireSize(iv, 16, "aes iv size");
  bool ok = false;
  // A failed decryption leaves plain empty, whatever it held before.
  plain = evpCrypt(EVP_aes_256_cbc(), false, key, iv, cipher, ok);
  return ok;
}

SecureBytes twofishCbcEncrypt(ByteView key, ByteView iv, ByteView plain) {
  requireSize(key, 32, "twofish key size");
  requireSize(iv, 16, "twofish iv size");
  GcryHandle h;
  openGcry(h, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, key, iv);
  // There is always padding, so decryption can tell where the text ends: 20 bytes get 12 more, and
  // 32 bytes get a full block of 16.
  const std::size_t pad = 16 - plain.size() % 16;
  SecureBytes out(plain.begin(), plain.end());
  out.insert(out.end(), pad, static_cast<std::uint8_t>(pad));
  if (gcry_cipher_encrypt(h.handle, out.data(), out.size(), nullptr, 0) != 0) {
    fail(KdbxErrorKind::Unsupported, "twofish encryption failed");
  }
  return out;
}

bool twofishCbcDecrypt(ByteView key, ByteView iv, ByteView cipher, SecureBytes& plain) {
  requireSize(key, 32, "twofish key size");
  requireSize(iv, 16, "twofish iv size");
  plain.clear();
  // Padding makes even an empty text one block long, so an empty or uneven input cannot be right.
  if (cipher.empty() || cipher.size() % 16 != 0) {
    return false;
  }
  GcryHandle h;
  openGcry(h, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, key, iv);
  SecureBytes out(cipher.begin(), cipher.end());
  if (gcry_cipher_decrypt(h.handle, out.data(), out.size(), nullptr, 0) != 0) {
    return false;
  }
  // The last byte gives the padding's length, and that many bytes must all hold it: a final 3
  // needs three 3s. With the bound of 16 and at least one block, the subtraction below cannot
  // wrap.
  const std::size_t pad = out.back();
  if (pad == 0 || pad > 16) {
    return false;
  }
  for (std::size_t i = out.size() - pad; i < out.size(); ++i) {
    if (out[i] != pad) {
      return false;
    }
  }
  out.resize(out.size() - pad);
  // Handed over only after the padding has passed, so a false return leaves plain empty.
  plain = std::move(out);
  return true;
}

std::unique_ptr<KeyStream> chacha20(ByteView key, ByteView nonce, std::uint32_t counter) {
  return std::make_unique<ChaCha20Stream>(key, nonce, counter);
}

std::unique_ptr<KeyStream> salsa20(ByteView key, ByteView nonce) { return std::make_unique<Salsa20Stream>(key, nonce); }

// The seed is the AES key and the key is the data. Each round encrypts the previous round's
// result, and the last one is hashed; with 0 rounds the key itself is hashed.
SecureBytes aesKdf(ByteView key, ByteView seed, std::uint64_t rounds) {
  requireSize(key, 32, "aes-kdf key size");
  requireSize(seed, 32, "aes-kdf seed size");
  CipherContext c;
  if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_ecb(), nullptr, seed.data(), nullptr) != 1) {
    fail(KdbxErrorKind::Unsupported, "aes-kdf setup failed");
  }
  // The 32 bytes are exactly two blocks, and no final call follows that would add padding.
  EVP_CIPHER_CTX_set_padding(c.ctx, 0);
  SecureBytes block(key.begin(), key.end());
  for (std::uint64_t i = 0; i < rounds; ++i) {
    int produced = 0;
    // ECB does not chain, so the two halves are transformed independently of each other. The
    // context is set up once and reused for all rounds.
    if (EVP_EncryptUpdate(c.ctx, block.data(), &produced, block.data(), 32) != 1) {
      fail(KdbxErrorKind::Unsupported, "aes-kdf failed");
    }
  }
  return sha256(byteView(block));
}

SecureBytes argon2(ByteView password, const Argon2Parameters& p, std::size_t tagLength) {
  SecureBytes out(tagLength);
  // The context takes pointers to mutable data, so the inputs are copied; password and secret go
  // into SecureBytes.
  SecureBytes pwd(password.begin(), password.end());
  QByteArray salt = p.salt;
  SecureBytes secret(byteView(p.secret).begin(), byteView(p.secret).end());
  QByteArray ad = p.associatedData;
  // Zeroed, so the allocator callbacks are null and the library allocates its working memory
  // itself.
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = static_cast<std::uint32_t>(out.size());
  ctx.pwd = pwd.data();
  ctx.pwdlen = static_cast<std::uint32_t>(pwd.size());
  ctx.salt = reinterpret_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  ctx.secret = secret.empty() ? nullptr : secret.data();
  ctx.secretlen = static_cast<std::uint32_t>(secret.size());
  ctx.ad = ad.isEmpty() ? nullptr : reinterpret_cast<std::uint8_t*>(ad.data());
  ctx.adlen = static_cast<std::uint32_t>(ad.size());
  ctx.t_cost = p.iterations;
  ctx.m_cost = p.memoryKiB;
  // Lanes are part of the computation and change the result; threads only set how many run in
  // parallel.
  ctx.lanes = p.lanes;
  ctx.threads = p.threads;
  ctx.version = p.version;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  // Any type other than D is computed as Argon2id.
  const int result = argon2_ctx(&ctx, p.type == Argon2Type::D ? Argon2_d : Argon2_id);
  // Kept apart from refused parameters: the values may be valid and merely ask for more memory
  // than there is.
  if (result == ARGON2_MEMORY_ALLOCATION_ERROR) {
    fail(KdbxErrorKind::OverLimit, "argon2 could not allocate its memory");
  }
  if (result != ARGON2_OK) {
    fail(KdbxErrorKind::Unsupported, "argon2 refused the parameters");
  }
  return out;
}

SecureBytes gzipCompress(ByteView data) {
  z_stream z{};
  z.zalloc = zlibAlloc;
  z.zfree = zlibFree;
  // 31 is the largest window, 15, plus 16, which asks zlib for a gzip header and trailer.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    fail(KdbxErrorKind::Unsupported, "deflate setup failed");
  }
  // The bound covers the worst case for this stream, so a single call with Z_FINISH can end it. It
  // must be asked after the setup.
  SecureBytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  const std::size_t produced = out.size() - z.avail_out;
  // Ended before the result is checked, so the state is freed when fail throws as well.
  deflateEnd(&z);
  if (result != Z_STREAM_END) {
    fail(KdbxErrorKind::Unsupported, "deflate failed");
  }
  out.resize(produced);
  return out;
}

namespace {

// 64 KiB, the step in which the streaming classes work. It must stay a multiple of 16, because the
// Twofish decryptor cuts its input into whole blocks by it.
constexpr std::size_t kChunk = std::size_t(1) << 16;

class EvpCbcDecryptor final : public Decryptor {
 public:
  EvpCbcDecryptor(ByteView key, ByteView iv) {
    requireSize(key, 32, "aes key size");
    requireSize(iv, 16, "aes iv size");
    if (c_.ctx == nullptr || EVP_DecryptInit_ex(c_.ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
      fail(KdbxErrorKind::Unsupported, "aes setup failed");
    }
  }
  void update(ByteView cipher, const ByteSink& out) override {
    while (!cipher.empty()) {
      const std::size_t size = std::min(cipher.size(), kChunk);
      int produced = 0;
      if (EVP_DecryptUpdate(c_.ctx, buffer_.data(), &produced, cipher.data(), static_cast<int>(size)) != 1) {
        fail(KdbxErrorKind::Damaged, "payload does not decrypt");
      }
      // The amount can differ from the input: OpenSSL holds back the last block until it knows
      // whether padding follows. The view points into buffer_, which the next round overwrites, so
      // the sink must use or copy it at once.
      emit(produced, out);
      cipher = cipher.subspan(size);
    }
  }
  bool finish(const ByteSink& out) override {
    int produced = 0;
    // Checks and strips the padding. By then update has passed on all the earlier text, so on
    // false the caller has to discard what it received.
    if (EVP_DecryptFinal_ex(c_.ctx, buffer_.data(), &produced) != 1) {
      return false;
    }
    emit(produced, out);
    return true;
  }

 private:
  void emit(int produced, const ByteSink& out) {
    if (produced > 0) {
      out(ByteView(buffer_.data(), static_cast<std::size_t>(produced)));
    }
  }
  CipherContext c_;
  SecureBytes buffer_ = SecureBytes(kChunk + 32);
};

// libgcrypt does not handle the padding here, so pending_ keeps back the last block, or a part of
// one, until finish.
class TwofishCbcDecryptor final : public Decryptor {
 public:
  TwofishCbcDecryptor(ByteView key, ByteView iv) {
    requireSize(key, 32, "twofish key size");
    requireSize(iv, 16, "twofish iv size");
    openGcry(h_, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, key, iv);
  }
  void update(ByteView cipher, const ByteSink& out) override {
    appendBytes(pending_, cipher);
    // Every whole block but the last, which may be the padded one.
    const std::size_t ready = pending_.empty() ? 0 : (pending_.size() - 1) / 16 * 16;
    // Holds back 1 to 16 bytes: of 40 pending, 32 are ready and 8 stay; of 32, 16 are ready and 16
    // stay.
    for (std::size_t at = 0; at < ready; at += kChunk) {
      const std::size_t size = std::min(kChunk, ready - at);
      if (gcry_cipher_decrypt(h_.handle, pending_.data() + at, size, nullptr, 0) != 0) {
        fail(KdbxErrorKind::Damaged, "payload does not decrypt");
      }
      out(ByteView(pending_.data() + at, size));
    }
    // The decrypted bytes are wiped first, because erase only moves the tail forward and would
    // leave plain text in the unused capacity.
    wipeMemory(pending_.data(), ready);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(ready));
  }
  bool finish(const ByteSink& out) override {
    // Anything but exactly one block left means the input was empty or not a multiple of 16 long.
    if (pending_.size() != 16 || gcry_cipher_decrypt(h_.handle, pending_.data(), 16, nullptr, 0) != 0) {
      return false;
    }
    const std::size_t pad = pending_.back();
    if (pad == 0 || pad > 16) {
      return false;
    }
    for (std::size_t i = 16 - pad; i < 16; ++i) {
      if (pending_[i] != pad) {
        return false;
      }
    }
    // With a padding of 16 the block holds no text, and the sink is not called.
    if (pad < 16) {
      out(ByteView(pending_.data(), 16 - pad));
    }
    return true;
  }

 private:
  GcryHandle h_;
  SecureBytes pending_;
};

class ChaCha20Decryptor final : public Decryptor {
 public:
  ChaCha20Decryptor(ByteView key, ByteView nonce) : stream_(key, nonce, 0) {}
  void update(ByteView cipher, const ByteSink& out) override {
    while (!cipher.empty()) {
      const std::size_t size = std::min(cipher.size(), kChunk);
      // The input is read-only and apply works in place, hence the copy.
      std::memcpy(buffer_.data(), cipher.data(), size);
      stream_.apply(buffer_.data(), size);
      out(ByteView(buffer_.data(), size));
      cipher = cipher.subspan(size);
    }
  }
  // A stream cipher has no padding and nothing is held back, so there is nothing to check at the
  // end.
  bool finish(const ByteSink&) override { return true; }

 private:
  ChaCha20Stream stream_;
  SecureBytes buffer_ = SecureBytes(kChunk);
};

}  // namespace

std::unique_ptr<Decryptor> aes256CbcDecryptor(ByteView key, ByteView iv) {
  return std::make_unique<EvpCbcDecryptor>(key, iv);
}

std::unique_ptr<Decryptor> twofishCbcDecryptor(ByteView key, ByteView iv) {
  return std::make_unique<TwofishCbcDecryptor>(key, iv);
}

std::unique_ptr<Decryptor> chacha20Decryptor(ByteView key, ByteView nonce) {
  return std::make_unique<ChaCha20Decryptor>(key, nonce);
}

struct GzipInflater::State {
  z_stream z{};
  // Set once inflateInit2 has succeeded, so the destructor does not end a stream that was never
  // set up.
  bool open = false;
  bool ended = false;
  SecureBytes chunk = SecureBytes(kChunk);
  ~State() {
    if (open) {
      inflateEnd(&z);
    }
  }
};

GzipInflater::GzipInflater() : state_(std::make_unique<State>()) {
  // The allocators must be in place before inflateInit2, which already allocates through them.
  state_->z.zalloc = zlibAlloc;
  state_->z.zfree = zlibFree;
  if (inflateInit2(&state_->z, 31) != Z_OK) {
    fail(KdbxErrorKind::Unsupported, "inflate setup failed");
  }
  state_->open = true;
}

// Defaulted here, where State is complete; unique_ptr needs that to delete it.
GzipInflater::~GzipInflater() = default;

void GzipInflater::update(ByteView compressed, const ByteSink& out) {
  State& s = *state_;
  // After the end of the gzip stream, remaining input is ignored, in later calls too.
  while (!s.ended && !compressed.empty()) {
    // zlib counts its input in a 32-bit field, so a larger view goes in pieces of 1 GiB.
    const std::size_t piece = std::min<std::size_t>(compressed.size(), std::size_t(1) << 30);
    s.z.next_in = const_cast<Bytef*>(compressed.data());
    s.z.avail_in = static_cast<uInt>(piece);
    // Repeats even when the input is used up, since zlib may still hold output that did not fit
    // into one chunk.
    while (true) {
      s.z.next_out = s.chunk.data();
      s.z.avail_out = static_cast<uInt>(s.chunk.size());
      const int result = inflate(&s.z, Z_NO_FLUSH);
      const std::size_t produced = s.chunk.size() - s.z.avail_out;
      // Z_BUF_ERROR only says that no progress was possible and is handled below, not treated as
      // damage.
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        fail(KdbxErrorKind::Damaged, "compressed payload is damaged");
      }
      if (produced > 0) {
        out(ByteView(s.chunk.data(), produced));
      }
      if (result == Z_STREAM_END) {
        s.ended = true;
        break;
      }
      if (produced == 0 && (result == Z_BUF_ERROR || s.z.avail_in == 0)) {
        break;  // wants more input
      }
    }
    // Advances by what zlib really took, the piece less its unread rest.
    compressed = compressed.subspan(piece - s.z.avail_in);
    if (!s.ended && s.z.avail_in > 0) {
      fail(KdbxErrorKind::Damaged, "compressed payload is damaged");
    }
  }
}

void GzipInflater::finish() {
  // The end is reached only after zlib has checked the trailer's checksum and length, so this also
  // catches a stream cut off within the trailer.
  if (!state_->ended) {
    fail(KdbxErrorKind::Damaged, "compressed payload is cut short");
  }
}

SecureBytes gzipDecompress(ByteView data, std::size_t maxOutput) {
  SecureBytes out;
  GzipInflater inflater;
  inflater.update(data, [&](ByteView piece) {
    // Checked before appending, so a small input that inflates enormously stops within one chunk
    // of the limit. Exactly maxOutput bytes are still accepted.
    if (out.size() + piece.size() > maxOutput) {
      fail(KdbxErrorKind::OverLimit, "payload inflates past the limit");
    }
    appendBytes(out, piece);
  });
  inflater.finish();
  return out;
}

}  // namespace kdbx_crypto
