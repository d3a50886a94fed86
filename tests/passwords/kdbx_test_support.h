#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "features/passwords/infrastructure/kdbx/kdbx_database.h"
#include "features/passwords/infrastructure/kdbx/kdbx_error.h"
#include "features/passwords/infrastructure/kdbx/kdbx_file.h"
#include "support/test_support.h"

// Cheap key derivation for every test file: 64 KiB, one pass, one lane (no threads).
KdbxKdfParameters cheapArgon2d();
KdbxKdfParameters cheapKdf(KdbxKdfKind kind);
// The cheap Argon2d parameters with the key they derive from the password.
KdbxDerivedKey cheapDerivedKey(const QString& password);

// A small vault: nested groups, CJK text, a protected password, tags and custom data.
KdbxDatabase sampleDatabase(const QString& password);

// The kind of KdbxError that opening the bytes throws, or nullopt when it opens.
std::optional<KdbxErrorKind> openError(const QByteArray& bytes, const QString& password);

// An inner header naming the ChaCha20 stream with the given 64-byte key, and nothing else.
QByteArray innerHeader(const QByteArray& streamKey = QByteArray(64, '\x42'));

// Offsets in a KDBX 4 file.
struct KdbxLayout {
  std::vector<int> headerFieldStarts;  // each field's id byte
  int headerEnd = 0;                   // first byte after the end-of-header field
  int firstBlock = 0;                  // after the header hash and HMAC
};
KdbxLayout layoutOf(const QByteArray& file);
// Recomputes the header SHA-256 after an edit of the header bytes.
void rehashHeader(QByteArray& file);

ToolRun keepassxc(const QStringList& arguments, const QByteArray& input);
ToolRun python(const QString& script, const QStringList& arguments = {});

QByteArray fileBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);
