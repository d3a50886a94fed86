#include "base/pdf_error_text.h"

QString pdfErrorText(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::None:
      return QString();
    case QPdfDocument::Error::Unknown:
      return QStringLiteral("unknown error while reading the document (FPDF_ERR_UNKNOWN)");
    case QPdfDocument::Error::DataNotYetAvailable:
      return QStringLiteral("data not yet available");
    case QPdfDocument::Error::FileNotFound:
      return QStringLiteral("file not found (FPDF_ERR_FILE)");
    case QPdfDocument::Error::InvalidFileFormat:
      return QStringLiteral("invalid file format (FPDF_ERR_FORMAT)");
    case QPdfDocument::Error::IncorrectPassword:
      return QStringLiteral("incorrect password (FPDF_ERR_PASSWORD)");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return QStringLiteral("unsupported security scheme of an encrypted document (FPDF_ERR_SECURITY)");
  }
  return QStringLiteral("unknown error while reading the document (FPDF_ERR_UNKNOWN)");
}
