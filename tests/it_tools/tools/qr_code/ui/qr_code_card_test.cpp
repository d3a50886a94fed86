// The QR code card: a Wi-Fi code generated, shown, previewed and exported twice; edits
// discard the result with its run folder; input errors and too long texts.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>

#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/tools/qr_code/presentation/qr_code_card.h"
#include "features/it_tools/tools/qr_code/qr_code_image_renderer.h"
#include "it_tools/ui/file_tool_card_fixture.h"

TEST_F(FileToolCardTest, QrWifiCodeIsGeneratedShownAndExportedTwice) {
  auto* card = openFileTool<QrCodeCard>(QrCodeCard::kToolId);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待输入内容"));
  EXPECT_FALSE(card->exportButton()->isVisible());
  // Looked up by its data, so the test depends on neither the order nor the wording of the
  // entries.
  card->contentTypeBox()->setCurrentIndex(card->contentTypeBox()->findData(QStringLiteral("wifi")));
  EXPECT_EQ(card->contentType(), QStringLiteral("wifi"));
  EXPECT_TRUE(card->ssidEditor()->isVisible());
  EXPECT_FALSE(card->contentEditor()->isVisible());
  QTest::keyClicks(card->ssidEditor(), QStringLiteral("Home;Net:1"));
  QTest::keyClicks(card->passwordEditor(), QStringLiteral("p,a\\ss"));
  EXPECT_EQ(card->passwordEditor()->echoMode(), QLineEdit::Password);
  press(card->hiddenChip());
  // No encryption was chosen, so WPA is the default. The payload can be read from the fields
  // before anything is generated.
  EXPECT_EQ(card->buildQrCodePayload(), QStringLiteral("WIFI:T:WPA;S:Home\\;Net\\:1;P:p\\,a\\\\ss;H:true;;"));

  press(card->generateButton());
  QTRY_TRUE(card->result().has_value());
  // A copy, because the export changes the card's result and the old folder is still needed for a
  // check below.
  const QrCodeImageResult generated = *card->result();
  EXPECT_EQ(card->section()->title(), QStringLiteral("二维码预览"));
  EXPECT_EQ(toast(), QStringLiteral("二维码已生成。"));
  EXPECT_EQ(lastRun(QrCodeCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("生成 Wi-Fi 二维码")));
  // The length counts the finished payload with its field names and four escaping backslashes, not
  // just the name and password typed.
  EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("qrCodeLength"))->text(), QStringLiteral("内容长度：<b>45</b>"));
  QTRY_TRUE(card->imageLabel()->pixmap().width() > 100);
  EXPECT_TRUE(card->exportButton()->isVisible());

  // A click opens the preview on the one image.
  QTest::mouseClick(card->imageLabel(), Qt::LeftButton);
  // The dialog is deleted after it is rejected. QPointer turns null then, which is how the test
  // sees that it has gone.
  QPointer<FileImagePreviewDialog> preview;
  QTRY_TRUE((preview = card->window()->findChild<FileImagePreviewDialog*>()) != nullptr);
  EXPECT_EQ(preview->currentPath(), generated.imagePath);
  preview->reject();
  QTRY_TRUE(preview.isNull());

  // Set before the button is pressed, so the answer is ready when the card asks for a folder.
  answerExportFolder(exports.path());
  press(card->exportButton());
  QTRY_EQ(toast(), QStringLiteral("二维码 PNG 已导出。"));
  QTRY_TRUE(!card->exporting());
  // The card now points at the exported file and the temporary run folder is removed, so a later
  // export has to read from the exported copy.
  EXPECT_EQ(card->result()->imagePath, exports.file(QStringLiteral("qrcode.png")));
  EXPECT_EQ(card->result()->outputDirectory, exports.path());
  EXPECT_FALSE(QFileInfo::exists(generated.outputDirectory));
  EXPECT_EQ(exportAccessEnds(), 1);
  press(card->exportButton());
  // The file can exist before the card has finished, so the end of the export is waited for
  // separately.
  QTRY_TRUE(QFileInfo::exists(exports.file(QStringLiteral("qrcode-2.png"))));
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(QImage(exports.file(QStringLiteral("qrcode.png"))).size(), QSize(1024, 1024));

  // An edit discards the result; the exported files stay.
  QTest::keyClick(card->ssidEditor(), Qt::Key_Backspace);
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待输入内容"));
  // Waits until background work is over, so a late clean-up that took the exported files too would
  // be caught by the checks below.
  QTRY_TRUE(ItToolJobRunner::pool()->activeThreadCount() == 0);
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("qrcode.png"))));
  EXPECT_TRUE(QFileInfo::exists(exports.file(QStringLiteral("qrcode-2.png"))));
}

