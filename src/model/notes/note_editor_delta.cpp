/*
 * Turns note blocks into the single rich-text delta the editor works on, and turns an edited delta
 * back into a document. editorDeltaForBlock renders one block as lines or an embed, each result
 * ending in a line break, and documentEditorDelta joins these and normalizes the whole. The way
 * back is not symmetric: noteDocumentFromEditorDelta stores everything in one paragraph block.
 * Normalizing first guarantees a final line break and then applies the canonical form where the
 * delta allows it.
 */
#include "model/notes/note_editor_delta.h"

#include <algorithm>

#include "model/notes/delta.h"
#include "model/notes/note_embeds.h"
#include "model/notes/note_file_format.h"
#include "model/notes/note_plain_text.h"

namespace {

const QString kLineBreak = QStringLiteral("\n");

Json attribute(const char* name, const Json& value) {
  Json attributes = Json::object();
  attributes[name] = value;
  return attributes;
}

// The attributes go on the line breaks, not on the text. "a\r\nb\n" becomes "a", break, "b",
// break, with lineAttributes on both breaks. Just one trailing break is removed before splitting,
// so "a\n\n" keeps its blank second line, and an empty text still gives one line break.
Delta lineDeltaOf(const QString& text, const Json& lineAttributes) {
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), kLineBreak);
  if (normalized.endsWith(u'\n')) {
    normalized.chop(1);
  }
  Delta delta;
  for (const QString& line : normalized.split(u'\n')) {
    delta.insert(line);
    delta.insert(kLineBreak, lineAttributes);
  }
  return delta;
}

// The line break after the embed lets the next block start on its own line.
Delta embedDeltaOf(const Json& insert) {
  Delta delta;
  delta.insertEmbed(insert);
  delta.insert(kLineBreak);
  return delta;
}

// The extension is taken from the path, not from the display name, which may be a free title.
Json fileLikePayload(const char* kind, const QString& path, const QString& name) {
  Json payload = Json::object();
  payload["kind"] = kind;
  payload["path"] = toJson(path);
  payload["name"] = toJson(name);
  payload["extension"] = toJson(extensionOfPath(path));
  return payload;
}

template <typename Items, typename StyleOf>
RichTextDelta itemLinesDelta(const Items& items, const QString& emptyStyle, StyleOf styleOf) {
  if (items.empty()) {
    // An empty list still gives one empty line in the list style. There is no item to pass to
    // styleOf, hence the separate emptyStyle.
    return normalizeEditorDelta(lineDeltaOf(QString(), attribute("list", toJson(emptyStyle))).toOperations());
  }
  Delta delta;
  for (const auto& item : items) {
    // Each item is reduced to trimmed plain text, so inline formatting inside it is not carried
    // over. An item with an inner line break becomes several list lines of the same style.
    delta.append(lineDeltaOf(deltaToPlainText(item.delta).trimmed(), attribute("list", toJson(styleOf(item)))));
  }
  return normalizeEditorDelta(delta.toOperations());
}

RichTextDelta quoteLines(const RichTextDelta& delta) {
  return lineDelta(deltaToPlainText(delta).trimmed(), attribute("blockquote", true));
}

RichTextDelta imageDelta(const ImageBlock& image) {
  // An empty block id is passed as no id at all.
  const std::optional<QString> embedId = image.id.isEmpty() ? std::nullopt : std::optional<QString>(image.id);
  const std::optional<double> width =
      image.width ? std::optional<double>(static_cast<double>(*image.width)) : std::nullopt;
  Delta delta = embedDeltaOf(notesEditorImageAttachmentInsertMap(image.attachment.path, embedId, width));
  // The caption follows the image as ordinary unstyled lines; one made only of whitespace adds
  // nothing.
  const QString caption = image.caption.trimmed();
  if (!caption.isEmpty()) {
    delta.append(lineDeltaOf(caption, Json()));
  }
  return normalizeEditorDelta(delta.toOperations());
}

// Each row becomes one text line, such as "a | b" for two cells. A table without rows gives a
// single empty line.
RichTextDelta tableDelta(const TableBlock& table) {
  QStringList rows;
  for (const Json& row : table.rows) {
    rows << tableRowCellTexts(row).join(QStringLiteral(" | "));
  }
  return lineDelta(rows.join(u'\n'));
}

}  // namespace

