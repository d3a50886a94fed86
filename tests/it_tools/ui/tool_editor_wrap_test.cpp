#include <QCryptographicHash>
#include <QPlainTextEdit>

#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_large_text_view.h"
#include "it_tools/ui/it_tools_page_fixture.h"

namespace {

// Every text box of every tool breaks a long line anywhere: laid out at word boundaries, one
// line with no break point (Base64, a minified file) holds the window for minutes.
TEST_F(ItToolsPageTest, EveryToolEditorBreaksLinesAnywhere) {
  QStringList wordWrapped;
  int seen = 0;
  for (const ITToolCategory& category : builtInItToolCatalogue()) {
    for (const ITToolItem& tool : category.tools) {
      const QString& toolId = tool.id;
      ItToolsActions(controller).selectItTool(toolId);
      QTRY_TRUE(page->currentCard() != nullptr && page->currentCard()->isVisible());
      for (QPlainTextEdit* editor : page->currentCard()->findChildren<QPlainTextEdit*>()) {
        ++seen;
        if (editor->lineWrapMode() != QPlainTextEdit::NoWrap && editor->wordWrapMode() != QTextOption::WrapAnywhere) {
          wordWrapped.append(toolId + u'/' + editor->objectName() + u'/' + editor->accessibleName());
        }
      }
    }
  }
  EXPECT_GT(seen, 20);
  EXPECT_TRUE(wordWrapped.isEmpty()) << wordWrapped.join(", ").toStdString();
}

// Tab and Shift+Tab leave every editable text box of every tool, nothing typed into it: a box
// that takes Tab as text holds the keyboard for good.
TEST_F(ItToolsPageTest, TabLeavesEveryToolEditor) {
  QStringList trapped;
  const int seen = forEachEditableToolBox([&](const ITToolItem& tool, QPlainTextEdit* editor) {
    const QString where = tool.id + u'/' + editor->objectName();
    const QString text = editor->toPlainText();
    QApplication::setActiveWindow(&window);
    editor->setFocus(Qt::OtherFocusReason);
    QTRY_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    if (next == editor || editor->toPlainText() != text) {
      trapped.append(where + QStringLiteral(" (Tab)"));
      return;
    }
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    if (QApplication::focusWidget() != editor) trapped.append(where + QStringLiteral(" (Shift+Tab)"));
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    if (QApplication::focusWidget() == editor || editor->toPlainText() != text) {
      trapped.append(where + QStringLiteral(" (Shift+Tab out)"));
    }
  });
  EXPECT_GE(seen, 10);
  EXPECT_TRUE(trapped.isEmpty()) << trapped.join(", ").toStdString();
}

// A pasted line of a megabyte and more goes in, through the tool and out whole.
TEST_F(ItToolsPageTest, OneLongLineGoesThroughBase64UrlAndHash) {
  QString line;
  line.reserve(1'150'000);
  while (line.size() < 1'100'000) line += QStringLiteral("Verdalis 工具 ");
  const QByteArray utf8 = line.toUtf8();
  struct Case {
    const char* category;
    const char* tool;
    const char* editors;  // the editors' object name prefix
    const char* button;
    QString expected;
  };
  const Case cases[] = {
      {"安全", "Base64", "tool-base64", "编码", QString::fromLatin1(utf8.toBase64())},
      {"通用", "URL Encode", "tool-url-encode", "编码", QString::fromLatin1(utf8.toPercentEncoding())},
      {"安全", "摘要 / 密码", "tool-hash", "生成摘要", QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Md5).toHex())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    openFromMenu(c.category, c.tool);
    QWidget* card = page->currentCard();
    auto* input = card->findChild<QPlainTextEdit*>(QString::fromLatin1(c.editors) + "-input");
    auto* output = card->findChild<QPlainTextEdit*>(QString::fromLatin1(c.editors) + "-output");
    ASSERT_TRUE(input && output);
    input->setPlainText(line);
    press(findButton(card, c.button));
    QTRY_EQ(itToolShownText(output).size(), c.expected.size());
    EXPECT_EQ(itToolShownText(output), c.expected);
    EXPECT_EQ(input->toPlainText(), line);
  }
}

}  // namespace
