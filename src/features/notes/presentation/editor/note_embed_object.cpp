/*
 * Measures and paints the embeds of a text document, which Qt's layout requests through
 * intrinsicSize and drawObject with the character format of an embed. The format's JSON is turned
 * into a cached presentation, and from it come an image with a size and a scaled pixmap, or a card
 * with text. Sizes must be computed the same way in both calls, since painting divides up the
 * rectangle that measuring asked for. When a download arrives or a width changes, relayout marks
 * the embed characters dirty and signals, which leads back to measuring. Hit testing walks the
 * laid-out blocks and reuses the same sizes.
 */
#include "features/notes/presentation/editor/note_embed_object.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_theme.h"
#include "base/clock.h"
#include "features/notes/clipboard/note_image_source.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "features/notes/presentation/editor/note_editor_clipboard.h"
#include "features/notes/presentation/editor/note_image_selection.h"
#include "model/notes/note_embeds.h"

namespace {

constexpr QRgb kCardBackground = AppColors::paleSurface;
constexpr QRgb kCardBorder = AppColors::softBorder;
constexpr QRgb kCardIcon = AppColors::iconGrey;
constexpr QRgb kCardText = AppColors::secondaryText;
constexpr QRgb kMissingBox = AppColors::codeFill;
constexpr QRgb kMissingText = AppColors::missingText;
// The free space above and below a card: cardSize adds it twice to the height and drawObject takes
// it off again, so the two must change together.
constexpr qreal kCardOuter = 6;
constexpr qreal kCardMargin = 12;
constexpr qreal kCardIconSize = 20;
constexpr qreal kCardGap = 10;
constexpr qreal kVideoCardWidth = 280;
// Stands in for the line width while the document has no text width yet.
constexpr qreal kUnknownLineWidth = 640;
// Cache costs are counted in kilobytes, so these limits amount to 256 MiB of scaled pixmaps and 64
// MiB of decoded originals.
constexpr int kPixmapCacheKilobytes = 256 * 1024;
constexpr int kOriginalCacheKilobytes = 64 * 1024;

using EmbedKind = NoteEmbedPresentation::Kind;

QFont smallFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(12);
  return font;
}

QFont boldFont(const QFont& base) {
  QFont font = base;
  font.setWeight(QFont::DemiBold);
  return font;
}

// The text in at most two lines of that width, the second cut off with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, qreal width) {
  QStringList lines;
  if (text.isEmpty() || width <= 0) {
    return lines;
  }
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
      break;
    }
    // The width has to be set before the line's text length is read, because it decides where the
    // line breaks.
    line.setLineWidth(width);
    // The second line is given the whole remaining text, not just what fits on it, so that eliding
    // shows that something was cut. No third line is laid out.
    if (lines.size() == 1) {
      lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return lines;
}

void drawCardFrame(QPainter* painter, const QRectF& card, qreal radius) {
  painter->setPen(QPen(QColor::fromRgba(kCardBorder), 1));
  painter->setBrush(QColor::fromRgba(kCardBackground));
  // A pen 1 wide is centred on the path, so the half-pixel inset keeps the border inside the card
  // and on whole pixels.
  painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QString insertMapTextOf(const QTextFormat& format) {
  return format.property(NoteTextFormat::embedInsertMap).toString();
}

}  // namespace

NoteEmbedObject::NoteEmbedObject(QTextDocument* document, NoteEmbedContext context)
    : QObject(document), document_(document), context_(std::move(context)) {
  pixmaps_.setMaxCost(kPixmapCacheKilobytes);
  originals_.setMaxCost(kOriginalCacheKilobytes);
  // The selected image is kept outside this object, so a change has to be reported to the
  // document. Passing this as the context ends the connection when the object is destroyed.
  connect(&notesEditorSelectedImageEmbedId(), &NotesEditorSelectedImage::changed, this, [this] {
    if (document_) {
      // Only the frame changes: a repaint, not a new layout.
      Q_EMIT document_->documentLayout()->update();
    }
  });
}

QString NoteEmbedObject::labelFor(const Json& insertMap) {
  const QString signature = notesEditorClipboardSignatureForEmbedInsertMap(insertMap);
  const QString name = lastPathSegment(signature);
  // A signature without a usable last segment is shown whole, so the label is empty only when the
  // signature is.
  return name.isEmpty() ? signature : name;
}