RichTextDelta lineDelta(const QString& text, const Json& lineAttributes) {
  return lineDeltaOf(text, lineAttributes).toOperations();
}

// Writes title, description and link on separate lines, skipping blank ones. The link's visible
// text is the trimmed url itself, and its line break is inserted separately so that it does not
// carry the link attribute.
RichTextDelta linkLikeDelta(const QString& title, const QString& url, const QString& description) {
  Delta delta;
  for (const QString& line : {title.trimmed(), description.trimmed()}) {
    if (!line.isEmpty()) {
      delta.insert(line).insert(kLineBreak);
    }
  }
  const QString link = url.trimmed();
  if (!link.isEmpty()) {
    delta.insert(link, attribute("link", toJson(link))).insert(kLineBreak);
  }
  // With all three texts blank, one line break is still produced, so the result is never empty.
  if (delta.isEmpty()) {
    delta.insert(kLineBreak);
  }
  return delta.toOperations();
}

RichTextDelta embedDelta(const Json& insert) { return embedDeltaOf(insert).toOperations(); }

RichTextDelta listBlockDelta(const std::vector<NoteListItem>& items, const QString& style) {
  return itemLinesDelta(items, style, [&style](const NoteListItem&) { return style; });
}

RichTextDelta checkListBlockDelta(const std::vector<NoteChecklistItem>& items) {
  return itemLinesDelta(items, QStringLiteral("unchecked"), [](const NoteChecklistItem& item) {
    return item.checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
  });
}

// The static casts rely on each block class returning its own fixed type(); a class reporting
// another's type would be cast wrongly.
RichTextDelta editorDeltaForBlock(const NoteBlock& block) {
  switch (block.type()) {
    case NoteBlockType::paragraph:
      return normalizeEditorDelta(static_cast<const ParagraphBlock&>(block).delta);
    case NoteBlockType::heading: {
      const auto& heading = static_cast<const HeadingBlock&>(block);
      // Clamped for the editor only: a stored level of 0 shows as 1 and 9 as 6, while the block
      // keeps its value.
      return lineDelta(heading.text, attribute("header", std::clamp<qint64>(heading.level, 1, 6)));
    }
    case NoteBlockType::bulletList:
      return listBlockDelta(static_cast<const BulletListBlock&>(block).items, QStringLiteral("bullet"));
    case NoteBlockType::numberedList:
      return listBlockDelta(static_cast<const NumberedListBlock&>(block).items, QStringLiteral("ordered"));
    case NoteBlockType::checkList:
      return checkListBlockDelta(static_cast<const CheckListBlock&>(block).items);
    case NoteBlockType::quote:
      return quoteLines(static_cast<const QuoteBlock&>(block).delta);
    case NoteBlockType::callout:
      return quoteLines(static_cast<const CalloutBlock&>(block).delta);
    case NoteBlockType::divider:
      return lineDelta(QString(8, QChar(0x2500)));
    case NoteBlockType::image:
      return imageDelta(static_cast<const ImageBlock&>(block));
    case NoteBlockType::file: {
      const AttachmentRef& attachment = static_cast<const FileBlock&>(block).attachment;
      return embedDelta(customEmbedInsertMap(QStringLiteral("file_attachment"),
                                             fileLikePayload("file", attachment.path, attachment.name)));
    }
    case NoteBlockType::audio: {
      const auto& audio = static_cast<const AudioBlock&>(block);
      const QString title = audio.title.trimmed();
      return embedDelta(customEmbedInsertMap(
          QStringLiteral("audio_file"),
          fileLikePayload("audio", audio.attachment.path, title.isEmpty() ? audio.attachment.name : title)));
    }
    case NoteBlockType::video: {
      Json insert = Json::object();
      insert["video"] = toJson(static_cast<const VideoBlock&>(block).attachment.path);
      return embedDelta(insert);
    }
    case NoteBlockType::linkCard: {
      const auto& card = static_cast<const LinkCardBlock&>(block);
      return linkLikeDelta(card.title, card.url, card.description);
    }
    case NoteBlockType::bookmarkEmbed: {
      const auto& bookmark = static_cast<const BookmarkEmbedBlock&>(block);
      return linkLikeDelta(bookmark.title, bookmark.url);
    }
    case NoteBlockType::codeBlock:
      return lineDelta(static_cast<const CodeBlock&>(block).code, attribute("code-block", true));
    case NoteBlockType::table:
      return tableDelta(static_cast<const TableBlock&>(block));
    case NoteBlockType::unknown:
      // Shows just the type text as a placeholder, for example "[poll]"; the block's data does not
      // reach the editor.
      return lineDelta(u'[' + static_cast<const UnknownBlock&>(block).rawType + u']');
  }
  return lineDelta(QString());
}

