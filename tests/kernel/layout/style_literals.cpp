/*
 * Finds colours and style sheets written straight into drawing code. The scan picks files by path,
 * reads them line by line and tries each line against a list of patterns, so a literal is seen
 * only when it matches within one line. It returns the findings as sorted text, and an unreadable
 * file counts as a finding.
 */
#include "kernel/layout/style_literals.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

bool styleCheckedFile(const QString& file) {
  static const QStringList theme = {QStringLiteral("app/shell/app_theme.h"), QStringLiteral("app/shell/app_theme.cpp"),
                                    QStringLiteral("app/shell/app_style_sheet.h"),
                                    QStringLiteral("app/shell/app_style_sheet.cpp"),
                                    QStringLiteral("app/shell/notice_colors.h"),
                                    QStringLiteral("app/shell/tool_theme.h")};
  // Must come before the folder test, because the theme's files are themselves in app/shell/ and
  // would be checked.
  if (theme.contains(file)) {
    return false;
  }
  return file.startsWith(QLatin1String("app/shell/")) || file.startsWith(QLatin1String("app/desktop/")) ||
         file.startsWith(QLatin1String("host/")) || file.contains(QLatin1String("/presentation/"));
}

std::optional<QString> styleLiteralProblem(const QString& line) {
  const QString code = line.trimmed();
  // Only the start of the line is looked at, so a literal in a comment that follows code still
  // counts.
  if (code.startsWith(QLatin1String("//")) || code.startsWith(QLatin1Char('*')) || code.startsWith(QLatin1String("/*"))) {
    return std::nullopt;
  }
  struct Rule {
    QRegularExpression pattern;
    const char* what;
  };
  // The digit counts and word boundaries keep other text out. "#ddd" and "#5E6B7A" match, but
  // "#define" does not: after "#def" comes another letter. Hex numbers need six or eight digits,
  // so 0xFF passes. The look-behind skips calls such as color.rgba().
  static const std::vector<Rule> rules = {
      {QRegularExpression(QStringLiteral("\\bsetStyleSheet\\s*\\(")), "a style sheet of its own"},
      {QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{3}(?:[0-9A-Fa-f]{3})?(?:[0-9A-Fa-f]{2})?\\b")),
       "a colour literal (#hex)"},
      {QRegularExpression(QStringLiteral("\\b0x(?:[0-9A-Fa-f]{2})?[0-9A-Fa-f]{6}\\b")), "a colour literal (0xrrggbb)"},
      {QRegularExpression(QStringLiteral("\\bQColor\\s*\\(\\s*(?:0x|\\d+\\s*,)")), "a colour literal (QColor)"},
      {QRegularExpression(QStringLiteral("\\bfromRgba?\\s*\\(\\s*0x")), "a colour literal (fromRgb)"},
      {QRegularExpression(QStringLiteral("(?<![.>\\w])rgba?\\s*\\(")), "a colour literal (rgb())"},
  };
  // The first match decides, so a line gives one reason at most: QColor(0xEAF2FD) is reported as
  // 0xrrggbb, since that pattern comes before the QColor one.
  for (const Rule& rule : rules) {
    if (rule.pattern.match(code).hasMatch()) {
      return QString::fromLatin1(rule.what);
    }
  }
  return std::nullopt;
}

QStringList styleLiteralProblemsUnder(const QString& sourceDir, const QStringList& skippedFiles) {
  QStringList problems;
  QDirIterator it(sourceDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString file = path.mid(sourceDir.size() + 1);
    if (!styleCheckedFile(file) || skippedFiles.contains(file)) {
      continue;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
      problems << file + QStringLiteral(": cannot be read");
      continue;
    }
    int number = 0;
    while (!source.atEnd()) {
      ++number;
      const QString line = QString::fromUtf8(source.readLine());
      if (const std::optional<QString> problem = styleLiteralProblem(line)) {
        // The last two values go in with one call, so a "%1" inside the quoted source line is
        // printed as it is and not taken for a placeholder.
        problems << QStringLiteral("%1:%2: %3: %4").arg(file).arg(number).arg(*problem, line.trimmed());
      }
    }
  }
  problems.sort();
  return problems;
}
