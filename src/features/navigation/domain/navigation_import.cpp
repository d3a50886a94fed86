/*
 * Turns pasted lines into link drafts and typed text into tags. Each line is tried with a bar
 * first, then as a title followed by a web address, and is otherwise taken as an address alone.
 */
#include "features/navigation/domain/navigation_import.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

QStringList distinctTrimmed(const QStringList& parts) {
  QStringList out;
  for (const QString& part : parts) {
    const QString text = part.trimmed();
    if (!text.isEmpty() && !out.contains(text)) out.append(text);
  }
  return out;
}

QString titleFromAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  // Without a scheme, "example.com/a" has no host and so becomes its own title.
  if (!url.isValid()) return address;
  QString host = url.host();
  if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
  return host.isEmpty() ? address : host;
}

}  // namespace

QStringList splitNavTags(const QString& text) { return distinctTrimmed(text.split(u',')); }

std::vector<NavItemDraft> parseNavImportDrafts(const QString& text, const QStringList& tags) {
  // Needs a blank before the address, so a trimmed line holding only an address does not match.
  static const QRegularExpression titled(QStringLiteral("^(.*?)\\s+(https?://\\S+)$"));
  const QStringList cleanTags = distinctTrimmed(tags);
  std::vector<NavItemDraft> drafts;
  for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    QString title;
    QString address;
    // The last bar splits, so "A | B | example.com" has the title "A | B". A bar at either end of
    // the line separates nothing.
    const qsizetype bar = line.lastIndexOf(u'|');
    if (bar > 0 && bar < line.size() - 1) {
      title = line.left(bar).trimmed();
      address = line.mid(bar + 1).trimmed();
    } else if (const QRegularExpressionMatch match = titled.match(line); match.hasMatch()) {
      title = match.captured(1).trimmed();
      address = match.captured(2).trimmed();
    } else {
      address = line;
    }
    address = address.trimmed();
    if (address.isEmpty()) continue;
    if (title.isEmpty()) title = titleFromAddress(address);
    drafts.push_back(NavItemDraft{title, address, QString(), false, cleanTags});
  }
  return drafts;
}
