// Damaged and hostile files end in a clear error, never a crash or an unbounded allocation.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <iostream>

#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "passwords/kdbx_test_support.h"

namespace {

// Used both to build the files and to open them, so a refusal comes from the damage and not from
// the password.
const QString kHostilePassword = QStringLiteral("hostile-test");

// Seals any payload with valid hashes under the shared password, so the reader gets as far as the
// content. With alreadyCompressed the bytes are stored unchanged in a file marked as compressed,
// which allows a handmade or broken gzip stream.
QByteArray sealed(const QByteArray& payload, bool compressed = true, bool alreadyCompressed = false) {
  return kdbx_file::seal(byteView(payload), KdbxCipher::Aes256, compressed, cheapDerivedKey(kHostilePassword),
                         alreadyCompressed);
}

QByteArray sampleFile() {
  KdbxDatabase db = sampleDatabase(kHostilePassword);
  return db.save();
}

// Overwrites `size` bytes in place, lowest byte first: the value 2 with size 2 becomes 02 00. The
// caller must make sure that `at + size` stays within the array.
void setNumber(QByteArray& bytes, int at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<char>(value >> (8 * i));
  }
}

TEST(KdbxHostile, TruncationAtEveryHeaderBoundaryIsDamaged) {
  const QByteArray file = sampleFile();
  const KdbxLayout layout = layoutOf(file);
  // These cuts fall inside the signatures and the version, and at 12, where the first header field
  // begins.
  std::vector<int> cuts = {0, 3, 4, 8, 10, 12};
  for (int start : layout.headerFieldStarts) {
    // A field is one id byte, four length bytes and then its data. The cuts fall before the field,
    // after the id, within the length, before the data and one byte into it.
    cuts.insert(cuts.end(), {start, start + 1, start + 3, start + 5, start + 6});
  }
  // After the header come a 32-byte hash and a 32-byte HMAC, then blocks that start with a 32-byte
  // HMAC and a 4-byte length. Cutting 36 bytes off the end removes exactly the empty last block,
  // so a file without its end mark must not pass as complete.
  cuts.insert(cuts.end(), {layout.headerEnd - 1, layout.headerEnd, layout.headerEnd + 16, layout.headerEnd + 32,
                           layout.firstBlock, layout.firstBlock + 20, layout.firstBlock + 32, layout.firstBlock + 36,
                           layout.firstBlock + 100, static_cast<int>(file.size()) - 36, static_cast<int>(file.size()) - 1});
  for (int cut : cuts) {
    EXPECT_EQ(openError(file.left(cut), kHostilePassword), KdbxErrorKind::Damaged) << "cut at " << cut;
  }
}

TEST(KdbxHostile, FlippedHeaderAndBlockBytesAreRefused) {
  const QByteArray file = sampleFile();
  const KdbxLayout layout = layoutOf(file);
  struct Case {
    int at;
    KdbxErrorKind kind;
  };
  // The kind tells which check fails first. The header hash needs no key, so a mismatch means
  // damage. The header HMAC depends on the password, so a mismatch there is reported as a wrong
  // password.
  std::vector<Case> cases = {{0, KdbxErrorKind::Damaged},
                             {5, KdbxErrorKind::Unsupported},  // second signature: another generation
                             {10, KdbxErrorKind::Unsupported},  // major version
                             {layout.headerEnd + 3, KdbxErrorKind::Damaged},  // stored header hash
                             {layout.headerEnd + 40, KdbxErrorKind::WrongPassword},  // stored header HMAC
                             {layout.firstBlock + 3, KdbxErrorKind::Damaged},  // block HMAC
                             {layout.firstBlock + 40, KdbxErrorKind::Damaged},  // block data
                             {static_cast<int>(file.size()) - 10, KdbxErrorKind::Damaged}};  // final block HMAC
  for (const Case& c : cases) {
    QByteArray flipped = file;
    // Flipping a single bit is enough: at byte 10 it turns major version 4 into 36.
    flipped[c.at] = static_cast<char>(flipped[c.at] ^ 0x20);
    EXPECT_EQ(openError(flipped, kHostilePassword), c.kind) << "byte " << c.at;
  }
  // Any header byte: the stored hash no longer matches, or a length field now runs past the
  // file or over the field limit.
  for (int at = 12; at < layout.headerEnd; ++at) {
    QByteArray flipped = file;
    // In the top byte of a length this adds 2^31, which breaks the field limit. Elsewhere the flip
    // may only upset the hash, so both kinds are accepted.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x80);
    const auto kind = openError(flipped, kHostilePassword);
    EXPECT_TRUE(kind == KdbxErrorKind::Damaged || kind == KdbxErrorKind::OverLimit) << "byte " << at;
  }
}

