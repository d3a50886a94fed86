#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The previews of text files and the message of a PDF that cannot be shown, as plain
// functions.

enum class TextFilePreviewKind { none, csv, json, markdown, html, yaml, xml };

// By the extension (with its dot) compared lower-cased: ".csv", ".json", ".md"/".markdown",
// ".html", ".yaml"/".yml", ".xml"; none for anything else.
TextFilePreviewKind textFilePreviewKind(const QString& extension);
inline bool canPreviewTextFile(const QString& extension) {
  return textFilePreviewKind(extension) != TextFilePreviewKind::none;
}

// The rows of a CSV text: one per line feed, lines blank after trimming skipped.
std::vector<QStringList> parseCsv(const QString& text);
// The fields of one line: a field opening with a double quote runs to the next lone quote
// (doubled quotes stand for one, commas stay) and is kept as it is; any other field runs to
// the next comma and is trimmed.
QStringList parseCsvLine(const QString& line);

// The JSON text decoded and encoded again with two blanks per level, keys in their order;
// none when it does not decode.
std::optional<QString> reindentJson(const QString& text);

// True when the trimmed, lower-cased extension is ".pdf".
bool isPdfFileExtension(const QString& extension);
// The user's message for a PDF error text: a password, a broken file, or anything else.
QString friendlyPdfError(const QString& errorText);
