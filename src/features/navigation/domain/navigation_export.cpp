/*
 * Renders navigation spaces as one HTML string. buildNavigationExportHtml writes the head, then
 * the sidebar when there are several spaces, then the main part, which nests spaces, categories
 * and link cards; the style and script are two constants pasted in whole. The builders and the
 * script are tied together only by attributes: data-space-target pairs with data-space,
 * data-search holds the text searched, and data-icon marks images with a fallback. Renaming one of
 * these means changing both sides. The builders escape user text at the point where it enters the
 * markup.
 */
#include "features/navigation/domain/navigation_export.h"

#include <QStringList>
#include <QUrl>

namespace {

// The selectors must match the class names the builders below write. The raw string ends at the
// first )css" in it, and since the text lands inside a style element, it must not contain a
// closing style tag either.
const char* const kStyle = R"css(:root {
  --bg: #f5f7fa; --panel: #ffffff; --border: #e2e8f0; --text: #1e293b; --muted: #64748b;
  --accent: #2d68c4; --accent-soft: #e8f0fc;
}
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--text);
  font: 14px/1.6 -apple-system, BlinkMacSystemFont, "PingFang SC", "Noto Sans CJK SC", "Microsoft YaHei", "Segoe UI", sans-serif; }
.layout { display: flex; align-items: flex-start; }
.sidebar { flex: 0 0 260px; width: 260px; position: sticky; top: 0; height: 100vh; overflow-y: auto;
  padding: 20px 14px; background: var(--panel); border-right: 1px solid var(--border); }
.sidebar h1 { font-size: 15px; font-weight: 700; margin: 0 0 14px; }
.space-list { display: flex; flex-direction: column; gap: 8px; }
.space-button { width: 100%; display: flex; flex-direction: column; gap: 2px; padding: 10px 12px; text-align: left;
  font: inherit; color: inherit; background: transparent; border: 1px solid transparent; border-radius: 10px; cursor: pointer; }
.space-button:hover { background: #f1f5fa; }
.space-button[aria-current="true"] { background: var(--accent-soft); border-color: #c6dbf7; }
.space-name { font-weight: 600; }
.space-stats { font-size: 12px; color: var(--muted); }
.content { flex: 1 1 auto; min-width: 0; padding: 20px 24px 48px; }
.toolbar { margin-bottom: 18px; }
#nav-search { width: 100%; max-width: 420px; padding: 9px 12px; background: var(--panel); border: 1px solid var(--border);
  border-radius: 10px; font: inherit; color: inherit; }
#nav-search:focus { outline: none; border-color: var(--accent); box-shadow: 0 0 0 3px rgba(45, 104, 196, 0.15); }
h2 { font-size: 20px; margin: 0 0 4px; }
.space-description, .category-description { color: var(--muted); margin: 0 0 12px; }
.category { margin-bottom: 22px; padding: 16px 18px; background: var(--panel); border: 1px solid var(--border); border-radius: 12px; }
.category h3 { font-size: 15px; margin: 0 0 4px; }
.item-list { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); gap: 10px; margin: 12px 0 0;
  padding: 0; list-style: none; }
