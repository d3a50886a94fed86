#pragma once

#include <optional>

#include "features/passwords/infrastructure/kdbx/kdbx_crypto.h"
#include "features/passwords/infrastructure/kdbx/kdbx_database.h"

// The XML document inside a vault file, read into and written from the database model.
// Protected values go through the inner key stream in document order.
struct KdbxXmlAccess {
  // Fills the database from the XML; headerHash (older files) must match Meta/HeaderHash when
  // the file carries one. Throws KdbxError.
  static void read(KdbxDatabase& db, SecureBytes& xml, kdbx_crypto::KeyStream* stream,
                   const std::optional<SecureBytes>& headerHash);
  static SecureBytes write(const KdbxDatabase& db, kdbx_crypto::KeyStream& stream);
};