const NoteEmbedObject::Shown& NoteEmbedObject::presentationOf(const QTextFormat& format) {
  const QString mapText = insertMapTextOf(format);
  const QString attributesText = format.property(NoteTextFormat::unknownInlineAttributes).toString();
  // The key joins both texts, so embeds with the same map but different attributes get separate
  // entries. An entry is reused as long as its texts are the same; an edited embed has a new text
  // and so a new entry.
  const QString key = attributesText.isEmpty() ? mapText : mapText + u'\n' + attributesText;
  auto found = presentations_.constFind(key);
  if (found == presentations_.constEnd()) {
    const Json map = parseJson(mapText.toUtf8()).value_or(Json::object());
    const Json attributes = attributesText.isEmpty() ? Json() : parseJson(attributesText.toUtf8()).value_or(Json());
    NoteEmbedPresentation view = notesEmbedPresentation(map, attributes, context_.assetBaseDirectory);
    // Images get a key that also includes the editor's identity; it indexes the drag widths,
    // wanted widths and transitions. Other kinds keep an empty key.
    const QString selectionKey = view.kind == EmbedKind::image
                                     ? notesEditorImageSelectionKey(controllerIdentity(), view.embedId, view.source)
                                     : QString();
    found = presentations_.insert(key, Shown{std::move(view), selectionKey});
  }
  // The reference points into the hash, and a later call that inserts may move its entries, so do
  // not hold it across another call.
  return *found;
}

qreal NoteEmbedObject::availableImageWidth() const {
  // Qt reports a text width of -1 while none is set. NaN then marks the width as unknown; with a
  // width of 640 and a margin of 4 the result is 628 less twice imagePaddingX.
  if (!document_ || document_->textWidth() <= 0) {
    return std::numeric_limits<qreal>::quiet_NaN();
  }
  // A few pixels stay free for the caret beside the image.
  return document_->textWidth() - 2 * document_->documentMargin() - 2 * imagePaddingX - 4;
}

double NoteEmbedObject::imageWidthFor(const NoteEmbedPresentation& view, const QString& key) const {
  // Rounding makes the width an image settles at a whole number of pixels, as scaledPixmap takes
  // it.
  return std::round(notesEditorDisplayedImageWidth(availableImageWidth(), dragWidth(key), view.width));
}

QSizeF NoteEmbedObject::naturalImageSize(const QString& source) {
  // A web image has no size until its download ends. The invalid size returned meanwhile makes
  // imageSize use the placeholder height and drawObject paint the box, and the finished download
  // triggers a relayout that asks again.
  if (notesEditorIsHttpImageSource(source)) {
    const auto image = networkImages_.constFind(source);
    if (image != networkImages_.constEnd()) {
      return image->size();
    }
    fetchNetworkImage(source);
    return {};
  }
  const auto known = naturalSizes_.constFind(source);
  if (known != naturalSizes_.constEnd()) {
    return *known;
  }
  // A missing file may appear later (a paste still being written), so it is looked for again;
  // but not at every layout: each keystroke lays its line out again.
  const qint64 now = currentStopwatchMicros();
  const auto missing = missingSince_.constFind(source);
  if (missing != missingSince_.constEnd() && now - *missing < missingImageRecheckMicros) {
    return {};
  }
  QImageReader reader(notesEditorResolvedImagePath(source, context_.assetBaseDirectory));
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // An absent file and one that cannot be read as an image look alike here; both are noted with
  // the time and tried again after missingImageRecheckMicros.
  if (!size.isValid()) {
    missingSince_.insert(source, now);
    return {};
  }
  missingSince_.remove(source);
  // The reader reports the stored size, while reading with auto transform turns the picture. The
  // flag is part of both the 90 and the 270 degree turns, so a photo stored as 4000 by 3000 with
  // either counts as 3000 by 4000.
  const QSizeF natural = (reader.transformation() & QImageIOHandler::TransformationRotate90) ? size.transposed() : size;
  naturalSizes_.insert(source, natural);
  return natural;
}

