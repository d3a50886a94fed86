#pragma once

#include <QDateTime>
#include <QRgb>
#include <QThreadPool>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/shared_list.h"
#include "features/passwords/presentation/password_entry_list.h"
#include "model/passwords/password_entry.h"

// What the chosen entry's card shows; the password only masked.
struct PasswordEntryDetail {
  QString id;
  QString title;
  QString website;
  QString account;
  QString maskedPassword;
  QStringList tags;
  QString lastUsedAt;
  QString updatedAt;
  QString notes;
  QString healthLabel;
  QRgb healthTone = 0;
  int score = 0;
};

// The counts of the vault card shown while no entry is chosen.
struct PasswordVaultFigures {
  int entries = 0;
  int favorites = 0;
  int weak = 0;
  int shared = 0;
  int stale = 0;
};

// Everything the page's two columns show of a vault, worked out without widgets so that it can
// be built away from the UI thread: a thousand entries take longer than a frame to filter, sort
// and score.
struct PasswordEntryListing {
  std::vector<PasswordEntryRow> rows;
  QStringList titles;
  std::optional<PasswordEntryDetail> detail;
  PasswordVaultFigures figures;  // only while no entry is chosen
};

// The vault's rows matching the query in list order; the detail of the active entry when it
// is listed and belongs to the active vault, else the vault's figures.
PasswordEntryListing buildPasswordEntryListing(const SharedList<PasswordEntry>& entries, const QString& vaultId,
                                               const QString& activeVaultId, const QString& activeEntryId,
                                               const QString& query, const QDateTime& now);

// The one worker listings are built on, in the order asked.
QThreadPool* passwordListingPool();
