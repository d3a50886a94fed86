/*
 * Turns a note's delta into a QTextDocument and back. Loading brings the delta to canonical form,
 * gathers the pieces of each line until its line break, and writes them as a block with its list
 * and character formats. Reading walks the blocks and their fragments and rebuilds the attributes
 * from those formats. What has no modelled format travels as JSON text in user properties, so the
 * writing and reading helpers must agree on which keys are modelled. Whole-document reads, slices
 * and embed lookups all count in the same document offsets.
 */
#include "features/notes/presentation/editor/delta_text_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>

#include "app/shell/app_theme.h"
#include "features/notes/presentation/editor/note_embed_object.h"
#include "model/notes/delta.h"

namespace {

using Kind = DeltaOperation::Kind;

const QString kLink = QStringLiteral("link");
constexpr QRgb kLinkColor = AppColors::seed;
constexpr QRgb kQuoteBar = AppColors::quoteBar;
constexpr QRgb kCodeBackground = AppColors::codeFill;
// Body lines are 1.7 times their natural height. The extra goes between lines as a fixed
// distance, so a line that holds a tall image does not grow by 70 % of the image.
constexpr qreal kLineSpacingFactor = 0.7;

// Dumps without indentation; parsedObject is the way back.
QString compact(const Json& value) { return QString::fromStdString(value.dump()); }

// A missing property, unreadable JSON and JSON that is no object all give an empty object, so
// callers can add keys to the result at once.
Json parsedObject(const QVariant& text) {
  if (!text.isValid()) {
    return Json::object();
  }
  std::optional<Json> json = parseJson(text.toString().toUtf8());
  return json && json->is_object() ? *json : Json::object();
}

// The type is tested first because get<bool> throws on other types. A value such as 1 or "true" is
// not true here and is kept as an unknown attribute.
bool isTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

// The pixel size of a heading's characters, from the document's body size.
int headingPixelSize(int level, const QFont& base) {
  static constexpr double factors[] = {1.7, 1.45, 1.28, 1.15, 1.06, 1.0};
  // A font sized in points reports no pixel size, so points are converted at 96 dots per inch: 12
  // points give 16 pixels.
  const int body = base.pixelSize() > 0 ? base.pixelSize() : int(base.pointSizeF() * 4 / 3);
  // With a 16 pixel body, level 1 gives 27.2, rounded to 27, and level 6 stays at 16. The clamp
  // keeps the index inside the table.
  return int(std::lround(body * factors[std::clamp(level, 1, 6) - 1]));
}

// Header level 1..6 when the value is one, else none.
std::optional<int> headerLevel(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) {
    const qint64 level = value.get<qint64>();
    if (level >= 1 && level <= 6) {
      return int(level);
    }
  }
  return std::nullopt;
}

// A list value outside these four makes no list; lineStyleFor keeps it among the unknown
// attributes.
bool isModelledListValue(const QString& value) {
  return value == QStringLiteral("bullet") || value == QStringLiteral("ordered") ||
         value == NoteTextFormat::checkedList || value == NoteTextFormat::uncheckedList;
}

// A key is taken as modelled only when its value has the expected form, so "bold": false lands in
// the unknown object and comes back unchanged instead of being lost.
QTextCharFormat charFormatFor(const Json& attributes, std::optional<int> heading, const QFont& base) {
  QTextCharFormat format;
  Json unknown = Json::object();
  if (attributes.is_object()) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
      const std::string& key = it.key();
      const Json& value = it.value();
      if (key == "bold" && isTrue(value)) {
        format.setFontWeight(QFont::Bold);
      } else if (key == "italic" && isTrue(value)) {
        format.setFontItalic(true);
      } else if (key == "underline" && isTrue(value)) {
        format.setFontUnderline(true);
      } else if (key == "strike" && isTrue(value)) {
        format.setFontStrikeOut(true);
      } else if (key == "link" && value.is_string()) {
        format.setAnchor(true);
        format.setAnchorHref(fromJsonString(value));
        format.setForeground(QColor::fromRgba(kLinkColor));
      } else {
        unknown[key] = value;
      }
    }
  }
  // Set only when there is something to keep, so plain text carries no needless property that
  // would make its format differ.
  if (!unknown.empty()) {
    format.setProperty(NoteTextFormat::unknownInlineAttributes, compact(unknown));
  }
  if (heading) {
    format.setProperty(QTextFormat::FontPixelSize, headingPixelSize(*heading, base));
    // A heading without a bold attribute is shown in DemiBold, which lies below Bold, so
    // inlineAttributesOf does not read the heading's look as bold. A real bold stays Bold.
    if (!format.hasProperty(QTextFormat::FontWeight)) {
      format.setFontWeight(QFont::DemiBold);
    }
    // Marks size and weight as mere display, so that withoutHeadingDisplay knows what to take away
    // on the next line.
    format.setProperty(NoteTextFormat::headingDisplay, *heading);
  }
  return format;
}

