#include <QCryptographicHash>
#include <QPlainTextEdit>

#include "features/it_tools/domain/it_tool_catalogue_order.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/it_tool_card_frame.h"
#include "it_tools/ui/it_tools_page_fixture.h"

namespace {

// Every text box of every tool breaks a long line anywhere: laid out at word boundaries, one
// line with no break point (Base64, a minified file) holds the window for minutes.
TEST_F(ItToolsPageTest, EveryToolEditorBreaksLinesAnywhere) {
  QStringList wordWrapped;
  int seen = 0;
  for (const ItToolCategoryOrder& category : itToolCatalogueOrder()) {
    for (const char* toolId : category.toolIds) {
      ItToolsActions(controller).selectItTool(QString::fromLatin1(toolId));
      QTRY_TRUE(page->currentCard() != nullptr && page->currentCard()->isVisible());
      for (QPlainTextEdit* editor : page->currentCard()->findChildren<QPlainTextEdit*>()) {
        ++seen;
        if (editor->lineWrapMode() != QPlainTextEdit::NoWrap && editor->wordWrapMode() != QTextOption::WrapAnywhere) {
          wordWrapped.append(QString::fromLatin1(toolId) + u'/' + editor->objectName() + u'/' + editor->accessibleName());
        }
      }
    }
  }
  EXPECT_GT(seen, 20);
  EXPECT_TRUE(wordWrapped.isEmpty()) << wordWrapped.join(", ").toStdString();
}

// A pasted line of a megabyte and more goes in, through the tool and out whole.
TEST_F(ItToolsPageTest, OneLongLineGoesThroughBase64UrlAndHash) {
  QString line;
  line.reserve(1'150'000);
  while (line.size() < 1'100'000) line += QStringLiteral("Verdalis 工具 ");

  openFromMenu("安全", "Base64");
  auto* base64 = page->currentCard();
  auto* input = base64->findChild<QPlainTextEdit*>("tool-base64-input");
  auto* output = base64->findChild<QPlainTextEdit*>("tool-base64-output");
  ASSERT_TRUE(input && output);
  input->setPlainText(line);
  press(findButton(base64, "编码"));
  const QString encoded = QString::fromLatin1(line.toUtf8().toBase64());
  QTRY_EQ(output->toPlainText().size(), encoded.size());
  EXPECT_EQ(output->toPlainText(), encoded);
  EXPECT_EQ(input->toPlainText(), line);

  openFromMenu("通用", "URL Encode");
  auto* url = page->currentCard();
  auto* urlInput = url->findChild<QPlainTextEdit*>("tool-url-encode-input");
  auto* urlOutput = url->findChild<QPlainTextEdit*>("tool-url-encode-output");
  ASSERT_TRUE(urlInput && urlOutput);
  urlInput->setPlainText(line);
  press(findButton(url, "编码"));
  const QString percent = QString::fromLatin1(line.toUtf8().toPercentEncoding());
  QTRY_EQ(urlOutput->toPlainText().size(), percent.size());
  EXPECT_EQ(urlOutput->toPlainText(), percent);

  openFromMenu("安全", "摘要 / 密码");
  auto* hash = page->currentCard();
  auto* hashInput = hash->findChild<QPlainTextEdit*>("tool-hash-input");
  auto* hashOutput = hash->findChild<QPlainTextEdit*>("tool-hash-output");
  ASSERT_TRUE(hashInput && hashOutput);
  hashInput->setPlainText(line);
  press(findButton(hash, "生成摘要"));
  QTRY_EQ(hashOutput->toPlainText(), QString::fromLatin1(QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Md5).toHex()));
  EXPECT_EQ(hashInput->toPlainText().size(), line.size());
}

}  // namespace
