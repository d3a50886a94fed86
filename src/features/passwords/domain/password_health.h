#pragma once

#include <QDateTime>
#include <QRgb>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "base/shared_list.h"
#include "model/passwords/password_entry.h"

// How an entry's password fares; the first of weak, reused and stale that holds decides.
enum class PasswordHealth { weak, reused, stale, good };

// How many of lower-case a-z, upper-case A-Z, digits 0-9 and anything else occur in the text.
int passwordCharacterClassCount(const QString& text);
// Shorter than 10 once trimmed, or fewer than three of lower, upper, digit and other in it.
bool isWeakPassword(const QString& password);
// 180 whole days or more before now; a blank, unparsable or future time is never stale.
bool isStalePassword(const QString& updatedAt, const QDateTime& now);
// Reads the update times and addresses of these entries into the memory isStalePassword and
// hostnameLabel answer from; run where the entries are read, off the UI thread.
void warmPasswordHealthFacts(const std::vector<PasswordEntry>& entries);
// Every entry sharing its trimmed, non-empty password with another entry of any vault.
QSet<QString> reusedPasswordEntryIds(const SharedList<PasswordEntry>& entries);

PasswordHealth passwordHealth(const PasswordEntry& entry, const QSet<QString>& reused, const QDateTime& now);
QString passwordHealthLabel(PasswordHealth health);
QRgb passwordHealthTone(PasswordHealth health);
// 0 for a blank password, else 100 minus the penalties, clamped to 0..100.
int passwordSecurityScore(const PasswordEntry& entry, const QSet<QString>& reused, const QDateTime& now);

// Twelve bullets for any password that is not blank.
QString maskPassword(const QString& password);
// The host of an address, else the trimmed text, else "未填写网址".
QString hostnameLabel(const QString& website);
// The address "打开网址" may open: http and https only, "https://" added when there is no
// scheme; none for anything else (a path, "file:", a program).
std::optional<QString> openableWebsiteUrl(const QString& website);
