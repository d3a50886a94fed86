/*
 * Times opening and saving one password vault against the bare work each must include. The first
 * call to vault() fills the vault, saves it once and keeps both the database and the saved bytes
 * for the whole process. The benchmarks share that state: opening reads the bytes, while the saves
 * and the sealing floor use the live database. That first save runs before any benchmark
 * dereferences derivedKey().
 */
#include <benchmark/benchmark.h>

#include <thread>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"

// A vault of 1,000 entries at the writer's defaults (Argon2d, 64 MiB, 10 passes, 2 lanes),
// each operation beside its floor:
// - opening beside the bare Argon2d run with the same parameters (target: within 1.1x);
// - saving with a fresh derivation beside the same floor (target: within 1.1x);
// - saving with the reused key beside gzip + encryption + HMAC of the same payload bytes.
namespace {

const QString kPassword = QStringLiteral("bench-密码-2024");

struct Vault {
  KdbxDatabase db;
  QByteArray file;
};

Vault& vault() {
  // The lambda runs once, on the first call. The vault is held by a pointer that is never deleted,
  // so it outlives every benchmark.
  static Vault* v = [] {
    auto* made = new Vault{KdbxDatabase(KdbxCredentials::fromPassword(kPassword), QStringLiteral("基准库")), {}};
    KdbxDatabase& db = made->db;
    std::vector<KdbxGroup*> groups;
    for (int g = 0; g < 20; ++g) {
      groups.push_back(db.createGroup(db.rootGroup(), QStringLiteral("分组 %1").arg(g)));
    }
    for (int i = 0; i < 1000; ++i) {
      // Entries go round the groups in turn, 50 to each: entry 43 lands in group 3.
      KdbxEntry* entry = db.createEntry(groups[static_cast<std::size_t>(i % 20)]);
      entry->setString("Title", QStringLiteral("条目 %1 example service").arg(i));
      entry->setString("UserName", QStringLiteral("user%1@example.com").arg(i));
      // Multiplying varies the digits between entries, so entry 2 holds 15838. The largest
      // product, 999 * 7919 = 7,911,081, fits an int.
      entry->setString("Password", QStringLiteral("Pw-%1-秘密-xyzzy!").arg(i * 7919), true);
      entry->setString("URL", QStringLiteral("https://service%1.example.com/login").arg(i));
      entry->setString("Notes", QStringLiteral("备注 %1：some notes that a person might keep here.").arg(i));
      entry->setTags({QStringLiteral("tag%1").arg(i % 10), QStringLiteral("工作")});
      const QDateTime now = QDateTime::currentDateTimeUtc();
      entry->setCustomData("orvik.favorite", i % 3 == 0 ? "true" : "false", now);
      entry->setCustomData("orvik.updatedAt", "2024-05-01 10:20", now);
      entry->setCustomData("orvik.lastUsedAt", "", now);
    }
    made->file = db.save();
    return made;
  }();
  return *v;
}

void BM_Floor_Argon2dAtDefaults(benchmark::State& state) {
  const KdbxKdfParameters kdf = vault().db.settings().kdf;
  const KdbxCredentials credentials = KdbxCredentials::fromPassword(kPassword);
  kdbx_crypto::Argon2Parameters p;
  p.type = kdbx_crypto::Argon2Type::D;
  p.version = kdf.version;
  // Argon2 counts memory in KiB: 64 MiB is 67,108,864 bytes, which gives 65,536.
  p.memoryKiB = static_cast<std::uint32_t>(kdf.memoryBytes / 1024);
  p.iterations = static_cast<std::uint32_t>(kdf.iterations);
  p.lanes = kdf.parallelism;
  // hardware_concurrency() may return 0, hence the lower bound of 1. Threads beyond the lane count
  // have no work, and fewer threads change the speed but not the hash.
  p.threads = std::min(kdf.parallelism, std::max(1u, std::thread::hardware_concurrency()));
  p.salt = kdf.salt;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kdbx_crypto::argon2(byteView(credentials.compositeKey()), p));
  }
}

void BM_Open(benchmark::State& state) {
  const QByteArray file = vault().file;
  for (auto _ : state) {
    // Each pass builds its own credentials and database, so their construction and destruction are
    // timed too.
    KdbxDatabase db = KdbxDatabase::open(file, KdbxCredentials::fromPassword(kPassword));
    benchmark::DoNotOptimize(db.rootGroup());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

void BM_SaveWithFreshDerivation(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vault().db.save());
  }
}

void BM_Floor_GzipEncryptHmac(benchmark::State& state) {
  KdbxDatabase& db = vault().db;
  // Built before the loop, so only sealing is timed. The temporary array lives until the end of
  // this statement, which keeps its view valid during the call.
  const SecureBytes payload = db.buildPayload(byteView(QByteArray(64, '\x01')));
  for (auto _ : state) {
    benchmark::DoNotOptimize(kdbx_file::seal(byteView(payload), KdbxCipher::Aes256, true, *db.derivedKey()));
  }
  state.counters["payload"] = static_cast<double>(payload.size());
}

void BM_SaveWithReusedKey(benchmark::State& state) {
  KdbxDatabase& db = vault().db;
  // A copy taken before the loop, so every save gets the same key whatever saving does to the
  // database's own.
  const KdbxDerivedKey key = *db.derivedKey();
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.save(key));
  }
}

}  // namespace

BENCHMARK(BM_Floor_Argon2dAtDefaults)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SaveWithFreshDerivation)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Floor_GzipEncryptHmac)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveWithReusedKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
