/*
 * Flattens note deltas, blocks and whole documents to plain text. Each block is turned into pieces
 * according to its type, a shared writer puts every piece on its own line, and the collected text
 * is trimmed once at the end. A document and a single block take the same path, so they follow the
 * same rules.
 */
#include "model/notes/note_plain_text.h"

#include <QStringList>

// Embeds add nothing, so positions in this text are not delta offsets: "a", an image and "b\n"
// give "ab\n".
QString deltaToPlainText(const RichTextDelta& delta) {
  QString text;
  for (const Json& operation : delta) {
    const Json* insert = jsonField(operation, "insert");
    if (insert && insert->is_string()) {
      text += fromJsonString(*insert);
    }
  }
  return text;
}

QString editorPlainText(const RichTextDelta& delta) {
  QString text = deltaToPlainText(delta);
  // Done before the chop, so that a final CR LF goes as a whole. Only one line break is removed:
  // "a\n\n" becomes "a\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(u'\n')) {
    text.chop(1);
  }
  return text;
}

QStringList tableRowCellTexts(const Json& row) {
  QStringList cells;
  if (!row.is_object()) {
    return cells;
  }
  for (const Json& value : row) {
    // Other values appear as compact JSON, such as true or null. The replace handler substitutes
    // invalid UTF-8, where the default would throw.
    cells << (value.is_string() ? fromJsonString(value)
                                : QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace)));
  }
  return cells;
}

namespace {

// Collects a document's pieces, each followed by a line break.
class PlainTextWriter {
 public:
  // An empty piece still writes its line break, leaving a blank line inside the text.
  void piece(const QString& text) { untrimmed(text.trimmed()); }
  void untrimmed(const QString& text) {
    text_ += text;
    text_ += u'\n';
  }
  QString result() const { return text_.trimmed(); }

 private:
  QString text_;
};

// A template because the list blocks have their own item types; all it needs is a delta in each
// item.
template <typename Items>
void writeItems(PlainTextWriter& writer, const Items& items) {
  for (const auto& item : items) {
    writer.piece(deltaToPlainText(item.delta));
  }
}

// The casts are unchecked and rely on type() naming the block's real class.
void writeBlock(PlainTextWriter& writer, const NoteBlock& block) {
  switch (block.type()) {
    case NoteBlockType::paragraph:
      writer.piece(deltaToPlainText(static_cast<const ParagraphBlock&>(block).delta));
      break;
    case NoteBlockType::quote:
      writer.piece(deltaToPlainText(static_cast<const QuoteBlock&>(block).delta));
      break;
    case NoteBlockType::callout:
      writer.piece(deltaToPlainText(static_cast<const CalloutBlock&>(block).delta));
      break;
    case NoteBlockType::heading:
      writer.piece(static_cast<const HeadingBlock&>(block).text);
      break;
    case NoteBlockType::bulletList:
      writeItems(writer, static_cast<const BulletListBlock&>(block).items);
      break;
    case NoteBlockType::numberedList:
      writeItems(writer, static_cast<const NumberedListBlock&>(block).items);
      break;
    case NoteBlockType::checkList:
      writeItems(writer, static_cast<const CheckListBlock&>(block).items);
      break;
    case NoteBlockType::divider:
      // Keeps a blank line between the neighbours: "a", a divider and "b" give "a\n\nb".
      writer.piece(QString());
      break;
    case NoteBlockType::image: {
      const auto& image = static_cast<const ImageBlock&>(block);
      writer.piece(image.caption);
      writer.piece(image.attachment.name);
      break;
    }
    case NoteBlockType::file:
      writer.piece(static_cast<const FileBlock&>(block).attachment.name);
      break;
    case NoteBlockType::video:
      writer.piece(static_cast<const VideoBlock&>(block).attachment.name);
      break;
    case NoteBlockType::audio: {
      const auto& audio = static_cast<const AudioBlock&>(block);
      writer.piece(audio.title);
      writer.piece(audio.attachment.name);
      break;
    }
    case NoteBlockType::linkCard: {
      const auto& card = static_cast<const LinkCardBlock&>(block);
      writer.piece(card.title);
      writer.piece(card.description);
      writer.piece(card.url);
      break;
    }
    case NoteBlockType::bookmarkEmbed: {
      const auto& bookmark = static_cast<const BookmarkEmbedBlock&>(block);
      writer.piece(bookmark.title);
      writer.piece(bookmark.url);
      break;
    }
    case NoteBlockType::codeBlock:
      writer.piece(static_cast<const CodeBlock&>(block).code);
      break;
    case NoteBlockType::table:
      for (const Json& row : static_cast<const TableBlock&>(block).rows) {
        // Left untrimmed so that an empty first cell keeps its separating space: "" and "x" give "
        // x".
        writer.untrimmed(tableRowCellTexts(row).join(u' '));
      }
      break;
    case NoteBlockType::unknown:
      writer.untrimmed(static_cast<const UnknownBlock&>(block).rawType);
      break;
  }
}

}  // namespace

QString noteDocumentPlainText(const NoteDocument& document) {
  PlainTextWriter writer;
  // Each pointer is dereferenced unchecked, so the list must hold no null block.
  for (const NoteBlockPtr& block : document.blocks) {
    writeBlock(writer, *block);
  }
  return writer.result();
}

QString noteBlockPlainText(const NoteBlock& block) {
  PlainTextWriter writer;
  writeBlock(writer, block);
  return writer.result();
}
