#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/passwords/passwords_actions.h"
#include "model/passwords/password_entry.h"
#include "model/passwords/password_vault.h"

class QWidget;

struct PasswordVaultEditorResult {
  QString name;
  QString description;
};

// The tags text split at commas, each trimmed, blanks and later duplicates dropped.
QStringList passwordTagsFromText(const QString& text);

// The entry editor on the given vault; none when cancelled or when there is no vault.
QCoro::Task<std::optional<PasswordEntryDraft>> showPasswordEntryDialog(QWidget* context, QString vaultId,
                                                                       std::vector<PasswordVault> vaults,
                                                                       std::optional<PasswordEntry> initial);
QCoro::Task<std::optional<PasswordVaultEditorResult>> showPasswordVaultDialog(QWidget* context,
                                                                              std::optional<PasswordVault> initial);
// A modal question with "取消" and "删除"; true only for "删除".
QCoro::Task<bool> confirmPasswordDeletion(QWidget* context, QString title, QString text);
