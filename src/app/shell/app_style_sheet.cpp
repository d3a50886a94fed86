/*
 * Builds the application's Qt style sheet text and puts looks on single widgets. Rules written
 * with @name placeholders go through fillTokens, which asks a lookup for the replacement; the
 * shared lookup is the table in styleTokens, and applyTint puts the caller's colours in front of
 * it. A look reaches a widget by one of two routes: a property that selectors in the shared sheet
 * match, followed by a repolish, or a sheet of the widget's own made from tinted rules. The
 * property route has an effect only where the text from appStyleSheet is in force. The token table
 * is built on first use and read-only afterwards.
 */
#include "app/shell/app_style_sheet.h"

#include <QHash>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "app/shell/app_theme.h"
#include "app/shell/tool_theme.h"

namespace {

// Maps a token name, without its @, to finished sheet text: a colour or a pixel length. Nothing in
// the map tells the two kinds apart, so the @name/alpha form belongs on colours alone; a length
// such as 10px is no colour that QColor can parse.
const QHash<QString, QString>& styleTokens() {
  // The lambda runs at the first call, and C++ initialises a function's static once even when
  // threads race to it. Later calls hand back the same map, so the tones computed below stay as
  // they were at that moment for the rest of the run.
  static const QHash<QString, QString> tokens = [] {
    QHash<QString, QString> map;
    // Token names must be plain ASCII letters, since the pattern in fillTokens stops at a digit,
    // hyphen or underscore, and their case counts. Values are QRgb, 0xAARRGGBB: outOfMonth,
    // 0xFF98A4B0, is an opaque red 152, green 164, blue 176.
    const std::pair<const char*, QRgb> colours[] = {
        {"seed", AppColors::seed},
        {"surface", AppColors::surface},
        {"windowBackground", AppColors::windowBackground},
        {"divider", AppColors::divider},
        {"card", AppColors::card},
        {"cardBorder", AppColors::cardBorder},
        {"inputBorder", AppColors::inputBorder},
        {"text", AppColors::text},
        {"secondaryText", AppColors::secondaryText},
        {"hintText", AppColors::hintText},
        {"disabledText", AppColors::disabledText},
        {"alertText", AppColors::alertText},
        {"formErrorText", AppColors::formErrorText},
        {"slate", AppColors::slate},
        {"calendarMuted", AppColors::calendarMuted},
        {"toolbarInk", AppColors::toolbarInk},
        {"spaceDescription", AppColors::spaceDescription},
        {"gateDisabledFill", AppColors::gateDisabledFill},
        {"railIdle", AppColors::railIdle},
        {"badge", AppColors::badge},
        {"warningFill", AppColors::warningFill},
        {"warningBorder", AppColors::warningBorder},
        {"warningText", AppColors::warningText},
        {"destructive", AppColors::destructive},
        {"warmRed", AppColors::warmRed},
        {"amber", AppColors::amber},
        {"teal", AppColors::teal},
        {"bodyText", AppColors::bodyText},
        {"strongText", AppColors::strongText},
        {"itemText", AppColors::itemText},
        {"doneText", AppColors::doneText},
        {"iconGrey", AppColors::iconGrey},
        {"iconDark", AppColors::iconDark},
        {"menuIcon", AppColors::menuIcon},
        {"checkboxBorder", AppColors::checkboxBorder},
        {"softBorder", AppColors::softBorder},
        {"softDivider", AppColors::softDivider},
        {"outlineBorder", AppColors::outlineBorder},
        {"outlineHover", AppColors::outlineHover},
        {"accentContainer", AppColors::accentContainer},
        {"onAccentContainer", AppColors::onAccentContainer},
        {"tonalHover", AppColors::tonalHover},
        {"tonalDisabledFill", AppColors::tonalDisabledFill},
        {"tonalDisabledText", AppColors::tonalDisabledText},
        {"selectedRowFill", AppColors::selectedRowFill},
        {"hoverFill", AppColors::hoverFill},
        {"rowHover", AppColors::rowHover},
        {"paleBackground", AppColors::paleBackground},
        {"idleFill", AppColors::idleFill},
        {"tileIdleFill", AppColors::tileIdleFill},
        {"tileMenuText", AppColors::tileMenuText},
        {"paleSurface", AppColors::paleSurface},
        {"codeFill", AppColors::codeFill},
        {"restingIcon", AppColors::restingIcon},
        {"selectedTileFill", AppColors::selectedTileFill},
        {"highlightBorder", AppColors::highlightBorder},
        {"mutedTagFill", AppColors::mutedTagFill},
        {"shadowInk", AppColors::shadowInk},
        {"brightBlue", AppColors::brightBlue},
        {"lightBorder", AppColors::lightBorder},
        {"brightSelectedFill", AppColors::brightSelectedFill},
        {"chipFill", AppColors::chipFill},
        {"stickyBoard", AppColors::stickyBoard},
        {"stickyBoardEdge", AppColors::stickyBoardEdge},
        {"accentHover", AppColors::accentHover},
        {"white", AppColors::white},
        {"favoriteGold", AppColors::favoriteGold},
        {"previewPanel", AppColors::previewPanel},
        {"previewButtonHover", AppColors::previewButtonHover},
        {"errorBoxFill", AppColors::errorBoxFill},
        {"errorBoxBorder", AppColors::errorBoxBorder},
        {"errorBoxText", AppColors::errorBoxText},
        {"matchFill", AppColors::matchFill},
        {"matchText", AppColors::matchText},
        {"mismatchFill", AppColors::mismatchFill},
        {"mismatchText", AppColors::mismatchText},
        // Colours only the style sheet uses.
        {"outOfMonth", 0xFF98A4B0},
        {"checkedBorder", 0xFF9DB8E3},
        {"modeSwitchText", 0xFF2D4058},
        {"segmentChecked", 0xFFDCE8FA},
        {"pdfPageLabel", 0xFF4F6072},
        {"toolDisabledText", 0xFF9AA7B5},
        {"toolFilledDisabled", 0xFFC9D3DF},
    };
    // The text from cssColor has two readers: a plain @name puts it into the sheet as it stands,
    // and @name/alpha has QColor parse it again, so its form must suit both. insert replaces an
    // existing key, so a name listed twice would quietly take the later value.
    for (const auto& [name, rgb] : colours) {
      map.insert(QString::fromLatin1(name), cssColor(rgb));
    }
    // A factor of 112 divides the colour's HSV value by 1.12, which gives a slightly darker shade
    // for hovering. Deriving it from seed keeps the pair in step when seed changes.
    map.insert(QStringLiteral("seedHover"), QColor::fromRgba(AppColors::seed).darker(112).name());
    // name() writes #rrggbb and drops the alpha, so a translucent tone would turn solid here.
    map.insert(QStringLiteral("primaryContainer"), primaryContainerTone().name());
    // Stored as a finished solid colour rather than as an alpha over the label, so what lies
    // behind a found flag does not change its fill.
    map.insert(QStringLiteral("foundFlagFill"),
               blendColors(QColor::fromRgba(AppColors::destructive), QColor::fromRgba(AppColors::white), 0.88).name());
    // The unit is added when the map is filled, so a size of 8 is stored as 8px and the rules
    // write the bare token. A unit typed straight after the token in a rule would be read as part
    // of its name, and the lookup would miss.
    const std::pair<const char*, int> sizes[] = {
        {"radiusControl", AppSizes::controlRadius},
        {"radiusSmall", AppSizes::smallRadius},
        {"radiusCard", AppSizes::cardRadius},
        {"radiusLarge", AppSizes::largeRadius},
        {"radiusPill", AppSizes::pillRadius},
        {"radiusSheet", AppSizes::sheetRadius},
        {"noteText", AppSizes::noteText},
        {"fieldLabelText", AppSizes::fieldLabelText},
        {"chipText", AppSizes::chipText},
    };
    for (const auto& [name, px] : sizes) {
      map.insert(QString::fromLatin1(name), QStringLiteral("%1px").arg(px));
    }
    // The map owns its strings, as fromLatin1 copies the literals, so nothing in it depends on the
    // local arrays that end here.
    return map;
  }();
  return tokens;
}

// Takes only red, green and blue from the colour; its own alpha is ignored in favour of the text.
// That text is passed on unchanged, so a rule may write a fraction such as 0.9 or a number such as
// 40, and Qt's style sheet parser decides what it means.
QString rgbaText(const QColor& colour, const QString& alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

// Fills @name and @name/alpha from the lookup; what it does not know stays.
template <typename Lookup>
QString fillTokens(const QString& text, Lookup lookup) {
  // Group 1 takes the longest run of letters, so @cardBorder is looked up whole and never as @card
  // followed by Border, which plain text replacement would risk. Group 2, the alpha, is optional
  // and takes digits and dots. The static keeps the pattern compiled between calls; as this is a
  // template, there is one for each lookup type.
  static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/([0-9.]+))?"));
  QString out;
  // Only a first guess at the length: replacements may be longer than their tokens, and the string
  // then grows as usual.
  out.reserve(text.size());
  // The invariant of the loop: everything before this index has been written to out, either copied
  // or replaced.
  qsizetype at = 0;
  for (auto it = token.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // Copies the stretch between the previous token and this one. In "color: @tint;" the token
    // starts at index 7, so the seven characters of "color: " go over first.
    out += QStringView(text).mid(at, match.capturedStart() - at);
    // The lookup sees the bare name, with neither the @ nor the alpha. Its answer is not scanned
    // again, so a replacement that contains a token of its own would stay unfilled.
    const std::optional<QString> value = lookup(match.captured(1));
    if (!value) {
      // Puts the token back whole, alpha included. A misspelt name therefore shows up literally in
      // the resulting sheet instead of vanishing, and no exception is raised.
      out += match.captured(0);
    } else if (match.capturedLength(2) > 0) {
      // The stored text becomes a colour again to split it into channels: with #336699 as the
      // value, an alpha of 0.12 gives rgba(51,102,153,0.12).
      out += rgbaText(QColor(*value), match.captured(2));
    } else {
      // Without an alpha the text goes in untouched, which is what lets lengths such as the radii
      // pass through the same path as colours.
      out += *value;
    }
    // Moves past the whole match, so the next gap starts after the alpha and not after the name.
    // In "color: @tint;" this is index 12, where the semicolon waits to be copied.
    at = match.capturedEnd();
  }
  // Copies what follows the last token. With no token in the text the index is still 0, so the
  // whole input is returned unchanged; empty input gives an empty result.
  out += QStringView(text).mid(at);
  return out;
}

// The looks every screen shares; a rule for a role comes after the general rule it refines.
const char* const kSheet = R"css(
QWidget#appSurface { background: @windowBackground; }
QFrame[appCard="true"] { background: white; border: 1px solid @cardBorder; border-radius: 12px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
  background: white; border: 1px solid @inputBorder; border-radius: @radiusControl; padding: 5px 8px;
  color: @text; selection-background-color: @seed; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
  border: 1px solid @seed; }
QPushButton { border-radius: @radiusControl; padding: 7px 16px; font-weight: 600; }
QPushButton[variant="filled"] { background: @seed; color: white; border: none; }
QPushButton[variant="filled"]:hover { background: @seedHover; }
QPushButton[variant="filled"]:disabled { background: @divider; color: @secondaryText; }
QPushButton[variant="outlined"] { background: transparent; color: @seed; border: 1px solid @inputBorder; }
QPushButton[variant="outlined"]:hover { background: @primaryContainer; }
QPushButton[variant="outlined"]:disabled { color: @secondaryText; }
QToolTip { color: white; background: @text; border: none; padding: 4px 6px; }

*[bare="true"] { background: transparent; border: none; }
*[clear="true"] { background: transparent; }
*[borderless="true"] { border: none; }
QLabel[role="primary"] { color: @text; }
QLabel[role="disabled"] { color: @disabledText; }
QLabel[role="alert"] { color: @alertText; }
QLabel[role="secondary"] { color: @secondaryText; }
QLabel[role="hint"] { color: @hintText; }
QLabel[role="note"] { color: @hintText; font-size: @noteText; }
QLabel[role="error"] { color: @destructive; }
QLabel[role="onDark"] { color: white; background: transparent; }
QLabel[role="railIdle"] { color: @railIdle; }
QLabel[role="warningNote"] { background: @warningFill; border: 1px solid @warningBorder; color: @warningText;
  border-radius: 10px; padding: 10px 12px; }
QFrame[role="warning"] { background: @warningFill; border: 1px solid @warningBorder; border-radius: @radiusControl; }
QFrame[role="divider"] { color: @divider; }
QFrame#updateInfoChip { background: @surface; border-radius: @radiusControl; }
QFrame[role="routeRow"] { background: @surface; border: 1px solid @cardBorder; border-radius: @radiusCard; }
QPushButton[role="link"] { color: @seed; background: transparent; border: none; }
QLabel[role="emptyCard"] { background: @surface; border: 1px solid @cardBorder; border-radius: @radiusLarge;
  padding: 18px; color: @secondaryText; }

QScrollArea[role="transparentScroll"], QScrollArea[role="transparentScroll"] > QWidget > QWidget {
  background: transparent; }

QPushButton[role="danger"], QPushButton[role="clearing"], QPushButton[role="primary"] {
  color: white; border: none; border-radius: @radiusControl; padding: 6px 16px; font-weight: 600; }
QPushButton[role="danger"] { background: @destructive; }
QPushButton[role="clearing"] { background: @warmRed; }
QPushButton[role="primary"] { background: @seed; }

QPushButton[role="pageOutlined"] { background: white; color: @seed; border: 1px solid @outlineBorder;
  border-radius: @radiusControl; }
QPushButton[role="pageOutlined"]:hover { background: @outlineHover; }
QPushButton[role="pageTonal"] { background: @accentContainer; color: @onAccentContainer; border: none;
  border-radius: @radiusControl; font-weight: 600; }
QPushButton[role="pageTonal"]:hover { background: @tonalHover; }
QPushButton[role="pageTonal"]:disabled { background: @tonalDisabledFill; color: @tonalDisabledText; }

QPushButton[role="accent"] { background: @seed; color: white; border: none; border-radius: @radiusControl;
  font-weight: 600; }
QPushButton[role="accent"][hover="light"]:hover { background: @accentHover; }
QPushButton[role="accent"][hover="seed"]:hover { background: @seedHover; }
QPushButton[role="accent"][hover="dark"]:hover { background: @onAccentContainer; }
QPushButton[role="accent"][dimmable="true"]:disabled { background: @mutedTagFill; color: @hintText; }
QPushButton[role="pillOutlined"] { background: white; border: 1px solid @outlineBorder; border-radius: @radiusPill; }
QToolButton[role="picker"] { border: 1px solid @inputBorder; border-radius: @radiusControl; padding: 6px 10px;
  background: white; text-align: left; }
QToolButton[role="pickerCompact"] { background: white; border: 1px solid @cardBorder; border-radius: @radiusControl;
  padding: 4px 8px; text-align: left; }
QToolButton[role="pickerCompact"]:hover { background: @hoverFill; }
QPushButton[role="pageOutlined"][dimmable="true"]:disabled { color: @tonalDisabledText; border-color: @lightBorder; }
QGraphicsView[role="transparentView"] { background: transparent; }
#stickyBoardArea { background: @stickyBoard; border-top: 1px solid @stickyBoardEdge; }

QFrame#namespaceCard { background: white; border: 1px solid @cardBorder; border-radius: @radiusCard; }

QFrame[role="dividerFill"] { background: @divider; }
QLabel[role="searchGlyph"] { color: @iconGrey; font-size: 16px; }
QLabel[role="warningBanner"] { background: @warningFill; border: 1px solid @warningBorder; color: @warningText;
  border-radius: @radiusControl; padding: 8px 12px; }
QPushButton[role="filterToggle"] { border: 1px solid @outlineBorder; border-radius: @radiusPill; padding: 4px 12px;
  background: white; }
QPushButton[role="filterToggle"]:checked { background: @accentContainer; border-color: @seed; color: @onAccentContainer;
  font-weight: 600; }
QPushButton[role="filterChip"] { border: 1px solid @softBorder; border-radius: 13px; padding: 3px 10px;
  background: white; }
QPushButton[role="filterChip"]:checked { background: @accentContainer; border-color: @seed; color: @onAccentContainer; }
#navCategorySection { background: white; border: 1px solid @cardBorder; border-radius: @radiusLarge; }
#navCategoryDescription, #navCategoryBody { color: @secondaryText; }
#navCategoryCount, #navCategoryFavorites { background: @accentContainer; color: @onAccentContainer; border-radius: 9px;
  padding: 1px 8px; font-size: @noteText; font-weight: 600; }