.item { position: relative; display: flex; gap: 10px; height: 100%; min-height: 58px; padding: 10px 12px;
  border: 1px solid #d5deea; border-radius: 12px; background: #ffffff; transition: border-color 0.15s, background 0.15s; }
.item:hover { border-color: #b9cbea; background: #f8fbff; }
.item-icon { flex: 0 0 36px; width: 36px; height: 36px; display: flex; align-items: center; justify-content: center;
  border-radius: 10px; background: var(--accent-soft); font-size: 18px; overflow: hidden; }
.item-icon img { width: 100%; height: 100%; object-fit: cover; }
.item-body { display: flex; flex-direction: column; gap: 3px; min-width: 0; }
.item-title { display: flex; gap: 6px; }
.item-title a { color: var(--accent); font-weight: 700; font-size: 13px; line-height: 1.3; text-decoration: none; word-break: break-all; }
.item-title a:hover { text-decoration: underline; }
/* The link covers the whole card, so a click anywhere follows it while it stays a real, focusable link. */
.item-title a::after { content: ""; position: absolute; inset: 0; }
.star { color: #c48a2d; flex-shrink: 0; }
/* Two lines at most, so the cards of one row keep even heights. */
.item-description { color: var(--muted); font-size: 12px; line-height: 1.45; word-break: break-all;
  display: -webkit-box; -webkit-line-clamp: 2; -webkit-box-orient: vertical; overflow: hidden; }
.item-tags { display: flex; flex-wrap: wrap; gap: 6px; margin-top: 2px; }
.tag { padding: 1px 7px; font-size: 12px; color: var(--muted); background: #eef2f7; border-radius: 999px; }
.empty { color: var(--muted); }
@media (max-width: 720px) {
  .layout { flex-direction: column; }
  .sidebar { position: static; width: 100%; height: auto; flex-basis: auto; border-right: none; border-bottom: 1px solid var(--border); }
}
)css";

// Runs as soon as the browser reaches it, so it has to stand after the markup it looks up. A click
// on a space button moves aria-current to that button and hides the sections whose data-space
// differs from its target. Search goes through the categories of all spaces, hidden sections
// included, and hides a category without a match; since it never touches the sections themselves,
// searching and switching do not undo each other. An icon that fails to load is hidden and the
// symbol beside it shown instead.
const char* const kScript = R"js((function () {
  var targets = document.querySelectorAll('[data-space-target]');
  var sections = document.querySelectorAll('[data-space]');
  targets.forEach(function (button) {
    button.addEventListener('click', function () {
      targets.forEach(function (other) { other.removeAttribute('aria-current'); });
      button.setAttribute('aria-current', 'true');
      var wanted = button.getAttribute('data-space-target');
      sections.forEach(function (section) { section.hidden = section.getAttribute('data-space') !== wanted; });
    });
  });
  var search = document.getElementById('nav-search');
  if (search) {
    search.addEventListener('input', function () {
      var query = search.value.trim().toLowerCase();
      document.querySelectorAll('[data-category]').forEach(function (category) {
        var shown = 0;
        category.querySelectorAll('[data-item]').forEach(function (item) {
          var match = !query || (item.getAttribute('data-search') || '').indexOf(query) !== -1;
          item.hidden = !match;
          if (match) { shown += 1; }
        });
        category.hidden = shown === 0;
      });
    });
  }
  document.querySelectorAll('img[data-icon]').forEach(function (image) {
    image.addEventListener('error', function () {
      image.hidden = true;
      var fallback = image.parentElement ? image.parentElement.querySelector('.icon-fallback') : null;
      if (fallback) { fallback.hidden = false; }
    });
  });
})();
)js";

// Ids come from the position, "s0", "s1" and so on, not from the name, so equal names cannot clash
// and nothing needs escaping. Sidebar and main part must therefore walk the same list in the same
// order.
QString sectionId(std::size_t index) { return QStringLiteral("s") + QString::number(index); }

QString buildItem(const NavItem& item) {
  const QString address = item.url.trimmed();
  // A link without a title shows its address, so the card still has text to click.
  const QString title = item.title.trimmed().isEmpty() ? address : item.title.trimmed();
  const QString description = item.description.trimmed();
  const QString emoji = item.emoji.value_or(QString()).trimmed();
  const QString icon = item.iconPath.value_or(QString()).trimmed();
  QStringList tags;
  for (const QString& tag : item.tags) {
    if (!tag.trimmed().isEmpty()) tags.append(tag.trimmed());
  }
  // The script lowercases the query and looks for it as a plain substring, so this text must be
  // lowercase too. Title "Docs", no description, tag "Dev" and address "Example.com" give "docs
  // dev example.com", with two blanks because the empty description is joined as well.
  QStringList searchParts{title, description};
  searchParts += tags;
  searchParts.append(address);
  const QString search = searchParts.join(u' ').toLower();
  const QString glyph =
      navExportIsLikelyLocalTarget(address) ? QStringLiteral("&#128279;") : QStringLiteral("&#127760;");
  // The glyph is already a character reference and must not be escaped again, or its code would
  // show as text; the emoji is user text and must be.
  const QString fallbackText = emoji.isEmpty() ? glyph : navExportEscapeHtml(emoji);
  QString out;
  out += QStringLiteral("<li class=\"item\" data-item data-search=\"%1\">\n").arg(navExportEscapeHtml(search));
  out += QStringLiteral("<span class=\"item-icon\">\n");
  if (!icon.isEmpty()) {
    // The image is referred to by file URL, not embedded, so it shows only where the page can
    // reach that file. The symbol is written next to it but hidden, ready for the script to reveal
    // when loading fails.
    out += QStringLiteral("<img data-icon src=\"%1\" alt=\"\" loading=\"lazy\">\n")
               .arg(navExportEscapeHtml(navExportFileUrl(icon)));
    out += QStringLiteral("<span class=\"icon-fallback\" hidden>%1</span>\n").arg(fallbackText);
  } else {
    out += QStringLiteral("<span class=\"icon-fallback\">%1</span>\n").arg(fallbackText);
  }
  out += QStringLiteral("</span>\n<span class=\"item-body\">\n<span class=\"item-title\">");
  // The scheme check needs the raw address, so it comes before the escaping. Both values go into
  // one arg call on purpose: with two chained calls, an address containing "%1F" would have its
  // "%1" taken for a placeholder by the second call and be filled with the title.
  out += QStringLiteral("<a href=\"%1\" target=\"_blank\" rel=\"noreferrer noopener\">%2</a>")
             .arg(navExportEscapeHtml(navExportSafeHref(address)), navExportEscapeHtml(title));
  if (item.favorite) out += QStringLiteral("<span class=\"star\" title=\"已收藏\">&#9733;</span>");
  out += QStringLiteral("</span>\n");
  if (!description.isEmpty()) {
    out += QStringLiteral("<span class=\"item-description\">%1</span>\n").arg(navExportEscapeHtml(description));
  }
  if (!tags.isEmpty()) {
    out += QStringLiteral("<span class=\"item-tags\">");
    for (const QString& tag : tags) out += QStringLiteral("<span class=\"tag\">#%1</span>").arg(navExportEscapeHtml(tag));
    out += QStringLiteral("</span>\n");
  }
  out += QStringLiteral("</span>\n</li>\n");
  return out;
}

