/*
 * Chooses a preview for a text file from its extension and prepares what that preview or a PDF
 * failure shows. The functions keep no state between calls. CSV text goes through parseCsv, which
 * cuts it into lines and hands each to parseCsvLine; JSON is decoded and encoded again, and a PDF
 * error text is matched against key words.
 */
#include "features/notes/domain/text_file_preview.h"

#include "base/json_value.h"

TextFilePreviewKind textFilePreviewKind(const QString& extension) {
  const QString ext = extension.toLower();
  if (ext == QStringLiteral(".csv")) {
    return TextFilePreviewKind::csv;
  }
  if (ext == QStringLiteral(".json")) {
    return TextFilePreviewKind::json;
  }
  if (ext == QStringLiteral(".md") || ext == QStringLiteral(".markdown")) {
    return TextFilePreviewKind::markdown;
  }
  if (ext == QStringLiteral(".html")) {
    return TextFilePreviewKind::html;
  }
  if (ext == QStringLiteral(".yaml") || ext == QStringLiteral(".yml")) {
    return TextFilePreviewKind::yaml;
  }
  if (ext == QStringLiteral(".xml")) {
    return TextFilePreviewKind::xml;
  }
  return TextFilePreviewKind::none;
}

std::vector<QStringList> parseCsv(const QString& text) {
  std::vector<QStringList> rows;
  for (const QString& line : text.split(u'\n')) {
    // Only the blank test trims; the line itself goes on whole, so that blanks inside a quoted
    // field survive.
    if (line.trimmed().isEmpty()) {
      continue;
    }
    rows.push_back(parseCsvLine(line));
  }
  return rows;
}

QStringList parseCsvLine(const QString& line) {
  QStringList fields;
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n) {
    QString field;
    if (line.at(i) == u'"') {
      ++i;
      while (i < n) {
        if (line.at(i) == u'"') {
          // The pair is tested before the lone quote, otherwise the first half of "" would end the
          // field: "a""b",c gives a"b and then c.
          if (i + 1 < n && line.at(i + 1) == u'"') {
            field += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line.at(i++);
      }
    } else {
      const qsizetype start = i;
      while (i < n && line.at(i) != u',') {
        ++i;
      }
      field = line.mid(start, i - start).trimmed();
    }
    fields << field;
    // Steps over one comma only, so neighbouring commas keep their empty field: a,,b gives a, an
    // empty field and b.
    if (i < n && line.at(i) == u',') {
      ++i;
    }
  }
  return fields;
}

std::optional<QString> reindentJson(const QString& text) {
  // The same guarded parse as the data files: a file nested without end is unreadable, not
  // a parse that takes the window and the memory with it.
  const std::optional<Json> value = parseJson(text.toUtf8());
  if (!value) {
    return std::nullopt;
  }
  // dump throws on a string that is not valid UTF-8; the caller then gets none, just as for text
  // that does not parse.
  try {
    return QString::fromStdString(value->dump(2));
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

bool isPdfFileExtension(const QString& extension) { return extension.trimmed().toLower() == QStringLiteral(".pdf"); }

// The password words are tested first, so an error naming both a password and an invalid format
// gets the password message.
QString friendlyPdfError(const QString& errorText) {
  const QString text = errorText.toLower();
  if (text.contains(QStringLiteral("password")) || text.contains(QStringLiteral("encrypted"))) {
    return QStringLiteral("该 PDF 可能受密码保护，当前无法直接预览。");
  }
  if (text.contains(QStringLiteral("format")) || text.contains(QStringLiteral("invalid"))) {
    return QStringLiteral("文件格式无效或 PDF 已损坏。");
  }
  return QStringLiteral("读取文件失败，可以重试或使用系统 PDF 阅读器打开。");
}