#navEmptyState { background: white; border: 1px solid @cardBorder; border-radius: @radiusLarge; }

QLabel[role="formError"] { color: @formErrorText; font-size: 12px; }
QLabel[role="fieldText"] { font-size: @fieldLabelText; }
QLabel[role="choiceDetail"] { color: @slate; font-size: 12px; padding-left: 24px; }
QLabel[role="countCaption"] { color: @hintText; font-size: 12px; font-weight: 600; }
QScrollArea[role="clearScroll"] { background: transparent; }
QToolButton[role="emojiChip"] { border: 1px solid @cardBorder; border-radius: @radiusControl; background: white;
  font-size: 15px; }
QToolButton[role="emojiChip"]:checked { background: @accentContainer; border-color: @seed; }

QLabel[role="secondaryCaption"] { color: @secondaryText; font-size: 12px; }
QLabel[role="caption"] { color: @hintText; font-size: 12px; }
QLabel[role="warningText"] { color: @warningText; }
QListView[role="clearList"] { background: transparent; }
QFrame[role="dividerLight"] { background: @lightBorder; }
QFrame[role="roundCard"] { background: white; border: 1px solid @lightBorder; border-radius: @radiusPill; }
QPushButton[role="gateFilled"] { background: @brightBlue; color: white; border-radius: @radiusControl; padding: 8px 16px; }
QPushButton[role="gateFilled"]:disabled { background: @gateDisabledFill; }
#passwordGateCard { background: white; border: 1px solid @lightBorder; border-radius: 16px; }
#passwordVaultRow { border: 1px solid @lightBorder; border-radius: @radiusCard; }
#passwordVaultRow[selected="true"] { border: 1px solid @brightBlue; background: @brightSelectedFill; }
#passwordVaultDropMarker { background: @brightBlue; border-radius: 1px; }

