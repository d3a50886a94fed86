/*
 * Tests the include rules in two ways. Two tests scan the real source and test folders, whose
 * paths are compiled in as macros, and expect an empty list; on failure they print the problems
 * one per line. Two others put tables of paths to the rule functions, with allowed and refused
 * pairs side by side, so that a rule grown too loose or too strict shows up even while the real
 * tree is in order.
 */
#include "kernel/layout/include_floors.h"
#include "support/test_support.h"

namespace {

TEST(IncludeFloors, TheTreeKeepsItsFloors) {
  const QStringList problems = includeFloorProblemsUnder(QStringLiteral(VERDALIS_SOURCE_DIR));
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The paths are only compared as text, so the files in the table need not exist. A new rule needs
// a row it refuses and a near neighbour it allows.
TEST(IncludeFloors, EachFloorUsesOnlyTheOnesBelow) {
  struct Case {
    const char* file;
    const char* include;
    bool allowed;
  };
  // The pairs mark where each rule ends. From schedule_page.cpp, "boards_ui_state.h" passes
  // because it is the exact public name built from "boards", while "boards_page.h" in the same
  // folder fails. Diagnostics may include storage but not the other way round, and dice may use
  // it_tools/domain but not tools/random.
  const std::vector<Case> cases = {
      {"base/date_time.cpp", "base/json_value.h", true},
      {"base/date_time.cpp", "model/boards/task_item.h", false},
      {"base/date_time.cpp", "app/storage/storage_fs.h", false},
      {"model/boards/task_item.cpp", "base/date_time.h", true},
      {"model/boards/task_item.cpp", "model/workspace/sample_owner.h", true},
      {"model/boards/task_item.cpp", "app/state/workspace_state.h", false},
      {"model/boards/task_item.cpp", "features/boards/boards_actions.h", false},
      {"app/state/workspace_store.cpp", "model/resources/resource_text.h", true},
      {"app/diagnostics/diagnostic_log.cpp", "app/storage/storage_fs.h", true},
      {"app/storage/write_queue.cpp", "app/diagnostics/diagnostic_log.h", false},
      {"app/state/workspace_store.cpp", "features/resources/infrastructure/resources_module_storage.h", false},
      {"app/shell/quick_create_registry.cpp", "features/boards/domain/boards_page_rules.h", false},
      {"features/boards/boards_module.cpp", "app/state/workspace_module_table.h", true},
      {"features/boards/presentation/boards_page.cpp", "features/boards/domain/boards_page_rules.h", true},
      {"features/schedule/schedule_actions.cpp", "features/boards/boards_actions.h", true},
      {"features/schedule/presentation/schedule_page.cpp", "features/boards/presentation/boards_ui_state.h", true},
      {"features/schedule/presentation/schedule_page.cpp", "features/boards/presentation/boards_page.h", false},
      {"features/schedule/schedule_actions.cpp", "features/boards/infrastructure/boards_module_storage.h", false},
      {"app/desktop/app_main.cpp", "host/host_log.h", false},
      {"host/host_main.cpp", "app/desktop/app_main.h", true},
      {"features/notes/notes_actions.cpp", "QString", true},
      {"features/it_tools/tools/dice/presentation/dice_tool_card.cpp", "features/it_tools/tools/dice/dice_roll.h", true},
      {"features/it_tools/tools/dice/dice_roll.h", "features/it_tools/domain/plain_random.h", true},
      {"features/it_tools/tools/dice/presentation/dice_tool_card.cpp",
       "features/it_tools/presentation/generator_tool_card.h", true},
      {"features/it_tools/tools/dice/presentation/dice_tool_card.cpp", "features/it_tools/tools/random/random_draw.h",
       false},
      {"features/it_tools/tools/pdf_to_image/pdf_image_converter.cpp",
       "features/it_tools/tools/pdf_text/pdf_text_extractor.h", false},
      {"features/it_tools/presentation/it_tools_page.cpp", "features/it_tools/tools/json/json_tool_logic.h", false},
      {"features/it_tools/domain/it_tool_registry.cpp", "features/it_tools/tools/uuid/uuid_generator.h", false},
  };
  for (const Case& c : cases) {
    // The function returns a reason when the include is refused, so an empty result means allowed,
    // hence the negation. The pair is printed because all rows share this one line.
    EXPECT_EQ(!includeFloorProblem(QString::fromLatin1(c.file), QString::fromLatin1(c.include)).has_value(), c.allowed)
        << c.file << " -> " << c.include;
  }
}

WidgetHeaders widgetHeaders() {
  // Each macro holds a list joined by colons. Empty parts are dropped because an empty folder
  // would be looked up as "/" followed by the header name.
  return {QStringLiteral(VERDALIS_WIDGET_FOLDERS).split(u':', Qt::SkipEmptyParts),
          QStringLiteral(VERDALIS_QT_WIDGET_HEADER_DIRS).split(u':', Qt::SkipEmptyParts)};
}

// Unlike the table below, this scan also follows test headers, so a logic test fails here when a
// helper it includes brings in a widget header.
TEST(IncludeFloors, LogicTestsIncludeNoWidgets) {
  const QStringList problems = widgetIncludeProblemsUnder(QStringLiteral(VERDALIS_TESTS_DIR), widgetHeaders());
  EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// Judges the include itself, not what that header includes in turn: "support/data_root_fixture.h"
// passes on its name alone.
TEST(IncludeFloors, OnlyUiFoldersSupportAndHostIncludeWidgets) {
  struct Case {
    const char* file;
    const char* include;
    bool allowed;
  };
  // The bare Qt names depend on the header folders passed in by the build: <QTextDocument> belongs
  // to Qt GUI and passes, while <QPushButton> and <QPdfView> have to be found in a widget module's
  // folder. <QtWidgets/QLabel> is recognised by its module prefix without a lookup. The rows for
  // presentation/ and app/ likewise rest on the widget folders the build lists.
  const std::vector<Case> cases = {
      {"boards/boards_actions_test.cpp", "<QString>", true},
      {"boards/boards_actions_test.cpp", "<QTextDocument>", true},
      {"boards/boards_actions_test.cpp", "\"features/boards/boards_actions.h\"", true},
      {"boards/boards_actions_test.cpp", "\"support/data_root_fixture.h\"", true},
      {"boards/boards_actions_test.cpp", "<QWidget>", false},
      {"boards/boards_actions_test.cpp", "<QApplication>", false},
      {"boards/boards_actions_test.cpp", "<QPushButton>", false},
      {"boards/boards_actions_test.cpp", "<QtWidgets/QLabel>", false},
      {"boards/boards_actions_test.cpp", "<QPdfView>", false},
      {"boards/boards_actions_test.cpp", "\"features/boards/presentation/boards_page.h\"", false},
      {"boards/boards_actions_test.cpp", "\"app/shell/dialog_parts.h\"", false},
      {"boards/boards_actions_test.cpp", "\"app/desktop/app_main.h\"", false},
      {"boards/boards_actions_test.cpp", "\"host/main_host_window.h\"", false},
      {"boards/boards_actions_test.cpp", "\"boards/ui/boards_page_fixture.h\"", false},
      {"kernel/state/profiles_test.cpp", "<QWidget>", false},
      {"boards/ui/boards_page_test.cpp", "<QWidget>", true},
      {"kernel/ui/shell/desktop_shell_test.cpp", "\"app/shell/dialog_parts.h\"", true},
      {"support/shell_window.h", "<QWidget>", true},
      {"host/host_start_test.cpp", "\"host/main_host_window.h\"", true},
  };
  const WidgetHeaders headers = widgetHeaders();
  for (const Case& c : cases) {
    const QString file = QString::fromLatin1(c.file);
    // Joins the two questions as the scan does: a file that may draw is allowed whatever it
    // includes, which is why the last four rows pass with widget headers. For the other files the
    // include decides.
    EXPECT_EQ(testFileMayDraw(file) || !isWidgetInclude(QString::fromLatin1(c.include), headers), c.allowed)
        << c.file << " -> " << c.include;
  }
}

}  // namespace
