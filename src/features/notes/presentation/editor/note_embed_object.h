#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTextObjectInterface>
#include <QVariantAnimation>
#include <optional>
#include <vector>

#include "app/shell/app_theme.h"
#include "base/json_value.h"
#include "features/notes/presentation/editor/delta_text_document.h"
#include "model/notes/note_image_embeds.h"

class QTextDocument;

// Draws the embeds of a note editor's document (one U+FFFC whose format carries the insert
// map): inline images at their width, video, file and audio cards, a box for embeds of an
// unknown type, nothing for a damaged one. Pictures are decoded once per source and width.
class NoteEmbedObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static constexpr qreal imagePaddingX = 7;
  static constexpr qreal imagePaddingY = 6;
  static constexpr qreal missingImageHeight = 64;
  // How long a picture file found missing is taken as missing before it is looked for again.
  static constexpr qint64 missingImageRecheckMicros = 1000000;
  static constexpr QRgb selectionBlue = AppColors::seed;

  NoteEmbedObject(QTextDocument* document, NoteEmbedContext context);

  QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                  const QTextFormat& format) override;

  const NoteEmbedContext& context() const { return context_; }
  quintptr controllerIdentity() const { return reinterpret_cast<quintptr>(document_.data()); }

  // An inline image as laid out, in document coordinates.
  struct ImageBox {
    int offset = 0;
    QString key;  // selection key
    QString source;
    std::optional<QString> embedId;
    std::optional<double> storedWidth;
    QRectF paddedBox;
    QRectF imageRect;
  };
  std::vector<ImageBox> imageBoxes() const;
  std::optional<ImageBox> imageBoxAt(QPointF documentPoint) const;

  // The width shown while a handle is dragged; it stays after the drag while this document lives.
  std::optional<double> dragWidth(const QString& key) const;
  void setDragWidth(const QString& key, double width);
  // The image being dragged to another place is drawn faint.
  void setDraggedImage(std::optional<QString> key);
  const std::optional<QString>& draggedImage() const { return draggedKey_; }

  // A changed image width and the selection frame ease over this long (0: at once). The first
  // layout of an image and a new line width apply at once.
  static constexpr int defaultTransitionMs = 100;
  static void setTransitionMs(int ms) { transitionMs_ = ms; }
  // How opaque the selection frame of an image is drawn now: 0 unselected, 1 selected.
  qreal frameOpacity(const QString& key) const;

  // The whole picture of a source, for the zoom view and the drag image; null when missing.
  QImage originalImage(const QString& source);
  // The text a box shows for an insert map: the name of what it points at.
  static QString labelFor(const Json& insertMap);

 Q_SIGNALS:
  // A picture arrived from the network or a width changed: the layout is no longer current.
  void relayoutNeeded();

 private:
  // What an embed shows, with its selection key, worked out once per insert map.
  struct Shown {
    NoteEmbedPresentation view;
    QString key;
  };
  // A picture scaled and rounded for one width.
  struct ScaledPicture {
    int width = 0;
    qreal devicePixelRatio = 1;
    QPixmap pixmap;
  };
  const Shown& presentationOf(const QTextFormat& format);
  qreal availableImageWidth() const;
  double imageWidthFor(const NoteEmbedPresentation& view, const QString& key) const;
  QSizeF naturalImageSize(const QString& source);
  QPixmap scaledPixmap(const QString& source, int width, qreal devicePixelRatio);
  void fetchNetworkImage(const QString& url);
  QSizeF imageSize(const NoteEmbedPresentation& view, const QString& key);
  QSizeF cardSize(const NoteEmbedPresentation& view);
  void relayout();
  void repaint();
  // A value that eases towards its target: shown is what is drawn now.
  struct Transition {
    double shown = 0;
    double target = 0;
    QPointer<QVariantAnimation> animation;
  };
  using Transitions = QHash<QString, Transition>;
  double ease(Transitions NoteEmbedObject::*which, const QString& key, double target, bool animate,
              void (NoteEmbedObject::*step)());

  QPointer<QTextDocument> document_;
  NoteEmbedContext context_;
  QHash<QString, Shown> presentations_;
  QHash<QString, QSizeF> naturalSizes_;  // by source
  QHash<QString, qint64> missingSince_;  // by source: the clock's stopwatch when last not found
  QHash<QString, QImage> networkImages_;
  QSet<QString> networkRequests_;
  QCache<QString, ScaledPicture> pixmaps_;  // by source
  // Recently decoded pictures, so the steps of a resize do not read the file again.
  QCache<QString, QImage> originals_;
  QHash<QString, double> dragWidths_;
  std::optional<QString> draggedKey_;
  Transitions widths_;
  QHash<QString, std::optional<double>> wantedWidths_;
  Transitions frames_;
  static inline int transitionMs_ = defaultTransitionMs;
};

// The embed drawer installed on a document, or none.
NoteEmbedObject* noteEmbedObjectOf(const QTextDocument& document);
