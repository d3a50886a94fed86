/*
 * Takes apart and builds category entries of the form "name::#RRGGBB". The name is what precedes
 * the first "::", and the rest is the colour; a missing or malformed colour is replaced by one
 * derived from the name. List normalising and lookup both compare names in lower case, so an entry
 * is found whatever case the caller uses.
 */
#include "model/schedule/schedule_category.h"

#include <QRegularExpression>
#include <QSet>

namespace {

QString separator() { return QStringLiteral("::"); }

// Expects a lower-cased name. These four are stored in lower case, while other names keep their
// spelling: "Focus" becomes "focus", but "Work" stays "Work".
bool isLegacyName(const QString& lower) {
  return lower == QLatin1String("focus") || lower == QLatin1String("sync") || lower == QLatin1String("personal") ||
         lower == QLatin1String("review");
}

// The colour part of an entry: the text after the first "::", or nothing without one.
std::optional<QString> colorPart(const QString& trimmedEntry) {
  const qsizetype at = trimmedEntry.indexOf(separator());
  if (at < 0) {
    return std::nullopt;
  }
  // Further separators stay in the colour part: "a::b::#FF0000" gives "b::#FF0000", which is no
  // valid colour, so the default for "a" is used.
  return trimmedEntry.mid(at + separator().size());
}

QString entryColor(const QString& entry, const QString& name) {
  const std::optional<QString> color = colorPart(entry.trimmed());
  return color ? normalizeScheduleCategoryColorHex(*color, name) : defaultScheduleCategoryColorHex(entry);
}

}  // namespace

QString scheduleCategoryEntryName(const QString& entry) {
  const QString text = entry.trimmed();
  const qsizetype at = text.indexOf(separator());
  // " Work :: #112233" gives "Work", and "::#112233" gives an empty name.
  return at < 0 ? text : text.left(at).trimmed();
}

QString normalizeScheduleCategoryName(const QString& text) {
  const QString name = scheduleCategoryEntryName(text);
  const QString lower = name.toLower();
  return isLegacyName(lower) ? lower : name;
}

QString normalizeScheduleCategoryColorHex(const QString& color, const QString& name) {
  // The value is upper-cased before matching, so the pattern needs only A-F: "#1d7f88" is accepted
  // as "#1D7F88", while the short form "#FFF" falls back to the default.
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-F]{6}")));
  const QString value = color.trimmed().toUpper();
  return pattern.match(value).hasMatch() ? value : defaultScheduleCategoryColorHex(name);
}

QString defaultScheduleCategoryColorHex(const QString& entryOrName) {
  // Cutting off the colour part first lets callers pass either a whole entry or a bare name.
  const QString name = scheduleCategoryEntryName(entryOrName).toLower();
  if (name == QStringLiteral("重要") || name == QLatin1String("sync")) {
    return QStringLiteral("#C48A2D");
  }
  if (name == QStringLiteral("紧急")) {
    return QStringLiteral("#C63B3B");
  }
  if (name == QLatin1String("focus")) {
    return QStringLiteral("#1D7F88");
  }
  if (name == QLatin1String("personal")) {
    return QStringLiteral("#C16455");
  }
  // Every other name, an empty one included, gets this colour.
  return QStringLiteral("#2D68C4");
}

QString buildScheduleCategoryEntry(const QString& name, const QString& color) {
  const QString normalized = normalizeScheduleCategoryName(name);
  // Without a name there is no entry, so callers get an empty string.
  if (normalized.isEmpty()) {
    return QString();
  }
  return normalized + separator() + normalizeScheduleCategoryColorHex(color, normalized);
}

QString scheduleCategoryEntryColorHex(const QString& entry) {
  return entryColor(entry, scheduleCategoryEntryName(entry));
}

QStringList normalizeScheduleCategories(const QStringList& entries) {
  QStringList out;
  QSet<QString> taken;
  for (const QString& entry : entries) {
    const QString name = normalizeScheduleCategoryName(entry);
    if (name.isEmpty()) {
      continue;
    }
    // The key ignores case but the output keeps the first spelling: "Work::#112233" followed by
    // "work" leaves only "Work::#112233".
    const QString key = name.toLower();
    if (taken.contains(key)) {
      continue;
    }
    taken.insert(key);
    out.append(name + separator() + normalizeScheduleCategoryColorHex(entryColor(entry, name), name));
  }
  return out;
}

// Returns the first match exactly as it stands in the list, so its colour part may still be
// missing or malformed.
std::optional<QString> scheduleCategoryEntryForName(const QStringList& entries, const QString& name) {
  const QString wanted = normalizeScheduleCategoryName(name).toLower();
  for (const QString& entry : entries) {
    if (scheduleCategoryEntryName(entry).toLower() == wanted) {
      return entry;
    }
  }
  return std::nullopt;
}
