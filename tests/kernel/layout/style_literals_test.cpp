/*
 * Tests the style check on the real source tree and on tables of single lines and paths. The tree
 * is scanned twice: once without the files listed as keeping data colours, which must give no
 * problem, and once with them, where each listed file must still give one. Together the two keep
 * the list of exceptions from being too short or out of date.
 */
#include "kernel/layout/style_literals.h"

#include <algorithm>

#include "support/test_support.h"

namespace {

// Files that keep a colour literal because the colour is data, not a look; each says why.
const QStringList& filesKeepingDataColours() {
  static const QStringList files = {
      // The colour field's placeholder shows how a colour is typed.
      "features/boards/presentation/board_dialogs.cpp",
      // The colours a new schedule category can be given, stored in its entry.
      "features/schedule/presentation/schedule_categories_pane.h",
      // The stored colours of the categories an empty list starts with.
      "features/schedule/presentation/schedule_dialogs.cpp",
  };
  return files;
}

TEST(StyleLiterals, DrawingCodeTakesItsLookFromTheTheme) {
  // The listed files are skipped whole, so a new literal in one of them is not noticed here.
  const QStringList problems =
      styleLiteralProblemsUnder(QStringLiteral(VERDALIS_SOURCE_DIR), filesKeepingDataColours());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(StyleLiterals, FilesKeptOutStillHoldDataColours) {
  // Called without the skip list, so that the listed files are scanned too and their literals
  // appear among the problems.
  const QStringList problems = styleLiteralProblemsUnder(QStringLiteral(VERDALIS_SOURCE_DIR));
  for (const QString& file : filesKeepingDataColours()) {
    // A problem begins with the file's path and a colon. Including the colon in the comparison
    // keeps a path from matching a longer one that starts the same way.
    const bool stillHasLooks = std::any_of(problems.begin(), problems.end(), [&file](const QString& problem) {
      return problem.startsWith(file + QLatin1Char(':'));
    });
    EXPECT_TRUE(stillHasLooks) << file.toStdString() << " holds no colour literal now: take it off the list";
  }
}

TEST(StyleLiterals, EachLiteralKindIsFound) {
  struct Case {
    const char* line;
    bool problem;
  };
  // The raw strings use the delimiter x because some lines contain a bracket followed by a quote,
  // as in "rgb(1,2,3)", which would end a plain raw string early. The false rows are near misses:
  // 0xFF is too short for a colour, "#decorated" and "#define" begin with three hex digits but run
  // on, and fromRgba(AppColors::seed) takes a named colour and no number.
  const std::vector<Case> cases = {
      {R"x(label->setStyleSheet(QStringLiteral("color: red;"));)x", true},
      {R"x(setStyleSheet(sheet);)x", true},
      {R"x(QStringLiteral("color: #5E6B7A;"))x", true},
      {R"x(QStringLiteral("border: 1px solid #ddd"))x", true},
      {R"x(QStringLiteral("background: #FF000080"))x", true},
      {R"x(painter.setBrush(QColor(0xEAF2FD));)x", true},
      {R"x(painter.setPen(QColor(0x0B, 0x11, 0x18));)x", true},
      {R"x(painter.setBrush(QColor(0, 0, 0, 40));)x", true},
      {R"x(const QColor c = QColor::fromRgba(0xEE17202B);)x", true},
      {R"x(fill = QColor(selected ? 0xE2E7ED : 0xF1F3F6);)x", true},
      {R"x(constexpr QRgb kGuide = 0xFFD6DFEA;)x", true},
      {R"x(constexpr int kMask = 0xFF;)x", false},
      {R"x(QStringLiteral("background: rgba(24,36,48,0.9)"))x", true},
      {R"x(QStringLiteral("color: rgb(1,2,3)"))x", true},
      {R"x(setStyleRole(label, QStringLiteral("secondary"));)x", false},
      {R"x(painter.setBrush(QColor::fromRgba(AppColors::seed));)x", false},
      {R"x(painter.setBrush(tone(AppColors::black, 18));)x", false},
      {R"x(const QRgb value = color.rgba();)x", false},
      {R"x(setObjectName(QStringLiteral("#decorated"));)x", false},
      {R"x(#include "app/shell/app_theme.h")x", false},
      {R"x(#define VERDALIS_FIELD(x) x)x", false},
      {R"x(// QColor(0x12, 0x34, 0x56) in a comment)x", false},
  };
  for (const Case& c : cases) {
    // Only whether a problem is found is compared, not which kind, so changing the order of the
    // patterns does not fail this test.
    EXPECT_EQ(styleLiteralProblem(QString::fromUtf8(c.line)).has_value(), c.problem) << c.line;
  }
}

TEST(StyleLiterals, OnlyDrawingCodeOutsideTheThemeIsChecked) {
  struct Case {
    const char* file;
    bool checked;
  };
  // The first three rows are in app/shell/ and yet unchecked, since the theme list wins over the
  // folder. The json card shows that presentation/ counts at any depth, and the domain/ and model/
  // rows that code outside the drawing folders may hold colours as data.
  const std::vector<Case> cases = {
      {"app/shell/app_theme.h", false},
      {"app/shell/app_style_sheet.cpp", false},
      {"app/shell/notice_colors.h", false},
      {"app/shell/dialog_parts.cpp", true},
      {"app/desktop/root_selection_screen.cpp", true},
      {"host/main_host_window.cpp", true},
      {"features/boards/presentation/board_cards.cpp", true},
      {"features/it_tools/tools/json/presentation/json_tool_card.cpp", true},
      {"features/boards/domain/boards_page_rules.cpp", false},
      {"features/navigation/domain/navigation_export.cpp", false},
      {"model/boards/boards_seed.cpp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styleCheckedFile(QString::fromLatin1(c.file)), c.checked) << c.file;
  }
}

}  // namespace
