// What the model does not map is written back as read; older files' protected attachments keep
// their bytes; the copy and change operations a save uses keep ids and attachments.
#include <gtest/gtest.h>

#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "passwords/kdbx_test_support.h"
#include "support/test_support.h"

namespace {

const QString kKeepPassword = QStringLiteral("保留-test-1");
// One key for three uses: Protector encrypts test values with it, openPayload puts it into the
// inner header, and xmlOf writes with it. If the first two differed, the reader would turn
// protected values into garbage.
const QByteArray kInnerKey(64, '\x42');

// Protected values in document order, each XORed with the next stretch of the stream.
class Protector {
 public:
  // The id picks the stream cipher by its KDBX number: 3 is ChaCha20, used in the version 4 tests,
  // and 2 is Salsa20, used for the 3.1 files.
  Protector(std::uint32_t id, const QByteArray& key) : stream_(kdbx_file::innerStream(id, byteView(key))) {}
  // The stream works in place, hence the copy, and moves forward by the length of each value. A
  // 19-byte value followed by a 4-byte one uses stream bytes 0 to 18 and then 19 to 22, so calls
  // have to follow the order of the values in the XML.
  QByteArray operator()(const QByteArray& plain) {
    SecureBytes bytes = secureCopy(byteView(plain));
    stream_->apply(bytes);
    return toByteArray(byteView(bytes)).toBase64();
  }