// The costs stand in the header in the clear and have to be read before the password can be
// checked. The limits must therefore apply before any memory is taken or any round is run.
TEST(KdbxHostile, CostlyKeyDerivationIsRefusedBeforeItRuns) {
  struct Case {
    const char* name;
    KdbxKdfParameters kdf;
    KdbxErrorKind kind;
  };
  auto argon = [](std::uint64_t memory, std::uint64_t iterations, std::uint32_t lanes) {
    return KdbxKdfParameters::argon2d(memory, iterations, lanes);
  };
  // This and the two salt variants use a modest 1 MiB and one pass, so that the version or the
  // salt is the only reason to refuse.
  KdbxKdfParameters version = argon(1 << 20, 1, 1);
  version.version = 0x14;
  KdbxKdfParameters shortSalt = argon(1 << 20, 1, 1);
  shortSalt.salt = QByteArray(4, 'x');
  KdbxKdfParameters longSalt = argon(1 << 20, 1, 1);
  longSalt.salt = QByteArray(65, 'x');
  KdbxKdfParameters idHuge = KdbxKdfParameters::argon2id(1ull << 40, 1, 2);
  // Memory and passes are also limited together: 1 GiB with 65 passes asks for 65 GiB of work and
  // is refused.
  const Case cases[] = {
      {"memory over 2 GiB", argon((2ull << 30) + 1024, 1, 2), KdbxErrorKind::OverLimit},
      {"memory of 1 TiB", idHuge, KdbxErrorKind::OverLimit},
      {"memory times passes", argon(1ull << 30, 65, 2), KdbxErrorKind::OverLimit},
      {"passes near 2^64", argon(1ull << 20, ~0ull, 2), KdbxErrorKind::OverLimit},
      {"lanes", argon(1ull << 30, 1, 257), KdbxErrorKind::OverLimit},
      {"version", version, KdbxErrorKind::Unsupported},
      {"short salt", shortSalt, KdbxErrorKind::OverLimit},
      {"long salt", longSalt, KdbxErrorKind::OverLimit},
      {"aes rounds", KdbxKdfParameters::aesKdf((1ull << 31) + 1), KdbxErrorKind::OverLimit},
      {"aes rounds near 2^64", KdbxKdfParameters::aesKdf(~0ull), KdbxErrorKind::OverLimit},
  };
  for (const Case& c : cases) {
    // The header is written whole, its SHA-256 included; only the parameters are hostile.
    const QByteArray file = kdbx_file::seal(byteView(innerHeader()), KdbxCipher::Aes256, false,
                                            KdbxDerivedKey{c.kdf, SecureBytes(32, 7)});
    // The sealing key is arbitrary and does not belong to the password. If the parameters were
    // accepted, the derivation would run and end as a wrong password, so the expected kind shows
    // that the refusal came earlier.
    EXPECT_EQ(openError(file, kHostilePassword), c.kind) << c.name;
  }
}

