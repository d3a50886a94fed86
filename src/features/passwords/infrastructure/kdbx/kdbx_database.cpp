/*
 * Keeps a password vault in memory as a tree of groups that own their entries, and turns it into
 * sealed file bytes and back. Opening unseals the bytes, splits off the inner header with the
 * attachments and lets the XML reader fill the tree; saving runs the same path in reverse. The
 * composite key, settings and last derived key travel with the tree, so a later save can reuse the
 * key derivation. Tree edits hand out raw pointers whose objects stay owned by their group, and
 * new ids come from a set of used ids built on first need.
 */
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "features/passwords/infrastructure/kdbx/kdbx_payload.h"
#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

namespace {

constexpr int kFolderIcon = 48;
constexpr std::uint32_t kChaCha20Stream = 3;

// Built on first call, so it is ready however early defaults() runs. It guards the override below,
// and both users of that override take it first.
std::mutex& defaultKdfMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<KdbxKdfParameters>& defaultKdfOverride() {
  static std::optional<KdbxKdfParameters> kdf;
  return kdf;
}

// Writes one inner header field: the id byte, a 4-byte little-endian length, then the value.
// Stream id 3 as field 1 becomes 01, 04 00 00 00, 03 00 00 00. The value's size must fit in 32
// bits.
void putInnerField(SecureBytes& out, std::uint8_t id, ByteView value) {
  out.push_back(id);
  appendLittleEndian(out, value.size(), 4);
  appendBytes(out, value);
}

QDateTime nowUtc() { return KdbxTimes::now().creation; }

}  // namespace

// Copies of the tree keep their parent links pointing into the copy.
struct KdbxTreeCopy {
  // Copies field by field and recurses into the children, so a field added to KdbxGroup must be
  // added here too. Passing copy.get() down is sound because the group stays at its heap address
  // while the unique_ptr moves.
  static std::unique_ptr<KdbxGroup> group(const KdbxGroup& source, KdbxGroup* parent) {
    auto copy = std::make_unique<KdbxGroup>();
    copy->uuid_ = source.uuid_;
    copy->parent_ = parent;
    copy->name_ = source.name_;
    copy->notes_ = source.notes_;
    copy->iconId_ = source.iconId_;
    copy->expanded_ = source.expanded_;
    copy->times_ = source.times_;
    copy->extras_ = source.extras_;
    for (const auto& entry : source.entries_) {
      copy->entries_.push_back(KdbxTreeCopy::entry(*entry, copy.get()));
    }
    for (const auto& child : source.children_) {
      copy->children_.push_back(group(*child, copy.get()));
    }
    return copy;
  }
  static std::unique_ptr<KdbxEntry> entry(const KdbxEntry& source, KdbxGroup* parent) {
    // The copy constructor takes the whole entry, history included; parent_ is then set so that it
    // names the new owner.
    auto copy = std::make_unique<KdbxEntry>(source);
    copy->parent_ = parent;
    return copy;
  }
};

KdbxKdfParameters KdbxKdfParameters::argon2d(std::uint64_t memoryBytes, std::uint64_t iterations,
                                             std::uint32_t parallelism) {
  KdbxKdfParameters kdf;
  kdf.kind = KdbxKdfKind::Argon2d;
  kdf.memoryBytes = memoryBytes;
  kdf.iterations = iterations;
  kdf.parallelism = parallelism;
  kdf.version = 0x13;
  kdf.salt = kdbx_crypto::randomBytes(32);
  return kdf;
}

KdbxKdfParameters KdbxKdfParameters::argon2id(std::uint64_t memoryBytes, std::uint64_t iterations,
                                              std::uint32_t parallelism) {
  KdbxKdfParameters kdf = argon2d(memoryBytes, iterations, parallelism);
  kdf.kind = KdbxKdfKind::Argon2id;
  return kdf;
}

KdbxKdfParameters KdbxKdfParameters::aesKdf(std::uint64_t rounds) {
  KdbxKdfParameters kdf;
  kdf.kind = KdbxKdfKind::AesKdf;
  kdf.rounds = rounds;
  kdf.salt = kdbx_crypto::randomBytes(32);
  return kdf;
}

// Keeps the salt length the file came with: a 16-byte salt is replaced by 16 new random bytes.
KdbxKdfParameters KdbxKdfParameters::withFreshSalt() const {
  KdbxKdfParameters kdf = *this;
  kdf.salt = kdbx_crypto::randomBytes(salt.isEmpty() ? 32 : static_cast<std::size_t>(salt.size()));
  return kdf;
}

