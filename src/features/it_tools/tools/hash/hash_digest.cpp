/*
 * Turns a text into an MD5, SHA or bcrypt result for the hash tool, or verifies a password against
 * a bcrypt hash. runHashTool is the way in: it runs the cheap checks of precheckHashTool, then
 * branches by mode and turns exceptions into failure outcomes. Plain digests go through
 * hashToolDigestHex, which hashes a short text in one call and a long one slice by slice with a
 * helper thread converting ahead. The helper pool and one spare pair of slice buffers are shared
 * by the whole process.
 */
#include "features/it_tools/tools/hash/hash_digest.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <QFuture>
#include <QStringEncoder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "app/security/bcrypt_hash.h"

namespace {

// Accepts the prefixes 2a, 2b and 2y. "$2b$12$" is 7 characters and 53 follow, which makes the
// usual 60; the captured group is the cost.
const QRegularExpression& bcryptHashPattern() {
  static const QRegularExpression pattern(QStringLiteral("^\\$2[aby]\\$(\\d{2})\\$[./A-Za-z0-9]{53}$"));
  return pattern;
}

// Anything not named here is hashed as MD5, the same fallback as in normalizedHashToolMode.
const EVP_MD* hashToolDigestAlgorithm(const QString& mode) {
  if (mode == QLatin1String("sha1")) return EVP_sha1();
  if (mode == QLatin1String("sha256")) return EVP_sha256();
  if (mode == QLatin1String("sha512")) return EVP_sha512();
  return EVP_md5();
}

// Characters per slice of a long text: its UTF-8 bytes stay in the cache while they are hashed.
constexpr qsizetype kDigestSliceChars = qsizetype(2) << 20;

// The helper thread that converts the next slice while the worker hashes this one; its
// threads are reused, so a slice costs no thread start.
QThreadPool& digestConverterPool() {
  // The pool is created on first use and never deleted, so no destructor waits for its threads at
  // exit. With two threads, a third long digest running at the same time has its conversions
  // queued.
  static QThreadPool* const pool = [] {
    auto* made = new QThreadPool;
    made->setMaxThreadCount(2);
    made->setExpiryTimeout(30000);
    return made;
  }();
  return *pool;
}

// The two slice buffers of a long digest, taken from the last long digest when it has ended.
// Fresh buffers cost a page fault for every 4 KiB the first slices write: several milliseconds
// for each long text, against a digest of about a hundred. A digest running beside another
// one makes its own.
class DigestSliceBuffers {
 public:
  explicit DigestSliceBuffers(qsizetype bytes) {
    {
      // The lock covers only the handover. Any allocation happens after it, so one digest does not
      // hold up another.
      const std::lock_guard lock(spareMutex());
      if (spare().has_value()) {
        buffers_ = std::move(*spare());
        spare().reset();
      }
    }
    // Does nothing for a reused pair that already has the wanted size.
    for (QByteArray& buffer : buffers_) {
      if (buffer.size() != bytes) buffer.resize(bytes);
    }
  }
  ~DigestSliceBuffers() {
    const std::lock_guard lock(spareMutex());
    // At most one pair is kept. If another digest has already returned its own, this pair is
    // simply freed.
    if (!spare().has_value()) spare() = std::move(buffers_);
  }
  DigestSliceBuffers(const DigestSliceBuffers&) = delete;
  DigestSliceBuffers& operator=(const DigestSliceBuffers&) = delete;

  char* data(int buffer) { return buffers_[std::size_t(buffer)].data(); }

 private:
  static std::mutex& spareMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::optional<std::array<QByteArray, 2>>& spare() {
    static std::optional<std::array<QByteArray, 2>> kept;
    return kept;
  }
  std::array<QByteArray, 2> buffers_;
};

// Frees the context on the throwing and stopped exits too. The allocation may yield null, which
// the user of this type has to check.
struct HashToolDigestContext {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~HashToolDigestContext() { EVP_MD_CTX_free(context); }
};

// inputBytes is used only in the message about a too long password. The text after the switch
// covers a kind that has no case of its own.
QString bcryptFailureText(const BcryptError& error, qsizetype inputBytes) {
  switch (error.kind()) {
    case BcryptError::Kind::passwordTooLong:
      return QStringLiteral("bcrypt 最多处理 72 字节（UTF-8），当前输入为 %1 字节。").arg(inputBytes);
    case BcryptError::Kind::invalidHash:
      return QStringLiteral("不是有效的 bcrypt 哈希。");
    case BcryptError::Kind::costTooHigh:
      return QStringLiteral("成本因子超过 %1，校验耗时过长，已拒绝。").arg(kHashToolMaxVerifyCost);
    case BcryptError::Kind::saltFailed:
      return QStringLiteral("无法生成随机盐。");
  }
  return QStringLiteral("bcrypt 处理失败。");
}

GeneratorToolOutcome hashToolFailure(const QString& message) {
  return GeneratorToolOutcome::failure(message, QStringLiteral("处理失败"));
}

}  // namespace