QLabel[role="calendarMuted"] { color: @calendarMuted; }
QLabel[role="outOfMonth"] { color: @outOfMonth; }
QFrame#scheduleDayListRow { background: white; border: 1px solid @cardBorder; border-radius: @radiusLarge; }
#scheduleDayCard { background: white; border: 1px solid @cardBorder; border-radius: 16px; }
#scheduleCard { background: @paleBackground; border: none; }
QFrame#reminderNotificationCard { background: @card; border: 1px solid @cardBorder; border-radius: @radiusPill; }
QPushButton[role="fieldButton"] { text-align: left; padding: 7px 12px; background: white;
  border: 1px solid @inputBorder; border-radius: @radiusControl; }
QPushButton[role="fieldButton"]:hover { border-color: @seed; }
QMenu[role="roomyMenu"] { background: white; border: 1px solid @cardBorder; padding: 4px 0; }
QMenu[role="roomyMenu"]::item { padding: 14px 28px 14px 16px; font-size: 14px; }
QMenu[role="roomyMenu"]::item:selected { background: @hoverFill; color: @text; }
QToolButton[role="modeSwitch"] { background: white; color: @toolbarInk; border: 1px solid @inputBorder;
  border-radius: @radiusControl; padding: 5px 14px; }
QToolButton[role="modeSwitch"]:hover { background: @outlineHover; }
QToolButton[role="modeSwitch"]:checked { background: @accentContainer; color: @onAccentContainer;
  border-color: @checkedBorder; font-weight: 600; }