KdbxCredentials KdbxCredentials::fromPassword(const QString& password) {
  QByteArray utf8 = password.toUtf8();
  const SecureBytes passwordHash = kdbx_crypto::sha256(byteView(utf8));
  // QByteArray does not clear its memory when freed, unlike SecureBytes, so the plain UTF-8
  // password is wiped here as soon as it is hashed.
  wipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
  KdbxCredentials credentials;
  credentials.compositeKey_ = kdbx_crypto::sha256(byteView(passwordHash));
  return credentials;
}

KdbxSettings KdbxSettings::defaults() {
  KdbxSettings settings;
  std::lock_guard lock(defaultKdfMutex());
  // The lock covers both the test and the read, so the override cannot change in between. An
  // override still gets a new salt on each call, so databases made from it do not share one. 64 <<
  // 20 is 67,108,864 bytes.
  settings.kdf = defaultKdfOverride() ? defaultKdfOverride()->withFreshSalt()
                                      : KdbxKdfParameters::argon2d(64ull << 20, 10, 2);
  return settings;
}

void KdbxSettings::setDefaultKdfForTesting(std::optional<KdbxKdfParameters> kdf) {
  std::lock_guard lock(defaultKdfMutex());
  defaultKdfOverride() = std::move(kdf);
}

// Leaves root_ null until open() or clone() fills it, which is why the lookups below check it.
KdbxDatabase::KdbxDatabase() = default;
KdbxDatabase::KdbxDatabase(KdbxDatabase&&) noexcept = default;
KdbxDatabase& KdbxDatabase::operator=(KdbxDatabase&&) noexcept = default;
KdbxDatabase::~KdbxDatabase() = default;

KdbxDatabase::KdbxDatabase(const KdbxCredentials& credentials, const QString& name)
    : compositeKey_(credentials.compositeKey()), settings_(KdbxSettings::defaults()) {
  // One reading of the clock gives all the database's own timestamps the same value. No key is
  // derived yet, so derivedKey() stays empty until save() runs.
  const QDateTime now = nowUtc();
  generator_ = QStringLiteral("Verdalis");
  name_ = name;
  nameChanged_ = now;
  descriptionChanged_ = now;
  recycleBinChanged_ = now;
  settingsChanged_ = now;
  masterKeyChanged_ = now;
  root_ = std::make_unique<KdbxGroup>();
  root_->uuid_ = KdbxUuid::random();
  root_->name_ = name;
  root_->iconId_ = kFolderIcon;
  root_->times_ = KdbxTimes::now();
}

// The settings are set after fromPayload(), which returns a database with plain member defaults.
// The derived key is kept so that save(key) can write the file again without the slow derivation.
KdbxDatabase KdbxDatabase::open(const QByteArray& fileBytes, const KdbxCredentials& credentials,
                                const KdbxDerivedKey* knownKey) {
  kdbx_file::Unsealed unsealed = kdbx_file::unseal(byteView(fileBytes), credentials.compositeKey(), knownKey);
  KdbxDatabase db = fromPayload(std::move(unsealed.payload), credentials, unsealed.headerHash);
  db.settings_ = unsealed.settings;
  db.derivedKey_ = std::move(unsealed.key);
  return db;
}

// A bare payload has no outer header, so there is no header hash to hand on, and the settings and
// derived key stay unset.
KdbxDatabase KdbxDatabase::parsePayload(ByteView payload, const KdbxCredentials& credentials) {
  KdbxPayloadReader reader(true);
  reader.append(payload);
  return fromPayload(reader.finish(), credentials, std::nullopt);
}

KdbxDatabase KdbxDatabase::fromPayload(KdbxPayload payload, const KdbxCredentials& credentials,
                                       const std::optional<SecureBytes>& headerHash) {
  KdbxDatabase db;
  db.compositeKey_ = credentials.compositeKey();
  db.binaries_ = std::move(payload.binaries);
  // The stream must come from the id and key in this payload's own inner header, since successive
  // calls continue it and protected values only decrypt with the stream that encrypted them.
  const auto stream = kdbx_file::innerStream(payload.streamId, byteView(payload.streamKey));
  KdbxXmlAccess::read(db, payload.xml, stream.get(), headerHash);
  return db;
}

SecureBytes KdbxDatabase::buildPayload(ByteView innerStreamKey) const {
  SecureBytes payload;
  SecureBytes streamId;
  appendLittleEndian(streamId, kChaCha20Stream, 4);
  putInnerField(payload, 1, byteView(streamId));
  putInnerField(payload, 2, innerStreamKey);
  // Binaries go out in list order because attachments refer to them by position. Each value starts
  // with a flag byte, 1 for protected and 0 otherwise, followed by the data.
  for (const KdbxBinary& binary : binaries_) {
    SecureBytes value{static_cast<std::uint8_t>(binary.isProtected ? 1 : 0)};
    appendBytes(value, byteView(binary.data));
    putInnerField(payload, 3, byteView(value));
  }
  // The empty field with id 0 ends the inner header; the XML follows directly after it.
  putInnerField(payload, 0, {});
  const auto stream = kdbx_file::innerStream(kChaCha20Stream, innerStreamKey);
  KdbxXmlAccess::write(*this, *stream, payload);
  return payload;
}

