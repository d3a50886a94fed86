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
// The text roles: primary, secondary (subtitles, meta lines, counts, messages) and hint (notes
// under fields, captions, empty hints, file lists).
inline constexpr QRgb text = 0xFF17202B;
inline constexpr QRgb secondaryText = 0xFF5E6B7A;
inline constexpr QRgb hintText = 0xFF708193;
// Text that is off: hidden routes, disabled buttons.
inline constexpr QRgb disabledText = 0xFF9AA4AF;
// The text of a failed check that is not a dialog's error line.
inline constexpr QRgb alertText = 0xFFC62828;
// The error line of the link editors.
inline constexpr QRgb formErrorText = 0xFFC23B3B;
// The detail under a choice in a list of choices.
inline constexpr QRgb slate = 0xFF64748B;
// The description beside a space's name.
inline constexpr QRgb spaceDescription = 0xFF586776;
// The bright blue's disabled fill, and the fill of a selected row's grip.
inline constexpr QRgb gateDisabledFill = 0xFF9FB8E8;
inline constexpr QRgb selectedHandleFill = 0xFFD6E4FD;
inline constexpr QRgb railIdle = 0xFF556375;
inline constexpr QRgb badge = 0xFFD94343;
inline constexpr QRgb warningFill = 0xFFFFF4D6;
inline constexpr QRgb warningBorder = 0xFFE8B93C;
inline constexpr QRgb warningText = 0xFF6B4A00;
// Delete buttons and the error lines of dialogs.
inline constexpr QRgb destructive = 0xFFB5483A;
// The softer red of clearing actions ("清空"), high priority and personal things.
inline constexpr QRgb warmRed = 0xFFC16455;
// Stars and the amber of "important".
inline constexpr QRgb amber = 0xFFC48A2D;
// Text files and the teal swatch.
inline constexpr QRgb teal = 0xFF1D7F88;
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
// The hover fill of filled accent buttons in page toolbars.
inline constexpr QRgb accentHover = 0xFF3A74CF;
// The tonal buttons' hover fill and their disabled fill and text.
inline constexpr QRgb tonalHover = 0xFFD0E0F8;
inline constexpr QRgb tonalDisabledFill = 0xFFECEFF3;
inline constexpr QRgb tonalDisabledText = 0xFFA0A9B4;
// The fill of selected rows of file trees and lists, and of a selection pill.
inline constexpr QRgb selectedRowFill = 0xFFE4F0FF;
// Hover fills of rows and icon buttons.
inline constexpr QRgb hoverFill = 0xFFEEF3F9;
inline constexpr QRgb rowHover = 0xFFF1F6FD;
// The light top of the rail and of calendar cards, and the rail's bottom.
inline constexpr QRgb paleBackground = 0xFFF7F9FC;
inline constexpr QRgb railBottom = 0xFFECF1F7;
// Idle fills: menu buttons, headers of panels, code and missing images.
inline constexpr QRgb idleFill = 0xFFF2F5F9;
// The menu button of a workspace tile at rest, and its dots.
inline constexpr QRgb tileIdleFill = 0xFFF1F5FA;
inline constexpr QRgb tileMenuText = 0xFF556577;
// The sticky board and its top edge.
inline constexpr QRgb stickyBoard = 0xFFF8F9FC;
inline constexpr QRgb stickyBoardEdge = 0xFFD9E1EC;
inline constexpr QRgb paleSurface = 0xFFF8FAFD;
inline constexpr QRgb codeFill = 0xFFF1F4F8;
// Search and star icons at rest.
inline constexpr QRgb restingIcon = 0xFF718195;
// The fill of a selected tile or day, and the border of a highlighted one.
inline constexpr QRgb selectedTileFill = 0xFFE8F0FC;
inline constexpr QRgb highlightBorder = 0xFF7EA2D8;
// The fill of muted tags and of done items' chips.
inline constexpr QRgb mutedTagFill = 0xFFE7EAEE;
// The ink of soft shadows, of a dialog's scrim, and plain black and white for shades and veils.
inline constexpr QRgb shadowInk = 0xFF0F1720;
inline constexpr QRgb scrimInk = 0xFF0F172A;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb white = 0xFFFFFFFF;
// A brighter blue with its border, selection fill and chip fill.
inline constexpr QRgb brightBlue = 0xFF2F6FEB;
inline constexpr QRgb lightBorder = 0xFFDDE3EA;
inline constexpr QRgb brightSelectedFill = 0xFFEAF1FE;
inline constexpr QRgb chipFill = 0xFFEEF1F5;
// Board cards and lanes: a drop or hover highlight, idle cards, done cards, the selected task,
// the quadrant frame and the spaces pane's light gradient.
inline constexpr QRgb dropHighlight = 0xFFE6F0FE;
inline constexpr QRgb cardIdleFill = 0xFFF7FAFD;
inline constexpr QRgb doneSelectedFill = 0xFFE2E7ED;
inline constexpr QRgb doneFill = 0xFFF1F3F6;
inline constexpr QRgb doneBorder = 0xFFD2D8E0;
inline constexpr QRgb selectedTaskFill = 0xFFEAF2FD;
inline constexpr QRgb quadrantBorder = 0xFFCCD5DF;
inline constexpr QRgb paneTop = 0xFFF5F8FC;
inline constexpr QRgb paneBottom = 0xFFEFF3F8;
// Notes: quote bars, missing embeds, the editor's toolbar icons, ticked lines, PDF files and
// their page background, search marks, selected names, and the folder tree's drop and guides.
inline constexpr QRgb quoteBar = 0xFFEEF2F7;
inline constexpr QRgb missingText = 0xFF8A96A3;
inline constexpr QRgb editorToolbarIcon = 0xFF3D4A5A;
inline constexpr QRgb tickedLine = 0xFF7A8794;
inline constexpr QRgb pdfIcon = 0xFFC0392B;
inline constexpr QRgb pdfBackground = 0xFFE7EBF0;
inline constexpr QRgb searchMark = 0xFFFFF1A8;
inline constexpr QRgb nameSelected = 0xFF102030;
inline constexpr QRgb treeDropFill = 0xFFE1ECFD;
inline constexpr QRgb treeDropBorder = 0xFF6F9FDC;
inline constexpr QRgb treeActiveFill = 0xFFD6E8FF;
inline constexpr QRgb treeGuideStrong = 0xFFB9CAE0;
inline constexpr QRgb treeGuide = 0xFFD6DFEA;
// The text of password entry rows.
inline constexpr QRgb listText = 0xFF1F2933;
// The calendar: muted captions, hovered and today's days, days outside the month, done events,
// the half-hour lines, the day column, the toolbar's ink and the selected mode's border.
inline constexpr QRgb calendarMuted = 0xFF6C7C8F;
inline constexpr QRgb calendarHover = 0xFFE6F0FF;
inline constexpr QRgb todayFill = 0xFFFFF1F1;
inline constexpr QRgb outsideMonthText = 0xFF9AA7B4;
inline constexpr QRgb completedFill = 0xFFF4F6F8;
inline constexpr QRgb halfHourLine = 0xFFEBF0F5;
inline constexpr QRgb dayColumnBorder = 0xFFDDE5EE;
inline constexpr QRgb dayColumnFill = 0xFFF8FAFC;
inline constexpr QRgb toolbarInk = 0xFF314152;
// Sticky notes: the board's grid, an open note (header, title, body, text), a ticked one, the
// border, the header's line, hints and the grip.
inline constexpr QRgb stickyGrid = 0xFFE9EEF5;
inline constexpr QRgb stickyHeader = 0xFFFFF7D6;
inline constexpr QRgb stickyTitle = 0xFF253241;
inline constexpr QRgb stickyBody = 0xFFEAF3FF;
inline constexpr QRgb stickyText = 0xFF1C2530;
inline constexpr QRgb tickedTitle = 0xFF687686;
inline constexpr QRgb tickedBody = 0xFFEFF4FA;
inline constexpr QRgb tickedText = 0xFF6C7885;
inline constexpr QRgb stickyBorder = 0xFFD3DBE5;
inline constexpr QRgb stickyHeaderLine = 0xFFE1E6ED;
inline constexpr QRgb stickyHint = 0xFF98A4B2;
inline constexpr QRgb stickyGrip = 0xFF9AA7B5;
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
inline constexpr int smallRadius = 6;
inline constexpr int cardRadius = 10;
inline constexpr int largeRadius = 12;
inline constexpr int pillRadius = 14;
inline constexpr int sheetRadius = 18;
inline constexpr int chipText = 10;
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
// The light tone of the seed that fills tonal hovers.
QColor primaryContainerTone();
// Installs the theme on the application (palette, font, style sheet).
void applyAppTheme(QApplication& app);

// The colour as a style sheet takes it ("#rrggbb").
QString cssColor(QRgb rgb);

// The colour a fraction t of the way from `from` to `to`, alpha included.
QColor blendColors(const QColor& from, const QColor& to, double t);

// The colour with its alpha set to a fraction (0 to 1).
QColor withAlpha(QColor color, double alpha);

// The theme colour with an alpha of 0 to 255 (shadows, scrims and veils of painted widgets).
QColor tone(QRgb rgb, int alpha);

// Sets the widget's text size (pixels) and weight, keeping the theme's font family.
class QWidget;
void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// The icon font's family; icons are drawn from their names (ligatures).
QString iconFontFamily();
QFont iconFont(int pixelSize);
// An icon drawn from the icon font's glyph of that name.
class QIcon;
QIcon glyphIcon(const QString& name, const QColor& color, int pixelSize);
