/*
 * Opens PDF documents through Qt, finds out from the raw bytes whether one is encrypted, and makes
 * file stems for results. The encryption check works apart from the engine: it follows the last
 * startxref to the newest cross-reference section and searches only that section's dictionary.
 * Opening throws on failure, whereas the check answers false whenever a step fails.
 */
#include "features/it_tools/domain/pdf_document_access.h"

#include <QByteArrayView>
#include <QFile>
#include <stdexcept>

#include "app/storage/storage_fs.h"
#include "base/pdf_error_text.h"
#include "features/it_tools/domain/file_tool_outputs.h"

namespace {

// How far before the end "startxref" is looked for, and how much of a trailer is read.
constexpr qint64 kPdfTailBytes = 4096;
constexpr qint64 kPdfTrailerBytes = 1 << 16;

// These characters end a name in PDF syntax, which is how a whole key is told from the start of a
// longer one.
bool isPdfDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '/' || c == '<' ||
         c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '%';
}

// The key /Encrypt as a whole name (not /EncryptMetadata) in the text.
bool pdfTrailerNamesEncrypt(const QByteArray& text) {
  static const QByteArray key("/Encrypt");
  // The search goes on after a longer name: in /EncryptMetadata the key is followed by M, so a
  // real /Encrypt further on is still found.
  for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
    const qsizetype after = at + key.size();
    if (after >= text.size() || isPdfDelimiter(text.at(after))) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<QPdfDocument> openPdfDocument(const QString& path) {
  auto document = std::make_unique<QPdfDocument>();
  const QPdfDocument::Error error = document->load(path);
  if (error != QPdfDocument::Error::None || document->status() != QPdfDocument::Status::Ready) {
    // When load reports no error but the document is not ready, the document's own error supplies
    // the text.
    const QString text = pdfErrorText(error == QPdfDocument::Error::None ? document->error() : error);
    throw std::runtime_error((text.isEmpty() ? QStringLiteral("the document did not open") : text).toStdString());
  }
  return document;
}

bool pdfHasSecurityHandler(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (!file.seek(std::max<qint64>(0, size - kPdfTailBytes))) return false;
  const QByteArray tail = file.read(kPdfTailBytes);
  // An incrementally updated file has several markers; the last belongs to the newest revision.
  const qsizetype marker = tail.lastIndexOf("startxref");
  if (marker < 0) return false;
  bool ok = false;
  // Takes the first line after the nine characters of the marker, whichever line ending is used:
  // "startxref", a line break, "1234" and "%%EOF" give 1234.
  const qint64 offset = tail.mid(marker + 9).trimmed().split('\n').value(0).split('\r').value(0).trimmed().toLongLong(&ok);
  if (!ok || offset < 0 || offset >= size || !file.seek(offset)) return false;
  const QByteArray section = file.read(kPdfTrailerBytes);
  if (section.startsWith("xref")) {
    // A classic table: the trailer dictionary follows it.
    const qsizetype trailer = section.indexOf("trailer");
    if (trailer < 0) return false;
    // Stops at the next startxref, so that bytes of whatever follows are not taken for this
    // trailer.
    const qsizetype end = section.indexOf("startxref", trailer);
    return pdfTrailerNamesEncrypt(section.mid(trailer, end < 0 ? -1 : end - trailer));
  }
  // A cross-reference stream: its dictionary, before the stream data, is the trailer.
  const qsizetype stream = section.indexOf("stream");
  return pdfTrailerNamesEncrypt(stream < 0 ? section : section.left(stream));
}

bool hasPdfExtension(const QString& path) { return path.toLower().endsWith(QStringLiteral(".pdf")); }

// Replacement comes before trimming and the fallback, so a base of "a:b" gives "a_b" and one of
// blanks gives "pdf". The result is limited to 200 bytes of UTF-8, not 200 characters.
QString pdfFileStem(const QString& name) {
  QString stem = splitFileToolName(name).base;
  for (QChar& c : stem) {
    if (c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
        c == u'|') {
      c = u'_';
    }
  }
  stem = stem.trimmed();
  return stem.isEmpty() ? QStringLiteral("pdf") : StorageFs::cutToUtf8Bytes(stem, 200);
}
