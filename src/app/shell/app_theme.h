#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

// The one application theme: colours derived from the seed colour, the text font (with a
// CJK face so Chinese texts render) and the style sheet every screen shares.
namespace AppColors {
inline constexpr QRgb seed = 0xFF2D68C4;
inline constexpr QRgb surface = 0xFFF4F7FB;
inline constexpr QRgb windowBackground = 0xFFEAF0F7;
inline constexpr QRgb divider = 0xFFD5DEEA;
inline constexpr QRgb card = 0xFFFFFFFF;
inline constexpr QRgb cardBorder = 0xFFD9E1EB;
inline constexpr QRgb inputBorder = 0xFFC8D3E0;
inline constexpr QRgb text = 0xFF17202B;
inline constexpr QRgb mutedText = 0xFF5E6B7A;
inline constexpr QRgb railIdle = 0xFF556375;
inline constexpr QRgb badge = 0xFFD94343;
inline constexpr QRgb warningFill = 0xFFFFF4D6;
inline constexpr QRgb warningBorder = 0xFFE8B93C;
inline constexpr QRgb warningText = 0xFF6B4A00;
// Delete buttons and the error lines of dialogs.
inline constexpr QRgb destructive = 0xFFB5483A;
// The softer red of clearing actions ("清空"), high priority and personal things.
inline constexpr QRgb warmRed = 0xFFC16455;
// Notes under a dialog's fields.
inline constexpr QRgb hintText = 0xFF6F7882;
// Stars and the amber of "important".
inline constexpr QRgb amber = 0xFFC48A2D;
// Text files and the teal swatch.
inline constexpr QRgb teal = 0xFF1D7F88;
// Subtitles, card meta lines and messages.
inline constexpr QRgb secondaryText = 0xFF5A6978;
// Grey texts of file lists and viewers.
inline constexpr QRgb quietText = 0xFF6B7A8B;
// Counts, captions and empty hints.
inline constexpr QRgb faintText = 0xFF708193;
inline constexpr QRgb captionText = 0xFF7A8797;
inline constexpr QRgb countText = 0xFF647487;
// Text of editors and of strong names.
inline constexpr QRgb bodyText = 0xFF1A2632;
inline constexpr QRgb strongText = 0xFF1B2A3B;
// Titles of open and of done items.
inline constexpr QRgb itemText = 0xFF182430;
inline constexpr QRgb doneText = 0xFF6B7580;
// Icons: the grey of idle rows, the dark of toolbar buttons, the "more" dots.
inline constexpr QRgb iconGrey = 0xFF607082;
inline constexpr QRgb iconDark = 0xFF3A4756;
inline constexpr QRgb menuIcon = 0xFF5B6B7D;
inline constexpr QRgb checkboxBorder = 0xFF8A97A6;
// Borders and lines lighter than a card's.
inline constexpr QRgb softBorder = 0xFFD8E1EC;
inline constexpr QRgb softDivider = 0xFFD7DFEA;
// Outlined buttons and switches: border and hover fill.
inline constexpr QRgb outlineBorder = 0xFFB9C8DC;
inline constexpr QRgb outlineHover = 0xFFF2F6FC;
// Selected or tonal fills in the accent's hue, and the text on them.
inline constexpr QRgb accentContainer = 0xFFDCE8FB;
inline constexpr QRgb onAccentContainer = 0xFF1D4C96;
// The fill of selected rows of file trees and lists, and of a selection pill.
inline constexpr QRgb selectedRowFill = 0xFFE4F0FF;
// Hover fills of rows and icon buttons.
inline constexpr QRgb hoverFill = 0xFFEEF3F9;
inline constexpr QRgb rowHover = 0xFFF1F6FD;
// The light top of the rail and of calendar cards.
inline constexpr QRgb paleBackground = 0xFFF7F9FC;
// Idle fills: menu buttons, headers of panels, code and missing images.
inline constexpr QRgb idleFill = 0xFFF2F5F9;
inline constexpr QRgb paleSurface = 0xFFF8FAFD;
inline constexpr QRgb codeFill = 0xFFF1F4F8;
// Search and star icons at rest.
inline constexpr QRgb restingIcon = 0xFF718195;
// The fill of a selected tile or day, and the border of a highlighted one.
inline constexpr QRgb selectedTileFill = 0xFFE8F0FC;
inline constexpr QRgb highlightBorder = 0xFF7EA2D8;
// The fill of muted tags and of done items' chips.
inline constexpr QRgb mutedTagFill = 0xFFE7EAEE;
// The ink of soft shadows.
inline constexpr QRgb shadowInk = 0xFF0F1720;
// A brighter blue with its border, selection fill, muted text and chip fill.
inline constexpr QRgb brightBlue = 0xFF2F6FEB;
inline constexpr QRgb lightBorder = 0xFFDDE3EA;
inline constexpr QRgb brightSelectedFill = 0xFFEAF1FE;
inline constexpr QRgb slateText = 0xFF5F6B7A;
inline constexpr QRgb chipFill = 0xFFEEF1F5;
}  // namespace AppColors

// Sizes the shared pieces agree on (logical pixels).
namespace AppSizes {
inline constexpr int dialogHeadingText = 17;
inline constexpr int fieldLabelText = 13;
inline constexpr int noteText = 11;
inline constexpr int dialogMarginLeft = 20;
inline constexpr int dialogMarginTop = 18;
inline constexpr int dialogMarginRight = 20;
inline constexpr int dialogMarginBottom = 16;
inline constexpr int dialogSpacing = 12;
inline constexpr int confirmationMinimumWidth = 360;
inline constexpr int controlRadius = 8;
}  // namespace AppSizes

struct AppTheme {
  QPalette palette;
  QFont font;
  QString styleSheet;
  QColor primary;
  QColor primaryContainer;
  QColor onPrimaryContainer;
};

AppTheme buildAppTheme();
// Installs the theme on the application (palette, font, style sheet).
void applyAppTheme(QApplication& app);

// The colour as a style sheet takes it ("#rrggbb").
QString cssColor(QRgb rgb);

// The colour a fraction t of the way from `from` to `to`, alpha included.
QColor blendColors(const QColor& from, const QColor& to, double t);

// The colour with its alpha set to a fraction (0 to 1).
QColor withAlpha(QColor color, double alpha);

// Sets the widget's text size (pixels) and weight, keeping the theme's font family.
class QWidget;
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon font's family; icons are drawn from their names (ligatures).
QString iconFontFamily();
QFont iconFont(int pixelSize);
// An icon drawn from the icon font's glyph of that name.
class QIcon;
QIcon glyphIcon(const QString& name, const QColor& color, int pixelSize);