QString buildCategory(const NavCategory& category) {
  QString out = QStringLiteral("<article class=\"category\" data-category>\n<h3>%1</h3>\n")
                    .arg(navExportEscapeHtml(category.name));
  if (!category.description.trimmed().isEmpty()) {
    out += QStringLiteral("<p class=\"category-description\">%1</p>\n")
               .arg(navExportEscapeHtml(category.description.trimmed()));
  }
  // An empty category keeps its heading and says that it has no links, rather than leaving an
  // empty list.
  if (category.items.empty()) {
    out += QStringLiteral("<p class=\"empty\">暂无链接。</p>\n");
  } else {
    out += QStringLiteral("<ul class=\"item-list\">\n");
    for (const NavItem& item : category.items) out += buildItem(item);
    out += QStringLiteral("</ul>\n");
  }
  return out + QStringLiteral("</article>\n");
}

QString buildSidebar(const std::vector<NavExportSpace>& spaces) {
  QString out = QStringLiteral("<aside class=\"sidebar\">\n<h1>导航空间</h1>\n<nav class=\"space-list\">\n");
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const NavExportSpace& space = spaces[i];
    // The first button starts as current because buildMain leaves the first section visible; the
    // two must agree, as the script only acts after a click.
    out += QStringLiteral("<button type=\"button\" class=\"space-button\" data-space-target=\"%1\"%2>\n")
               .arg(sectionId(i), i == 0 ? QStringLiteral(" aria-current=\"true\"") : QString());
    out += QStringLiteral("<span class=\"space-name\">%1</span>\n").arg(navExportEscapeHtml(space.space.name));
    // Chaining arg is harmless here, since a number cannot bring in a new placeholder.
    out += QStringLiteral("<span class=\"space-stats\">%1 个分组 · %2 个链接</span>\n")
               .arg(space.categories.size())
               .arg(space.linkCount());
    out += QStringLiteral("</button>\n");
  }
  return out + QStringLiteral("</nav>\n</aside>\n");
}

QString buildMain(const std::vector<NavExportSpace>& spaces, bool withSidebar) {
  QString out = QStringLiteral(
      "<main class=\"content\">\n<header class=\"toolbar\">\n"
      "<input id=\"nav-search\" type=\"search\" placeholder=\"搜索分组和链接\" autocomplete=\"off\">\n</header>\n");
  for (std::size_t i = 0; i < spaces.size(); ++i) {
    const NavExportSpace& space = spaces[i];
    // Only the sidebar's buttons can bring a hidden section back, so without a sidebar no section
    // is written hidden. With three spaces, "s0" is visible while "s1" and "s2" wait for a click.
    out += QStringLiteral("<section class=\"space-section\" data-space=\"%1\"%2>\n")
               .arg(sectionId(i), withSidebar && i > 0 ? QStringLiteral(" hidden") : QString());
    out += QStringLiteral("<h2>%1</h2>\n").arg(navExportEscapeHtml(space.space.name));
    if (!space.space.description.trimmed().isEmpty()) {
      out += QStringLiteral("<p class=\"space-description\">%1</p>\n")
                 .arg(navExportEscapeHtml(space.space.description.trimmed()));
    }
    if (space.categories.empty()) {
      out += QStringLiteral("<p class=\"empty\">这个空间还没有分组。</p>\n");
    }
    for (const NavCategory& category : space.categories) out += buildCategory(category);
    out += QStringLiteral("</section>\n");
  }
  return out + QStringLiteral("</main>\n");
}

}  // namespace

