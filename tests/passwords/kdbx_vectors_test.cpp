// Published test vectors for the primitives under the vault format.
#include <QByteArray>
#include <array>
#include <gtest/gtest.h>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }
// QByteArray takes the count first, the reverse of the order here.
QByteArray repeated(char byte, int count) { return QByteArray(count, byte); }
QByteArray toHex(const SecureBytes& bytes) { return toByteArray(byteView(bytes)).toHex(); }

TEST(KdbxVectors, HmacSha256MatchesRfc4231) {
  struct Case {
    QByteArray key, data;
    const char* mac;
  };
  // Keys shorter and longer than SHA-256's 64-byte block are both needed: HMAC pads the short ones
  // with zeros but hashes the 131-byte ones first. The last case also has data longer than a
  // block.
  const Case cases[] = {
      {repeated('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {repeated('\xaa', 20), repeated('\xdd', 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeated('\xcd', 50),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {repeated('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {repeated('\xaa', 131),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toHex(kdbx_crypto::hmacSha256(byteView(c.key), byteView(c.data))), QByteArray(c.mac));
  }
  // Truncated output (test case 5): the first 128 bits.
  const SecureBytes truncated = kdbx_crypto::hmacSha256(byteView(repeated('\x0c', 20)), byteView(QByteArray("Test With Truncation")));
  // 32 hex digits are 16 bytes; the function itself returns the full MAC.
  EXPECT_EQ(toHex(truncated).left(32), QByteArray("a3b6167473100ee06e0c796c2955552b"));
}

TEST(KdbxVectors, Argon2MatchesRfc9106WithSecretAndAssociatedData) {
  struct Case {
    kdbx_crypto::Argon2Type type;
    const char* tag;
  };
  const Case cases[] = {
      {kdbx_crypto::Argon2Type::D, "512b391b6f1162975371d30919734294f868e3be3984f3c1a13a4db9fabe4acb"},
      {kdbx_crypto::Argon2Type::ID, "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659"},
  };
  // Both variants get identical input, so the type alone accounts for the different tags. The
  // secret and the associated data are hashed in as well, and leaving either out would change the
  // result.
  for (const Case& c : cases) {
    kdbx_crypto::Argon2Parameters p;
    p.type = c.type;
    p.version = 0x13;
    // In KiB here, whereas the vault settings count bytes. Argon2 needs at least 8 KiB per lane,
    // so 32 is the minimum for four lanes.
    p.memoryKiB = 32;
    p.iterations = 3;
    p.lanes = 4;
    p.threads = 4;
    p.salt = repeated('\x02', 16);
    p.secret = repeated('\x03', 8);
    p.associatedData = repeated('\x04', 12);
    EXPECT_EQ(toHex(kdbx_crypto::argon2(byteView(repeated('\x01', 32)), p)), QByteArray(c.tag));
  }
}

TEST(KdbxVectors, ChaCha20MatchesRfc8439) {
  const QByteArray key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  // Block function test (section 2.3.2): the key stream of block 1.
  SecureBytes block(64, 0);
  // The cipher XORs its key stream into the buffer, so a buffer of zeros ends up holding the key
  // stream itself. The last argument is the counter of the first block.
  kdbx_crypto::chacha20(byteView(key), byteView(hex("000000090000004a00000000")), 1)->apply(block);
  EXPECT_EQ(toHex(block),
            QByteArray("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                       "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));
  // Encryption test (section 2.4.2), fed in uneven pieces to show the stream carries on.
  const QByteArray plain =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.";
  SecureBytes data = secureCopy(byteView(plain));
  auto stream = kdbx_crypto::chacha20(byteView(key), byteView(hex("000000000000004a00000000")), 1);
  // The pieces are 7, 70 and 37 bytes, 114 in all. The first stops inside a 64-byte block and the
  // second crosses into the next, so the stream has to keep its unused 57 bytes between calls;
  // starting a new block per call would garble the rest.
  stream->apply(data.data(), 7);
  stream->apply(data.data() + 7, 70);
  stream->apply(data.data() + 77, data.size() - 77);
  EXPECT_EQ(toHex(data),
            QByteArray("6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                       "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                       "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                       "5af90bbf74a35be6b40b8eedf2785e42874d"));
}

// Salsa20's core functions written out by hand, checked against the cipher's published
// expansion example and then used to check the library's key stream.
std::uint32_t rotl(std::uint32_t v, int c) { return (v << c) | (v >> (32 - c)); }

// Loads 16 little-endian words, mixes them in z and adds the untouched copy in x at the end. The
// top byte is cast before its shift because a value of 128 or more shifted by 24 would overflow
// int.
std::array<std::uint8_t, 64> salsa20Hash(const std::array<std::uint8_t, 64>& in) {
  std::uint32_t x[16];
  std::uint32_t z[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = z[i] = static_cast<std::uint32_t>(in[4 * i] | in[4 * i + 1] << 8 | in[4 * i + 2] << 16) |
                  static_cast<std::uint32_t>(in[4 * i + 3]) << 24;
  }
  // Each step uses words the previous ones have just changed, so their order matters. The rotation
  // counts stay between 1 and 31, where both shifts in rotl are defined.
  auto quarter = [&](int a, int b, int c, int d) {
    z[b] ^= rotl(z[a] + z[d], 7);
    z[c] ^= rotl(z[b] + z[a], 9);
    z[d] ^= rotl(z[c] + z[b], 13);
    z[a] ^= rotl(z[d] + z[c], 18);
  };
  // Each pass makes two rounds, 20 in total: the first four calls mix the columns of the 4 by 4
  // word matrix, the other four its rows.
  for (int round = 0; round < 10; ++round) {
    quarter(0, 4, 8, 12);
    quarter(5, 9, 13, 1);
    quarter(10, 14, 2, 6);
    quarter(15, 3, 7, 11);
    quarter(0, 1, 2, 3);
    quarter(5, 6, 7, 4);
    quarter(10, 11, 8, 9);
    quarter(15, 12, 13, 14);
  }
  std::array<std::uint8_t, 64> out{};
  for (int i = 0; i < 16; ++i) {
    // Without adding the input back, the mixing could be run in reverse. The sum wraps modulo
    // 2^32, as the cipher requires.
    const std::uint32_t v = z[i] + x[i];
    for (int b = 0; b < 4; ++b) {
      out[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  }
  return out;
}

// Fills the 64-byte input block from a 32-byte key and a 16-byte n; put() copies without checking
// lengths, so callers must pass exactly those sizes. The constant's four pieces go to bytes 0, 20,
// 40 and 60, which are the diagonal words, with the key halves at 4 and 44 and n at 24.
std::array<std::uint8_t, 64> salsa20Expand(const QByteArray& key, const QByteArray& n) {
  const char* sigma = "expand 32-byte k";
  std::array<std::uint8_t, 64> in{};
  auto put = [&](int at, const char* bytes, int size) {
    for (int i = 0; i < size; ++i) {
      in[at + i] = static_cast<std::uint8_t>(bytes[i]);
    }
  };
  put(0, sigma, 4);
  put(4, key.constData(), 16);
  put(20, sigma + 4, 4);
  put(24, n.constData(), 16);
  put(40, sigma + 8, 4);
  put(44, key.constData() + 16, 16);
  put(60, sigma + 12, 4);
  return salsa20Hash(in);
}

// Counts upwards from the given value, so sequence(201, 16) holds 201 to 216. The cast keeps the
// low eight bits, which preserves values above 127 even where char is signed.
QByteArray sequence(int from, int count) {
  QByteArray out;
  for (int i = 0; i < count; ++i) {
    out.append(static_cast<char>(from + i));
  }
  return out;
}

TEST(KdbxVectors, Salsa20MatchesThePublishedExpansion) {
  const std::array<std::uint8_t, 64> expected{
      69,  37,  68,  39,  41,  15,  107, 193, 255, 139, 122, 6,   170, 233, 217, 98,  89,  144, 182, 106, 21, 51,
      200, 65,  239, 49,  222, 34,  215, 114, 40,  126, 104, 197, 7,   225, 197, 153, 31,  2,   102, 78,  76, 176,
      84,  245, 246, 184, 177, 160, 133, 130, 6,   72,  149, 119, 192, 195, 132, 236, 234, 103, 246, 74};
  EXPECT_EQ(salsa20Expand(sequence(1, 16) + sequence(201, 16), sequence(101, 16)), expected);

  // The library's stream: block i is the expansion of the nonce and the block counter i.
  const QByteArray key = sequence(7, 32);
  const QByteArray nonce = sequence(60, 8);
  // Three blocks of zeros, so applying the cipher leaves the bare key stream, and the counter has
  // to advance twice.
  SecureBytes stream(3 * 64, 0);
  kdbx_crypto::salsa20(byteView(key), byteView(nonce))->apply(stream);
  for (int block = 0; block < 3; ++block) {
    // The 16 bytes are the 8-byte nonce and an 8-byte little-endian counter. The block number fits
    // its lowest byte, so the other seven are zero: block 2 appends 02 00 00 00 00 00 00 00.
    QByteArray n = nonce;
    n.append(static_cast<char>(block));
    n.append(QByteArray(7, '\0'));
    const auto expectedBlock = salsa20Expand(key, n);
    EXPECT_TRUE(std::equal(expectedBlock.begin(), expectedBlock.end(), stream.begin() + block * 64)) << block;
  }
}

}  // namespace