TEST(KdbxHostile, HugeLengthFieldsAreRefused) {
  const QByteArray file = sampleFile();
  const KdbxLayout layout = layoutOf(file);
  struct Case {
    int at;
    std::uint64_t value;
    KdbxErrorKind kind;
    bool rehash;
  };
  // Header lengths are checked while the fields are read, before the hash, so the hash need not be
  // renewed. For a block, 0xFFFFFFFF is -1 as a signed number and counts as damage, 64 MiB + 1 is
  // over the limit, and 1 MiB is allowed but runs past the end of the file.
  const Case cases[] = {
      {layout.headerFieldStarts[0] + 1, 0xFFFFFFFFu, KdbxErrorKind::OverLimit, false},
      {layout.headerFieldStarts[0] + 1, (1u << 20) + 1, KdbxErrorKind::OverLimit, false},
      {layout.headerFieldStarts[1] + 1, 0x7FFFFFF0u, KdbxErrorKind::OverLimit, false},
      {layout.firstBlock + 32, 0xFFFFFFFFu, KdbxErrorKind::Damaged, false},
      {layout.firstBlock + 32, 0x7FFFFFFFu, KdbxErrorKind::OverLimit, false},
      {layout.firstBlock + 32, (64u << 20) + 1, KdbxErrorKind::OverLimit, false},
      {layout.firstBlock + 32, 1u << 20, KdbxErrorKind::Damaged, false},
  };
  for (const Case& c : cases) {
    QByteArray changed = file;
    setNumber(changed, c.at, c.value, 4);
    if (c.rehash) {
      rehashHeader(changed);
    }
    EXPECT_EQ(openError(changed, kHostilePassword), c.kind) << "offset " << c.at << " value " << c.value;
  }
  // Inner header lengths past the payload.
  QByteArray inner = innerHeader();
  // The changed payload is sealed again with valid hashes, so it is the inner length check that
  // has to refuse it.
  setNumber(inner, 10, 0xFFFFFFFFu, 4);
  EXPECT_EQ(openError(sealed(inner), kHostilePassword), KdbxErrorKind::Damaged);
}

TEST(KdbxHostile, UnknownCipherAndVersionsAreUnsupported) {
  QByteArray cipher = sampleFile();
  const KdbxLayout layout = layoutOf(cipher);
  // Makes sure that the first field is the cipher id. The replacement below relies on this to hit
  // the 16-byte value after the id byte and the length.
  ASSERT_EQ(cipher[layout.headerFieldStarts[0]], '\x02');
  cipher.replace(layout.headerFieldStarts[0] + 5, 16, QByteArray(16, '\x5a'));
  // Without a fresh hash the file would be refused as damaged before the cipher is looked at. The
  // header HMAC stays wrong, so the cipher must also be checked before the password.
  rehashHeader(cipher);
  EXPECT_EQ(openError(cipher, kHostilePassword), KdbxErrorKind::Unsupported);

  QByteArray newer = sampleFile();
  // The minor version is in bytes 8 and 9, the major in 10 and 11. No new hash is needed, because
  // the version is judged first.
  setNumber(newer, 8, 2, 2);  // 4.2
  EXPECT_EQ(openError(newer, kHostilePassword), KdbxErrorKind::Unsupported);
  QByteArray older = sampleFile();
  setNumber(older, 10, 2, 2);  // 2.x
  EXPECT_EQ(openError(older, kHostilePassword), KdbxErrorKind::Unsupported);
  EXPECT_EQ(openError(QByteArray(), kHostilePassword), KdbxErrorKind::Damaged);
  EXPECT_EQ(openError(QByteArray("plain text, not a vault at all"), kHostilePassword), KdbxErrorKind::Damaged);
}

// A gzip stream of `mebibytes` MiB of zeros, made without deflating them all: a fully flushed
// raw deflate block of 1 MiB of zeros is the same bytes every time, so it is repeated. The
// trailer is left as zeros (the check of the stream's CRC comes last).
QByteArray gzipOfZeros(int mebibytes) {
  z_stream z{};
  // The negative window size asks for raw deflate without a zlib header, since the gzip header is
  // put in front by hand.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<unsigned char> zeros(1 << 20, 0);
  std::vector<unsigned char> out(1 << 20);
  z.next_in = zeros.data();
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // A full flush ends on a byte boundary and forgets earlier data. That is why copies of the block
  // can be joined, and none of them is marked as the last.
  EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
  const QByteArray block(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size() - z.avail_out));
  deflateEnd(&z);
  QByteArray stream = QByteArray::fromHex("1f8b0800000000000003");
  for (int i = 0; i < mebibytes; ++i) {
    stream += block;
  }
  // The two bytes are an empty final block, which ends the deflate stream properly after the
  // repeated ones.
  return stream + QByteArray::fromHex("0300") + QByteArray(8, '\0');
}