void NoteEmbedObject::fetchNetworkImage(const QString& url) {
  if (networkRequests_.contains(url)) {
    return;
  }
  // The url stays in the set after a failed download too, so the many layouts that follow do not
  // start it again.
  networkRequests_.insert(url);
  QPointer<NoteEmbedObject> self(this);
  // Pointer and url are parameters, not captures: parameters are copied into the coroutine's
  // frame, while captures would vanish with the temporary lambda at the first suspension.
  startDetached([](QPointer<NoteEmbedObject> self, QString url) -> QCoro::Task<void> {
    auto fetch = notesFetchImageBytes(url);
    const std::optional<QByteArray> bytes = co_await std::move(fetch);
    if (!self || !bytes) {
      co_return;
    }
    const QImage image = QImage::fromData(*bytes);
    if (image.isNull()) {
      co_return;
    }
    // Stored before the relayout, so that measuring finds the image's size.
    self->networkImages_.insert(url, image);
    self->relayout();
  }(self, url));
}

QImage NoteEmbedObject::originalImage(const QString& source) {
  if (notesEditorIsHttpImageSource(source)) {
    // A web image that has not arrived gives a null image, which scaledPixmap answers with a null
    // pixmap.
    return networkImages_.value(source);
  }
  const QString path = notesEditorResolvedImagePath(source, context_.assetBaseDirectory);
  if (const QImage* cached = originals_.object(path)) {
    return *cached;
  }
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (!image.isNull()) {
    // The cache owns the new copy and deletes it at once if it costs more than the limit, so the
    // local image is what gets returned. A 4000 by 3000 picture at 4 bytes a pixel costs 46875 of
    // the 65536 available.
    originals_.insert(path, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  }
  return image;
}

QPixmap NoteEmbedObject::scaledPixmap(const QString& source, int width, qreal devicePixelRatio) {
  // There is one entry per source; another width or pixel ratio rebuilds it and replaces the old
  // one.
  if (const ScaledPicture* cached = pixmaps_.object(source);
      cached && cached->width == width && cached->devicePixelRatio == devicePixelRatio) {
    return cached->pixmap;
  }
  const QImage original = originalImage(source);
  if (original.isNull() || width <= 0) {
    return {};
  }
  // A 1200 by 800 original at width 300 gets height 200, and at a pixel ratio of 1.5 a pixmap of
  // 450 by 300. The lower bound keeps a very wide picture at least 1 high.
  const int height = std::max(1, int(std::lround(double(width) * original.height() / original.width())));
  const QSize pixels(int(std::lround(width * devicePixelRatio)), int(std::lround(height * devicePixelRatio)));
  // Scaled and rounded once here, so a paint is one plain blit.
  QImage framed(pixels, QImage::Format_ARGB32_Premultiplied);
  framed.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is converted.
    QPainter painter(&framed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // Drawing here is in device pixels, so the corner radius of 10 is multiplied by the ratio.
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), 10 * devicePixelRatio, 10 * devicePixelRatio);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)),
                      original.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  QPixmap pixmap = QPixmap::fromImage(framed);
  // With the ratio set, the pixmap is drawn at its logical size and not at its pixel count.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmaps_.insert(source, new ScaledPicture{width, devicePixelRatio, pixmap},
                  std::max<qsizetype>(1, qsizetype(pixels.width()) * pixels.height() * 4 / 1024));
  return pixmap;
}

QSizeF NoteEmbedObject::imageSize(const NoteEmbedPresentation& view, const QString& key) {
  // Only a new wanted width eases; the first layout and a new line width apply at once.
  const std::optional<double> wanted = dragWidth(key) ? dragWidth(key) : view.width;
  const auto previous = wantedWidths_.constFind(key);
  // Changing the wanted width from 300 to 400 eases; narrowing the window while it stays 300 does
  // not. The call after a change sees equal values, but ease lets the running animation go on
  // because its target is the same.
  const bool animate = previous != wantedWidths_.constEnd() && *previous != wanted;
  wantedWidths_.insert(key, wanted);
  const double width =
      ease(&NoteEmbedObject::widths_, key, imageWidthFor(view, key), animate, &NoteEmbedObject::relayout);
  const QSizeF natural = naturalImageSize(view.source);
  // Height follows the eased width, so the proportions hold during an animation. Without a natural
  // size the fixed missingImageHeight applies.
  const double height = natural.isValid() && natural.width() > 0
                            ? std::max(1.0, std::round(width * natural.height() / natural.width()))
                            : missingImageHeight;
  return {width + 2 * imagePaddingX, height + 2 * imagePaddingY};
}

