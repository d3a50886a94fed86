#pragma once

#include <QString>
#include <QTextDocument>

// A tooltip that shows text as it stands: tooltips guess rich text from the text itself, so a
// text that looks like markup is escaped into a paragraph; any other text is returned as is.
inline QString plainToolTip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}
