/*
 * Computes SHA-256, SHA-1 and MD5 of a file in a single read and compares the results with an
 * expected text. calculateOnWorker blocks its thread while it reads, so calculate moves it to the
 * tools' pool. Failures leave as exceptions, and the small owner types release the digest contexts
 * and the descriptor on the way out.
 */
#include "features/it_tools/tools/file_checksum/file_checksum.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "app/storage/io_queues.h"
#include "app/storage/storage_fs.h"
#include "features/it_tools/domain/it_tool_job_runner.h"

namespace {

struct ChecksumDigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using ChecksumDigestContext = std::unique_ptr<EVP_MD_CTX, ChecksumDigestContextFree>;

// Owns the descriptor so that the stop and error exits close it too; -1 means nothing was opened.
struct ChecksumFile {
  int fd = -1;
  ~ChecksumFile() {
    if (fd >= 0) ::close(fd);
  }
};

QString checksumLowerHex(const unsigned char* bytes, unsigned int length) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), length).toHex());
}

}  // namespace

// An unknown name gives a null string. The comparison is case sensitive, so "sha-256" does not
// find "SHA-256".
QString FileChecksumResult::digest(const QString& algorithm) const {
  for (const auto& [name, value] : digests) {
    if (name == algorithm) return value;
  }
  return QString();
}

// For example "AB:CD-12 ef" becomes "abcd12ef" before it is compared with each digest. The whole
// digest must match, not a beginning of it.
std::optional<QString> FileChecksumResult::matchingAlgorithm(const QString& expected) const {
  QString normalised;
  for (const QChar c : expected.trimmed().toLower()) {
    if (!c.isSpace() && c != u':' && c != u'-') normalised.append(c);
  }
  if (normalised.isEmpty()) return std::nullopt;
  for (const auto& [name, value] : digests) {
    if (value.toLower() == normalised) return name;
  }
  return std::nullopt;
}

FileChecksumResult FileChecksum::calculateOnWorker(const QString& rawPath, const std::atomic<bool>* stop) {
  const QString path = rawPath.trimmed();
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    throw FileSystemError(QStringLiteral("找不到所选文件。"), path, ENOENT);
  }
  // The three arrays run in parallel: index i is the same algorithm in each, and also fixes the
  // order of the result.
  const EVP_MD* algorithms[] = {EVP_sha256(), EVP_sha1(), EVP_md5()};
  const char* names[] = {"SHA-256", "SHA-1", "MD5"};
  ChecksumDigestContext contexts[3];
  for (int i = 0; i < 3; ++i) {
    contexts[i].reset(EVP_MD_CTX_new());
    if (!contexts[i] || EVP_DigestInit_ex(contexts[i].get(), algorithms[i], nullptr) != 1) {
      throw std::runtime_error("digest unavailable");
    }
  }
  ChecksumFile file;
  file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) throw FileSystemError(QStringLiteral("read file"), path, errno);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunkBytes]);
  for (;;) {
    // Checked once per chunk, so a stop takes effect after at most one more read. Relaxed order is
    // enough because the flag guards no other data.
    if (stop && stop->load(std::memory_order_relaxed)) throw std::runtime_error("stopped");
    const ssize_t read = ::read(file.fd, buffer.get(), kChunkBytes);
    if (read < 0) {
      // A signal interrupted the read before any data arrived; the same read is tried again.
      if (errno == EINTR) continue;
      throw FileSystemError(QStringLiteral("read file"), path, errno);
    }
    if (read == 0) break;
    // Only the bytes really read are hashed. A file of 100000 bytes typically arrives as 65536,
    // then 34464, and then a read of 0 ends the loop.
    for (const ChecksumDigestContext& context : contexts) EVP_DigestUpdate(context.get(), buffer.get(), static_cast<size_t>(read));
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the size belongs to the file that was read even if
  // the path now names another.
  if (::fstat(file.fd, &info) != 0) throw FileSystemError(QStringLiteral("read file"), path, errno);
  FileChecksumResult result{.path = path, .size = static_cast<qint64>(info.st_size), .digests = {}};
  for (int i = 0; i < 3; ++i) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(contexts[i].get(), digest, &length) != 1) throw std::runtime_error("digest failed");
    result.digests.emplace_back(QString::fromLatin1(names[i]), checksumLowerHex(digest, length));
  }
  return result;
}

// No stop flag is passed on, so this variant reads to the end or fails.
QCoro::Task<FileChecksumResult> FileChecksum::calculate(QString path) {
  co_return co_await runOn(ItToolJobRunner::pool(), [path] { return calculateOnWorker(path); });
}
