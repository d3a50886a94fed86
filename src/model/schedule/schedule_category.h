#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A schedule category is one text: its name, "::" and a colour "#RRGGBB" in upper case,
// e.g. "待办::#2D68C4". Events name their category by its name. Absent texts are null QStrings.

// Clean list: blank names dropped, the first entry of a name (compared in lower case) kept,
// legacy names in lower case, every colour valid.
QStringList normalizeScheduleCategories(const QStringList& entries);
// The name of an entry or name text; the legacy names focus, sync, personal and review in
// lower case, any other name in its own letter case.
QString normalizeScheduleCategoryName(const QString& text);
// The colour trimmed and upper-cased when it is "#" and six hex digits, else the default of name.
QString normalizeScheduleCategoryColorHex(const QString& color, const QString& name);
QString defaultScheduleCategoryColorHex(const QString& entryOrName);
// "name::#COLOUR", or the empty text for a blank name.
QString buildScheduleCategoryEntry(const QString& name, const QString& color);
QString scheduleCategoryEntryName(const QString& entry);
QString scheduleCategoryEntryColorHex(const QString& entry);
// The first stored entry (exactly as stored) whose name matches in lower case.
std::optional<QString> scheduleCategoryEntryForName(const QStringList& entries, const QString& name);