QSizeF NoteEmbedObject::cardSize(const NoteEmbedPresentation& view) {
  const QFont base = document_ ? document_->defaultFont() : QFont();
  const qreal line = document_ && document_->textWidth() > 0
                         ? document_->textWidth() - 2 * document_->documentMargin() - 4
                         : kUnknownLineWidth;
  const QFontMetricsF small(smallFont(base));
  if (view.kind == EmbedKind::fallback) {
    const QString text = QStringLiteral("Unsupported embed content: ") + view.type;
    // Of the 22, drawObject uses 10 on each side of the text, which leaves 2 spare so that the
    // text is not elided by rounding.
    const qreal width = std::min(line, small.horizontalAdvance(text) + 22);
    return {std::max(width, 40.0), small.height() + 16 + 2 * kCardOuter};
  }
  // A video card is 280 wide on a line of 600 and 120 on a line of 100; the other cards fill the
  // line but stay at least 160.
  const qreal cardWidth =
      view.kind == EmbedKind::videoCard ? std::min(kVideoCardWidth, std::max(line, 120.0)) : std::max(line, 160.0);
  // This must equal the width drawObject has left beside the icon, or the subtitle would wrap
  // differently from what was measured: a 280 card leaves 226.
  const qreal textWidth = cardWidth - 2 * kCardMargin - kCardIconSize - kCardGap;
  const qreal subtitle = twoLines(view.subtitle, smallFont(base), textWidth).size() * small.lineSpacing();
  qreal content = subtitle;
  if (view.kind != EmbedKind::videoCard) {
    content += QFontMetricsF(boldFont(base)).height() + 4;
  }
  // The icon sets the smallest height, so a card with little text is still 20 + 24 + 12 = 56 high.
  return {cardWidth, std::max(content, kCardIconSize) + 2 * kCardMargin + 2 * kCardOuter};
}

QSizeF NoteEmbedObject::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  const Shown& shown = presentationOf(format);
  const NoteEmbedPresentation& view = shown.view;
  switch (view.kind) {
    case EmbedKind::image:
      return imageSize(view, shown.key);
    case EmbedKind::empty:
      return {0, 0};
    default:
      return cardSize(view);
  }
}

