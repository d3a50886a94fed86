#include <QBuffer>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/platform/note_clipboard_writer.h"
#include "features/notes/clipboard/note_html_text.h"
#include "features/notes/clipboard/note_image_source.h"
#include "features/notes/clipboard/note_rich_paste.h"
#include "model/notes/note_embeds.h"
#include "support/local_http_server.h"
#include "support/test_images.h"
#include "support/test_support.h"

namespace {

std::optional<QByteArray> resolve(const QString& source) { return await(notesEditorResolveImageBytesFromSource(source)); }

TEST(HtmlToText, ListsCellsBreaksAndEntities) {
  struct Case {
    const char* name;
    QString html;
    QString text;
  } cases[] = {
      {"entities", "<p>a &amp; b&nbsp;c &#x41;&#66; wait&hellip; &copy; &#X41; &#99999999;</p>",
       "a & b c AB wait... &copy; &#X41; &#99999999;"},
      {"named case-insensitive", "&AMP; &Lt; &rsquo;x&ldquo; &mdash; &middot;", "& < 'x\" - -"},
      {"list items and cells", "<ul><li>one</li><li class=x>two</li></ul><table><tr><td>a</td><td>b</td></tr></table>",
       "- one\n- two\n\na\tb"},
      {"at most one empty line", "<p>first</p><p></p><p></p><div></div><p>second</p>", "first\n\nsecond"},
      {"line breaks, scripts, styles, comments", "x<br>y<BR/>z<script>no()</script><style>p{}</style><!-- c\n -->!",
       "x\ny\nz!"},
      {"fragment markers win", "<html><body>skip<!--StartFragment--><b>kept</b><!--EndFragment-->skip</body></html>",
       "kept"},
      {"body without markers", "<html><head><title>t</title></head><BODY class=a>in body</BODY></html>", "in body"},
      {"lines trimmed", "  <p>  lead</p><p>trail \t</p>", "lead\ntrail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notesEditorPlainTextFromHtml(c.html), c.text) << c.name;
  }
}

TEST(HtmlToText, FirstImageSourceInAnyQuoting) {
  struct Case {
    const char* name;
    QString html;
    std::optional<QString> source;
  } cases[] = {
      {"double quotes", R"(<p>x</p><IMG alt="a" SRC=" https://e.x/a.png?x=1&amp;y=2 "><img src="b.png">)",
       "https://e.x/a.png?x=1&amp;y=2"},
      {"single quotes", "<img src='data:image/png;base64,AAAA'>", "data:image/png;base64,AAAA"},
      {"unquoted", "<img width=3 src=/tmp/a.png>", "/tmp/a.png"},
      {"no image", "<p>text</p><imgx src=a>", std::nullopt},
      {"attribute ending in src", "<img datasrc=a.png>", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(notesEditorExtractFirstHtmlImageSource(c.html), c.source) << c.name;
  }
}

TEST(ImageSource, KeepsOnlyBytesThatAreImages) {
  QTemporaryDir folder;
  const QByteArray png = encodedTestImage("PNG");
  const QString picture = folder.filePath("a.png");
  const QString secret = folder.filePath("id_key");
  {
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
  }
  {
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN PRIVATE KEY-----\nabc\n");
  }
  EXPECT_EQ(resolve(picture), png);
  EXPECT_EQ(resolve(QUrl::fromLocalFile(picture).toString()), png);
  EXPECT_EQ(resolve("data:image/png;base64," + png.toBase64()), png);
  // A page that names a local file that is no picture gets nothing.
  EXPECT_EQ(resolve(secret), std::nullopt);
  EXPECT_EQ(resolve(QUrl::fromLocalFile(secret).toString()), std::nullopt);
  EXPECT_EQ(resolve("data:image/png;base64," + QByteArray("not a picture").toBase64()), std::nullopt);
  EXPECT_EQ(resolve("data:image/png;base64,@@@"), std::nullopt);
  EXPECT_EQ(resolve(folder.filePath("missing.png")), std::nullopt);
  EXPECT_EQ(resolve("a.png"), std::nullopt);
  EXPECT_EQ(resolve("ftp://x/a.png"), std::nullopt);
  EXPECT_EQ(resolve("  "), std::nullopt);
}

TEST(ImageSource, DownloadsWithinTheLimitsWithoutCookies) {
  const QByteArray jpeg = encodedTestImage("JPG", QSize(20, 10));
  LocalHttpServer server(jpeg);
  EXPECT_EQ(resolve(server.url()), jpeg);
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_FALSE(server.requests().front().toLower().contains("cookie:"));

  LocalHttpServer missing(jpeg, 404);
  EXPECT_EQ(resolve(missing.url()), std::nullopt);

  LocalHttpServer large(jpeg);
  EXPECT_EQ(await(notesEditorResolveImageBytesFromSource(large.url(), NotesImageFetchLimits{jpeg.size() - 1, std::chrono::seconds(15)})),
            std::nullopt);

  // A server that never answers is given up at the deadline.
  LocalHttpServer stalling(jpeg, 200, true);
  EXPECT_EQ(await(notesEditorResolveImageBytesFromSource(stalling.url(), NotesImageFetchLimits{1 << 20, std::chrono::milliseconds(200)})),
            std::nullopt);
  EXPECT_EQ(stalling.requests().size(), 1);
}

TEST(ClipboardWriter, RetriesWithGrowingPausesAndReportsTheOutcome) {
  struct Case {
    const char* name;
    int failuresBeforeSuccess;  // -1: never succeeds
    bool written;
    int attempts;
    std::vector<int> pauses;
  } cases[] = {
      {"first try", 0, true, 1, {}},
      {"third try", 2, true, 3, {40}},
      {"after every pause", 5, true, 6, {40, 120, 240}},
      {"never", -1, false, 6, {40, 120, 240}},
  };
  for (const Case& c : cases) {
    int attempts = 0;
    std::vector<int> pauses;
    QStringList texts;
    setNotesClipboardPortForTests(NotesClipboardPort{
        [&](const QString& text) {
          texts << text;
          return c.failuresBeforeSuccess >= 0 && attempts++ >= c.failuresBeforeSuccess;
        },
        [&](std::chrono::milliseconds pause) -> QCoro::Task<void> {
          pauses.push_back(int(pause.count()));
          co_return;
        }});
    EXPECT_EQ(await(notesEditorSetClipboardTextWithRetry(QStringLiteral("pw"))), c.written) << c.name;
    EXPECT_EQ(texts.size(), c.attempts) << c.name;
    EXPECT_EQ(pauses, c.pauses) << c.name;
    int waited = 0;
    for (int pause : pauses) {
      waited += pause;
    }
    EXPECT_LE(waited, 400) << c.name;
  }
  setNotesClipboardPortForTests(std::nullopt);
}

TEST(ExternalRichPaste, ImagesBecomeStoredAttachments) {
  const QByteArray png = encodedTestImage("PNG");
  QList<QByteArray> stored;
  NotesImageImporter importer = [&stored](QByteArray bytes) -> QCoro::Task<std::optional<QString>> {
    stored << bytes;
    co_return QStringLiteral("n.assets/pasted-image-1.png");
  };
  RichTextDelta delta{Json{{"insert", Json{{"image", ("data:image/png;base64," + png.toBase64()).toStdString()}}},
                           {"attributes", Json{{"width", 3}}}},
                      Json{{"insert", Json{{"image", "relative.png"}}}}, Json{{"insert", "x\n"}}};
  const std::optional<RichTextDelta> localized = await(notesEditorLocalizeExternalRichPaste(delta, true, importer));
  ASSERT_TRUE(localized);
  ASSERT_EQ(stored.size(), 1);
  EXPECT_EQ(stored.front(), png);
  const Json payload = NoteCustomEmbed::fromInsertMap((*localized)[0]["insert"])->payload();
  EXPECT_EQ(payload["path"], "n.assets/pasted-image-1.png");
  EXPECT_FALSE((*localized)[0].contains("attributes"));
  EXPECT_EQ((*localized)[1], delta[1]);
  EXPECT_EQ(await(notesEditorLocalizeExternalRichPaste(delta, false, importer)), std::nullopt);
}

}  // namespace
