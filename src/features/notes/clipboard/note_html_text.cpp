/*
 * Reads clipboard HTML with regular expressions instead of building a document. The plain text
 * path cuts out the copied fragment, turns structural tags into line breaks, dashes and tabs,
 * drops the other tags, decodes character references and finally tidies white space. Each of these
 * steps relies on the ones before it, so their order matters. The image lookup stands apart and
 * searches the HTML it is given, without cutting a fragment.
 */
#include "features/notes/clipboard/note_html_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

using Re = QRegularExpression;
constexpr auto kCaseless = Re::CaseInsensitiveOption;
constexpr auto kAcrossLines = Re::DotMatchesEverythingOption;

// Typographic quotes, dashes and spaces map to plain ASCII. Keys are lower case because the lookup
// lowers the name first.
const QHash<QString, QString>& namedEntities() {
  static const QHash<QString, QString> table = {
      {QStringLiteral("amp"), QStringLiteral("&")},      {QStringLiteral("lt"), QStringLiteral("<")},
      {QStringLiteral("gt"), QStringLiteral(">")},       {QStringLiteral("quot"), QStringLiteral("\"")},
      {QStringLiteral("ldquo"), QStringLiteral("\"")},   {QStringLiteral("rdquo"), QStringLiteral("\"")},
      {QStringLiteral("apos"), QStringLiteral("'")},     {QStringLiteral("lsquo"), QStringLiteral("'")},
      {QStringLiteral("rsquo"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QStringLiteral(" ")},
      {QStringLiteral("ensp"), QStringLiteral(" ")},     {QStringLiteral("emsp"), QStringLiteral(" ")},
      {QStringLiteral("ndash"), QStringLiteral("-")},    {QStringLiteral("mdash"), QStringLiteral("-")},
      {QStringLiteral("bull"), QStringLiteral("-")},     {QStringLiteral("middot"), QStringLiteral("-")},
      {QStringLiteral("hellip"), QStringLiteral("...")},
  };
  return table;
}

std::optional<QString> characterFor(const QString& digits, int base) {
  bool ok = false;
  const qulonglong code = digits.toULongLong(&ok, base);
  // An overflowing number fails the parse, and one past the last Unicode code point is refused.
  // "41" in base 16 gives "A".
  if (!ok || code > 0x10FFFF) {
    return std::nullopt;
  }
  const char32_t character = char32_t(code);
  return QString::fromUcs4(&character, 1);
}

}  // namespace

QString notesEditorExtractHtmlClipboardFragment(const QString& html) {
  static const Re fragment(QStringLiteral("<!--StartFragment-->(.*?)<!--EndFragment-->"), kCaseless | kAcrossLines);
  static const Re body(QStringLiteral("<body\\b[^>]*>(.*?)</body>"), kCaseless | kAcrossLines);
  // The markers are tried first because they bound the copied part more tightly than the body
  // does.
  for (const Re* pattern : {&fragment, &body}) {
    const QRegularExpressionMatch match = pattern->match(html);
    if (match.hasMatch()) {
      return match.captured(1);
    }
  }
  return html;
}

QString notesEditorDecodeHtmlEntities(const QString& text) {
  static const Re reference(QStringLiteral("&(#x[0-9a-fA-F]+|#\\d+|[a-zA-Z][a-zA-Z0-9]+);"));
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  // One pass over the input, and replacements are not scanned again: "&amp;lt;" becomes "&lt;",
  // not "<".
  for (auto it = reference.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    last = match.capturedEnd();
    const QString body = match.captured(1);
    std::optional<QString> replacement;
    if (body.startsWith(QStringLiteral("#x"))) {
      replacement = characterFor(body.mid(2), 16);
    } else if (body.startsWith(u'#')) {
      replacement = characterFor(body.mid(1), 10);
    } else if (const auto found = namedEntities().constFind(body.toLower()); found != namedEntities().constEnd()) {
      replacement = *found;
    }
    out += replacement.value_or(match.captured(0));
  }
  out += QStringView(text).mid(last);
  return out;
}

QString notesEditorPlainTextFromHtml(const QString& html) {
  // The back reference asks for the same closing tag, so a "</style>" inside a script does not end
  // it.
  static const Re scripts(QStringLiteral("<(script|style)\\b[^>]*>.*?</\\1>"), kCaseless | kAcrossLines);
  static const Re comments(QStringLiteral("<!--.*?-->"), kAcrossLines);
  static const Re lineBreaks(QStringLiteral("<br\\s*/?>"), kCaseless);
  static const Re blockEnds(
      QStringLiteral("</(p|div|section|article|header|footer|h[1-6]|blockquote|pre|tr|ul|ol)\\s*>"), kCaseless);
  static const Re itemStarts(QStringLiteral("<li\\b[^>]*>"), kCaseless);
  static const Re itemEnds(QStringLiteral("</li\\s*>"), kCaseless);
  static const Re cellEnds(QStringLiteral("</t[dh]\\s*>"), kCaseless);
  static const Re tags(QStringLiteral("<[^>]+>"));
  static const Re trailingBlanks(QStringLiteral("[ \\t]+$"));
  static const Re leadingSpace(QStringLiteral("^\\s+"));
  static const Re emptyLines(QStringLiteral("\\n{3,}"));

  // Must come before comments are removed, since the fragment markers are comments themselves.
  QString text = notesEditorExtractHtmlClipboardFragment(html);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  // Removed with their content; stripping only the tags would leave the code behind as text.
  text.remove(scripts);
  text.remove(comments);
  // Tags with a meaning are replaced before the general removal below. "<li>a</li><li>b</li>"
  // becomes "- a", a break, "- b" and a break.
  text.replace(lineBreaks, QStringLiteral("\n"));
  text.replace(blockEnds, QStringLiteral("\n"));
  text.replace(itemStarts, QStringLiteral("- "));
  text.replace(itemEnds, QStringLiteral("\n"));
  text.replace(cellEnds, QStringLiteral("\t"));
  text.remove(tags);
  // Decoded after the tags are gone, so "&lt;b&gt;" survives as the literal text "<b>".
  text = notesEditorDecodeHtmlEntities(text);
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    // Also drops the tab left by a row's last cell: "a\tb\t" becomes "a\tb".
    line.remove(trailingBlanks);
    line.remove(leadingSpace);
  }
  text = lines.join(u'\n');
  // Runs after the lines are stripped, so lines that held only blanks count as empty.
  text.replace(emptyLines, QStringLiteral("\n\n"));
  return text.trimmed();
}

std::optional<QString> notesEditorExtractFirstHtmlImageSource(const QString& html) {
  static const Re image(QStringLiteral("<img\\b[^>]*?\\bsrc\\s*=\\s*(?:\"([^\"]+)\"|'([^']+)'|([^\\s>]+))"), kCaseless);
  const QRegularExpressionMatch match = image.match(html);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  // One group matches for each way of writing the value: double quotes, single quotes or bare. The
  // groups that took no part are empty and are passed over.
  for (int group = 1; group <= 3; ++group) {
    const QString value = match.captured(group).trimmed();
    if (!value.isEmpty()) {
      return value;
    }
  }
  return std::nullopt;
}
