#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The application style sheet: every look the screens share, written with the theme's tokens
// (@name: a colour of AppColors, a radius or a text size) and filled in from them. A widget
// picks its look by its object name or its "role" property, never by a sheet of its own.
QString appStyleSheet();

// The text with every @token replaced by the theme's value; "@name/0.12" is the colour at that
// opacity. An unknown token stays as written.
QString fillStyleTokens(const QString& text);

// Gives the widget a look of the application style sheet ("note", "error", "danger", ...).
void setStyleRole(QWidget* widget, const QString& role);

// Sets a property the style sheet selects on (a state such as "selected" or "muted") and lets
// the widget take the look that goes with it.
void setStyleState(QWidget* widget, const char* name, const QVariant& value);

// The button's padding (logical pixels), one of the paddings the style sheet knows.
class QPushButton;
void setButtonPadding(QPushButton* button, int vertical, int horizontal);

// A look whose colour comes from the data (a category's or a card's accent): the tinted look's
// rules with @tint (and @tint/alpha) filled in from that colour.
enum class TintedLook {
  pill,
  tonalButton,
  accentBadge,
  text,
  dot,
  swatch,
  swatchSelected,
  colourPreview,
  sectionPill,
};
void setTintedLook(QWidget* widget, TintedLook look, const QColor& tint);