void NoteEmbedObject::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                 const QTextFormat& format) {
  const Shown& shown = presentationOf(format);
  const NoteEmbedPresentation& view = shown.view;
  if (view.kind == EmbedKind::empty) {
    return;
  }
  // The branches below return on their own and each restores the painter first; a new early return
  // has to do the same.
  painter->save();
  const QFont base = document->defaultFont();
  if (view.kind == EmbedKind::image) {
    const QString& key = shown.key;
    // Takes off the padding that imageSize added, which leaves the picture's own rectangle.
    const QRectF image = rect.adjusted(imagePaddingX, imagePaddingY, -imagePaddingX, -imagePaddingY);
    if (draggedKey_ == key) {
      painter->setOpacity(0.25);
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The size is asked for first because that call starts the download or limits how often a
    // missing file is looked for; scaledPixmap would try to read the file at each paint.
    const QPixmap pixmap = naturalImageSize(view.source).isValid()
                               ? scaledPixmap(view.source, int(std::lround(image.width())), ratio)
                               : QPixmap();
    if (pixmap.isNull()) {
      // Missing or not yet downloaded: the box keeps its place and names what it waits for.
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor::fromRgba(kMissingBox));
      painter->drawRoundedRect(image, 12, 12);
      painter->setPen(QColor::fromRgba(kMissingText));
      painter->setFont(smallFont(base));
      painter->drawText(image.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                        QFontMetricsF(smallFont(base)).elidedText(view.source, Qt::ElideMiddle, image.width() - 16));
    } else {
      painter->drawPixmap(image.topLeft(), pixmap);
    }
    const bool selected = notesEditorSelectedImageEmbedId().value() == key;
    // An image painted for the first time gets its frame state at once; later changes of selection
    // fade in or out.
    const double frame = ease(&NoteEmbedObject::frames_, key, selected ? 1 : 0, true, &NoteEmbedObject::repaint);
    if (frame > 0) {
      QColor blue = QColor::fromRgba(selectionBlue);
      blue.setAlphaF(std::clamp(frame, 0.0, 1.0));
      // A dragged image is dimmed, but its frame is not, so the opacity is put back first.
      painter->setOpacity(1);
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(blue, 2));
      painter->setBrush(Qt::NoBrush);
      // The outline lies 1 outside the picture and the pen is 2 wide, so the frame starts at the
      // picture's edge and covers none of it.
      painter->drawRoundedRect(image.adjusted(-1, -1, 1, 1), 12, 12);
    }
    painter->restore();
    return;
  }
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF card = rect.adjusted(0, kCardOuter, 0, -kCardOuter);
  const QFont small = smallFont(base);
  if (view.kind == EmbedKind::fallback) {
    drawCardFrame(painter, card, 10);
    painter->setPen(QColor::fromRgba(kCardText));
    painter->setFont(small);
    const QRectF inner = card.adjusted(10, 8, -10, -8);
    painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetricsF(small).elidedText(QStringLiteral("Unsupported embed content: ") + view.type,
                                                      Qt::ElideRight, inner.width()));
    painter->restore();
    return;
  }
  drawCardFrame(painter, card, 12);
  const QRectF inner = card.adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
  const QString iconName = view.kind == EmbedKind::videoCard   ? QStringLiteral("movie")
                           : view.kind == EmbedKind::audioCard ? QStringLiteral("graphic_eq")
                                                          : QStringLiteral("description");
  const QIcon icon = glyphIcon(iconName, QColor::fromRgba(kCardIcon), int(kCardIconSize));
  icon.paint(painter, QRectF(inner.topLeft(), QSizeF(kCardIconSize, kCardIconSize)).toRect());
  const qreal textLeft = inner.left() + kCardIconSize + kCardGap;
  const qreal textWidth = inner.right() - textLeft;
  qreal y = inner.top();
  if (view.kind != EmbedKind::videoCard) {
    const QFont bold = boldFont(base);
    const QFontMetricsF metrics(bold);
    painter->setFont(bold);
    painter->setPen(QColor::fromRgba(AppColors::bodyText));
    // Text drawn at a point sits with its baseline there, so the ascent is added to the top.
    painter->drawText(QPointF(textLeft, y + metrics.ascent()),
                      metrics.elidedText(view.title, Qt::ElideRight, textWidth));
    y += metrics.height() + 4;
  }
  painter->setFont(small);
  painter->setPen(QColor::fromRgba(kCardText));
  const QFontMetricsF smallMetrics(small);
  for (const QString& line : twoLines(view.subtitle, small, textWidth)) {
    painter->drawText(QPointF(textLeft, y + smallMetrics.ascent()), line);
    y += smallMetrics.lineSpacing();
  }
  painter->restore();
}

std::vector<NoteEmbedObject::ImageBox> NoteEmbedObject::imageBoxes() const {
  std::vector<ImageBox> boxes;
  if (!document_) {
    return boxes;
  }
  // Measuring fills the caches and can start an animation, so this const walk needs mutable access
  // to the object.
  auto* self = const_cast<NoteEmbedObject*>(this);
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    // A block that has not been laid out has no lines to take positions from and is skipped.
    if (!layout || layout->lineCount() == 0) {
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.objectType() != NoteTextFormat::embedObjectType) {
        continue;
      }
      const Shown& shown = self->presentationOf(format);
      const NoteEmbedPresentation& view = shown.view;
      if (view.kind != EmbedKind::image) {
        continue;
      }
      const QString& key = shown.key;
      const QSizeF size = self->imageSize(view, key);
      // Neighbouring embeds with identical formats merge into one fragment, so each position in it
      // gets its own box.
      for (int position = fragment.position(); position < fragment.position() + fragment.length(); ++position) {
        const int inBlock = position - block.position();
        const QTextLine line = layout->lineForTextPosition(inBlock);
        if (!line.isValid()) {
          continue;
        }
        const QPointF origin = layout->position();
        // An embed stands on the line's baseline. On a line at y 100 with ascent 240, an image of
        // height 180 therefore starts at 160, while the tallest one starts at 100.
        const QRectF padded(origin.x() + line.cursorToX(inBlock), origin.y() + line.y() + line.ascent() - size.height(),
                            size.width(), size.height());
        boxes.push_back(ImageBox{position, key, view.source, view.embedId, view.width, padded,
                                 padded.adjusted(imagePaddingX, imagePaddingY, -imagePaddingX, -imagePaddingY)});
      }
    }
  }
  return boxes;
}