QToolButton[role="iconButton"] { background: transparent; border: none; border-radius: @radiusControl; padding: 4px; }
QToolButton[role="iconButton"]:hover { background: @hoverFill; }

#boardWorkspaceCard { background: white; border: 1px solid @cardBorder; border-radius: @radiusCard; }
#boardWorkspaceCard[active="true"] { border: 1px solid @seed; }
QToolButton[role="cardMenu"] { background: @idleFill; border: none; border-radius: 7px; }
QToolButton[role="cardMenu"][active="true"] { background: @accentContainer; }
#passiveHoverPreview { background: @itemText/0.9; border-radius: @radiusCard; }
#passiveHoverPreview QLabel { color: white; background: transparent; }
#boardCardFocus { color: @secondaryText; margin-top: 6px; }
#boardCardHiddenNote { color: @secondaryText; margin-bottom: 8px; }
QPushButton#clearCompletedEntry { color: @warmRed; text-align: left; border: none; padding: 5px 22px;
  background: transparent; }
QPushButton#clearCompletedEntry:hover { background: @warmRed/0.1; }
QLabel[role="spaceDescription"] { color: @spaceDescription; font-size: @fieldLabelText; }
#boardsViewModeSwitch { background: white; border: 1px solid @outlineBorder; border-radius: @radiusControl; }
#boardsViewModeSwitch QToolButton { border: none; padding: 5px 12px; color: @modeSwitchText; border-radius: 7px; }
#boardsViewModeSwitch QToolButton:checked { background: @accentContainer; color: @onAccentContainer; font-weight: 600; }
QFrame[role="dividerSoft"] { background: @softDivider; border: none; }
#boardsEmptyCard { background: white; border: 1px solid @cardBorder; border-radius: @radiusPill; }
#boardSpaceList, #boardLanes, #boardsQuadrantView { background: transparent; }

