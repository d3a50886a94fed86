#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>

#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_editors.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"
#include "features/it_tools/tools/json/presentation/json_tool_card.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "it_tools/ui/json_array_texts.h"
#include "support/typing.h"

namespace {

void pasteWithKeys(QWidget* target, const QString& text) {
  QApplication::clipboard()->setText(text);
  QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
}

// A text past the editors' bound, in lines and in one long line.
QString largeLines() {
  QString text;
  for (int i = 0; text.size() <= kItToolLargeTextChars; ++i) text += QStringLiteral("第 %1 行 line\n").arg(i);
  return text;
}

TEST(ItToolPlainPastedText, KeepsWhatAPlainEditorKeeps) {
  QPlainTextEdit editor;
  const QString texts[] = {
      QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\rb\r"), QStringLiteral("a\u2028b\u2029c"),
      QStringLiteral("a\u00a0b"), QStringLiteral("\r\n\r\n\n"), QStringLiteral("tab\tend \U0001F600"),
  };
  for (const QString& text : texts) {
    editor.clear();
    QApplication::clipboard()->setText(text);
    editor.paste();
    EXPECT_EQ(itToolPlainPastedText(text), editor.toPlainText()) << text.toStdString();
  }
}

// A paste that makes any tool input's text large goes in whole at once, shown by the view over
// the input (the text box keeps no copy) where the caret was; the tool reads the whole text, a
// reader reads the same name, one undo takes the paste back and Tab still leaves the input.
TEST_F(ItToolsPageTest, LargePasteIntoEveryToolInputIsTakenWholeAtOnce) {
  const QString pasted = largeLines();
  QStringList faults;
  const int seen = forEachEditableToolBox([&](const ITToolItem& tool, QPlainTextEdit* editor) {
    ItToolEditors* editors = tools().editors(tool.id);
    if (!editors) return;
    const QString where = tool.id + u'/' + editor->objectName() + u' ';
    QApplication::setActiveWindow(&window);
    editor->setFocus(Qt::OtherFocusReason);
    QTRY_TRUE(editor->hasFocus());
    editor->selectAll();
    typeText(editor, QStringLiteral("ab"));
    editor->moveCursor(QTextCursor::PreviousCharacter);
    pasteWithKeys(editor, pasted);
    const QString whole = u'a' + pasted + u'b';
    ItToolLargeTextView* view = itToolLargeTextViewOf(editor);
    if (!view || !view->isVisible() || !editor->document()->isEmpty()) {
      faults.append(where + QStringLiteral("the text box took the text"));
      return;
    }
    if (itToolShownText(editor) != whole || editors->textOf(editor) != whole) faults.append(where + QStringLiteral("text"));
    if (view->accessibleName() != editor->accessibleName()) faults.append(where + QStringLiteral("name"));
    if (QApplication::focusWidget() != view) faults.append(where + QStringLiteral("focus"));
    QTest::keyClick(view, Qt::Key_Tab);
    if (QApplication::focusWidget() == view) faults.append(where + QStringLiteral("Tab"));
    view->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    if (view->isVisible() || editor->toPlainText() != QStringLiteral("ab") || editors->textOf(editor) != QStringLiteral("ab")) {
      faults.append(where + QStringLiteral("undo"));
    }
    editor->clear();
  });
  EXPECT_GE(seen, 10);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(", ").toStdString();
}

// Megabytes of JSON pasted into the input: the input holds all of it, 压缩 answers for all of
// it, a newer paste over the selected text leaves only the newer text, 清空 empties the tab,
// and the tab's text after a restart is the whole text, shown by the view.
TEST_F(ItToolsPageTest, MegabytesOfJsonPastedGoThroughTheToolAndARestart) {
  const auto [card, editors, tabId, record] = openTool<JsonToolCard, JsonToolEditors, JsonToolTabState>(
      "通用", "JSON", "tool-json");
  ASSERT_TRUE(card && editors && record);
  const auto [lines, formatted] = jsonArrayOf(50000);
  ASSERT_GT(formatted.size(), 2'000'000);

  editors->input->setFocus(Qt::OtherFocusReason);
  pasteWithKeys(editors->input, lines);
  ItToolLargeTextView* view = itToolLargeTextViewOf(editors->input);
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  pasteWithKeys(view, formatted);
  EXPECT_EQ(itToolShownText(editors->input), formatted);
  press(findButton(card, "压缩"));
  // The sanitized build parses megabytes slowly: wait for the answer, however long.
  EXPECT_TRUE(QTest::qWaitFor([&] { return record->resultLabel == "压缩完成" && !card->busy(); }, 600'000));
  EXPECT_EQ(itToolShownText(editors->output), QString(lines).remove(u'\n'));
  await(tools().tabs().flushPendingSave());
  EXPECT_EQ(record->input, formatted);

  {
    WorkspaceController restarted;
    await(restarted.load());
    QMainWindow second;
    auto* shell2 = new DesktopShell(restarted, DesktopShellConfig{}, &second);
    second.setCentralWidget(shell2);
    second.resize(1200, 800);
    second.show();
    restarted.setRoute(WorkspaceRoute::itTools);
    ItToolsUiState& tools2 = ItToolsUiState::of(shell2->services());
    QTRY_TRUE(tools2.tabs().restoredRoot() == root());
    ItToolsActions(restarted).selectItTool(QStringLiteral("tool-json"));
    auto* input = tools2.editorsAs<JsonToolEditors>("tool-json")->input;
    QTRY_TRUE(input->isVisible());
    ItToolLargeTextView* restoredView = itToolLargeTextViewOf(input);
    ASSERT_NE(restoredView, nullptr);
    EXPECT_TRUE(restoredView->isVisible());
    EXPECT_TRUE(input->document()->isEmpty());
    EXPECT_EQ(itToolShownText(input), formatted);
    await(tools2.tabs().flushPendingSave());
    await(restarted.waitForPersistIdle());
  }

  QApplication::setActiveWindow(&window);
  press(findButton(card, "清空"));
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(itToolShownText(editors->input), "");
  await(tools().tabs().flushPendingSave());
  EXPECT_EQ(record->input, "");
}

}  // namespace
