#pragma once

#include <QColor>

class QWidget;

// The developer tools' part of the theme: their colours, which the style sheet's tokens carry
// too, and their looks whose colour is worked out at run time.
namespace AppColors {
// The favourites' gold.
inline constexpr QRgb favoriteGold = 0xFFD2A32C;
// The file drop zone at rest and under a drag (its border then brightBlue).
inline constexpr QRgb dropZoneBorder = 0xFFCBD5E1;
inline constexpr QRgb dropZoneFill = 0xFFF4F6F9;
inline constexpr QRgb dropZoneHoverFill = 0xFFEAF2FF;
// The dark image preview: its panel and a hovered button.
inline constexpr QRgb previewPanel = 0xFF15191F;
inline constexpr QRgb previewButtonHover = 0xFF2C3440;
// The error box of a tool card.
inline constexpr QRgb errorBoxFill = 0xFFFFF3F1;
inline constexpr QRgb errorBoxBorder = 0xFFF1C9C2;
inline constexpr QRgb errorBoxText = 0xFF9D4335;
// A checksum that matches the expected value, and one that does not.
inline constexpr QRgb matchFill = 0xFFE8F5E9;
inline constexpr QRgb matchText = 0xFF1B5E20;
inline constexpr QRgb mismatchFill = 0xFFFDECEA;
inline constexpr QRgb mismatchText = 0xFFB3261E;
// The detail beside a tool's name in its header.
inline constexpr QRgb toolHeaderDetail = 0xFF5A6978;
}  // namespace AppColors

// A block filled with a colour the user picked or an image gave.
void setColourBlockLook(QWidget* block, const QColor& colour);

// A tool's row in the tools menu at one step of its highlight: its border and fill; a resting
// row takes the hover fill.
void setToolMenuRowLook(QWidget* row, const QColor& border, const QColor& fill, bool resting);