#textFileFrame { background: @surface; }
#textFileBox { background: white; border: 1px solid @softBorder; }
QPlainTextEdit[role="sourceText"] { color: @bodyText; background: white; }
QTableView[role="fileTable"] { margin: 16px; background: white; }
QTableView[role="fileTable"] QHeaderView::section { font-weight: bold; }
QToolButton[role="segment"] { border: 1px solid @softBorder; padding: 3px 10px; background: white; }
QToolButton[role="segment"]:checked { background: @segmentChecked; }
#noteEditorArea { background: white; border: 1px solid @softBorder; }
QFrame[role="viewerCard"] { background: white; border: 1px solid @cardBorder; }
QFrame[role="dividerPlain"] { background: @divider; border: none; }
QPushButton[role="viewerAction"] { border: 1px solid @softBorder; border-radius: @radiusSmall; padding: 4px 10px;
  background: white; }
QPushButton[role="viewerAction"]:hover { background: @rowHover; }
#noteFilePreviewBox { background: @surface; border: 1px solid @softBorder; border-radius: @radiusCard; }
#folderOverviewEmpty { border: 1px solid @softBorder; border-radius: @radiusCard; color: @secondaryText;
  background: @surface; }
QGraphicsView[role="clearView"], QGraphicsView[role="clearView"] * { background: transparent; }
QLabel[role="onDarkText"] { color: white; }
QToolButton#noteImageZoomClose { background: @white/40; border: none; border-radius: 20px; }
QToolButton#noteImageZoomClose:hover { background: @white/70; }
#notePdfToolbar { background: @paleSurface; border: none; border-bottom: 1px solid @softBorder; }
QLabel[role="pageCount"] { color: @pdfPageLabel; font-size: 12px; font-weight: bold; }
#notesDocumentCard, #notesEmptyCard { background: white; border: 1px solid @cardBorder; }
QLabel[role="selectionPill"] { background: @selectedRowFill; color: @seed; border-radius: 9px; padding: 1px 8px; }
#notesTrashRow { background: white; border: 1px solid @softBorder; border-radius: @radiusControl; }
#notesTrashRow[selected="true"] { background: @selectedRowFill; }
QLabel[role="secondaryNote"] { color: @secondaryText; font-size: @noteText; }

QDialog#quickCreateSheet { background: white; border: 1px solid @cardBorder;
  border-top-left-radius: @radiusSheet; border-top-right-radius: @radiusSheet; }

QLabel#miniTag { background: @hoverFill; color: @text; border-radius: @radiusSmall; padding: 1px 6px;
  font-size: @chipText; }
QLabel#miniTag[muted="true"] { background: @mutedTagFill; color: @hintText; }

QToolButton[role="tileMenu"] { background: @tileIdleFill; border: none; border-radius: 7px; color: @tileMenuText;
  font-size: 16px; font-weight: 700; padding-bottom: 6px; }
QToolButton[role="tileMenu"][selected="true"] { background: @accentContainer; }

QPushButton[role="toolOutlined"], QToolButton[role="toolOutlined"], QPushButton[role="toolTabAdd"],
QPushButton[role="toolProtocol"] {
  background: white; color: @seed; border: 1px solid @softDivider; border-radius: @radiusSmall; padding: 10px 12px; }
QPushButton[role="toolOutlined"]:hover, QToolButton[role="toolOutlined"]:hover, QPushButton[role="toolTabAdd"]:hover,
QPushButton[role="toolProtocol"]:hover { background: @outlineHover; }
QPushButton[role="toolOutlined"]:disabled, QToolButton[role="toolOutlined"]:disabled,
QPushButton[role="toolTabAdd"]:disabled, QPushButton[role="toolProtocol"]:disabled { color: @toolDisabledText; }
QPushButton[role="toolTabAdd"] { padding: 0; font-size: 18px; }
QPushButton[role="toolProtocol"]:checked { background: @seed; color: white; border-color: @seed; }
QPushButton[role="toolFilled"] { background: @seed; color: white; border: none; border-radius: @radiusSmall;
  padding: 10px 12px; }
QPushButton[role="toolFilled"]:hover { background: @onAccentContainer; }
QPushButton[role="toolFilled"]:disabled { background: @toolFilledDisabled; color: @surface; }
QPushButton[role="toolText"] { background: transparent; color: @seed; border: none; border-radius: @radiusSmall;
  padding: 10px; }
QPushButton[role="toolText"]:hover { background: @hoverFill; }
QPushButton[role="toolText"]:disabled { color: @toolDisabledText; }
QLabel#itToolErrorBox { background: @errorBoxFill; border: 1px solid @errorBoxBorder; border-radius: @radiusCard;
  padding: 12px; color: @errorBoxText; }

QFrame#itToolCategory { background: white; border: 1px solid @lightBorder; border-radius: @radiusCard; }
QFrame#itToolCategory[active="true"] { border: 1px solid @brightBlue; }
QFrame#itToolFavorites { background: white; border: 1px solid @favoriteGold; border-radius: @radiusCard; }
QPushButton#itToolCategoryHeader { border: none; background: transparent; text-align: left; }
QToolButton[role="toolPaneIcon"] { border: none; background: transparent; border-radius: @radiusSmall; }
QToolButton[role="toolPaneIcon"]:hover { background: @hoverFill; }
QLabel#itToolRowTitle { color: @text; }
QLabel#itToolRowTitle[highlighted="true"] { color: @brightBlue; }
QFrame#itToolsPlaceholder { background: white; border: 1px solid @cardBorder; border-radius: 4px; }
QScrollArea[role="toolList"] { border: 1px solid @divider; border-radius: @radiusControl; }