// Maps an unknown mode to "md5", so callers can compare the result with their input to see whether
// the mode was known.
QString normalizedHashToolMode(const QString& mode) {
  for (const char* known : kHashToolModes) {
    if (mode == QLatin1String(known)) return mode;
  }
  return QStringLiteral("md5");
}

bool hashToolUsesBcrypt(const QString& mode) {
  return mode == QLatin1String("bcrypt-hash") || mode == QLatin1String("bcrypt-verify");
}

bool hashToolRequiresCompare(const QString& mode) { return mode == QLatin1String("bcrypt-verify"); }

QString hashToolModeLabel(const QString& mode) {
  if (mode == QLatin1String("sha1")) return QStringLiteral("SHA1");
  if (mode == QLatin1String("sha256")) return QStringLiteral("SHA256");
  if (mode == QLatin1String("sha512")) return QStringLiteral("SHA512");
  if (mode == QLatin1String("bcrypt-hash")) return QStringLiteral("bcrypt 哈希");
  if (mode == QLatin1String("bcrypt-verify")) return QStringLiteral("bcrypt 校验");
  return QStringLiteral("MD5");
}

// Out-of-range costs are moved to the nearest bound, not refused.
int clampHashToolCost(int cost) { return std::clamp(cost, kHashToolMinCost, kHashToolMaxCost); }

bool isHexDigestText(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
  return hex.match(text.trimmed()).hasMatch();
}

// Changes the case of hexadecimal digests only. In a bcrypt hash upper and lower case are
// different characters, so changing them would destroy it.
QString formatHashToolOutput(const QString& digest, const QString& mode, bool uppercase) {
  if (hashToolUsesBcrypt(mode) || !isHexDigestText(digest)) return digest;
  return uppercase ? digest.toUpper() : digest.toLower();
}

// "$2b$12$..." gives "$2b", without the second dollar sign.
QString extractBcryptPrefix(const QString& text) {
  static const QRegularExpression prefix(QStringLiteral("^(\\$2[aby])\\$"));
  const QRegularExpressionMatch match = prefix.match(text.trimmed());
  return match.hasMatch() ? match.captured(1) : QStringLiteral("未知");
}

// Looks only at the beginning of the text: "$2b$12$..." gives 12, whatever follows.
std::optional<int> extractBcryptCost(const QString& text) {
  static const QRegularExpression cost(QStringLiteral("^\\$2[aby]\\$(\\d{2})\\$"));
  const QRegularExpressionMatch match = cost.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt();
}

