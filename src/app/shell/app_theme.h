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

// Sets the widget's text size (pixels) and weight, keeping the theme's font family.
class QWidget;
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon font's family; icons are drawn from their names (ligatures).
QString iconFontFamily();
QFont iconFont(int pixelSize);
// An icon drawn from the icon font's glyph of that name.
class QIcon;
QIcon glyphIcon(const QString& name, const QColor& color, int pixelSize);