TEST(KdbxHostile, GzipBombStopsAtTheInflateLimit) {
  const QByteArray bomb = gzipOfZeros(513);
  // The file itself must be small, so that only counting the inflated bytes can reveal its size.
  ASSERT_LT(bomb.size(), 2 << 20);

  EXPECT_EQ(openError(sealed(bomb, true, true), kHostilePassword), KdbxErrorKind::OverLimit);
  // Not gzip at all, and gzip cut short.
  EXPECT_EQ(openError(sealed("not gzip", true, true), kHostilePassword), KdbxErrorKind::Damaged);
  // 4 MiB is within the limit, so the refusal here comes from the missing end of the stream.
  const QByteArray small = gzipOfZeros(4);
  EXPECT_EQ(openError(sealed(small.left(small.size() / 2), true, true), kHostilePassword), KdbxErrorKind::Damaged);
}

TEST(KdbxHostile, XmlWithDoctypeOrEntitiesIsRefused) {
  const QByteArray entities =
      "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">"
      "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>"
      "<KeePassFile><Meta><DatabaseName>&b;&ext;</DatabaseName></Meta><Root><Group><Name>r</Name></Group></Root>"
      "</KeePassFile>";
  // The declaration alone is enough for a refusal, so neither the nested entities nor the external
  // one is ever expanded.
  EXPECT_EQ(openError(sealed(innerHeader() + entities), kHostilePassword), KdbxErrorKind::Damaged);
  const QByteArray undeclared =
      "<KeePassFile><Meta><DatabaseName>&undeclared;</DatabaseName></Meta><Root><Group/></Root></KeePassFile>";
  // An entity reference without a declaration stays literal text: nothing is expanded.
  KdbxDatabase db =
      KdbxDatabase::open(sealed(innerHeader() + undeclared), KdbxCredentials::fromPassword(kHostilePassword));
  EXPECT_EQ(db.name(), "&undeclared;");
  // Well-formed XML with another root element counts as damaged, just like XML that breaks off.
  const QByteArray notVault = "<Other/>";
  EXPECT_EQ(openError(sealed(innerHeader() + notVault), kHostilePassword), KdbxErrorKind::Damaged);
  const QByteArray broken = "<KeePassFile><Meta>";
  EXPECT_EQ(openError(sealed(innerHeader() + broken), kHostilePassword), KdbxErrorKind::Damaged);
}

// Each group is the only child of the one before it, so the depth equals the number of groups. The
// closing tags follow in a loop of their own.
QByteArray nestedGroups(int depth) {
  QByteArray xml = "<KeePassFile><Meta><DatabaseName>deep</DatabaseName></Meta><Root>";
  for (int i = 0; i < depth; ++i) {
    xml += "<Group><Name>g</Name>";
  }
  for (int i = 0; i < depth; ++i) {
    xml += "</Group>";
  }
  return xml + "</Root></KeePassFile>";
}

TEST(KdbxHostile, GroupNestingIsBounded) {
  const QByteArray ok = sealed(innerHeader() + nestedGroups(1000));
  KdbxDatabase db = KdbxDatabase::open(ok, KdbxCredentials::fromPassword(kHostilePassword));
  // groups() lists nested groups too, so 1000 levels give 1000 entries. One level more is refused,
  // which pins the limit exactly.
  EXPECT_EQ(db.groups().size(), 1000u);
  EXPECT_EQ(openError(sealed(innerHeader() + nestedGroups(1001)), kHostilePassword), KdbxErrorKind::OverLimit);
  // With this depth, code that calls itself for each level before checking the limit could run out
  // of stack.
  EXPECT_EQ(openError(sealed(innerHeader() + nestedGroups(200000)), kHostilePassword), KdbxErrorKind::OverLimit);
}

