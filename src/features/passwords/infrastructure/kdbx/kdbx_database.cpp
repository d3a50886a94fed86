#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

#include <mutex>
#include <set>

#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "features/passwords/infrastructure/kdbx/kdbx_xml.h"

namespace {

constexpr int kFolderIcon = 48;
constexpr std::uint32_t kChaCha20Stream = 3;

std::mutex& defaultKdfMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<KdbxKdfParameters>& defaultKdfOverride() {
  static std::optional<KdbxKdfParameters> kdf;
  return kdf;
}

void putInnerField(SecureBytes& out, std::uint8_t id, ByteView value) {
  out.push_back(id);
  appendLittleEndian(out, value.size(), 4);
  appendBytes(out, value);
}

QDateTime nowUtc() { return KdbxTimes::now().creation; }

}  // namespace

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

KdbxKdfParameters KdbxKdfParameters::withFreshSalt() const {
  KdbxKdfParameters kdf = *this;
  kdf.salt = kdbx_crypto::randomBytes(salt.isEmpty() ? 32 : static_cast<std::size_t>(salt.size()));
  return kdf;
}

KdbxCredentials KdbxCredentials::fromPassword(const QString& password) {
  QByteArray utf8 = password.toUtf8();
  const SecureBytes passwordHash = kdbx_crypto::sha256(byteView(utf8));
  wipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
  KdbxCredentials credentials;
  credentials.compositeKey_ = kdbx_crypto::sha256(byteView(passwordHash));
  return credentials;
}

KdbxSettings KdbxSettings::defaults() {
  KdbxSettings settings;
  std::lock_guard lock(defaultKdfMutex());
  settings.kdf = defaultKdfOverride() ? defaultKdfOverride()->withFreshSalt()
                                      : KdbxKdfParameters::argon2d(64ull << 20, 10, 2);
  return settings;
}

void KdbxSettings::setDefaultKdfForTesting(std::optional<KdbxKdfParameters> kdf) {
  std::lock_guard lock(defaultKdfMutex());
  defaultKdfOverride() = std::move(kdf);
}

KdbxDatabase::KdbxDatabase() = default;
KdbxDatabase::KdbxDatabase(KdbxDatabase&&) noexcept = default;
KdbxDatabase& KdbxDatabase::operator=(KdbxDatabase&&) noexcept = default;
KdbxDatabase::~KdbxDatabase() = default;

KdbxDatabase::KdbxDatabase(const KdbxCredentials& credentials, const QString& name)
    : compositeKey_(credentials.compositeKey()), settings_(KdbxSettings::defaults()) {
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

KdbxDatabase KdbxDatabase::open(const QByteArray& fileBytes, const KdbxCredentials& credentials,
                                const KdbxDerivedKey* knownKey) {
  kdbx_file::Unsealed unsealed = kdbx_file::unseal(byteView(fileBytes), credentials.compositeKey(), knownKey);
  KdbxDatabase db;
  if (unsealed.hasInnerHeader) {
    db = parsePayload(byteView(unsealed.content), credentials);
  } else {
    db.compositeKey_ = credentials.compositeKey();
    const auto stream = kdbx_file::innerStream(unsealed.streamId, byteView(unsealed.streamKey));
    KdbxXmlAccess::read(db, unsealed.content, stream.get(), unsealed.headerHash);
  }
  db.settings_ = unsealed.settings;
  db.derivedKey_ = std::move(unsealed.key);
  return db;
}

KdbxDatabase KdbxDatabase::parsePayload(ByteView payload, const KdbxCredentials& credentials) {
  KdbxDatabase db;
  db.compositeKey_ = credentials.compositeKey();
  std::size_t pos = 0;
  auto number = [&](std::size_t size) {
    if (payload.size() - pos < size) {
      throw KdbxError(KdbxErrorKind::Damaged, "inner header is cut short");
    }
    std::uint64_t value = 0;
    for (std::size_t i = size; i > 0; --i) {
      value = (value << 8) | payload[pos + i - 1];
    }
    pos += size;
    return value;
  };
  std::uint32_t streamId = 0;
  SecureBytes streamKey;
  while (true) {
    const auto id = static_cast<std::uint8_t>(number(1));
    const std::uint64_t size = number(4);
    if (size > payload.size() - pos) {
      throw KdbxError(KdbxErrorKind::Damaged, "inner header is cut short");
    }
    const ByteView value = payload.subspan(pos, size);
    pos += size;
    if (id == 0) {
      break;
    }
    if (id == 1) {
      if (size != 4) {
        throw KdbxError(KdbxErrorKind::Damaged, "inner stream id");
      }
      streamId = static_cast<std::uint32_t>(value[0] | value[1] << 8 | value[2] << 16 | value[3] << 24);
    } else if (id == 2) {
      streamKey = secureCopy(value);
    } else if (id == 3) {
      if (value.empty()) {
        throw KdbxError(KdbxErrorKind::Damaged, "inner binary without flags");
      }
      db.binaries_.push_back({toByteArray(value.subspan(1)), (value[0] & 1) != 0});
    }
  }
  SecureBytes xml = secureCopy(payload.subspan(pos));
  const auto stream = kdbx_file::innerStream(streamId, byteView(streamKey));
  KdbxXmlAccess::read(db, xml, stream.get(), std::nullopt);
  return db;
}

SecureBytes KdbxDatabase::buildPayload(ByteView innerStreamKey) const {
  SecureBytes payload;
  SecureBytes streamId;
  appendLittleEndian(streamId, kChaCha20Stream, 4);
  putInnerField(payload, 1, byteView(streamId));
  putInnerField(payload, 2, innerStreamKey);
  for (const KdbxBinary& binary : binaries_) {
    SecureBytes value{static_cast<std::uint8_t>(binary.isProtected ? 1 : 0)};
    appendBytes(value, byteView(binary.data));
    putInnerField(payload, 3, byteView(value));
  }
  putInnerField(payload, 0, {});
  const auto stream = kdbx_file::innerStream(kChaCha20Stream, innerStreamKey);
  appendBytes(payload, byteView(KdbxXmlAccess::write(*this, *stream)));
  return payload;
}

QByteArray KdbxDatabase::save() {
  KdbxKdfParameters kdf = settings_.kdf.withFreshSalt();
  SecureBytes transformed = kdbx_file::deriveKey(compositeKey_, kdf);
  settings_.kdf = kdf;
  derivedKey_ = KdbxDerivedKey{std::move(kdf), std::move(transformed)};
  return save(*derivedKey_);
}

QByteArray KdbxDatabase::save(const KdbxDerivedKey& key) const {
  const QByteArray innerKey = kdbx_crypto::randomBytes(64);
  const SecureBytes payload = buildPayload(byteView(innerKey));
  return kdbx_file::seal(byteView(payload), settings_.cipher, settings_.compressed, key);
}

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

KdbxUuid KdbxDatabase::freshUuid() const {
  if (usedUuids_.empty() && root_) {
    usedUuids_.insert(root_->uuid());
    for (const KdbxUuid& uuid : root_->allItemUuids()) {
      usedUuids_.insert(uuid);
    }
  }
  KdbxUuid uuid = KdbxUuid::random();
  while (usedUuids_.count(uuid) > 0) {
    uuid = KdbxUuid::random();
  }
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
