#pragma once

#include <QPdfDocument>
#include <QString>

// The English text of a PDF load error with the PDF engine's error name in brackets
// ("incorrect password (FPDF_ERR_PASSWORD)", "invalid file format (FPDF_ERR_FORMAT)"): it
// names a password, an encrypted file, an invalid format or what else went wrong, so a
// user's message can be chosen from its words. Empty for no error.
QString pdfErrorText(QPdfDocument::Error error);
