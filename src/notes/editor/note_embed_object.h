#pragma once

#include <QObject>
#include <QTextObjectInterface>

#include "base/json_value.h"

// Draws an embed of the note editor (one U+FFFC whose format carries the insert map) as a
// neutral box with its name, sized to the line it sits on.
class NoteEmbedObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;

  QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                  const QTextFormat& format) override;

  // The text the box shows for an insert map: the name of what it points at.
  static QString labelFor(const Json& insertMap);
};