// The salt is renewed before the derivation, and the members change only after it succeeds, so a
// throw there leaves the old settings and key in place. The same parameters go into settings_ and
// derivedKey_, keeping the two in step.
QByteArray KdbxDatabase::save() {
  KdbxKdfParameters kdf = settings_.kdf.withFreshSalt();
  SecureBytes transformed = kdbx_file::deriveKey(compositeKey_, kdf);
  settings_.kdf = kdf;
  derivedKey_ = KdbxDerivedKey{std::move(kdf), std::move(transformed)};
  return save(*derivedKey_);
}

// Only cipher and compression come from settings_; the KDF parameters are those inside the key,
// which must match the current credentials. A new 64-byte inner key per save keeps the protected
// values from reusing an earlier key stream.
QByteArray KdbxDatabase::save(const KdbxDerivedKey& key) const {
  const QByteArray innerKey = kdbx_crypto::randomBytes(64);
  const SecureBytes payload = buildPayload(byteView(innerKey));
  return kdbx_file::seal(byteView(payload), settings_.cipher, settings_.compressed, key);
}

// Renames the database only; the root group keeps the name it was given at construction.
void KdbxDatabase::setName(const QString& name) {
  name_ = name;
  nameChanged_ = nowUtc();
}

void KdbxDatabase::setDescription(const QString& description) {
  description_ = description;
  descriptionChanged_ = nowUtc();
}

bool KdbxDatabase::isInRecycleBin(const KdbxEntry* entry) const {
  if (!recycleBinEnabled_ || recycleBinUuid_.isNull() || entry == nullptr) {
    return false;
  }
  // Climbs from the entry's group to the root, so an entry in a subfolder of the bin counts too.
  for (const KdbxGroup* group = entry->parentGroup(); group != nullptr; group = group->parentGroup()) {
    if (group->uuid() == recycleBinUuid_) {
      return true;
    }
  }
  return false;
}

std::vector<KdbxGroup*> KdbxDatabase::groups() const {
  return root_ ? root_->allGroups() : std::vector<KdbxGroup*>{};
}

// Walks a freshly collected list on each call, so the cost grows with the number of groups. The
// first match wins, and an unknown id gives null.
KdbxGroup* KdbxDatabase::groupByUuid(const KdbxUuid& uuid) const {
  for (KdbxGroup* group : groups()) {
    if (group->uuid() == uuid) {
      return group;
    }
  }
  return nullptr;
}

KdbxEntry* KdbxDatabase::entryByUuid(const KdbxUuid& uuid) const {
  if (!root_) {
    return nullptr;
  }
  for (KdbxEntry* entry : root_->allEntries()) {
    if (entry->uuid() == uuid) {
      return entry;
    }
  }
  return nullptr;
}

// Members are copied one by one, so a new member needs a line here. usedUuids_ is left out on
// purpose of cost: the copy rebuilds it from its own tree when it first needs an id.
KdbxDatabase KdbxDatabase::clone() const {
  KdbxDatabase copy;
  copy.compositeKey_ = compositeKey_;
  copy.settings_ = settings_;
  copy.derivedKey_ = derivedKey_;
  copy.generator_ = generator_;
  copy.name_ = name_;
  copy.nameChanged_ = nameChanged_;
  copy.description_ = description_;
  copy.descriptionChanged_ = descriptionChanged_;
  copy.defaultUserName_ = defaultUserName_;
  copy.recycleBinEnabled_ = recycleBinEnabled_;
  copy.recycleBinUuid_ = recycleBinUuid_;
  copy.recycleBinChanged_ = recycleBinChanged_;
  copy.settingsChanged_ = settingsChanged_;
  copy.masterKeyChanged_ = masterKeyChanged_;
  copy.metaCustomData_ = metaCustomData_;
  copy.binaries_ = binaries_;
  copy.deletedObjects_ = deletedObjects_;
  copy.metaExtras_ = metaExtras_;
  copy.rootExtras_ = rootExtras_;
  copy.fileExtras_ = fileExtras_;
  if (root_) {
    copy.root_ = KdbxTreeCopy::group(*root_, nullptr);
  }
  return copy;
}

