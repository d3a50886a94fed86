#pragma once

#include <QPdfDocument>
#include <QString>
#include <memory>

// What the PDF tools share of the PDF engine (Qt PDF, PDFium underneath): opening a document
// on the calling worker, with a failure whose text names the engine's error
// ("FPDF_ERR_PASSWORD", "FPDF_ERR_FORMAT" ...), and the encrypted flag, which the engine does
// not give.

// Opens the file without a password; throws std::runtime_error with pdfErrorText's words.
std::unique_ptr<QPdfDocument> openPdfDocument(const QString& path);

// Whether the document's newest trailer (or cross-reference stream dictionary) names an
// /Encrypt dictionary: the document has a security handler, also when no password is needed
// to open it. False when the file cannot be read or its trailer not be found.
bool pdfHasSecurityHandler(const QString& path);

// Whether the lower-cased path ends with ".pdf".
bool hasPdfExtension(const QString& path);

// The file name without its extension (cut first, then trimmed), unsafe characters as "_",
// "pdf" when nothing is left: the stem of what a PDF tool writes.
QString pdfFileStem(const QString& name);
