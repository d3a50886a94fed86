#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "features/it_tools/tools/base64/presentation/base64_tool_editors.h"
#include "features/it_tools/tools/json/presentation/json_tool_card.h"
#include "features/it_tools/tools/json/presentation/json_tool_editors.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "it_tools/ui/json_array_texts.h"

namespace {

// Every piece of the view, joined, is the text; no piece starts inside a surrogate pair.
void expectPiecesCover(const ItToolLargeTextView& view) {
  QString joined;
  qsizetype expectedStart = 0;
  for (qsizetype index = 0; index < view.pieceCount(); ++index) {
    const ItToolLargeTextView::Piece piece = view.piece(index);
    if (piece.start != expectedStart) {
      ASSERT_EQ(view.text().at(piece.start - 1), u'\n') << "piece " << index;
      joined += u'\n';
    }
    if (piece.length > 0) {
      ASSERT_FALSE(view.text().at(piece.start).isLowSurrogate()) << "piece " << index;
    }
    joined += view.text().mid(piece.start, piece.length);
    expectedStart = piece.start + piece.length;
  }
  EXPECT_EQ(joined, view.text());
}

TEST(ItToolLargeTextView, PiecesCoverTheTextAtEveryWidth) {
  QString text = QStringLiteral("短行\n\n");
  for (int i = 0; i < 30000; ++i) text += QStringLiteral("a😀");  // one line of 90,000 units
  text += QStringLiteral("\n") + QString(5000, u'x') + QStringLiteral("\nend\n");
  ItToolLargeTextView view;
  view.resize(420, 300);
  view.setText(text);
  view.show();
  for (int width : {420, 211, 900, 60}) {
    SCOPED_TRACE(width);
    view.resize(width, 300);
    QApplication::processEvents();
    expectPiecesCover(view);
    EXPECT_GT(view.pieceCount(), 6);
  }
}

TEST(ItToolLargeTextView, SelectsAndCopiesWithKeysAndMouse) {
  QString text;
  for (int i = 0; i < 5000; ++i) text += QStringLiteral("第 %1 行 line\n").arg(i);
  ItToolLargeTextView view;
  view.resize(500, 300);
  view.setText(text);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.setFocus();

  QApplication::clipboard()->clear();
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "");  // nothing selected, nothing copied
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), text);

  // A press on the first line and a shift-press lower down select from the line's start.
  QWidget* area = view.viewport();
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(1, 6));
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(area->width() / 2, area->height() - 10));
  const QString selected = view.selectedText();
  EXPECT_TRUE(selected.startsWith(QStringLiteral("第 0 行 line\n第 1 行 line\n"))) << selected.left(40).toStdString();
  EXPECT_TRUE(text.startsWith(selected));

  // The end of the text can be reached and a press there selects up to its end.
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  EXPECT_GT(view.verticalScrollBar()->maximum(), 4900);
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(area->width() - 2, area->height() - 2));
  EXPECT_TRUE(view.selectedText().endsWith(QStringLiteral("第 4999 行 line\n")));
}

// A reader reads the whole text and selects in it as in a read-only text box.
TEST(ItToolLargeTextView, ReadersReadAndSelectTheText) {
  QString text;
  for (int i = 0; i < 3000; ++i) text += QStringLiteral("第 %1 行 line\n").arg(i);
  ItToolLargeTextView view;
  view.setAccessibleName(QStringLiteral("输出结果"));
  view.resize(500, 300);
  view.setText(text);
  view.show();
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(reader, nullptr);
  QAccessibleTextInterface* textOf = reader->textInterface();
  ASSERT_NE(textOf, nullptr);
  EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("输出结果"));
  EXPECT_TRUE(reader->state().readOnly);
  EXPECT_EQ(textOf->characterCount(), text.size());
  EXPECT_EQ(textOf->text(0, int(text.size())), text);
  EXPECT_EQ(textOf->text(2, 4), text.mid(2, 2));

  textOf->setSelection(0, 0, 12);
  EXPECT_EQ(view.selectedText(), text.left(12));
  EXPECT_EQ(textOf->selectionCount(), 1);
  textOf->removeSelection(0);
  EXPECT_EQ(textOf->selectionCount(), 0);
  EXPECT_TRUE(view.selectedText().isEmpty());
}

// A formatted document of megabytes goes to the view over the output, never into the editor:
// shown whole, copied whole, the record's one copy shared; a smaller result takes the editor back.
TEST_F(ItToolsPageTest, LargeJsonOutputIsShownByTheViewOverTheRecordsText) {
  const auto [card, editors, first, record] = openTool<JsonToolCard, JsonToolEditors, JsonToolTabState>(
      "通用", "JSON", "tool-json");
  ASSERT_TRUE(card && editors && record);

  const auto [compact, formatted] = jsonArrayOf(50000);
  ASSERT_GT(formatted.size(), 2'000'000);
  editors->input->setPlainText(compact);
  press(findButton(card, "格式化"));
  // The sanitized build parses and writes megabytes slowly: wait for the answer, however long.
  auto formattedShown = [&] {
    return QTest::qWaitFor([&] { return record->resultLabel == "格式化完成" && !card->busy(); }, 600'000);
  };
  EXPECT_TRUE(formattedShown());
  ItToolLargeTextView* view = itToolLargeTextViewOf(editors->output);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(itToolShownText(editors->output), formatted);
  EXPECT_TRUE(editors->output->document()->isEmpty());
  EXPECT_EQ(view->text().constData(), record->output.constData());

  press(findButton(card, "复制输出"));
  EXPECT_EQ(QApplication::clipboard()->text(), formatted);

  // Another tab and back: the view shows the first tab's text again.
  press(findButton(tabBar(), "新建标签页"));
  QTRY_EQ(checkedChip(), "标签2");
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(editors->output->toPlainText(), "");
  press(chip("标签1"));
  QTRY_EQ(checkedChip(), "标签1");
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(itToolShownText(editors->output), formatted);

  // A newer, small result is shown by the editor alone.
  editors->input->setPlainText(QStringLiteral("[1, 2]"));
  press(findButton(card, "压缩"));
  QTRY_EQ(editors->output->toPlainText(), "[1,2]");
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(record->output, "[1,2]");

  // Clearing a large result clears the record's text too.
  editors->input->setPlainText(compact);
  press(findButton(card, "格式化"));
  EXPECT_TRUE(formattedShown());
  EXPECT_TRUE(view->isVisible());
  press(findButton(card, "清空"));
  EXPECT_FALSE(view->isVisible());
  await(tools().tabs().flushPendingSave());
  QTRY_EQ(record->output, "");
  EXPECT_EQ(record->input, "");
}

}  // namespace
