#include "kernel/layout/style_literals.h"

#include <algorithm>

#include "support/test_support.h"

namespace {

// Files that still carry looks of their own, each to move into the theme; the list only shrinks.
const QStringList& filesNotYetOnTheTheme() {
  static const QStringList files = {
      "features/boards/presentation/board_dialogs.cpp",
      "features/it_tools/presentation/file_drop_zone.cpp",
      "features/it_tools/presentation/file_image_preview_dialog.cpp",
      "features/it_tools/presentation/file_tool_card_parts.cpp",
      "features/it_tools/presentation/generator_tool_card.cpp",
      "features/it_tools/presentation/it_tool_card_frame.cpp",
      "features/it_tools/presentation/it_tool_catalogue_card.cpp",
      "features/it_tools/presentation/it_tool_field_parts.cpp",
      "features/it_tools/presentation/it_tool_framed_card.cpp",
      "features/it_tools/presentation/it_tool_tab_bar.cpp",
      "features/it_tools/presentation/it_tool_text_card.cpp",
      "features/it_tools/presentation/it_tools_page.cpp",
      "features/it_tools/presentation/it_tools_pane.cpp",
      "features/it_tools/tools/dice/presentation/dice_tool_card.cpp",
      "features/it_tools/tools/file_checksum/presentation/file_checksum_card.cpp",
      "features/it_tools/tools/image_collage/presentation/image_collage_card.cpp",
      "features/it_tools/tools/image_metadata/presentation/image_metadata_card.cpp",
      "features/it_tools/tools/image_palette/presentation/image_palette_card.cpp",
      "features/it_tools/tools/image_transform/presentation/image_transform_card.cpp",
      "features/it_tools/tools/json/presentation/json_tool_card.cpp",
      "features/it_tools/tools/pdf_text/presentation/pdf_text_card.cpp",
      "features/it_tools/tools/pdf_to_image/presentation/pdf_to_image_card.cpp",
      "features/it_tools/tools/port/presentation/port_tool_card.cpp",
      "features/it_tools/tools/qr_code/presentation/qr_code_card.cpp",
      "features/it_tools/tools/time/presentation/time_tool_card.cpp",
      "features/it_tools/tools/url_encode/presentation/url_encode_tool_card.cpp",
      "features/schedule/presentation/schedule_categories_pane.h",
      "features/schedule/presentation/schedule_dialogs.cpp",
  };
  return files;
}

TEST(StyleLiterals, DrawingCodeTakesItsLookFromTheTheme) {
  const QStringList problems =
      styleLiteralProblemsUnder(QStringLiteral(VERDALIS_SOURCE_DIR), filesNotYetOnTheTheme());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(StyleLiterals, FilesLeftToMoveStillNeedIt) {
  const QStringList problems = styleLiteralProblemsUnder(QStringLiteral(VERDALIS_SOURCE_DIR));
  for (const QString& file : filesNotYetOnTheTheme()) {
    const bool stillHasLooks = std::any_of(problems.begin(), problems.end(), [&file](const QString& problem) {
      return problem.startsWith(file + QLatin1Char(':'));
    });
    EXPECT_TRUE(stillHasLooks) << file.toStdString() << " is on the theme now: take it off the list";
  }
}

TEST(StyleLiterals, EachLiteralKindIsFound) {
  struct Case {
    const char* line;
    bool problem;
  };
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
    EXPECT_EQ(styleLiteralProblem(QString::fromUtf8(c.line)).has_value(), c.problem) << c.line;
  }
}

TEST(StyleLiterals, OnlyDrawingCodeOutsideTheThemeIsChecked) {
  struct Case {
    const char* file;
    bool checked;
  };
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