// Because each block's delta ends in a line break, neighbouring blocks cannot run together on one
// line. A document without blocks gives a single line break.
RichTextDelta documentEditorDelta(const NoteDocument& document) {
  Delta delta;
  for (const NoteBlockPtr& block : document.blocks) {
    delta.append(Delta::fromOperations(editorDeltaForBlock(*block)));
  }
  return normalizeEditorDelta(delta.toOperations());
}

NoteDocument noteDocumentFromEditorDelta(const NoteDocument& current, const RichTextDelta& delta) {
  ParagraphBlock paragraph;
  // Reuses the first block's id, so repeated edits keep the same id; a new one is made only for a
  // document without blocks. The other blocks are replaced.
  paragraph.id = current.blocks.empty() ? nextNoteBlockId() : current.blocks.front()->id;
  paragraph.delta = normalizeEditorDelta(delta);
  return current.copyWith({makeNoteBlock(std::move(paragraph))});
}

RichTextDelta ensureEditorDeltaTrailingNewline(const RichTextDelta& delta) {
  RichTextDelta result = delta;
  // Must come before back(), which is undefined on an empty vector.
  if (result.empty()) {
    return lineDelta(QString());
  }
  Json& last = result.back();
  const Json* insert = jsonField(last, "insert");
  if (insert && insert->is_string()) {
    const QString text = fromJsonString(*insert);
    if (!text.endsWith(u'\n')) {
      // The added break temporarily shares the attributes of the last run; canonical later
      // separates inline from line attributes.
      last["insert"] = toJson(text + kLineBreak);
    }
    return result;
  }
  Json lineBreak = Json::object();
  lineBreak["insert"] = "\n";
  result.push_back(std::move(lineBreak));
  return result;
}

RichTextDelta normalizeEditorDelta(const RichTextDelta& delta) {
  RichTextDelta ensured = ensureEditorDeltaTrailingNewline(delta);
  const std::optional<Delta> canonical = Delta::fromOperations(ensured).canonical();
  // canonical gives nothing when the delta holds a retain, a delete or a malformed operation; such
  // a delta is returned with only its final line break ensured.
  return canonical ? canonical->toOperations() : ensured;
}

// A blank first delta is dropped to avoid a leading empty line: "\n" and "b\n" give "b\n". A blank
// second one is kept, so "a\n" and "\n" give "a\n\n".
RichTextDelta appendEditorDelta(const RichTextDelta& first, const RichTextDelta& second) {
  const RichTextDelta head = normalizeEditorDelta(first);
  const RichTextDelta tail = normalizeEditorDelta(second);
  if (isEffectivelyEmptyEditorDelta(head)) {
    return tail;
  }
  return normalizeEditorDelta(Delta::fromOperations(head).concat(Delta::fromOperations(tail)).toOperations());
}

bool editorDeltaContainsEmbed(const RichTextDelta& delta) {
  return std::any_of(delta.begin(), delta.end(), [](const Json& operation) {
    const Json* insert = jsonField(operation, "insert");
    return insert && insert->is_object();
  });
}

// Embeds are checked separately so that a note holding only an image counts as content. Whitespace
// and line styles do not: an empty check-list line is still empty.
bool isEffectivelyEmptyEditorDelta(const RichTextDelta& delta) {
  return !editorDeltaContainsEmbed(delta) && deltaToPlainText(delta).trimmed().isEmpty();
}
