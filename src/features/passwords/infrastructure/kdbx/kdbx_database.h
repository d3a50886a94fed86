#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_model.h"

struct KdbxPayload;

enum class KdbxCipher { Aes256, ChaCha20, Twofish };
enum class KdbxKdfKind { AesKdf, Argon2d, Argon2id };

// Key derivation as a file's header names it.
struct KdbxKdfParameters {
  KdbxKdfKind kind = KdbxKdfKind::Argon2d;
  KdbxUuid uuid;             // as read; AES-KDF has two ids, both kept as found
  QByteArray salt;           // Argon2 salt, or the AES-KDF seed
  std::uint64_t rounds = 0;  // AES-KDF
  std::uint64_t memoryBytes = 0;
  std::uint64_t iterations = 0;
  std::uint32_t parallelism = 0;
  std::uint32_t version = 0x13;
  QByteArray secretKey;
  QByteArray associatedData;

  static KdbxKdfParameters argon2d(std::uint64_t memoryBytes, std::uint64_t iterations, std::uint32_t parallelism);
  static KdbxKdfParameters argon2id(std::uint64_t memoryBytes, std::uint64_t iterations, std::uint32_t parallelism);
  static KdbxKdfParameters aesKdf(std::uint64_t rounds);
  // The same parameters with a fresh random salt (seed) of the same length (32 bytes when empty).
  KdbxKdfParameters withFreshSalt() const;
};

// The password turned into the key the file format works with: SHA-256(SHA-256(UTF-8 password)).
class KdbxCredentials {
 public:
  static KdbxCredentials fromPassword(const QString& password);
  const SecureBytes& compositeKey() const { return compositeKey_; }

 private:
  SecureBytes compositeKey_;
};

// The result of one key derivation, with the parameters that produced it. A save may reuse it
// (same salt and parameters, fresh master seed and IVs) and skip the derivation.
struct KdbxDerivedKey {
  KdbxKdfParameters kdf;
  SecureBytes transformedKey;
};

struct KdbxBinary {
  QByteArray data;
  bool isProtected = false;
};

struct KdbxDeletedObject {
  KdbxUuid uuid;
  QDateTime deletionTime;
};

// The format details of a database: as read from its file, or the writer's defaults.
struct KdbxSettings {
  KdbxCipher cipher = KdbxCipher::Aes256;
  bool compressed = true;
  KdbxKdfParameters kdf;
  std::uint16_t majorVersion = 4;  // of the file read; always written as 4.1
  std::uint16_t minorVersion = 1;

  // AES-256-CBC, Argon2d v0x13 with 64 MiB, 2 lanes, 10 passes and a 32-byte salt, GZip.
  static KdbxSettings defaults();
  // Test hook: the KDF that defaults() hands out from now on (cheap parameters keep tests
  // fast); nullopt restores the real defaults.
  static void setDefaultKdfForTesting(std::optional<KdbxKdfParameters> kdf);
};

// Limits on what a file may ask of the reader, each checked before the work it bounds. A real
// vault stays far below them; a hostile file is refused (OverLimit) instead of costing minutes
// and gigabytes.
struct KdbxLimits {
  // Key derivation: at most about five seconds on a current desktop (AES-KDF runs some 35
  // million rounds a second there, Argon2 fills some 0.75 GiB a second). keepassxc-cli and
  // pykeepass defaults need a fifth of that.
  static constexpr std::uint64_t kMaxAesKdfRounds = 200'000'000;
  static constexpr std::uint64_t kMaxArgon2Memory = 1ull << 30;
  static constexpr std::uint64_t kMaxArgon2MemoryTimesIterations = 4ull << 30;
  static constexpr std::uint32_t kMaxArgon2Lanes = 256;
  // The file and its layers.
  static constexpr std::size_t kMaxFileBytes = 200u << 20;
  static constexpr std::size_t kMaxHeaderField = 1u << 20;
  static constexpr std::size_t kMaxBlock = 64u << 20;
  // What the decrypted, inflated content may hold: attachments, the XML, one text value in it,
  // its elements, its groups and entries (history versions included), and group nesting.
  static constexpr std::size_t kMaxAttachmentBytes = 128u << 20;
  static constexpr std::size_t kMaxXmlBytes = 64u << 20;
  static constexpr std::size_t kMaxValueBytes = 16u << 20;
  static constexpr std::size_t kMaxXmlElements = 2'000'000;
  static constexpr std::size_t kMaxItems = 500'000;
  static constexpr int kMaxGroupDepth = 1000;
};

class KdbxDatabase {
 public:
  // A new empty database whose root group carries the name; the writer's default settings.
  KdbxDatabase(const KdbxCredentials& credentials, const QString& name);
  KdbxDatabase(KdbxDatabase&&) noexcept;
  KdbxDatabase& operator=(KdbxDatabase&&) noexcept;
  ~KdbxDatabase();