// A gzip stream of the prefix, `mebibytes` MiB of one byte and the suffix, made without
// deflating it all: each part is a fully flushed raw deflate stream, so a 1 MiB block can be
// repeated. The trailer is left as zeros: a reader that got that far failed already.
QByteArray gzipOfRun(const QByteArray& prefix, char fill, int mebibytes, const QByteArray& suffix) {
  // Compresses one part with a stream of its own, so its back references cannot reach into another
  // part. The parts can then be joined in any number.
  auto deflated = [](const QByteArray& input, int flush) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // The 4096 spare bytes leave room for input that does not shrink, so that a single deflate
    // call is enough.
    std::vector<unsigned char> out(input.size() + 4096);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    const QByteArray block(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size() - z.avail_out));
    deflateEnd(&z);
    return block;
  };
  const QByteArray block = deflated(QByteArray(1 << 20, fill), Z_FULL_FLUSH);
  QByteArray stream = QByteArray::fromHex("1f8b0800000000000003") + deflated(prefix, Z_FULL_FLUSH);
  for (int i = 0; i < mebibytes; ++i) {
    stream += block;
  }
  // Only the suffix is finished, which marks the end of the deflate stream. The parts before it
  // are merely flushed and leave it open.
  return stream + deflated(suffix, Z_FINISH) + QByteArray(8, '\0');
}

// How opening a file ended, and the peak memory it took on top of what the process held.
struct Measured {
  int outcome = -1;  // a KdbxErrorKind, or kOpened
  // The growth of ru_maxrss, which Linux gives in KiB.
  long peakKiB = 0;
};
// Shares a field with the KdbxErrorKind values, so it must differ from each of them, and also from
// 200 and -1, which openMeasured uses.
constexpr int kOpened = 100;