TEST_F(FileToolCardTest, QrEditsDiscardTheRunFolderAndErrorsAreToasts) {
  auto* card = openFileTool<QrCodeCard>(QrCodeCard::kToolId);
  ASSERT_NE(card, nullptr);
  // Nothing has been typed. Input errors show their toast during the click, so no waiting is
  // needed here, unlike for errors from rendering.
  press(card->generateButton());
  EXPECT_EQ(toast(), QStringLiteral("请输入要生成二维码的内容。"));

  card->contentTypeBox()->setCurrentIndex(card->contentTypeBox()->findData(QStringLiteral("url")));
  QTest::keyClicks(card->contentEditor(), QStringLiteral("example.com"));
  press(card->generateButton());
  EXPECT_EQ(toast(), QStringLiteral("请输入完整的 URL，例如 https://example.com。"));
  card->contentEditor()->setText(QStringLiteral("https://example.com"));
  press(card->generateButton());
  QTRY_TRUE(card->result().has_value());
  // Read now, since the edit below clears the result and the path with it.
  const QString folder = card->result()->outputDirectory;
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(lastRun(QrCodeCard::kToolId), std::make_pair(QStringLiteral("success"), QStringLiteral("生成二维码")));
  // Choosing the type again is an edit: the result goes with its folder.
  card->contentTypeBox()->setCurrentIndex(card->contentTypeBox()->findData(QStringLiteral("text")));
  EXPECT_FALSE(card->result().has_value());
  // The result goes at once but its folder may take longer, hence the wait.
  QTRY_TRUE(!QFileInfo::exists(folder));
  // Changing the type discards the result and keeps what was typed.
  EXPECT_EQ(card->contentEditor()->text(), QStringLiteral("https://example.com"));

  card->contentEditor()->setText(QString(3000, u'x'));
  // Kept for comparison: a failed run must not replace the last recorded one.
  const auto before = lastRun(QrCodeCard::kToolId);
  press(card->generateButton());
  QTRY_EQ(toast(), QStringLiteral("二维码生成失败，请缩短内容后重试。"));
  QTRY_TRUE(!card->generating());
  EXPECT_FALSE(card->result().has_value());
  EXPECT_EQ(lastRun(QrCodeCard::kToolId), before);
}

// The tool's temporary folder replaced by a link: the run is refused and the toast says why
// (not "shorten the content"); nothing is written where the link points.
TEST_F(FileToolCardTest, QrSaysWhenItsFolderCannotBeUsedSafely) {
  auto* card = openFileTool<QrCodeCard>(QrCodeCard::kToolId);
  ASSERT_NE(card, nullptr);
  const QString base = runtime.path() + QStringLiteral("/verdalis");
  ASSERT_TRUE(QDir().mkpath(base));
  // Uses the renderer's own folder name, so the link sits exactly where the next run looks for its
  // root.
  const QString root = base + u'/' + QrCodeImageRenderer::temporaryRoot().name();
  // A folder already there would make creating the link fail. The link then leads to the exports
  // folder, which starts out empty.
  QDir(root).removeRecursively();
  ASSERT_TRUE(QFile::link(exports.path(), root));

  card->contentEditor()->setText(QStringLiteral("hello"));
  press(card->generateButton());
  QTRY_EQ(toast(), QrCodeCard::qrCodeUnsafeFolderMessage());
  QTRY_TRUE(!card->generating());
  EXPECT_FALSE(card->result().has_value());
  // Anything written through the link would show up here, so an empty folder proves the run
  // stopped before writing.
  EXPECT_TRUE(QDir(exports.path()).isEmpty());
}
