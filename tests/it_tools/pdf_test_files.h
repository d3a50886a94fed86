/*
 * Writes small PDF files for tests in two ways. One goes through Qt's PDF writer; the other
 * assembles the objects, cross-reference table and trailer as bytes, which gives full control over
 * the page boxes. Both take the same list of pages and put the text at the same spot, 40 points
 * from the left with its baseline 60 points below the top.
 */
#pragma once

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSizeF>
#include <QString>
#include <vector>

// PDF files for the PDF tools' tests and benchmarks.
struct TestPdfPage {
  // Width and height in PDF points, 72 to the inch.
  QSizeF points;
  QString text;  // drawn near the top left; none when empty
};

// Written by Qt's PDF writer (page sizes are whole points there).
inline void writeQtTestPdf(const QString& path, const std::vector<TestPdfPage>& pages) {
  // The list must hold at least one page, as the first one sets the layout before painting starts.
  QPdfWriter writer(path);
  // At 72 dpi one device unit is one point, so the text position and the font's pixel size are in
  // points too.
  writer.setResolution(72);
  const auto layoutFor = [](const TestPdfPage& page) {
    return QPageLayout(QPageSize(page.points, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
  };
  writer.setPageLayout(layoutFor(pages.front()));
  QPainter painter(&writer);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(18);
  painter.setFont(font);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      // A new layout must be set before newPage() to apply to that page. The first page exists as
      // soon as the painter opens, so newPage() is called from the second page on.
      writer.setPageLayout(layoutFor(pages[i]));
      writer.newPage();
    }
    if (!pages[i].text.isEmpty()) painter.drawText(QPointF(40, 60), pages[i].text);
  }
  painter.end();
}

// Written by hand, so a page may have any box, also fractional or absurd ones; the text is in
// Helvetica (ASCII only).
inline void writeHandMadeTestPdf(const QString& path, const std::vector<TestPdfPage>& pages) {
  // Object numbers are position + 1: 1 is the catalog, 2 the page tree, 3 the font, then a page
  // and its content stream in turn. Page i is object 4 + 2i and its stream 5 + 2i, so two pages
  // give the kids "4 0 R 6 0 R". Adding an object before the pages means changing these formulas.
  std::vector<QByteArray> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += QByteArray::number(int(4 + 2 * i)) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pages.size())) + " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    // PDF's y axis runs upwards, so the baseline is at height - 60, for example 782 on a page 842
    // high. The text goes into the parentheses as it is, without escaping.
    const QByteArray content =
        pages[i].text.isEmpty() ? QByteArray() : "BT /F1 18 Tf 40 " + QByteArray::number(pages[i].points.height() - 60) + " Td (" + pages[i].text.toLatin1() + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pages[i].points.width()) + " " +
                      QByteArray::number(pages[i].points.height()) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      QByteArray::number(int(5 + 2 * i)) + " 0 R >>");
    objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  QByteArray out = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The cross-reference table needs the byte offset of each object, so it is noted just before
    // the object is appended.
    offsets.push_back(out.size());
    out += QByteArray::number(int(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = out.size();
  // The count includes entry 0, the head of the free list, hence size + 1. An entry must be
  // exactly 20 bytes, which is why the offset is padded to 10 digits and a space stands before the
  // line feed.
  out += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
  for (qsizetype offset : offsets) out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(out);
}

#ifdef VERDALIS_FIXTURES_DIR
// Exists only in targets that define VERDALIS_FIXTURES_DIR, which must be a string literal because
// it is joined to the literal after it.
inline QString itToolsFixture(const QString& name) {
  return QStringLiteral(VERDALIS_FIXTURES_DIR "/it_tools/") + name;
}
#endif