// Opens the bytes in a child process, so each case's peak resident size (getrusage) is its own.
Measured openMeasured(const QByteArray& bytes, const QString& password) {
  // The pipe carries the result back, since the child's memory is not shared with the parent.
  int channel[2];
  EXPECT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  // The child leaves through _exit, so it neither goes on with the remaining tests nor flushes
  // output buffers copied from the parent.
  if (child == 0) {
    ::close(channel[0]);
    // Taken before opening, so that what the child already held, the file's bytes included, is not
    // counted.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    // 200 stays in place when something other than a KdbxError is thrown, and matches no expected
    // outcome.
    long report[2] = {200, 0};
    try {
      KdbxDatabase::open(bytes, KdbxCredentials::fromPassword(password));
      report[0] = kOpened;
    } catch (const KdbxError& error) {
      report[0] = static_cast<long>(error.kind());
    } catch (...) {
    }
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    report[1] = after.ru_maxrss - before.ru_maxrss;
    (void)!::write(channel[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(channel[1]);
  // Stays -1 if the child dies before it writes. The read then returns 0 bytes, because the parent
  // has closed its own write end; otherwise it would wait forever.
  long report[2] = {-1, 0};
  EXPECT_EQ(::read(channel[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
  ::close(channel[0]);
  // The status is collected only so that no dead child is left behind. How the opening ended is
  // known from the pipe.
  int status = 0;
  ::waitpid(child, &status, 0);
  return {static_cast<int>(report[0]), report[1]};
}

// Puts the content into a single root group, so that a case only has to supply the part it is
// about.
QByteArray keePassXml(const QByteArray& rootGroupContent) {
  return "<KeePassFile><Meta><DatabaseName>h</DatabaseName></Meta><Root><Group><Name>r</Name>" + rootGroupContent +
         "</Group></Root></KeePassFile>";
}

// Each file either opens or ends in a clear error, with its work bounded before it starts: the
// key derivation by its parameters, the inflated content, the XML, one value in it, its
// elements, items and nesting. Peak memory stays under 300 MB beyond the key derivation's own.
TEST(KdbxHostile, EveryHostileFileEndsWithinItsLimits) {
  const QByteArray header = innerHeader();
  // The key is arbitrary, so accepted parameters run in full and end as WrongPassword, while
  // refused ones end as OverLimit.
  auto withKdf = [&](const KdbxKdfParameters& kdf) {
    return kdbx_file::seal(byteView(header + keePassXml("")), KdbxCipher::Aes256, true,
                           KdbxDerivedKey{kdf, SecureBytes(32, 7)});
  };
  QByteArray manyEntries;
  // The comparison includes the limit itself, so the result holds one entry more than allowed.
  for (std::size_t i = 0; i <= KdbxLimits::kMaxItems; ++i) {
    manyEntries += "<Entry/>";
  }
  // An unknown empty element counts towards the element limit but adds no entry, which keeps this
  // case apart from the one above.
  QByteArray manyElements;
  for (std::size_t i = 0; i <= KdbxLimits::kMaxXmlElements; ++i) {
    manyElements += "<a/>";
  }
  // Each level is ten times the one below: 10 characters, then 100, 1000 and 10,000, so the notes
  // would grow to 100,000. The file is refused for its DOCTYPE before that.
  const QByteArray laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>" +
      keePassXml("<Notes>&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;</Notes>");
  // An inner header field announcing a 256 MiB attachment, then its flags byte.
  const QByteArray binaryBomb = QByteArray::fromHex("030100001000");
  const QByteArray sample = sampleFile();
  const QByteArray xmlHead = "<KeePassFile><Meta/><Root><Group><Name>r</Name><Entry><String><Key>Notes</Key><Value>";
  const QByteArray xmlTail = "</Value></String></Entry></Group></Root></KeePassFile>";
  // The whole XML is small enough to be read, so it is the limit on a single value that applies.
  const QByteArray twentyMiBNotes = xmlHead + QByteArray(20 << 20, 'n') + xmlTail;
  // The reader accepts the ceiling only when it fits into half of the physical memory. With a
  // ceiling of 1 GiB, a 4 GiB machine runs the derivation and one with 1.5 GiB refuses it. The
  // expected outcome follows the machine.
  const bool roomForArgon2Ceiling = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                        static_cast<std::uint64_t>(::sysconf(_SC_PAGE_SIZE)) / 2 >=
                                    KdbxLimits::kMaxArgon2Memory;

  struct Case {
    const char* name;
    QByteArray file;
    int outcome;
    // Memory the key derivation may rightly use, added to the allowance. It stays 0 where the
    // derivation is cheap or refused.
    std::uint64_t kdfMemory = 0;
  };
  // Pairs at and just past a ceiling show where it lies: WrongPassword means the work was done,
  // OverLimit that it was not started. 256 MiB with 17 passes is 4.25 GiB of work, just over the 4
  // GiB of 1 GiB with four passes. The cut at 60 bytes falls inside the opening Root tag. The
  // untouched sample shows that the limits let a normal file through.
  const Case cases[] = {
      {"gzip bomb: 513 MiB of zeros in 1 MB", sealed(gzipOfZeros(513), true, true), int(KdbxErrorKind::OverLimit)},
      {"500 MiB of notes in half a megabyte", sealed(gzipOfRun(header + xmlHead, 'n', 500, xmlTail), true, true),
       int(KdbxErrorKind::OverLimit)},
      {"one value of 20 MiB", sealed(header + twentyMiBNotes), int(KdbxErrorKind::OverLimit)},
      {"an attachment of 256 MiB announced", sealed(binaryBomb + QByteArray(1 << 20, 'x')),
       int(KdbxErrorKind::OverLimit)},
      {"AES-KDF at its ceiling", withKdf(KdbxKdfParameters::aesKdf(KdbxLimits::kMaxAesKdfRounds)),
       int(KdbxErrorKind::WrongPassword)},
      {"AES-KDF past its ceiling", withKdf(KdbxKdfParameters::aesKdf(KdbxLimits::kMaxAesKdfRounds + 1)),
       int(KdbxErrorKind::OverLimit)},
      // A machine with less than twice that memory refuses it up front instead.
      {"Argon2 at its ceilings: 1 GiB, four passes",
       withKdf(KdbxKdfParameters::argon2d(KdbxLimits::kMaxArgon2Memory, 4, 2)),
       roomForArgon2Ceiling ? int(KdbxErrorKind::WrongPassword) : int(KdbxErrorKind::OverLimit),
       KdbxLimits::kMaxArgon2Memory},
      {"Argon2 past its memory", withKdf(KdbxKdfParameters::argon2d(KdbxLimits::kMaxArgon2Memory + 1024, 1, 2)),
       int(KdbxErrorKind::OverLimit)},
      {"Argon2 past its passes", withKdf(KdbxKdfParameters::argon2id(256u << 20, 17, 2)),
       int(KdbxErrorKind::OverLimit)},
      {"1,500 nested groups", sealed(header + nestedGroups(1500)), int(KdbxErrorKind::OverLimit)},
      {"entities that expand", sealed(header + laughs), int(KdbxErrorKind::Damaged)},
      {"too many entries", sealed(header + keePassXml(manyEntries)), int(KdbxErrorKind::OverLimit)},
      {"too many elements", sealed(header + keePassXml(manyElements)), int(KdbxErrorKind::OverLimit)},
      {"file cut in half", sample.left(sample.size() / 2), int(KdbxErrorKind::Damaged)},
      {"XML cut short", sealed(header + keePassXml("<Entry><String><Key>T</Key>").left(60)),
       int(KdbxErrorKind::Damaged)},
      {"the sample itself", sample, kOpened},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A child for each case keeps one peak from hiding the next, since the high-water mark of a
    // process never falls.
    const Measured measured = openMeasured(c.file, kHostilePassword);
    EXPECT_EQ(measured.outcome, c.outcome);
    const double megabytes = static_cast<double>(measured.peakKiB) * 1024.0 / 1e6;
    // Both sides are in millions of bytes. For the 1 GiB case the allowance is 300 + 1073.7, about
    // 1374 MB.
    const double allowed = 300.0 + static_cast<double>(c.kdfMemory) / 1e6;
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory and quarantine count too
    EXPECT_LT(megabytes, allowed);
#else
    (void)allowed;
#endif
    std::cout << "[ measured ] " << c.name << ": peak +" << megabytes << " MB\n";
  }
}

TEST(KdbxHostile, ErrorsCarryFixedTextsAndNoSecrets) {
  KdbxDatabase db = sampleDatabase(kHostilePassword);
  const QByteArray file = db.save();
  // Holds the right password, the wrong guess and other texts that must not turn up in an error.
  const QStringList secrets = {kHostilePassword, "wrong-guess", "密码-Ω-1", "alice@example.com"};
  // The shortened file is tried as well. Its error kind is left open, as only the texts matter
  // here.
  for (const QByteArray& bytes : {file, file.left(file.size() - 50)}) {
    try {
      KdbxDatabase::open(bytes, KdbxCredentials::fromPassword("wrong-guess"));
      ADD_FAILURE() << "opened with a wrong password";
    } catch (const KdbxError& error) {
      // Joins all the texts an error offers, so that the detail meant for logs is searched along
      // with the message.
      const QString all = QString::fromUtf8(error.what()) + QString::fromStdString(error.detail()) + error.message();
      for (const QString& secret : secrets) {
        EXPECT_FALSE(all.contains(secret));
      }
      // The message must depend on the kind alone, which leaves no room in it for data from the
      // file or the password.
      EXPECT_EQ(error.message(), KdbxError::messageFor(error.kind()));
      EXPECT_EQ(QString::fromUtf8(error.what()), error.message());
    }
  }
  const QStringList texts = {KdbxError::messageFor(KdbxErrorKind::WrongPassword),
                             KdbxError::messageFor(KdbxErrorKind::Damaged),
                             KdbxError::messageFor(KdbxErrorKind::Unsupported),
                             KdbxError::messageFor(KdbxErrorKind::OverLimit)};
  // A set drops duplicates, so a size of 4 proves that each kind has a message of its own.
  EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), 4);
}

}  // namespace