Json inlineAttributesOf(const QTextCharFormat& format) {
  // Starts from the attributes that rode along and lays the modelled ones over them.
  Json attributes = parsedObject(format.property(NoteTextFormat::unknownInlineAttributes));
  if (format.fontWeight() >= QFont::Bold) {
    attributes["bold"] = true;
  }
  if (format.fontItalic()) {
    attributes["italic"] = true;
  }
  if (format.fontUnderline()) {
    attributes["underline"] = true;
  }
  if (format.fontStrikeOut()) {
    attributes["strike"] = true;
  }
  if (format.isAnchor() && !format.anchorHref().isEmpty()) {
    attributes["link"] = toJson(format.anchorHref());
  }
  // No attributes are reported as a null value, not as an empty object.
  return attributes.empty() ? Json() : attributes;
}

// The list value and indent stay outside the block format, because for a list line they belong to
// the QTextList that loadDeltaIntoDocument picks or creates.
struct LineStyle {
  QTextBlockFormat block;
  std::optional<int> heading;
  QString list;  // empty: no list
  int indent = 0;
};

LineStyle lineStyleFor(const Json& attributes, const QFont& base) {
  LineStyle style;
  Json unknown = Json::object();
  if (attributes.is_object()) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
      const std::string& key = it.key();
      const Json& value = it.value();
      if (key == "header" && headerLevel(value)) {
        style.heading = headerLevel(value);
        continue;
      }
      if (key == "list" && value.is_string() && isModelledListValue(fromJsonString(value))) {
        style.list = fromJsonString(value);
        continue;
      }
      // Stored before the look is chosen: quote, code and indent only affect the display below,
      // and reading back takes them from this object, not from margins or colours.
      unknown[key] = value;
      // Lines of a kind the editor does not edit still look like what they are.
      if (key == "blockquote" && isTrue(value)) {
        style.block.setLeftMargin(14);
        style.block.setBackground(QColor::fromRgba(kQuoteBar));
      } else if (key == "code-block" && isTrue(value)) {
        style.block.setBackground(QColor::fromRgba(kCodeBackground));
      } else if (key == "indent" && (value.is_number_integer() || value.is_number_unsigned())) {
        // The clamp limits the display alone. An indent of 12 is shown as 8, yet 12 is what the
        // unknown attributes hold and give back.
        style.indent = int(std::clamp<qint64>(value.get<qint64>(), 0, 8));
      }
    }
  }
  // A body font with a line spacing of 20 adds 14 between lines. The base font is used for
  // headings too, so the distance is the same throughout.
  style.block.setLineHeight(QFontMetricsF(base).lineSpacing() * kLineSpacingFactor,
                            QTextBlockFormat::LineDistanceHeight);
  if (style.heading) {
    style.block.setHeadingLevel(*style.heading);
  }
  if (style.list == NoteTextFormat::checkedList) {
    style.block.setMarker(QTextBlockFormat::MarkerType::Checked);
  } else if (style.list == NoteTextFormat::uncheckedList) {
    // A list line gets its indent through noteListFormat; setting it on the block as well would
    // shift the line twice.
    style.block.setMarker(QTextBlockFormat::MarkerType::Unchecked);
  } else if (style.list.isEmpty() && style.indent > 0) {
    style.block.setIndent(style.indent);
  }
  if (!unknown.empty()) {
    style.block.setProperty(NoteTextFormat::unknownLineAttributes, compact(unknown));
  }
  return style;
}

}  // namespace

