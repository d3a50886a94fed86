// Seeded mutations of whole files and of sealed plain text: every outcome is a database or a
// KdbxError, never a crash or another exception.
#include <random>

#include <gtest/gtest.h>

#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "passwords/kdbx_test_support.h"
#include "support/test_support.h"

namespace {

// The non-ASCII characters also put the text encoding of the password to work, here and in the
// python helper that makes a file with it.
const QString kFuzzPassword = QStringLiteral("fuzz-密码");

// Draws each choice from one seeded generator, so a run can be repeated exactly as long as the
// calls keep their order. Adding a pick or a case changes all the mutations after it.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  // Applies one of four kinds of damage to a copy. The bytes before `from` stay as they are, which
  // lets a caller protect a leading part.
  QByteArray mutate(QByteArray bytes, int from = 0) {
    if (bytes.size() <= from) {
      return bytes;
    }
    switch (pick(4)) {
      case 0: {  // flip a few bits
        // One to three flips. Two may hit the same bit and cancel out, so the result can equal the
        // input and still open.
        const int flips = 1 + pick(3);
        for (int i = 0; i < flips; ++i) {
          const int at = from + pick(static_cast<int>(bytes.size()) - from);
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << pick(8)));
        }
        return bytes;
      }
      case 1:  // truncate
        // The new length lies between `from` and one less than the old size, so at least one byte
        // is lost.
        return bytes.left(from + pick(static_cast<int>(bytes.size()) - from));
      case 2: {  // a huge or negative length field
        // The values sit at the edges of signed and unsigned 32-bit numbers, just over 64 MiB and
        // 1 MiB, and at zero. Their number must match the pick below.
        static const std::uint32_t values[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x04000001u, 0x00100001u, 0};
        const std::uint32_t value = values[pick(6)];
        // The position is chosen blindly, so only some writes land on a real length field. When
        // fewer than five bytes are left the position is `from` itself, and the loop's size check
        // stops the write at the end.
        const int at = from + pick(std::max(1, static_cast<int>(bytes.size()) - from - 4));
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i) {
          bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
        return bytes;
      }
      default: {  // insert or drop a run of bytes
        // The position is always below the size. A removal that reaches past the end just drops
        // the tail.
        const int at = from + pick(static_cast<int>(bytes.size()) - from);
        if (pick(2) == 0) {
          return bytes.remove(at, 1 + pick(16));
        }
        QByteArray run;
        for (int i = 0, n = 1 + pick(16); i < n; ++i) {
          run.append(static_cast<char>(pick(256)));
        }
        return bytes.insert(at, run);
      }
    }
  }

  // Mutations that keep the XML well-formed more often, to reach the model walk.
  QByteArray mutateXml(QByteArray bytes) {
    // Unbalanced tags, a forbidden character reference, a DOCTYPE and a protected value that is
    // not base64. The count must match the pick(12) below.
    static const char* fragments[] = {"<Group>", "</Group>", "<Entry>", "</Entry>", "<Value Protected=\"True\">",
                                      "<Times>", "&amp;", "&#0;", "<![CDATA[x]]>", "<!DOCTYPE a>", "AAAA",
                                      "<String><Key>K</Key><Value Protected=\"True\">@@</Value></String>"};
    // The extra one allows an insertion after the last byte.
    const int at = pick(static_cast<int>(bytes.size()) + 1);
    return bytes.insert(at, fragments[pick(12)]);
  }

  // Gives a number from 0 to bound - 1. A bound of zero or less gives 0 without using up a random
  // number, which also avoids a division by zero.
  int pick(int bound) { return bound <= 0 ? 0 : static_cast<int>(random_() % static_cast<std::uint32_t>(bound)); }

 private:
  std::mt19937 random_;
};

struct Outcome {
  int opened = 0;
  int refused = 0;
};

// Sorts one attempt into opened or refused. Any other standard exception fails the test and is
// counted in neither, so the callers' sums no longer match their runs.
void openAndCount(const QByteArray& bytes, const QString& password, Outcome& outcome) {
  try {
    KdbxDatabase db = KdbxDatabase::open(bytes, KdbxCredentials::fromPassword(password));
    // Called inside the try, so that a KdbxError from walking the groups counts as a refusal too.
    db.groups();
    ++outcome.opened;
  } catch (const KdbxError&) {
    ++outcome.refused;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "unexpected exception: " << error.what();
  }
}

