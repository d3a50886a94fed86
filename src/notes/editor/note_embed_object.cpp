/*
 * Tells the text layout how large an embed is and paints it in the place the layout gives it. Both
 * steps read the insert map, kept as JSON text in the character format, turn it into a label and
 * use the document's default font. Nothing is cached between them, so a changed format takes
 * effect at the next call.
 */
#include "notes/editor/note_embed_object.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "notes/domain/note_embeds.h"
#include "notes/editor/delta_text_document.h"
#include "notes/editor/note_editor_clipboard.h"

namespace {

constexpr qreal kHeight = 28;
constexpr qreal kMinWidth = 96;
constexpr qreal kMaxWidth = 320;
constexpr qreal kPadding = 10;

Json insertMapOf(const QTextFormat& format) {
  std::optional<Json> map = parseJson(format.property(NoteTextFormat::embedInsertMap).toString().toUtf8());
  // Text that does not parse becomes an empty object, so layout and painting still have a map to
  // work with.
  return map.value_or(Json::object());
}

}  // namespace

QString NoteEmbedObject::labelFor(const Json& insertMap) {
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  const QString name = lastPathSegment(signature);
  // Without a last path segment the whole signature serves as the label.
  return name.isEmpty() ? signature : name;
}

QSizeF NoteEmbedObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
  const QFontMetricsF metrics(document->defaultFont());
  const qreal text = metrics.horizontalAdvance(labelFor(insertMapOf(format)));
  // A text 100 wide gives a box of 120; one of 50 is raised to 96 and one of 400 is held at 320.
  return {std::clamp(text + 2 * kPadding, kMinWidth, kMaxWidth), kHeight};
}

void NoteEmbedObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                 const QTextFormat& format) {
  // The painter is the caller's: without save and restore the pen, brush and font set here would
  // carry over to what it draws next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // The inset keeps the outline inside rect and leaves a gap to the neighbours; a height of 28
  // becomes 24.
  const QRectF box = rect.adjusted(1, 2, -1, -2);
  painter->setPen(QColor(0xD8, 0xE1, 0xEC));
  painter->setBrush(QColor(0xF4, 0xF7, 0xFB));
  painter->drawRoundedRect(box, 4, 4);
  painter->setPen(QColor(0x5E, 0x6B, 0x7A));
  painter->setFont(document->defaultFont());
  const QRectF textBox = box.adjusted(kPadding, 0, -kPadding, 0);
  // A name too long for the box loses its middle, so its start and its ending stay readable.
  const QString label = QFontMetricsF(document->defaultFont())
                            .elidedText(labelFor(insertMapOf(format)), Qt::ElideMiddle, textBox.width());
  painter->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, label);
  painter->restore();
}