QTextListFormat noteListFormat(const QString& value, int indent) {
  QTextListFormat format;
  format.setStyle(value == QStringLiteral("ordered") ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
  // Qt counts the first list level as 1, the delta's indent starts at 0, so an indent of 2 becomes
  // 3.
  format.setIndent(indent + 1);
  // Keeps the exact value for noteListValueOf. Check lists store "unchecked" here, and each
  // block's marker tells its own state.
  format.setProperty(NoteTextFormat::listValue, value);
  return format;
}

QTextCharFormat withoutHeadingDisplay(QTextCharFormat format) {
  if (format.hasProperty(NoteTextFormat::headingDisplay)) {
    format.clearProperty(NoteTextFormat::headingDisplay);
    format.clearProperty(QTextFormat::FontPixelSize);
    // Bold came from the user's formatting and stays; the DemiBold that charFormatFor adds for
    // headings goes.
    if (format.fontWeight() < QFont::Bold) {
      format.clearProperty(QTextFormat::FontWeight);
    }
  }
  return format;
}

namespace {

Json lineAttributesOf(const QTextBlock& block) {
  const QTextBlockFormat format = block.blockFormat();
  // Brings back the attributes the editor does not model, such as quote, code and indent, before
  // the header and list are read from the block.
  Json attributes = parsedObject(format.property(NoteTextFormat::unknownLineAttributes));
  if (format.headingLevel() >= 1 && format.headingLevel() <= 6) {
    attributes["header"] = format.headingLevel();
  }
  const QString list = noteListValueOf(block);
  if (!list.isEmpty()) {
    attributes["list"] = toJson(list);
  }
  return attributes.empty() ? Json() : attributes;
}

// None means either ordinary text or an embed character whose stored map cannot be read as an
// object; the readers then treat both alike.
std::optional<Json> embedOf(const QTextCharFormat& format) {
  if (format.objectType() != NoteTextFormat::embedObjectType) {
    return std::nullopt;
  }
  std::optional<Json> map = parseJson(format.property(NoteTextFormat::embedInsertMap).toString().toUtf8());
  if (!map || !map->is_object()) {
    return std::nullopt;
  }
  return map;
}

QTextCharFormat embedFormat(const Json& insertMap, const Json& attributes, std::optional<int> heading,
                            const QFont& base) {
  QTextCharFormat format = charFormatFor(attributes, heading, base);
  format.setObjectType(NoteTextFormat::embedObjectType);
  format.setProperty(NoteTextFormat::embedInsertMap, compact(insertMap));
  return format;
}

// The delta as a document: canonical, or, for a delta that is no document, its inserts.
Delta documentDelta(const RichTextDelta& operations) {
  const Delta delta = Delta::fromOperations(operations);
  if (std::optional<Delta> canonical = delta.canonical()) {
    return *canonical;
  }
  // The delta is no document, so its inserts alone are tried, without the other operations. If
  // even they have no canonical form, one empty line is the result.
  Delta inserts;
  for (const DeltaOperation& operation : delta.operations()) {
    if (operation.isInsert()) {
      inserts.push(operation);
    }
  }
  return inserts.canonical().value_or(Delta().insert(QStringLiteral("\n")));
}

// Appends the part of a block between two document offsets to the delta.
void appendBlockRange(Delta& out, const QTextBlock& block, int from, int to) {
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    // Fragment positions are document offsets, so the range is clipped against them directly;
    // fragments that lie outside are skipped.
    const int start = std::max(fragment.position(), from);
    const int end = std::min(fragment.position() + fragment.length(), to);
    if (start >= end) {
      continue;
    }
    const QTextCharFormat format = fragment.charFormat();
    const QString text = fragment.text();
    const Json attributes = inlineAttributesOf(format);
    if (std::optional<Json> embed = embedOf(format)) {
      // Qt joins neighbouring characters of equal format into one fragment, so two identical
      // embeds side by side arrive as one fragment of length 2 and need one operation each.
      for (int i = start; i < end; ++i) {
        out.push(DeltaOperation::insertEmbed(*embed, attributes));
      }
      continue;
    }
    // Turns document offsets into offsets within the fragment: one at 10 with length 5, cut to
    // 12..14, gives mid(2, 2).
    out.push(DeltaOperation::insert(text.mid(start - fragment.position(), end - start), attributes));
  }
}

}  // namespace

