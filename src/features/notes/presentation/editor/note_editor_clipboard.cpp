/*
 * Keeps what the editor last copied, and where its inline images were last drawn, in
 * function-local statics and works out answers from them. The accessors return references, so
 * callers read and write the same shared value. A paste recognises content copied in the app by
 * matching the clipboard text against the signature or plain text held in a slot. The lookups at
 * the end turn a document offset into an embed, and a pointer position into an insertion offset.
 */
#include "features/notes/presentation/editor/note_editor_clipboard.h"

#include <algorithm>
#include <vector>

#include "features/notes/presentation/editor/delta_text_document.h"
#include "model/notes/note_embeds.h"

std::optional<NotesEditorCopiedSelection>& notesEditorLastCopiedSelection() {
  static std::optional<NotesEditorCopiedSelection> slot;
  return slot;
}

std::optional<NotesEditorCopiedEmbed>& notesEditorLastCopiedEmbed() {
  static std::optional<NotesEditorCopiedEmbed> slot;
  return slot;
}

Json notesEditorClipboardHeldDelta() {
  Json held = Json::array();
  if (const auto& selection = notesEditorLastCopiedSelection()) {
    for (const Json& op : selection->delta) {
      held.push_back(op);
    }
  }
  if (const auto& embed = notesEditorLastCopiedEmbed()) {
    // The slot holds a bare insert map, so it is wrapped here to become an operation like those of
    // the selection.
    held.push_back(Json{{"insert", embed->insertMap}});
  }
  return held;
}

QString notesEditorClipboardSignatureForEmbedInsertMap(const Json& insertMap) {
  if (insertMap.is_object()) {
    for (const char* key : {"image", "video"}) {
      const Json* value = jsonField(insertMap, key);
      if (value && value->is_string()) {
        return fromJsonString(*value);
      }
    }
    const Json* custom = jsonField(insertMap, "custom");
    if (custom && custom->is_string()) {
      const QString customText = fromJsonString(*custom);
      const std::optional<NoteCustomEmbed> embed = NoteCustomEmbed::fromInsertMap(insertMap);
      if (!embed) {
        return customText;
      }
      const std::optional<Json> payload = parseJson(embed->data.toUtf8());
      if (!payload || !payload->is_object()) {
        return customText;
      }
      for (const char* key : {"path", "name"}) {
        if (const Json* value = jsonField(*payload, key)) {
          // The first key present decides, even when its value is not text: {"path": 3, "name":
          // "a"} gives the custom text and "name" is not tried.
          return value->is_string() ? fromJsonString(*value) : customText;
        }
      }
      return embed->data;
    }
  }
  return QString::fromStdString(insertMap.dump());
}

std::optional<NotesEditorEmbedInfo> notesEditorEmbedInfoAtOffset(const QTextDocument& document, int offset) {
  std::vector<int> candidates{std::max(offset, 0)};
  // At offset 0 both candidates clamp to 0, so the second is dropped; offset 5 tries 5, then 4.
  if (std::max(offset - 1, 0) != candidates.front()) {
    candidates.push_back(std::max(offset - 1, 0));
  }
  for (const int candidate : candidates) {
    if (std::optional<Json> map = embedInsertMapAt(document, candidate)) {
      return NotesEditorEmbedInfo{*map, candidate};
    }
  }
  return std::nullopt;
}

QHash<QString, NotesEditorInlineImageLayout>& notesEditorInlineImageLayouts() {
  static QHash<QString, NotesEditorInlineImageLayout> layouts;
  return layouts;
}

std::optional<int> notesEditorDropOffsetFromInlineImageLayouts(
    quintptr controllerIdentity, QPointF position, const QHash<QString, NotesEditorInlineImageLayout>& layouts) {
  std::vector<NotesEditorInlineImageLayout> row;
  for (const NotesEditorInlineImageLayout& layout : layouts) {
    if (layout.controllerIdentity != controllerIdentity) {
      continue;
    }
    // The band reaches half the image's height, but at least 18, above and below it: a 20-high
    // image with its top at 100 accepts y from 82 to 138.
    const qreal half = std::max(layout.rect.height() * 0.5, 18.0);
    if (position.y() >= layout.rect.top() - half && position.y() <= layout.rect.bottom() + half) {
      row.push_back(layout);
    }
  }
  if (row.empty()) {
    return std::nullopt;
  }
  std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) {
    if (a.rect.top() != b.rect.top()) {
      return a.rect.top() < b.rect.top();
    }
    return a.rect.left() < b.rect.left();
  });
  const qreal x = position.x();
  if (x <= row.front().rect.left()) {
    return row.front().documentOffset;
  }
  const NotesEditorInlineImageLayout* previous = nullptr;
  for (const NotesEditorInlineImageLayout& entry : row) {
    // With images at offset 7 (x 100 to 180) and offset 9 (x 200 to 280), x 190 lies in the gap
    // and gives 8, just after the left one; x 130 gives 7 and x 150 gives 8.
    if (x < entry.rect.left()) {
      return previous ? previous->documentOffset + 1 : entry.documentOffset;
    }
    if (x <= entry.rect.left() + entry.rect.width() / 2) {
      return entry.documentOffset;
    }
    if (x <= entry.rect.right()) {
      return entry.documentOffset + 1;
    }
    previous = &entry;
  }
  return row.back().documentOffset + 1;
}
