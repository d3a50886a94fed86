// The PDF text tool's reading and export: pages, sizes, the encrypted flag, the text layer,
// the friendly failures and "<stem>-text.txt" names that never overwrite.
#include <QFile>
#include <QFileInfo>

#include "features/it_tools/domain/pdf_document_access.h"
#include "features/it_tools/tools/pdf_text/pdf_text_extractor.h"
#include "it_tools/pdf_test_files.h"
#include "support/test_support.h"

TEST(PdfTextTool, ReadsPagesSizesAndText) {
  TempRoot dir;
  const QString path = dir.file(QStringLiteral("季度报告 一.pdf"));
  // The third page has no text, so it counts as a page but must not appear in the exported text.
  writeHandMadeTestPdf(path, {{QSizeF(595.28, 841.89), QStringLiteral("  ab  ")},
                              {QSizeF(612, 792), QStringLiteral("c")},
                              {QSizeF(300, 300), QString()}});
  // The path is passed with a blank on either side; the result has to report it without them.
  const PdfTextInspectionResult result = PdfTextExtractor::inspectOnWorker(QStringLiteral(" ") + path + QStringLiteral(" "));
  ASSERT_TRUE(result.success) << result.message.toStdString();
  EXPECT_EQ(result.pdfPath, path);
  EXPECT_EQ(result.fileBytes, QFileInfo(path).size());
  EXPECT_FALSE(result.encrypted);
  ASSERT_EQ(result.pages.size(), 3u);
  EXPECT_EQ(result.pages[0].pageNumber, 1);
  // 595.28 has no exact binary form, so the size is compared with a tolerance; the whole number
  // 612 in the next test can be compared directly.
  EXPECT_NEAR(result.pages[0].width, 595.28, 0.01);
  EXPECT_NEAR(result.pages[0].height, 841.89, 0.01);
  // The blanks around "ab" do not count: two characters from page 1, one from page 2 and none from
  // page 3.
  EXPECT_EQ(result.characterCount(), 3);
  EXPECT_EQ(result.message, QStringLiteral("已读取 3 页，共 3 个文字。"));
  // Each page with text gets a heading with its page number, and a blank line separates the pages.
  // Page 3 gets no heading.
  EXPECT_EQ(result.textForExport(), QStringLiteral("第 1 页\nab\n\n第 2 页\nc"));
}

TEST(PdfTextTool, PagesWithoutTextAndQtWrittenFiles) {
  TempRoot dir;
  // The extension in capitals must be accepted as well.
  const QString blank = dir.file(QStringLiteral("scan.PDF"));
  writeQtTestPdf(blank, {{QSizeF(612, 792), QString()}, {QSizeF(612, 792), QString()}});
  const PdfTextInspectionResult empty = PdfTextExtractor::inspectOnWorker(blank);
  // Pages without a text layer are still a successful read; callers have to ask
  // hasExtractableText() before they offer the text.
  ASSERT_TRUE(empty.success);
  EXPECT_EQ(empty.message, QStringLiteral("已读取 2 页，但未发现可提取文字层（扫描件需 OCR）。"));
  EXPECT_FALSE(empty.hasExtractableText());
  EXPECT_TRUE(empty.textForExport().isEmpty());

  const QString written = dir.file(QStringLiteral("letter.pdf"));
  writeQtTestPdf(written, {{QSizeF(612, 792), QStringLiteral("Quarterly report")}});
  const PdfTextInspectionResult letter = PdfTextExtractor::inspectOnWorker(written);
  ASSERT_TRUE(letter.success);
  EXPECT_EQ(letter.pages[0].width, 612);
  EXPECT_TRUE(letter.pages[0].text.contains(QStringLiteral("Quarterly report"))) << letter.pages[0].text.toStdString();
}