void loadDeltaIntoDocument(QTextDocument& document, const RichTextDelta& operations) {
  const Delta delta = documentDelta(operations);
  const QFont base = document.defaultFont();
  const bool undo = document.isUndoRedoEnabled();
  // Nothing of the load may be undone by the user. Switching undo off drops the history, and the
  // earlier setting returns after the last edit.
  document.setUndoRedoEnabled(false);
  // The embeds' drawing is installed by whoever shows the document: a layout made here would
  // lay out the whole text once per load.
  document.clear();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();

  // Lines are gathered first, because a line's attributes sit on its closing line break.
  struct Piece {
    const DeltaOperation* operation;
    qsizetype from;
    qsizetype length;
  };
  // The pieces point into the operations of delta, which must therefore stay alive and unchanged
  // until the last line is flushed.
  std::vector<Piece> pieces;
  bool firstLine = true;
  QTextList* list = nullptr;
  QString listKey;

  auto flushLine = [&](const Json& lineAttributes) {
    const LineStyle style = lineStyleFor(lineAttributes, base);
    // A cleared document already has one block. The first line formats that one; inserting a block
    // for it would leave an empty line on top.
    if (firstLine) {
      cursor.setBlockFormat(style.block);
      firstLine = false;
    } else {
      // The empty character format keeps a line from inheriting the look of the one before, such
      // as a heading's size.
      cursor.insertBlock(style.block, QTextCharFormat());
    }
    if (!style.list.isEmpty()) {
      // Checked and unchecked lines share one list, since their state sits in the block's marker;
      // otherwise each change of state would start a new list.
      const QString key = style.list == NoteTextFormat::checkedList ? NoteTextFormat::uncheckedList : style.list;
      const QString fullKey = key + u'/' + QString::number(style.indent);
      // Neighbouring lines of the same kind and indent join the current list. "ordered/0",
      // "ordered/1", "ordered/0" make three lists, because only the latest one is remembered.
      if (list && listKey == fullKey) {
        list->add(cursor.block());
      } else {
        list = cursor.createList(noteListFormat(key, style.indent));
        listKey = fullKey;
      }
    } else {
      // A line outside any list ends the current one, so list lines after it start a new list.
      list = nullptr;
      listKey.clear();
    }
    for (const Piece& piece : pieces) {
      const DeltaOperation& operation = *piece.operation;
      if (operation.kind == Kind::insertEmbed) {
        cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                          embedFormat(operation.embed, operation.attributes, style.heading, base));
      } else {
        cursor.insertText(operation.text.mid(piece.from, piece.length),
                          charFormatFor(operation.attributes, style.heading, base));
      }
    }
    if (pieces.empty() && style.heading) {
      // An empty heading still types at its size.
      cursor.setBlockCharFormat(charFormatFor(Json(), style.heading, base));
      cursor.setCharFormat(charFormatFor(Json(), style.heading, base));
    }
    pieces.clear();
  };

  for (const DeltaOperation& operation : delta.operations()) {
    if (operation.kind == Kind::insertEmbed) {
      pieces.push_back({&operation, 0, 1});
      continue;
    }
    const QString& text = operation.text;
    qsizetype start = 0;
    // An operation may hold several line breaks. "a\nb\n" gives the piece "a" and a flush, then
    // "b" and a flush, and ends with start at 4 and nothing left over.
    while (start <= text.size()) {
      const qsizetype lineBreak = text.indexOf(u'\n', start);
      if (lineBreak < 0) {
        if (start < text.size()) {
          pieces.push_back({&operation, start, text.size() - start});
        }
        break;
      }
      if (lineBreak > start) {
        pieces.push_back({&operation, start, lineBreak - start});
      }
      // The attributes of the operation that holds the line break are those of the line; the
      // pieces before it keep their own operations' attributes.
      flushLine(operation.attributes);
      start = lineBreak + 1;
    }
  }
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
  // Loading counts as no edit, so the document starts out unmodified.
  document.setModified(false);
}

RichTextDelta deltaFromDocument(const QTextDocument& document) {
  Delta out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // A block's length includes its line break, hence the minus 1: "abc" at position 0 has length
    // 4, with text in 0..3 and the break at 3.
    appendBlockRange(out, block, block.position(), block.position() + block.length() - 1);
    out.push(DeltaOperation::insert(QStringLiteral("\n"), lineAttributesOf(block)));
  }
  return out.toOperations();
}

namespace {

// Walks the blocks between two offsets (in any order): for each, the part of its text inside
// the range and whether its line break lies inside too.
template <typename Visit>
void forEachBlockBetween(const QTextDocument& document, int from, int to, Visit visit) {
  const int low = std::max(0, std::min(from, to));
  // characterCount includes the final block's break, so a range up to it takes in the last line's
  // break and attributes.
  const int high = std::min(std::max(from, to), document.characterCount());
  for (QTextBlock block = document.findBlock(low); block.isValid() && block.position() < high; block = block.next()) {
    const int lineBreak = block.position() + block.length() - 1;
    // With the blocks "ab" and "cd" and the range 1..4, the first visit gets 1..2 with its break
    // at 2, the second 3..4 without the break at 5.
    visit(block, std::max(low, block.position()), std::min(high, lineBreak), lineBreak < high);
  }
}

}  // namespace