QPushButton#itToolTabChip { background: white; color: @text; border: 1px solid @softBorder; border-radius: @radiusControl;
  padding: 0 10px; text-align: left; }
QPushButton#itToolTabChip:hover { background: @hoverFill; }
QPushButton#itToolTabChip[selected="true"] { background: @accentContainer; color: @onAccentContainer;
  border: 1px solid @highlightBorder; font-weight: 600; }
QToolButton#itToolTabClose { border: none; color: @hintText; font-size: 14px; }
QToolButton#itToolTabClose:hover { color: @destructive; }
QPushButton#itToolExampleChip { background: @surface; color: @text; border: 1px solid @softBorder; border-radius: 12px;
  padding: 3px 12px; }
QPushButton#itToolExampleChip:hover { background: @accentContainer; }
QPushButton[role="toolChoice"] { background: white; color: @strongText; border: 1px solid @softBorder;
  border-radius: @radiusControl; padding: 6px 12px; }
QPushButton[role="toolChoice"]:hover { background: @outlineHover; }
QPushButton[role="toolChoice"]:checked { background: @accentContainer; color: @onAccentContainer;
  border-color: @highlightBorder; font-weight: 600; }
QPushButton[role="toolToggle"] { border: 1px solid @outlineBorder; border-radius: @radiusControl; padding: 5px 12px;
  background: white; }
QPushButton[role="toolToggle"]:checked { background: @accentContainer; color: @onAccentContainer;
  border-color: @onAccentContainer; }
QPushButton[role="toolLink"] { color: @seed; border: none; padding: 2px 0; text-align: left; }
QPushButton[role="bareLeft"] { border: none; background: transparent; text-align: left; }
QLabel[role="fieldName"] { font-weight: 600; }
QLabel[role="bodyText"] { color: @bodyText; }

QPlainTextEdit[role="toolOutput"] { background: @paleSurface; border: 1px solid @softBorder; border-radius: @radiusControl;
  padding: 6px; }
QPlainTextEdit[role="toolPageText"] { border: 1px solid @cardBorder; border-radius: @radiusControl; padding: 6px; }
QPlainTextEdit[role="toolCode"] { background: @codeFill; border: none; border-radius: 4px; padding: 6px; }
QPlainTextEdit[role="toolSummary"] { background: @codeFill; border: none; border-radius: @radiusSmall; }
QFrame#jsonToolEditorPanel { background: white; border: 1px solid @cardBorder; border-radius: @radiusSmall; }
QFrame#jsonToolEditorPanel QPlainTextEdit { background: @surface; border: 1px solid @cardBorder; border-radius: 4px; }
QFrame#jsonToolEditorPanel QPlainTextEdit:focus { border: 1px solid @seed; }
QFrame#generatorEntryRow { background: @paleSurface; border: 1px solid @softBorder; border-radius: @radiusControl; }
QFrame#timeToolStatTile { background: @surface; border: 1px solid @cardBorder; border-radius: @radiusSmall; }
QListWidget[role="toolFileList"]::item { padding: 2px 6px; }
QListWidget[role="toolFileListDense"]::item { padding: 1px 6px; }
QListWidget[role="toolFileList"]::item:selected, QListWidget[role="toolFileListDense"]::item:selected {
  background: @selectedRowFill; color: @text; }

QLabel[role="fileToolHint"] { color: @hintText; font-size: 13px; }
QLabel[role="fileToolFailure"] { color: @destructive; font-size: 13px; }
QLabel[role="toolImage"] { background: @surface; border-radius: @radiusCard; }
QLabel[role="toolImagePale"] { background: @paleSurface; border-radius: @radiusCard; }
QLabel[role="toolImageWhite"] { background: white; border-radius: @radiusCard; }
QLabel[role="toolFlag"] { color: @secondaryText; background: @chipFill; border-radius: @radiusSmall; padding: 2px 8px;
  font-size: 12px; }
QLabel[role="toolFlag"][found="true"] { color: @destructive; background: @foundFlagFill; }
QPushButton#checksumDigestBox { background: white; border: 1px solid @cardBorder; border-radius: @radiusControl;
  text-align: left; }
QPushButton#checksumDigestBox:hover { background: @rowHover; }
QLabel#checksumVerdict { font-weight: bold; border-radius: @radiusControl; padding: 8px 12px; }
QLabel#checksumVerdict[verdict="match"] { background: @matchFill; color: @matchText; }
QLabel#checksumVerdict[verdict="mismatch"] { background: @mismatchFill; color: @mismatchText; }

QWidget#fileImagePreviewPanel { background: @previewPanel; border-radius: @radiusLarge; }
QWidget#fileImagePreviewPanel QLabel { color: white; }
QLabel[role="previewFailure"] { color: white; font-size: 14px; }
QToolButton[role="previewBar"] { border: none; border-radius: @radiusSmall; padding: 4px; }
QToolButton[role="previewBar"]:hover { background: @previewButtonHover; }
QToolButton[role="previewBar"]:disabled { background: transparent; }
)css";

// The paddings buttons take (vertical, horizontal), each a rule on the "pad" property.
constexpr std::pair<int, int> kButtonPaddings[] = {{4, 8}, {4, 10}, {4, 12}, {5, 10}, {5, 12}, {5, 14}, {6, 12},
                                                   {6, 14}, {6, 16}, {7, 14}, {8, 18}};