 private:
  // Holds the current position in the stream, so one Protector serves one document. A second
  // document needs a new one that starts at the beginning again.
  std::unique_ptr<kdbx_crypto::KeyStream> stream_;
};

// Puts hand-written XML behind an inner header and encrypts it, so it enters through the same open
// call as a real file. Protected values in the XML have to come from a Protector with stream 3 and
// kInnerKey.
KdbxDatabase openPayload(const QByteArray& xml) {
  const QByteArray file =
      kdbx_file::seal(byteView(innerHeader(kInnerKey) + xml), KdbxCipher::Aes256, true, cheapDerivedKey(kKeepPassword));
  return KdbxDatabase::open(file, KdbxCredentials::fromPassword(kKeepPassword));
}

// The XML a database writes (protected values under a fixed stream key).
QByteArray xmlOf(const KdbxDatabase& db) {
  const SecureBytes payload = db.buildPayload(byteView(kInnerKey));
  const QByteArray all = toByteArray(byteView(payload));
  // The payload starts with the inner header, whose length varies with its content, so the XML is
  // found by its declaration and not by a fixed offset.
  return all.mid(all.indexOf("<?xml"));
}

TEST(KdbxKeep, ElementsTheModelDoesNotMapAreWrittenBackAsRead) {
  Protector protect(3, kInnerKey);
  // Both values are encrypted in separate statements, before the XML is put together. Inside one
  // long expression the order of the two calls would not be fixed, and the stream has to run
  // through Secret first.
  const QByteArray secret = protect("令牌-0x00-\x01-bytes");
  const QByteArray password = protect("pw-1");
  const QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><KeePassFile><Meta><Generator>Other</Generator>"
      "<DatabaseName>外部</DatabaseName><Color>#FF0000</Color><HistoryMaxItems>25</HistoryMaxItems>"
      "<MemoryProtection><ProtectTitle>False</ProtectTitle><ProtectNotes>True</ProtectNotes></MemoryProtection>"
      "<CustomIcons><Icon><UUID>AAAAAAAAAAAAAAAAAAAABw==</UUID><Data>iVBORw0KGgo=</Data></Icon></CustomIcons>"
      "</Meta><Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>根</Name>"
      "<EnableAutoType>false</EnableAutoType><DefaultAutoTypeSequence>{PASSWORD}</DefaultAutoTypeSequence>"
      "<CustomData><Item><Key>群组键</Key><Value>群组值</Value></Item></CustomData>"
      "<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID><ForegroundColor>#00FF00</ForegroundColor>"
      "<QualityCheck>False</QualityCheck><CustomIconUUID>AAAAAAAAAAAAAAAAAAAABw==</CustomIconUUID>"
      "<Secret Protected=\"True\">" +
      secret +
      "</Secret><String><Key>Title</Key><Value>条目</Value></String>"
      "<String><Key>Password</Key><Value Protected=\"True\">" +
      password +
      "</Value></String><AutoType><Enabled>False</Enabled><DataTransferObfuscation>1</DataTransferObfuscation>"
      "<Association><Window>登录 - 浏览器 &amp; \"引号\"</Window><KeystrokeSequence>{PASSWORD}{ENTER}"
      "</KeystrokeSequence></Association></AutoType>"
      "<History><Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID><BackgroundColor>#0000FF</BackgroundColor>"
      "<String><Key>Title</Key><Value>旧标题</Value></String></Entry></History></Entry></Group>"
      "<DeletedObjects/><Extra note=\"a&#10;b\">根下的元素</Extra></Root>"
      "<Trailer><Part>1</Part></Trailer></KeePassFile>";
  KdbxDatabase db = openPayload(xml);
  const KdbxEntry* entry = db.rootGroup()->entries().at(0);
  // Also proves that the reader took the unmapped Secret through the stream. Secret uses the first
  // 19 bytes, so a reader that skipped it would decrypt this password with bytes 0 to 3 instead of
  // 19 to 22 and get something else.
  EXPECT_EQ(entry->string("Password"), "pw-1");

  // Saved and read again, twice: every kept element is there once, with its text and order.
  KdbxDatabase back = KdbxDatabase::open(db.save(), KdbxCredentials::fromPassword(kKeepPassword));
  // The second round shows what one save could hide, such as a kept element that is stored again,
  // and so multiplied, on each pass.
  KdbxDatabase again = KdbxDatabase::open(back.save(), KdbxCredentials::fromPassword(kKeepPassword));
  const QByteArray written = xmlOf(again);
  for (const char* kept :
       {"<Color>#FF0000</Color>", "<HistoryMaxItems>25</HistoryMaxItems>", "<ProtectNotes>True</ProtectNotes>",
        "<Data>iVBORw0KGgo=</Data>", "<EnableAutoType>false</EnableAutoType>",
        "<DefaultAutoTypeSequence>{PASSWORD}</DefaultAutoTypeSequence>", "<Key>群组键</Key>",
        "<ForegroundColor>#00FF00</ForegroundColor>", "<QualityCheck>False</QualityCheck>",
        "<CustomIconUUID>AAAAAAAAAAAAAAAAAAAABw==</CustomIconUUID>", "<Enabled>False</Enabled>",
        "<Window>登录 - 浏览器 &amp; \"引号\"</Window>", "<KeystrokeSequence>{PASSWORD}{ENTER}</KeystrokeSequence>",
        "<BackgroundColor>#0000FF</BackgroundColor>", "<Extra note=\"a&#10;b\">根下的元素</Extra>", "<Trailer>",
        "<Part>1</Part>"}) {
    // Counting catches an element written both as a default and as a kept one, which a plain
    // search would pass. The match is on exact bytes, so escapes such as &amp; and &#10; have to
    // come out as they went in.
    EXPECT_EQ(written.count(kept), 1) << kept << "\n" << written.toStdString();
  }
  // A default the writer has for an element stands back when the file gave one.
  for (const char* replaced :
       {"<HistoryMaxItems>10</HistoryMaxItems>", "<EnableAutoType>null</EnableAutoType>", "VerdalisPlainBase64"}) {
    EXPECT_FALSE(written.contains(replaced)) << replaced;
  }
  // The protected element is protected again: not in clear, and the same bytes once read.
  EXPECT_FALSE(written.contains("令牌"));
  EXPECT_TRUE(written.contains("<Secret Protected=\"True\">"));
  const KdbxEntry* read = again.rootGroup()->entries().at(0);
  EXPECT_EQ(read->string("Password"), "pw-1");
  // Without this flag the test would pass when Secret is missing from the extras, since the
  // comparison in the loop would just never run.
  bool found = false;
  for (const QByteArray& extra : read->extras()) {
    if (extra.startsWith("<Secret")) {
      found = true;
      // Cuts out the text between the opening and the closing tag. In "<Secret a>QUJD</Secret>"
      // the first > is at 9 and the last < at 14, so 4 characters are taken from 10. The kept form
      // is Base64 of the decrypted bytes, because a byte such as 0x01 may not stand in XML text.
      const int start = extra.indexOf('>') + 1;
      EXPECT_EQ(QByteArray::fromBase64(extra.mid(start, extra.lastIndexOf('<') - start)),
                QByteArray("令牌-0x00-\x01-bytes"));
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(read->history().at(0).string("Title"), QStringLiteral("旧标题"));
}

// A KDBX 3.1 file as older tools write it: AES-KDF, hashed blocks, Salsa20 for protected
// values, attachments in Meta/Binaries.
QByteArray sealVersion31(const QByteArray& xml, bool compressed) {
  QByteArray header;
  // Writes the lowest byte first, as the format asks: number(3, 2) gives 03 00, and number(100, 8)
  // gives 64 followed by seven zero bytes.
  auto number = [](std::uint64_t value, int size) {
    QByteArray out;
    for (int i = 0; i < size; ++i) out.append(static_cast<char>(value >> (8 * i)));
    return out;
  };
  // The 3.x field layout: one byte of id, two bytes of length, then the value, which therefore has
  // to be shorter than 65536 bytes.
  auto field = [&](char id, const QByteArray& value) {
    header += id + number(static_cast<std::uint64_t>(value.size()), 2) + value;
  };
  // Two signatures, then minor version 1 before major version 3. This assigns the header where
  // field() appends to it, so it has to run before the first field.
  header = number(0x9AA2D903, 4) + number(0xB54BFB67, 4) + number(1, 2) + number(3, 2);
  const QByteArray masterSeed(32, '\x11');
  const QByteArray transformSeed(32, '\x22');
  const QByteArray iv(16, '\x33');
  const QByteArray startBytes(32, '\x44');
  field(2, QByteArray::fromHex("31c1f2e6bf714350be5805216afc5aff"));
  field(3, number(compressed ? 1 : 0, 4));
  field(4, masterSeed);
  field(5, transformSeed);
  // The round count has to equal the one given to aesKdf below, as the reader derives its key from
  // this field. It is small because the test derives keys many times.
  field(6, number(100, 8));
  field(7, iv);
  // The key for protected values. The attachment test builds its Protector from the same 32 bytes
  // and from stream 2, the id written in field 10.
  field(8, QByteArray(32, '\x55'));
  // The same 32 bytes are put in front of the encrypted blocks. A reader compares the two after
  // decrypting, which is how version 3 notices a wrong key.
  field(9, startBytes);
  field(10, number(2, 4));
  field(0, "\r\n\r\n");
  KdbxKdfParameters kdf = KdbxKdfParameters::aesKdf(100);
  // Replaces the salt with the seed stored in field 5; with any other salt the key derived here
  // would not match the reader's.
  kdf.salt = transformSeed;
  const SecureBytes transformed =
      kdbx_file::deriveKey(KdbxCredentials::fromPassword(kKeepPassword).compositeKey(), kdf);
  const SecureBytes key = kdbx_crypto::sha256(byteView(masterSeed + toByteArray(byteView(transformed))));
  const QByteArray content = compressed ? toByteArray(byteView(kdbx_crypto::gzipCompress(byteView(xml)))) : xml;
  // Each block is an index, a SHA-256 of its content, a length and the content, so its frame takes
  // 4 + 32 + 4 = 40 bytes. The hash covers the content as stored, after compression. The second
  // block, with a zero hash and zero length, marks the end: 1000 bytes of content make 1080 bytes
  // of blocks.
  const QByteArray blocks = number(0, 4) + toByteArray(byteView(kdbx_crypto::sha256(byteView(content)))) +
                            number(static_cast<std::uint64_t>(content.size()), 4) + content + number(1, 4) +
                            QByteArray(32, '\0') + number(0, 4);
  const SecureBytes encrypted =
      kdbx_crypto::aes256CbcEncrypt(byteView(key), byteView(iv), byteView(startBytes + blocks));
  return header + toByteArray(byteView(encrypted));
}

TEST(KdbxKeep, ProtectedAttachmentsOfOlderFilesKeepTheirBytes) {
  QByteArray original;
  // Since 37 is odd, the pattern runs through all byte values, zero included, and i / 251 shifts
  // it by one every 251 bytes. For i = 251 the sum is 9287 + 1, which leaves 72. Bytes lost, moved
  // or treated as text would therefore show.
  for (int i = 0; i < 5000; ++i) original.append(static_cast<char>((i * 37 + i / 251) & 0xff));
  for (bool fileCompressed : {false, true}) {
    // The two settings are independent layers: one compresses the whole XML, the other the
    // attachment alone before it is encrypted and turned into Base64. The reader has to undo them
    // in reverse, so all four combinations are tried.
    for (bool binaryCompressed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "file " << fileCompressed << " binary " << binaryCompressed);
      Protector protect(2, QByteArray(32, '\x55'));
      const QByteArray stored =
          binaryCompressed ? toByteArray(byteView(kdbx_crypto::gzipCompress(byteView(original)))) : original;
      // Binaries stand in Meta, ahead of the entries, so the attachment takes the stream first.
      // Uncompressed it uses 5000 bytes and the password starts at byte 5000; the password check
      // below fails if the reader consumes any other amount.
      const QByteArray binary = protect(stored);
      const QByteArray password = protect("旧版-密码");
      const QByteArray xml =
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><KeePassFile><Meta><DatabaseName>旧库</DatabaseName>"
          "<Binaries><Binary ID=\"0\" Compressed=\"" +
          QByteArray(binaryCompressed ? "True" : "False") + "\" Protected=\"True\">" + binary +
          "</Binary></Binaries></Meta><Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>"
          "<Name>Root</Name><Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>"
          "<String><Key>Title</Key><Value>带附件</Value></String>"
          "<String><Key>Password</Key><Value Protected=\"True\">" +
          password +
          "</Value></String><Binary><Key>key.bin</Key><Value Ref=\"0\"/></Binary>"
          "</Entry></Group></Root></KeePassFile>";
      KdbxDatabase db =
          KdbxDatabase::open(sealVersion31(xml, fileCompressed), KdbxCredentials::fromPassword(kKeepPassword));
      EXPECT_EQ(db.settings().majorVersion, 3);
      ASSERT_EQ(db.binaries().size(), 1u);
      EXPECT_EQ(db.binaries()[0].data, original);
      EXPECT_TRUE(db.binaries()[0].isProtected);
      const KdbxEntry* entry = db.rootGroup()->entries().at(0);
      EXPECT_EQ(entry->string("Password"), QStringLiteral("旧版-密码"));
      ASSERT_EQ(entry->attachments().size(), 1u);
      EXPECT_EQ(entry->attachments()[0].key, "key.bin");

      // Written as 4.1, the attachment goes to the inner header with the same bytes, and
      // keepassxc-cli exports exactly them.
      TempRoot folder;
      const QString path = folder.file("resaved.kdbx");
      writeBytes(path, db.save());
      EXPECT_EQ(KdbxDatabase::open(fileBytes(path), KdbxCredentials::fromPassword(kKeepPassword)).binaries()[0].data,
                original);
      const ToolRun exported = keepassxc({"attachment-export", "-q", path, "带附件", "key.bin", folder.file("key.bin")},
                                         (kKeepPassword + "\n").toUtf8());
      ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
      EXPECT_EQ(fileBytes(folder.file("key.bin")), original);
    }
  }
}

TEST(KdbxKeep, ACopyChangesAloneAndEntriesMoveWithTheirAttachments) {
  KdbxDatabase source(KdbxCredentials::fromPassword(kKeepPassword), "源");
  KdbxEntry* moving = source.createEntry(source.createGroup(source.rootGroup(), "组"));
  moving->setString("Title", "带附件");
  KdbxDatabase other(KdbxCredentials::fromPassword(kKeepPassword), "目标");
  // An attachment written inline (as older writers do) joins the database's binaries.
  const QByteArray xml =
      "<KeePassFile><Meta/><Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>r</Name>"
      "<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID><String><Key>Title</Key><Value>e</Value></String>"
      "<Binary><Key>a.txt</Key><Value>aGVsbG8=</Value></Binary>"
      "<History><Entry><UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID><Binary><Key>a.txt</Key><Value Ref=\"0\"/></Binary>"
      "</Entry></History></Entry></Group></Root></KeePassFile>";
  // The current entry carries the data inline while its history entry refers to number 0, though
  // Meta lists no binaries. The reference can resolve only because the inline data becomes the
  // first item of the database's list.
  const KdbxDatabase withAttachment = openPayload(xml);
  ASSERT_EQ(withAttachment.binaries().size(), 1u);
  EXPECT_EQ(withAttachment.binaries()[0].data, "hello");

  KdbxDatabase copy = withAttachment.clone();
  copy.rootGroup()->setName("changed");
  copy.rootGroup()->entries().at(0)->setString("Title", "changed");
  EXPECT_EQ(withAttachment.rootGroup()->name(), "r");
  EXPECT_EQ(withAttachment.rootGroup()->entries().at(0)->string("Title"), "e");
  // The copied entry's parent pointer has to lead to the copy's own group. One still aimed at the
  // source would tie the copy to an object it does not own.
  EXPECT_EQ(copy.rootGroup()->entries().at(0)->parentGroup(), copy.rootGroup());

  // Adopted into another database: same id, its own copy of the attachment, history included.
  other.createEntry(other.rootGroup())->setString("Title", "already there");
  KdbxEntry* adopted =
      other.adoptEntry(withAttachment, *withAttachment.rootGroup()->entries().at(0), other.rootGroup());
  EXPECT_EQ(adopted->uuid(), withAttachment.rootGroup()->entries().at(0)->uuid());
  ASSERT_EQ(other.binaries().size(), 1u);
  EXPECT_EQ(other.binaries()[adopted->attachments()[0].binaryIndex].data, "hello");
  // An attachment index counts within its own database's list, so adoption has to translate it.
  // Current and history versions must end on the same index, which together with the list size of
  // 1 shows that the shared data was stored once.
  EXPECT_EQ(adopted->history().at(0).attachments()[0].binaryIndex, adopted->attachments()[0].binaryIndex);
  // A second adoption of the same id gets a new one.
  KdbxEntry* twice = other.adoptEntry(withAttachment, *withAttachment.rootGroup()->entries().at(0), other.rootGroup());
  // The first adoption already took the id in this database, and a lookup by id could not tell two
  // such entries apart.
  EXPECT_NE(twice->uuid(), adopted->uuid());

  // A deleted entry is recorded, so a merge with an older copy does not bring it back.
  const KdbxUuid gone = moving->uuid();
  // The id was copied just before this, as the deletion ends the entry's life and its pointer must
  // not be used afterwards.
  source.deleteEntry(moving);
  EXPECT_EQ(source.entryByUuid(gone), nullptr);
  ASSERT_EQ(source.deletedObjects().size(), 1u);
  EXPECT_EQ(source.deletedObjects()[0].uuid, gone);
  KdbxDatabase back = KdbxDatabase::open(source.save(), KdbxCredentials::fromPassword(kKeepPassword));
  EXPECT_EQ(back.deletedObjects().at(0).uuid, gone);
}

}  // namespace