TEST(PdfTextTool, FailuresAreFriendly) {
  TempRoot dir;
  const QString damaged = dir.file(QStringLiteral("damaged.pdf"));
  // The header is that of a PDF, so the file has to be refused for its body, not for its first
  // bytes.
  writeFileText(damaged, QStringLiteral("%PDF-1.4\nthis is no PDF body"));
  // The name contains ".pdf" but does not end with it, so only a check of the ending refuses the
  // file.
  const QString text = dir.file(QStringLiteral("notes.pdf.txt"));
  writeFileText(text, QStringLiteral("x"));
  const std::vector<std::pair<QString, QString>> cases = {
      {dir.file(QStringLiteral("gone.pdf")), QStringLiteral("找不到所选 PDF 文件。")},
      {text, QStringLiteral("请选择 .pdf 文件。")},
      {damaged, QStringLiteral("PDF 格式无效或文件已损坏。")},
      {itToolsFixture(QStringLiteral("user-password.pdf")), QStringLiteral("该 PDF 受密码保护，当前无法读取。")},
  };
  for (const auto& [path, message] : cases) {
    const PdfTextInspectionResult result = PdfTextExtractor::inspectOnWorker(path);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, message) << path.toStdString();
    // A failed read leaves no pages behind, so its result cannot be taken for a partial one.
    EXPECT_TRUE(result.pages.empty());
  }
  // The engine's password error reaches the friendly text through its error name.
  EXPECT_EQ(PdfTextExtractor::friendlyError(QStringLiteral("FPDF_ERR_PASSWORD")), QStringLiteral("该 PDF 受密码保护，当前无法读取。"));
  // Error text that matches no known case ends in the general message and does not show the
  // engine's wording to the user.
  EXPECT_EQ(PdfTextExtractor::friendlyError(QStringLiteral("out of memory")), QStringLiteral("PDF 读取失败，请重试或确认文件可正常打开。"));
}

TEST(PdfTextTool, OwnerPasswordOnlyFilesAreReadAndFlaggedEncrypted) {
  const PdfTextInspectionResult result = PdfTextExtractor::inspectOnWorker(itToolsFixture(QStringLiteral("owner-password-only.pdf")));
  ASSERT_TRUE(result.success) << result.message.toStdString();
  // The file opens without a password, so the encrypted flag cannot be derived from a failed read
  // and has to be found separately.
  EXPECT_TRUE(result.encrypted);
  EXPECT_EQ(result.pages.size(), 1u);
  EXPECT_TRUE(result.pages[0].text.contains(QStringLiteral("Secret page")));
  // pdfHasSecurityHandler() also answers for the file that inspectOnWorker() refuses, so it does
  // not depend on a successful read.
  EXPECT_TRUE(pdfHasSecurityHandler(itToolsFixture(QStringLiteral("user-password.pdf"))));
}

TEST(PdfTextTool, ExportsNeverOverwriteAndUseTheSafeStem) {
  TempRoot dir;
  TempRoot exports;
  const QString path = dir.file(QStringLiteral("季度报告 一.pdf"));
  writeHandMadeTestPdf(path, {{QSizeF(612, 792), QStringLiteral("ab")}});
  const PdfTextInspectionResult result = PdfTextExtractor::inspectOnWorker(path);
  const PdfTextExportResult first = PdfTextExtractor::exportTextOnWorker(result, exports.path());
  const PdfTextExportResult second = PdfTextExtractor::exportTextOnWorker(result, exports.path());
  EXPECT_EQ(first.message, QStringLiteral("已导出文字到 季度报告 一-text.txt。"));
  // The number goes between "-text" and the extension, and the first file keeps its name.
  EXPECT_EQ(second.filePath, exports.file(QStringLiteral("季度报告 一-text-2.txt")));
  EXPECT_EQ(readFileText(first.filePath), QStringLiteral("第 1 页\nab"));
  // A missing folder is refused, not created. The result does hold text, so the folder alone
  // decides here; the next check has a valid folder and no text.
  EXPECT_EQ(PdfTextExtractor::exportTextOnWorker(result, exports.file(QStringLiteral("gone"))).message,
            QStringLiteral("所选导出文件夹不存在。"));
  EXPECT_EQ(PdfTextExtractor::exportTextOnWorker(PdfTextInspectionResult{}, exports.path()).message,
            QStringLiteral("没有可导出的文字。"));

  // One underscore replaces each forbidden character and runs are not merged: in "x<y>|z?.PDF" the
  // ">|" becomes two. Blanks around the name are dropped. Blanks followed by the extension give
  // "pdf", whereas a bare ".pdf" is kept whole.
  const std::vector<std::pair<QString, QString>> stems = {{QStringLiteral("a:b.pdf"), QStringLiteral("a_b")},
                                                          {QStringLiteral("  .pdf"), QStringLiteral("pdf")},
                                                          {QStringLiteral(".pdf"), QStringLiteral(".pdf")},
                                                          {QStringLiteral("x<y>|z?.PDF"), QStringLiteral("x_y__z_")},
                                                          {QStringLiteral(" r.pdf "), QStringLiteral("r")}};
  for (const auto& [name, stem] : stems) EXPECT_EQ(PdfTextExtractor::safeStem(name), stem) << name.toStdString();
}