// The one spelling of a padding key, vertical first: 6 and 16 give 6x16. The generated selectors
// and setButtonPadding both take it from here, as a difference of one character would leave the
// button without its rule.
QString paddingName(int vertical, int horizontal) { return QStringLiteral("%1x%2").arg(vertical).arg(horizontal); }

// Writes one rule per pair in kButtonPaddings, so adding a pair there is enough to make it
// available. The text holds no @ tokens and needs no pass through fillTokens.
QString paddingRules() {
  QString rules;
  for (const auto& [vertical, horizontal] : kButtonPaddings) {
    // The pair 4, 8 becomes QPushButton[pad="4x8"] { padding: 4px 8px; }. Each arg call fills the
    // lowest marker left, so the key has to come first and the two numbers after it in this order.
    rules += QStringLiteral("QPushButton[pad=\"%1\"] { padding: %2px %3px; }\n")
                 .arg(paddingName(vertical, horizontal))
                 .arg(vertical)
                 .arg(horizontal);
  }
  return rules;
}

// The tinted looks, each with @tint for the data's colour.
QString tintedRules(TintedLook look) {
  // Gives the rules with their tokens still unfilled; applyTint fills them. There is no default
  // label, so a compiler with switch warnings on can point out an enumerator that has no case
  // here.
  switch (look) {
    case TintedLook::pill:
      // The colour serves twice, at full strength for the text and at 0.12 for the fill, so the
      // label stays readable over its own tint. The QLabel selector means that another kind of
      // widget would not pick this up.
      return QStringLiteral(
          "QLabel { background: @tint/0.12; color: @tint; border-radius: @radiusSmall; padding: 2px 8px;"
          " font-size: @noteText; font-weight: 700; }");
    case TintedLook::tonalButton:
      // Hovering raises the tint from 0.12 to 0.2. No padding or radius is set, so those still
      // come from the shared sheet, including a padding chosen through setButtonPadding.
      return QStringLiteral(
          "QPushButton { background: @tint/0.12; color: @tint; border: none; }"
          "QPushButton:hover { background: @tint/0.2; }");
    case TintedLook::accentBadge:
      // Sets neither font nor padding, which leaves both to the shared sheet or to the code that
      // creates the badge.
      return QStringLiteral(
          "QLabel { color: @tint; background: @tint/0.1; border: none; border-radius: @radiusCard; }");
    case TintedLook::text:
      // A declaration without a selector: Qt applies it to the widget and to its descendants too,
      // so child labels would take the colour as well.
      return QStringLiteral("color: @tint;");
    case TintedLook::dot:
      // A radius of 5px turns a widget of 10 by 10 pixels into a full circle; the size itself has
      // to be set by the caller. With no selector, children would be filled too.
      return QStringLiteral("background: @tint; border-radius: 5px;");
    case TintedLook::swatch:
      // The border is the part that marks the choice: this look and the selected one share fill
      // and radius, so switching between them changes nothing but the outline.
      return QStringLiteral("QPushButton { background: @tint; border-radius: @radiusLarge; border: 1px solid @divider; }");
    case TintedLook::swatchSelected:
      // Two pixels in the strong text colour instead of one in the divider colour, so the choice
      // can be seen whatever the swatch's own colour is.
      return QStringLiteral(
          "QPushButton { background: @tint; border-radius: @radiusLarge; border: 2px solid @strongText; }");
    case TintedLook::colourPreview:
      // Matches by object name, so the widget must be called taskColorPreview or the sheet has no
      // effect on it. The border uses the same colour at 0.55 to stand out from the 0.12 fill:
      // #3366cc gives rgba(51,102,204,0.55) for the edge.
      return QStringLiteral(
          "#taskColorPreview { background: @tint/0.12; border: 1px solid @tint/0.55; border-radius: @radiusCard; }");
    case TintedLook::sectionPill:
      // The same as the pill but for its vertical padding, 4px in place of 2px. A change to the
      // shared look has to be made in both.
      return QStringLiteral(
          "QLabel { color: @tint; background: @tint/0.12; border-radius: @radiusSmall; padding: 4px 8px;"
          " font-size: @noteText; font-weight: 700; }");
  }
  // Reached only with a value that has no case above. The empty text then clears whatever sheet
  // the widget had of its own.
  return {};
}

// Gives #rrggbb, so a translucent colour from the data appears at full strength and the alphas
// written in the rules alone decide how faint a tint is. An invalid colour comes out as #000000.
QString opaqueName(QColor colour) {
  colour.setAlpha(255);
  return colour.name();
}

// The widget's own sheet: the rules with @tint (and @fill) from the colours, the rest from the
// theme.
void applyTint(QWidget* widget, const QString& rules, const QColor& tint, const QColor& fill = QColor()) {
  // Worked out once before the filling starts, as a look may use the tint several times.
  const QString tintName = opaqueName(tint);
  // An absent fill has to be told apart here: opaqueName would turn an invalid colour into #000000
  // and paint the widget black. The empty text marks the absence for the lookup below.
  const QString fillName = fill.isValid() ? opaqueName(fill) : QString();
  // Replaces the widget's whole own sheet, so looks set this way do not add up and the last one
  // wins. Where it conflicts with the application's sheet, Qt gives the widget's own rules
  // precedence. The lambda may capture the local names by reference because fillTokens finishes
  // with it before returning.
  widget->setStyleSheet(fillTokens(rules, [&](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String("tint")) {
      return tintName;
    }
    // Without a fill, the name falls through to the theme table, which has no such entry, so @fill
    // would stay in the sheet as text. Rules that use it need a valid fill.
    if (name == QLatin1String("fill") && !fillName.isEmpty()) {
      return fillName;
    }
    // Reuses the theme lookup by handing it a tiny text: divider becomes @divider and comes back
    // as that colour. An alpha is not part of this text; the outer fillTokens applies it to the
    // answer, so @name/alpha works for theme colours here as well.
    return fillStyleTokens(QLatin1Char('@') + name);
  }));
}