std::optional<NoteEmbedObject::ImageBox> NoteEmbedObject::imageBoxAt(QPointF documentPoint) const {
  // The boxes are computed anew on each call, so they match the current layout at the cost of a
  // walk through the document. A point in the padding counts as a hit.
  for (const ImageBox& box : imageBoxes()) {
    if (box.paddedBox.contains(documentPoint)) {
      return box;
    }
  }
  return std::nullopt;
}

std::optional<double> NoteEmbedObject::dragWidth(const QString& key) const {
  const auto found = dragWidths_.constFind(key);
  return found == dragWidths_.constEnd() ? std::nullopt : std::optional<double>(*found);
}

void NoteEmbedObject::setDragWidth(const QString& key, double width) {
  dragWidths_.insert(key, width);
  relayout();
}

void NoteEmbedObject::setDraggedImage(std::optional<QString> key) {
  draggedKey_ = std::move(key);
  if (document_) {
    // Dragging changes the opacity and no size, so a repaint is enough.
    Q_EMIT document_->documentLayout()->update();
  }
}

double NoteEmbedObject::ease(Transitions NoteEmbedObject::*which, const QString& key, double target, bool animate,
                             void (NoteEmbedObject::*step)()) {
  Transitions& all = this->*which;
  const auto found = all.find(key);
  // A key seen for the first time starts at its target, so a newly opened note shows no animation.
  if (found == all.end()) {
    all.insert(key, Transition{target, target, nullptr});
    return target;
  }
  Transition& transition = *found;
  // Measuring and painting call this again and again while an animation runs; an unchanged target
  // returns the value reached so far and leaves the animation alone.
  if (transition.target == target) {
    return transition.shown;
  }
  transition.target = target;
  // The old animation must go before it can write again. Since the new one starts from the shown
  // value, a change from 300 to 400 redirected to 200 at 340 runs on from 340 without a jump.
  delete transition.animation.data();
  if (!animate || transitionMs_ <= 0) {
    transition.shown = target;
    return target;
  }
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(transitionMs_);
  animation->setStartValue(transition.shown);
  animation->setEndValue(target);
  // Each step lays out or paints again later: this runs inside a layout or a paint.
  connect(animation, &QVariantAnimation::valueChanged, this, [this, which, key, step](const QVariant& value) {
    // The entry is looked up again by key at each step, because insertions made meanwhile can move
    // the entries and leave a stored reference dangling.
    const auto current = (this->*which).find(key);
    if (current != (this->*which).end() && current->shown != value.toDouble()) {
      current->shown = value.toDouble();
      QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
    }
  });
  transition.animation = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  // The caller still gets the old value here; the steps that follow bring it back for the newer
  // ones.
  return transition.shown;
}

qreal NoteEmbedObject::frameOpacity(const QString& key) const {
  const auto found = frames_.constFind(key);
  // An image that has not been painted has no entry and counts as unframed.
  return found == frames_.constEnd() ? 0 : found->shown;
}

void NoteEmbedObject::repaint() {
  if (document_) {
    Q_EMIT document_->documentLayout()->update();
  }
}

void NoteEmbedObject::relayout() {
  if (!document_) {
    return;
  }
  // Every embed character is laid out again; the text around it is not touched.
  for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().objectType() == NoteTextFormat::embedObjectType) {
        document_->markContentsDirty(it.fragment().position(), it.fragment().length());
      }
    }
  }
  // Emitted after the marks are set, so a listener finds the affected ranges already dirty.
  Q_EMIT relayoutNeeded();
}

NoteEmbedObject* noteEmbedObjectOf(const QTextDocument& document) {
  // The handler is stored as an interface pointer, so the cast checks that it is this class; the
  // result is null when no handler is registered or it is of another type.
  return dynamic_cast<NoteEmbedObject*>(document.documentLayout()->handlerForObject(NoteTextFormat::embedObjectType));
}