TEST(KdbxFuzz, MutatedFilesOfEveryKindEndInAnErrorOrADatabase) {
  std::vector<QByteArray> files;
  for (KdbxCipher cipher : {KdbxCipher::Aes256, KdbxCipher::ChaCha20, KdbxCipher::Twofish}) {
    KdbxDatabase db = sampleDatabase(kFuzzPassword);
    db.settings().cipher = cipher;
    // ChaCha20 is saved uncompressed and the other two compressed, so both payload forms are
    // covered.
    db.settings().compressed = cipher != KdbxCipher::ChaCha20;
    files.push_back(db.save());
  }
  // A pykeepass file with cheap Argon2 parameters.
  TempRoot root;
  // The script opens its own file again to lower the key derivation cost, since each mutated copy
  // may run it. The stored header bytes are deleted before the last save so that the header is
  // built anew from the changed parameters.
  const ToolRun made = python(R"PY(
import sys
from pykeepass import create_database, PyKeePass
kp = create_database(sys.argv[1], password=sys.argv[2])
kp.add_entry(kp.root_group, 't', 'u', 'p')
kp.save()
kp = PyKeePass(sys.argv[1], password=sys.argv[2])
params = kp.kdbx.header.value.dynamic_header.kdf_parameters.data.dict
params['M'].value = 65536
params['I'].value = 1
del kp.kdbx.header.data
kp.save()
)PY",
                              {root.file("py.kdbx"), kFuzzPassword});
  ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
  files.push_back(fileBytes(root.file("py.kdbx")));

  Mutator mutator(20240501);
  Outcome outcome;
  int runs = 0;
  // 1000 rounds over four files make 4000 runs.
  for (int round = 0; round < 1000; ++round) {
    for (const QByteArray& file : files) {
      openAndCount(mutator.mutate(file), kFuzzPassword, outcome);
      ++runs;
    }
  }
  std::cout << "[ fuzz     ] files: " << runs << " runs, " << outcome.opened << " opened, " << outcome.refused
            << " refused\n";
  EXPECT_EQ(outcome.opened + outcome.refused, runs);
}

// keepassxc's own file derives its key with a million AES rounds, so only its header (where
// most refusals happen before the derivation) gets the full treatment.
TEST(KdbxFuzz, MutatedKeepassxcHeadersEndInAnErrorOrADatabase) {
  TempRoot root;
  const QString path = root.file("k.kdbx");
  // The password is given twice, once for the prompt and once to confirm it.
  ASSERT_EQ(keepassxc({"db-create", "-q", "-p", path}, "fuzz\nfuzz\n").exitCode, 0);
  const QByteArray file = fileBytes(path);
  Mutator mutator(7);
  Outcome outcome;
  int runs = 0;
  for (int i = 0; i < 400; ++i) {
    // Only the first 260 bytes are damaged. A result shorter than that is opened as it is, as a
    // file that ends early.
    QByteArray changed = mutator.mutate(file.left(260));
    if (changed.size() >= 260) {
      // Keeps 200 damaged bytes and takes the rest from the original, so the later offsets stay
      // put. Ten bytes inserted at 50 push the original bytes 190 to 199 out, and a change past
      // 200 is undone.
      changed = changed.left(200) + file.mid(200);
    }
    openAndCount(changed, "fuzz", outcome);
    ++runs;
  }
  std::cout << "[ fuzz     ] keepassxc headers: " << runs << " runs, " << outcome.opened << " opened, "
            << outcome.refused << " refused\n";
  EXPECT_EQ(outcome.opened + outcome.refused, runs);
}

// Damage to a finished file is mostly caught by its hashes. Here the plain text is damaged first
// and then sealed with the right key, so it gets through to the parsers behind them.
TEST(KdbxFuzz, MutatedPlainTextResealedReachesInflaterInnerHeaderAndXml) {
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(kFuzzPassword);
  KdbxDerivedKey key{cheapArgon2d(), {}};
  // Derived once and used for all 1500 files, from the same password that openAndCount is given.
  key.transformedKey = kdbx_file::deriveKey(credentials.compositeKey(), key.kdf);
  KdbxDatabase db = sampleDatabase(kFuzzPassword);
  const QByteArray innerKey(64, '\x24');
  const QByteArray payload = toByteArray(byteView(db.buildPayload(byteView(innerKey))));
  const QByteArray gzip = toByteArray(byteView(kdbx_crypto::gzipCompress(byteView(payload))));
  const int xmlStart = static_cast<int>(payload.indexOf("<?xml"));
  // Rules out both a missing declaration, where indexOf gives -1, and a payload without an inner
  // header in front of the XML.
  ASSERT_GT(xmlStart, 0);

  Mutator mutator(99);
  Outcome outcome;
  int runs = 0;
  for (int i = 0; i < 1500; ++i) {
    QByteArray file;
    switch (i % 4) {
      case 0:  // inner header and everything after it
        // Reached when i is a multiple of 4, so the test on 8 compresses every second one of these
        // payloads.
        file = kdbx_file::seal(byteView(mutator.mutate(payload)), KdbxCipher::Aes256, i % 8 == 0, key);
        break;
      case 1:  // the XML only
        file = kdbx_file::seal(byteView(mutator.mutate(payload, xmlStart)), KdbxCipher::Aes256, true, key);
        break;
      case 2:  // well-formed-looking XML edits
        file = kdbx_file::seal(byteView(payload.left(xmlStart) + mutator.mutateXml(payload.mid(xmlStart))),
                               KdbxCipher::ChaCha20, true, key);
        break;
      default:  // the gzip stream itself
        // The last argument says the bytes are already a gzip stream, so the damaged stream is
        // sealed as it is.
        file = kdbx_file::seal(byteView(mutator.mutate(gzip)), KdbxCipher::Aes256, true, key, true);
        break;
    }
    openAndCount(file, kFuzzPassword, outcome);
    ++runs;
  }
  std::cout << "[ fuzz     ] plain text: " << runs << " runs, " << outcome.opened << " opened, " << outcome.refused
            << " refused\n";
  EXPECT_EQ(outcome.opened + outcome.refused, runs);
  // Guards the test itself: if each file were refused, say for a wrong key, or none were, the
  // mutations would prove little.
  EXPECT_GT(outcome.opened, 0);
  EXPECT_GT(outcome.refused, 0);
}

}  // namespace