void KdbxDatabase::setCredentials(const KdbxCredentials& credentials) {
  compositeKey_ = credentials.compositeKey();
  // The old key was derived from the previous composite key. A copy of it held by a caller must
  // not be passed to save(key) either, or the file would still open with the old credentials.
  derivedKey_.reset();
  masterKeyChanged_ = nowUtc();
}

// The entry must sit in its parent's list, as the search result is used unchecked. Moving to the
// same group changes nothing, not even the timestamp.
void KdbxDatabase::moveEntry(KdbxEntry* entry, KdbxGroup* group) {
  KdbxGroup* from = entry->parent_;
  if (from == group) {
    return;
  }
  auto& siblings = from->entries_;
  const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& e) { return e.get() == entry; });
  // Ownership is taken out before the erase, which would otherwise destroy the entry. The object
  // itself does not move, so pointers to it stay valid.
  std::unique_ptr<KdbxEntry> moved = std::move(*it);
  siblings.erase(it);
  moved->parent_ = group;
  moved->times_.locationChanged = nowUtc();
  group->entries_.push_back(std::move(moved));
}

void KdbxDatabase::deleteEntry(KdbxEntry* entry) {
  auto& siblings = entry->parent_->entries_;
  const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& e) { return e.get() == entry; });
  // The id is recorded first because the erase destroys the entry; the caller's pointer is
  // dangling afterwards.
  deletedObjects_.push_back({entry->uuid_, nowUtc()});
  siblings.erase(it);
}

KdbxEntry* KdbxDatabase::adoptEntry(const KdbxDatabase& source, const KdbxEntry& entry, KdbxGroup* group) {
  auto copy = KdbxTreeCopy::entry(entry, group);
  // usesUuid() has to run before the insert below: an id added to an empty set would make the set
  // look already built, and the existing ids would never be loaded.
  copy->uuid_ = usesUuid(entry.uuid_) ? freshUuid() : entry.uuid_;
  usedUuids_.insert(copy->uuid_);
  // Attachments point into the other database's binaries: each one used is copied over once.
  std::map<int, int> moved;
  auto remap = [&](KdbxEntry& version) {
    for (KdbxAttachment& attachment : version.attachments_) {
      const int from = attachment.binaryIndex;
      if (from < 0 || static_cast<std::size_t>(from) >= source.binaries_.size()) {
        continue;
      }
      auto found = moved.find(from);
      if (found == moved.end()) {
        // With 3 binaries here, source index 4 is appended as index 3 and remembered as 4 to 3. A
        // history version that also uses 4 then gets 3 without a second copy.
        binaries_.push_back(source.binaries_[static_cast<std::size_t>(from)]);
        found = moved.emplace(from, static_cast<int>(binaries_.size()) - 1).first;
      }
      attachment.binaryIndex = found->second;
    }
  };
  remap(*copy);
  for (KdbxEntry& old : copy->history_) {
    remap(old);
  }
  KdbxEntry* adopted = copy.get();
  group->entries_.push_back(std::move(copy));
  return adopted;
}

// An empty set means not built yet; the root's id goes in first, so a built set is never empty.
bool KdbxDatabase::usesUuid(const KdbxUuid& uuid) const {
  if (usedUuids_.empty() && root_) {
    usedUuids_.insert(root_->uuid());
    for (const KdbxUuid& used : root_->allItemUuids()) {
      usedUuids_.insert(used);
    }
  }
  return usedUuids_.count(uuid) > 0;
}

KdbxUuid KdbxDatabase::freshUuid() const {
  (void)usesUuid(KdbxUuid{});  // fills the set on first use
  KdbxUuid uuid = KdbxUuid::random();
  while (usedUuids_.count(uuid) > 0) {
    uuid = KdbxUuid::random();
  }
  // Reserved before it is returned, so a second call cannot give out the same id even if the first
  // item is not in the tree yet.
  usedUuids_.insert(uuid);
  return uuid;
}

KdbxGroup* KdbxDatabase::createGroup(KdbxGroup* parent, const QString& name) {
  auto group = std::make_unique<KdbxGroup>();
  group->uuid_ = freshUuid();
  group->name_ = name;
  group->iconId_ = kFolderIcon;
  group->times_ = KdbxTimes::now();
  group->parent_ = parent;
  // The raw pointer is taken before the move empties the unique_ptr; the parent owns the group
  // from then on.
  KdbxGroup* created = group.get();
  parent->children_.push_back(std::move(group));
  return created;
}

KdbxEntry* KdbxDatabase::createEntry(KdbxGroup* group) {
  auto entry = std::make_unique<KdbxEntry>();
  entry->uuid_ = freshUuid();
  entry->times_ = KdbxTimes::now();
  entry->parent_ = group;
  KdbxEntry* created = entry.get();
  group->entries_.push_back(std::move(entry));
  return created;
}
