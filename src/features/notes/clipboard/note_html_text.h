#pragma once

#include <QString>
#include <optional>

// Clipboard HTML as the note editor reads it: the copied fragment, its plain text and the
// first image it names.

// The text between "<!--StartFragment-->" and "<!--EndFragment-->", else the body's
// content, else the whole text.
QString notesEditorExtractHtmlClipboardFragment(const QString& html);

// Plain text of clipboard HTML: line breaks for block ends, "- " for list items, tabs between
// table cells, character references decoded, at most one empty line between paragraphs.
QString notesEditorPlainTextFromHtml(const QString& html);

// Decodes numeric references ("&#66;", "&#x41;") and a small table of named ones; any other
// name, or a number beyond U+10FFFF, stays as written.
QString notesEditorDecodeHtmlEntities(const QString& text);

// The trimmed "src" of the first <img>, undecoded; none without one.
std::optional<QString> notesEditorExtractFirstHtmlImageSource(const QString& html);