  // Opens a KDBX 3.1 or 4.x file. Throws KdbxError. The derived key is kept (derivedKey()).
  // Elements and binaries the model does not map are kept and written back by save().
  // A known key (from an earlier open or save under the same credentials) whose parameters
  // match the file's skips the derivation.
  static KdbxDatabase open(const QByteArray& fileBytes, const KdbxCredentials& credentials,
                           const KdbxDerivedKey* knownKey = nullptr);

  // Writes KDBX 4.1 with a fresh salt and key derivation; the new key replaces derivedKey().
  QByteArray save();
  // Writes KDBX 4.1 with a key from an earlier open or save: no key derivation.
  QByteArray save(const KdbxDerivedKey& key) const;
  const std::optional<KdbxDerivedKey>& derivedKey() const { return derivedKey_; }

  KdbxSettings& settings() { return settings_; }
  const KdbxSettings& settings() const { return settings_; }

  const QString& name() const { return name_; }
  void setName(const QString& name);
  const QString& description() const { return description_; }
  void setDescription(const QString& description);
  const QString& generator() const { return generator_; }

  bool recycleBinEnabled() const { return recycleBinEnabled_; }
  void setRecycleBinEnabled(bool enabled) { recycleBinEnabled_ = enabled; }
  const KdbxUuid& recycleBinUuid() const { return recycleBinUuid_; }
  void setRecycleBinUuid(const KdbxUuid& uuid) { recycleBinUuid_ = uuid; }
  // True when the recycle bin is enabled and the entry lies anywhere inside its group.
  bool isInRecycleBin(const KdbxEntry* entry) const;

  KdbxGroup* rootGroup() const { return root_.get(); }
  // Every group, the root first, depth first.
  std::vector<KdbxGroup*> groups() const;
  KdbxGroup* groupByUuid(const KdbxUuid& uuid) const;
  KdbxEntry* entryByUuid(const KdbxUuid& uuid) const;

  // A child group appended under the parent: folder icon, an id no item of the database uses.
  KdbxGroup* createGroup(KdbxGroup* parent, const QString& name);
  // An entry appended to the group, with an id no item of the database uses.
  KdbxEntry* createEntry(KdbxGroup* group);

  const std::vector<KdbxBinary>& binaries() const { return binaries_; }
  const std::vector<KdbxDeletedObject>& deletedObjects() const { return deletedObjects_; }

  // A deep copy: the same groups, entries, ids, binaries and kept elements; changing one leaves
  // the other as it was.
  KdbxDatabase clone() const;
  // Puts the database under other credentials; the next save() derives a key for them.
  void setCredentials(const KdbxCredentials& credentials);
  // Moves the entry into the group; it keeps its id.
  void moveEntry(KdbxEntry* entry, KdbxGroup* group);
  // Removes the entry and records its id as deleted, so a merge with an older copy of the file
  // does not bring it back.
  void deleteEntry(KdbxEntry* entry);
  // A copy of another database's entry, its history and attachments included, appended to the
  // group; it keeps its id unless this database already uses it.
  KdbxEntry* adoptEntry(const KdbxDatabase& source, const KdbxEntry& entry, KdbxGroup* group);

  // The payload (inner header and XML) for a given inner stream key, before compression and
  // encryption; exposed for tests that reseal altered plain text.
  SecureBytes buildPayload(ByteView innerStreamKey) const;
  // The reverse: reads an inner header and XML into a database (used by open and by tests).
  static KdbxDatabase parsePayload(ByteView payload, const KdbxCredentials& credentials);

 private:
  KdbxDatabase();
  friend struct KdbxXmlAccess;
  friend class KdbxXmlReader;

  static KdbxDatabase fromPayload(KdbxPayload payload, const KdbxCredentials& credentials,
                                  const std::optional<SecureBytes>& headerHash);
  KdbxUuid freshUuid() const;
  bool usesUuid(const KdbxUuid& uuid) const;

  SecureBytes compositeKey_;
  KdbxSettings settings_;
  std::optional<KdbxDerivedKey> derivedKey_;
  QString generator_;
  QString name_;
  QDateTime nameChanged_;
  QString description_;
  QDateTime descriptionChanged_;
  QString defaultUserName_;
  bool recycleBinEnabled_ = false;
  KdbxUuid recycleBinUuid_;
  QDateTime recycleBinChanged_;
  QDateTime settingsChanged_;
  QDateTime masterKeyChanged_;
  std::vector<KdbxCustomDataItem> metaCustomData_;
  std::vector<KdbxBinary> binaries_;
  std::vector<KdbxDeletedObject> deletedObjects_;
  KdbxXmlExtras metaExtras_;
  KdbxXmlExtras rootExtras_;
  KdbxXmlExtras fileExtras_;
  std::unique_ptr<KdbxGroup> root_;
  mutable std::set<KdbxUuid> usedUuids_;  // built on the first new id, then kept up to date
};