// Makes a changed property visible. Qt matches selectors such as [role="hint"] when a widget is
// polished and does not do so again when a dynamic property changes later. Only this widget is
// handed to the style, so rules that reach its children through its role are best settled before
// the children are shown.
void restyle(QWidget* widget) {
  // A widget not yet polished needs nothing: Qt polishes it before it is first shown and then
  // reads the properties as they stand. That makes setting roles and states during construction
  // cheap.
  if (widget->testAttribute(Qt::WA_WState_Polished)) {
    // The old look has to be taken off before the new one goes on, so the order of these two calls
    // matters.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Schedules a repaint through the event loop rather than painting at once, so several state
    // changes in a row can end in a single repaint.
    widget->update();
  }
}

}  // namespace

// Fills a text from the theme table alone. It knows neither @tint nor @fill; those are left
// standing, as is any other name the table lacks.
QString fillStyleTokens(const QString& text) {
  return fillTokens(text, [](const QString& name) -> std::optional<QString> {
    const auto it = styleTokens().constFind(name);
    // A miss is reported as no value rather than as empty text, because fillTokens keeps the token
    // for the first and would erase it for the second.
    if (it == styleTokens().constEnd()) {
      return std::nullopt;
    }
    return *it;
  });
}

// The padding rules must stay last. A selector with one type and one attribute, such as
// QPushButton[role="primary"], weighs the same as QPushButton[pad="4x8"], and between equals the
// later rule wins, so the chosen padding replaces the role's. Rules by object name weigh more: a
// button named clearCompletedEntry keeps its 5px 22px whatever its pad says.
QString appStyleSheet() { return fillStyleTokens(QString::fromUtf8(kSheet)) + paddingRules(); }

void setButtonPadding(QPushButton* button, int vertical, int horizontal) {
  // Selectors exist only for the listed pairs. In a build where Q_ASSERT is compiled out, a pair
  // such as 9, 9 would set the property but match no rule, and the button would keep the padding
  // it gets from elsewhere.
  Q_ASSERT(std::find(std::begin(kButtonPaddings), std::end(kButtonPaddings), std::pair{vertical, horizontal}) !=
           std::end(kButtonPaddings));
  // Passing through setStyleState means that repeating the current padding costs no repolish.
  setStyleState(button, "pad", paddingName(vertical, horizontal));
}

// Sets the property that the [role="..."] selectors test. A widget has one role at a time, so a
// new one replaces the old, while states and padding live in other properties and survive the
// change. Unlike setStyleState, this repolishes even when the role is the same.
void setStyleRole(QWidget* widget, const QString& role) {
  widget->setProperty("role", role);
  restyle(widget);
}

// For looks that vary within a role, such as selected, active or muted. The name must be spelt as
// in the sheet's selector. Selectors compare the value as text, so a bool works: true matches
// [selected="true"], and false matches no rule written for true.
void setStyleState(QWidget* widget, const char* name, const QVariant& value) {
  // Leaves early because a repolish is costly next to a comparison; callers can set the state on
  // each refresh without checking first.
  if (widget->property(name) == value) {
    return;
  }
  // The property has to be stored before restyle runs, as polishing reads it; in the other order
  // the widget would show its previous state.
  widget->setProperty(name, value);
  restyle(widget);
}

// Call it again when the data's colour changes: the colour is written into the sheet as text, so
// the widget does not follow it by itself.
void setTintedLook(QWidget* widget, TintedLook look, const QColor& tint) { applyTint(widget, tintedRules(look), tint); }

// Shows a colour as a solid block. An alpha in the colour is dropped, so a half-transparent colour
// looks the same as its opaque form.
void setColourBlockLook(QWidget* block, const QColor& colour) {
  // These are bare declarations, which Qt also applies to descendants, so children of the block
  // would get the same fill and border. The divider-coloured edge keeps a block visible when its
  // colour equals the background.
  applyTint(block, QStringLiteral("background: @tint; border: 1px solid @divider; border-radius: @radiusControl;"),
            colour);
}

// Needs a row whose object name is itToolMenuRow, since both selectors match on it, and a valid
// fill. The sheet is rebuilt from the arguments, so a row that changes between resting and not
// resting needs another call with its colours for the new state.
void setToolMenuRowLook(QWidget* row, const QColor& border, const QColor& fill, bool resting) {
  // A resting row gets the extra hover rule, which changes the background and leaves border and
  // radius alone. For any other row the rule is left out, so its fill does not change under the
  // pointer.
  const QString rules =
      QStringLiteral("#itToolMenuRow { background: @fill; border: 1px solid @tint; border-radius: @radiusControl;"
                     " text-align: left; }") +
      (resting ? QStringLiteral("#itToolMenuRow:hover { background: @rowHover; }") : QString());
  // The border travels as @tint and the background as @fill, so the two colours keep the order of
  // this function's own parameters; swapping them would exchange edge and fill.
  applyTint(row, rules, border, fill);
}