// Returns the digest in lower-case hexadecimal with the number of UTF-8 bytes hashed. The stop
// flag is looked at only between slices, so a short text is always hashed to the end.
HashToolDigest hashToolDigestHex(const QString& mode, QStringView text, const std::atomic<bool>* stop) {
  const EVP_MD* algorithm = hashToolDigestAlgorithm(mode);
  if (text.size() <= kDigestSliceChars) {
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), static_cast<std::size_t>(bytes.size()), digest, &size, algorithm, nullptr) != 1) {
      throw std::runtime_error("digest failed");
    }
    return {QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex(), bytes.size()};
  }
  HashToolDigestContext digestContext;
  if (!digestContext.context || EVP_DigestInit_ex(digestContext.context, algorithm, nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
  // The next slice is converted on a helper thread while this one is hashed, into two
  // buffers used in turn (no allocation per slice). A slice never ends inside a surrogate
  // pair, so the slices' bytes are the whole text's.
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  // requiredSpace is the upper bound for a full slice, so a conversion cannot write past its
  // buffer.
  DigestSliceBuffers buffers(encoder.requiredSpace(kDigestSliceChars));
  // Returns the number of bytes written. It captures the encoder and the buffers by reference, so
  // both must outlive each helper run.
  const auto convert = [&encoder, &buffers, text](int buffer, qsizetype from, qsizetype to) -> qsizetype {
    char* start = buffers.data(buffer);
    return encoder.appendToBuffer(start, text.sliced(from, to - from)) - start;
  };
  const auto sliceEnd = [text](qsizetype from) {
    qsizetype end = std::min(text.size(), from + kDigestSliceChars);
    // If the unit at index 2097151 is a high surrogate, the slice ends before it and the pair
    // opens the next one. The length check keeps a slice from becoming empty, which would stall
    // the loop.
    if (end < text.size() && end > from + 1 && text[end - 1].isHighSurrogate()) --end;
    return end;
  };
  qsizetype end = sliceEnd(0);
  qsizetype size = convert(0, 0, end);  // bytes of the current slice
  qsizetype total = 0;
  int current = 0;
  // A text of 5000000 units is cut at 2097152, 4194304 and 5000000, using buffers 0, 1 and 0. The
  // third round finds nothing left to convert, hashes its slice and leaves.
  while (true) {
    QFuture<qsizetype> next;
    const qsizetype nextEnd = sliceEnd(end);
    // The helper writes to the buffer that is not being hashed. It is started before the hashing
    // below, which is what lets the two overlap.
    if (end < text.size()) next = QtConcurrent::run(&digestConverterPool(), convert, 1 - current, end, nextEnd);
    total += size;
    const bool hashed = EVP_DigestUpdate(digestContext.context, buffers.data(current),
                                         static_cast<std::size_t>(size)) == 1;
    // This wait has to come before the throw: leaving earlier would destroy the encoder and the
    // buffers while the helper still uses them. It also means that the next conversion never
    // overlaps this one.
    if (next.isValid()) size = next.result();  // the helper is done with the buffers
    if (!hashed) throw std::runtime_error("digest failed");
    if (!next.isValid()) break;
    current = 1 - current;
    end = nextEnd;
    // No helper is running at this point, so returning is possible. A stopped digest is an empty
    // result, not an exception.
    if (stop && stop->load()) return {};
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  if (EVP_DigestFinal_ex(digestContext.context, digest, &digestSize) != 1) throw std::runtime_error("digest failed");
  return {QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(digestSize)).toHex(), total};
}

// Finds the requests that can be refused without hashing; an empty optional means the request may
// run. Input is checked before the hash to compare, so with both missing the message is about the
// input.
std::optional<GeneratorToolOutcome> precheckHashTool(const HashToolRequest& request) {
  if (request.input.isEmpty()) return GeneratorToolOutcome::invalidInput(QStringLiteral("请输入要处理的文本或密码。"));
  if (request.mode == QLatin1String("bcrypt-verify")) {
    if (request.compare.isEmpty()) return GeneratorToolOutcome::invalidInput(QStringLiteral("请输入要校验的 bcrypt 哈希。"));
    const QRegularExpressionMatch match = bcryptHashPattern().match(request.compare);
    if (!match.hasMatch()) return hashToolFailure(QStringLiteral("不是有效的 bcrypt 哈希。"));
    // Each cost step doubles the work of bcrypt, so a high cost is refused here before any time is
    // spent on it.
    if (match.captured(1).toInt() > kHashToolMaxVerifyCost) {
      return hashToolFailure(QStringLiteral("成本因子 %1 超过 %2，校验耗时过长，已拒绝。")
                                 .arg(match.captured(1).toInt())
                                 .arg(kHashToolMaxVerifyCost));
    }
  }
  return std::nullopt;
}

// A password that does not match is still a success outcome, since the check itself ran; failures
// are for requests that could not be carried out.
GeneratorToolOutcome runHashTool(const HashToolRequest& request, const std::atomic<bool>* stop) {
  if (std::optional<GeneratorToolOutcome> early = precheckHashTool(request)) return *early;
  const QString& mode = request.mode;
  try {
    if (mode == QLatin1String("bcrypt-hash")) {
      const int cost = clampHashToolCost(request.cost);
      const QString hash = bcryptHash(request.input, "$2b$", cost);
      // Reports the clamped cost, which is the one really used, not the requested one.
      return GeneratorToolOutcome::success(hash, QStringLiteral("bcrypt 已生成"), QStringLiteral("bcrypt-hash"),
                                           QStringLiteral("cost=%1").arg(cost));
    }
    if (mode == QLatin1String("bcrypt-verify")) {
      const bool match = bcryptVerify(request.input, request.compare, kHashToolMaxVerifyCost);
      QStringList lines{QStringLiteral("校验结果：") + (match ? QStringLiteral("匹配") : QStringLiteral("不匹配")),
                        QStringLiteral("哈希前缀：") + extractBcryptPrefix(request.compare)};
      const std::optional<int> cost = extractBcryptCost(request.compare);
      if (cost) lines.append(QStringLiteral("成本因子：%1").arg(*cost));
      return GeneratorToolOutcome::success(
          lines.join(u'\n'), match ? QStringLiteral("校验匹配") : QStringLiteral("校验不匹配"),
          match ? QStringLiteral("bcrypt-match") : QStringLiteral("bcrypt-mismatch"),
          cost ? QStringLiteral("cost=%1").arg(*cost) : QStringLiteral("verify"));
    }
    const QString known = normalizedHashToolMode(mode);
    const HashToolDigest digest = hashToolDigestHex(known, request.input, stop);
    // A mode only a damaged runtime file can hold is MD5 in lower case.
    const bool uppercase = known == mode && request.uppercase;
    // The detail counts UTF-8 bytes, not characters: a single "é" is reported as 2 bytes.
    return GeneratorToolOutcome::success(formatHashToolOutput(QString::fromLatin1(digest.hex), known, uppercase),
                                         hashToolModeLabel(known) + QStringLiteral(" 已生成"), known,
                                         QStringLiteral("%1 bytes").arg(digest.bytes));
  } catch (const BcryptError& error) {
    return hashToolFailure(bcryptFailureText(error, request.input.toUtf8().size()));
  } catch (const std::exception& error) {
    return hashToolFailure(QStringLiteral("摘要计算失败：") + QString::fromUtf8(error.what()));
  }
}