RichTextDelta deltaSliceFromDocument(const QTextDocument& document, int from, int to) {
  Delta out;
  forEachBlockBetween(document, from, to, [&out](const QTextBlock& block, int start, int end, bool withLineBreak) {
    appendBlockRange(out, block, start, end);
    // A slice that stops inside a line ends without a break, so unlike deltaFromDocument the
    // result need not be a whole document.
    if (withLineBreak) {
      out.push(DeltaOperation::insert(QStringLiteral("\n"), lineAttributesOf(block)));
    }
  });
  return out.toOperations();
}

QString documentTextBetween(const QTextDocument& document, int from, int to) {
  QString text;
  forEachBlockBetween(document, from, to, [&text](const QTextBlock& block, int start, int end, bool withLineBreak) {
    if (end > start) {
      // The block's text starts at 0, so document offsets are shifted by its position; the break
      // is not part of that text and is added below.
      text += block.text().mid(start - block.position(), end - start);
    }
    if (withLineBreak) {
      text += u'\n';
    }
  });
  return text;
}

void insertEmbedAtCursor(QTextCursor& cursor, const Json& insertMap) {
  QTextDocument* document = cursor.document();
  // Built from no attributes, so the embed takes on neither bold, link nor heading look from the
  // text around it.
  QTextCharFormat format = embedFormat(insertMap, Json(), std::nullopt, document->defaultFont());
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

void replaceEmbedAt(QTextDocument& document, int offset, const Json& insertMap) {
  QTextCursor cursor(&document);
  cursor.setPosition(offset);
  cursor.setPosition(offset + 1, QTextCursor::KeepAnchor);
  // setCharFormat replaces the whole format instead of merging. The character itself is neither
  // changed nor checked, so the offset must be that of an embed.
  cursor.setCharFormat(embedFormat(insertMap, Json(), std::nullopt, document.defaultFont()));
}

std::optional<Json> embedInsertMapAt(const QTextDocument& document, int offset) {
  // The last character is the final block's break, which no embed can occupy.
  if (offset < 0 || offset >= document.characterCount() - 1) {
    return std::nullopt;
  }
  const QTextBlock block = document.findBlock(offset);
  if (!block.isValid()) {
    return std::nullopt;
  }
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    // An offset on a line break lies in no fragment, so the loop runs out and the answer is none.
    if (fragment.contains(offset)) {
      return embedOf(fragment.charFormat());
    }
  }
  return std::nullopt;
}

RichTextDelta canonicalDocumentDelta(const RichTextDelta& delta) { return documentDelta(delta).toOperations(); }

// Both sides are compared in canonical form, so a different split into operations alone makes no
// difference.
bool sameDocumentDelta(const RichTextDelta& a, const RichTextDelta& b) { return documentDelta(a) == documentDelta(b); }

QString noteListValueOf(const QTextBlock& block) {
  // A marker counts only on a block that is in a list; without one the line has no list value.
  const QTextList* list = block.textList();
  if (!list) {
    return QString();
  }
  const QTextBlockFormat format = block.blockFormat();
  // The marker comes before the list's own value, because a check list stores "unchecked" for all
  // its lines.
  if (format.marker() == QTextBlockFormat::MarkerType::Checked) {
    return NoteTextFormat::checkedList;
  }
  if (format.marker() == QTextBlockFormat::MarkerType::Unchecked) {
    return NoteTextFormat::uncheckedList;
  }
  const QString value = list->format().property(NoteTextFormat::listValue).toString();
  if (value == QStringLiteral("bullet") || value == QStringLiteral("ordered")) {
    return value;
  }
  // For a list without a usable stored value, the style decides: decimal numbering reads as
  // ordered, everything else as bullet.
  return list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("ordered") : QStringLiteral("bullet");
}

void installNoteEmbedObjects(QTextDocument& document, const NoteEmbedContext& context) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // The first call settles the context: once a handler is registered for the embed type, later
  // calls leave it in place and their context is not used.
  if (!layout->handlerForObject(NoteTextFormat::embedObjectType)) {
    layout->registerHandler(NoteTextFormat::embedObjectType, new NoteEmbedObject(&document, context));
  }
}