int NavExportSpace::linkCount() const {
  int count = 0;
  // Counts every link of the listed categories, with no filter applied.
  for (const NavCategory& category : categories) count += static_cast<int>(category.items.size());
  return count;
}

QString navExportEscapeHtml(const QString& text) {
  QString out = text;
  // The other replacements bring in ampersands of their own, hence this order: "a<b" becomes
  // "a&lt;b", but with this step last it would end as "a&amp;lt;b". Both kinds of quotes are
  // replaced so the result also fits inside a quoted attribute.
  out.replace(u'&', QStringLiteral("&amp;"));
  out.replace(u'<', QStringLiteral("&lt;"));
  out.replace(u'>', QStringLiteral("&gt;"));
  out.replace(u'"', QStringLiteral("&quot;"));
  out.replace(u'\'', QStringLiteral("&#39;"));
  return out;
}

// Tests a squeezed, lowercase copy of the address but returns the address itself, so case and
// blanks in a normal one survive. "Java Script:x" squeezes to "javascript:x" and gives "#". The
// result is not escaped; the caller does that before writing it into an attribute.
QString navExportSafeHref(const QString& address) {
  // Browsers ignore blanks and control characters inside a scheme, so they are ignored here too.
  QString squeezed;
  for (const QChar c : address) {
    if (!c.isSpace() && c.unicode() >= 0x20 && c.unicode() != 0x7F) squeezed.append(c.toLower());
  }
  for (const char* scheme : {"javascript:", "vbscript:", "data:"}) {
    if (squeezed.startsWith(QLatin1String(scheme))) return QStringLiteral("#");
  }
  return address;
}

// Chooses only the symbol of a card without an icon or emoji. An empty address is not local; one
// in which QUrl finds no host, such as "/opt/tool" or "docs/readme.txt", is.
bool navExportIsLikelyLocalTarget(const QString& address) {
  const QString text = address.trimmed().toLower();
  if (text.isEmpty()) return false;
  if (text.startsWith(QStringLiteral("http://localhost")) || text.startsWith(QStringLiteral("https://localhost"))) {
    return true;
  }
  const QUrl url(text);
  const QString host = url.isValid() ? url.host() : QString();
  if (host.isEmpty()) return true;
  const QStringList parts = host.split(u'.');
  if (parts.size() == 4) {
    bool all = true;
    for (const QString& part : parts) {
      bool ok = false;
      const int value = part.toInt(&ok);
      all = all && ok && value >= 0 && value <= 255;
    }
    if (all) return true;
  }
  return host == QLatin1String("localhost");
}

QString navExportFileUrl(const QString& path) {
  QString text = QString(path).replace(u'\\', u'/');
  if (text.startsWith(QStringLiteral("file://"))) return text;
  if (!text.startsWith(u'/')) text.prepend(u'/');
  return QUrl::fromLocalFile(text).toString(QUrl::FullyEncoded);
}

QString buildNavigationExportHtml(const std::vector<NavExportSpace>& spaces, const QString& title) {
  // One flag steers both the sidebar and the hiding of sections, so they cannot disagree. An empty
  // list still gives a whole page, with the search box and no sections.
  const bool withSidebar = spaces.size() > 1;
  QString out;
  out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n");
  out += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  out += QStringLiteral("<title>%1</title>\n").arg(navExportEscapeHtml(title));
  // Style and script are joined with plain concatenation, not arg, so percent signs in them are
  // never read as placeholders.
  out += QStringLiteral("<style>\n") + QString::fromUtf8(kStyle) + QStringLiteral("</style>\n");
  out += QStringLiteral("</head>\n<body>\n<div class=\"layout\">\n");
  if (withSidebar) out += buildSidebar(spaces);
  out += buildMain(spaces, withSidebar);
  // The script comes after the layout because it looks up buttons, sections and the search box the
  // moment it runs.
  out += QStringLiteral("</div>\n<script>\n") + QString::fromUtf8(kScript) + QStringLiteral("</script>\n");
  out += QStringLiteral("</body>\n</html>\n");
  return out;
}
