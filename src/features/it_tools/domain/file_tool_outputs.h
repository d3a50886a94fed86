#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the file tools share below their cards: the private temporary roots with their run
// folders, the next-free naming of exports (made by exclusive creation, so a file or folder
// that appears meanwhile is never overwritten), saving a copy of one result image and the
// file-size text. Everything here is synchronous and meant for worker threads; failures are
// FileSystemError unless said.

// The result of an image export, also of saving a copy of one result image.
struct PdfImageExportResult {
  bool success = false;
  QString message;     // shown to the user
  QString outputPath;  // the folder written into; empty on failure
  QStringList files;   // the paths written, in order
};

// "1023 B", "1.0 KB", "1.0 MB".
QString formatImageBytes(qint64 bytes);

// A name split at its last "." unless that dot is the first character: {"page-1", ".png"},
// {".hidden", ""}.
struct FileToolNameParts {
  QString base;
  QString extension;
};
FileToolNameParts splitFileToolName(const QString& name);
// The stem an output file takes from its source file: the name without its last extension (a
// name whose only dot comes first keeps it), the characters other systems refuse in names as
// "_", cut on a character boundary to 200 UTF-8 bytes so a suffix and extension still fit 255.
QString fileToolOutputStem(const QString& sourcePath);
// The n-th candidate of the next-free rule (n >= 2): "page-1-2.png"; a folder: "x-images-2".
QString numberedFileToolFileName(const QString& name, int n);
QString numberedFileToolFolderName(const QString& name, int n);

// The folder of this user that holds every file tool's temporary root:
// $XDG_RUNTIME_DIR/verdalis, else <system temporary folder>/verdalis-<uid>. Not created here.
QString fileToolPrivateBase();

// One tool's temporary root ("orvik-qr-code", ...) inside the private base. The base and the
// root are real directories of this user with mode 0700 (a link or another user's folder in
// their place fails the run), and every file the tools write there has mode 0600.
class FileToolTemporaryRoot {
 public:
  static constexpr qint64 kExpirySeconds = 86400;
  static constexpr int kOutputFileMode = 0600;

  explicit FileToolTemporaryRoot(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }

  // The root, created (with the base) when missing.
  QString path() const;
  // A new, empty run folder inside the root named name, or name-2, name-3 ... when taken.
  QString createRunFolder(const QString& name) const;
  // A run folder named by the current microsecond time.
  QString createMicrosecondRunFolder() const;
  // Removes the run folders whose modification time is more than kExpirySeconds before the
  // program clock's now, keeping preserveDirectory. Entries that are no directories (links
  // included) stay; a failure on one entry is skipped.
  void cleanupExpiredTemporaryOutputs(const QString& preserveDirectory = QString()) const;
  // Removes one run folder when it lies strictly inside the root (compared as cleaned,
  // link-resolved paths); the root itself, anything outside it and the targets of links are
  // never touched. Failures are ignored.
  void deleteTemporaryOutput(const QString& folder) const;

 private:
  QString name_;
};

// Writes bytes into a new file of folder named name, or the first free numbered name after
// it, created exclusively; flushed to disk. Answers the written path. A write that fails
// after creation removes the new file.
QString writeNextFreeFile(const QString& folder, const QString& name, const QByteArray& bytes,
                          int fileMode = 0644);
// The same with a copy of source (streamed, not read whole).
QString copyToNextFreeFile(const QString& source, const QString& folder, const QString& name, int fileMode = 0644);
// A new folder inside folder named name, or name-2, name-3 ... created with mkdir.
QString createNextFreeFolder(const QString& folder, const QString& name);

// Copies one image into folder under its own name or the next free one: "图片已另存为 x。".
PdfImageExportResult exportSingleImage(const QString& imagePath, const QString& folder);
