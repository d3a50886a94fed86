#pragma once

#include <optional>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

// KDBX 4 times count seconds from 0001-01-01 UTC; the last one a vault may hold ends 9999.
inline constexpr qint64 kSecondsFromYearOneToEpoch = 62135596800LL;
inline constexpr qint64 kLastSecondOfYear9999 = 253402300799LL;

// The XML document inside a vault file, read into and written from the database model.
// Protected values go through the inner key stream in document order. Reading refuses
// (OverLimit) XML whose elements, values or nesting pass the limits before it builds anything.
struct KdbxXmlAccess {
  // Marks a kept element whose protected text is held as Base64 of its plain bytes; never
  // written to a file.
  static constexpr const char* kPlainMarker = "VerdalisPlainBase64";

  // Fills the database from the XML; headerHash (older files) must match Meta/HeaderHash when
  // the file carries one. Throws KdbxError.
  static void read(KdbxDatabase& db, SecureBytes& xml, kdbx_crypto::KeyStream* stream,
                   const std::optional<SecureBytes>& headerHash);
  // Appends the document to out.
  static void write(const KdbxDatabase& db, kdbx_crypto::KeyStream& stream, SecureBytes& out);
};
