// The QR code tool's payloads and rendering: escaping, the checks of each type, the 1024 x
// 1024 transparent PNG that a reader decodes, and exports that never overwrite.
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <sys/stat.h>

#include "app/storage/storage_fs.h"
#include "features/it_tools/tools/qr_code/qr_code_image_renderer.h"
#include "features/it_tools/tools/qr_code/qr_code_payload.h"
#include "support/env_guard.h"
#include "support/test_support.h"

namespace {

// Returns a fixed marker when nothing is thrown, so a missing error shows up as a text mismatch.
// Exceptions of other types pass through and fail the test.
QString qrFormatMessage(const std::function<void()>& build) {
  try {
    build();
  } catch (const QrCodeFormatError& error) {
    return error.message();
  }
  return QStringLiteral("(no error)");
}

// What zbarimg reads from the image: the payload's bytes.
QByteArray scannedPayload(const QString& path) {
  const ToolRun scan = runTool(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
  EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
  QByteArray out = scan.out;
  // Removes the single newline that zbarimg puts after a payload; a newline belonging to the
  // payload itself would remain.
  if (out.endsWith('\n')) out.chop(1);
  return out;
}

class QrCodeToolTest : public ::testing::Test {
 protected:
  TempRoot runtime;
  TempRoot exports;
  // Declared after runtime because its initializer reads runtime.path(), and members are built in
  // order of declaration. It points XDG_RUNTIME_DIR at the temporary folder, so the renderer's
  // files land there.
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
};

}  // namespace

TEST(QrCodePayloads, WifiEscapesAndKeepsThePasswordAsTyped) {
  // The arguments are the hidden flag, password, encryption and name. Semicolon, colon, comma and
  // backslash each get a backslash in front, so p,a\ss becomes p\,a\\ss.
  EXPECT_EQ(QrCodePayload::wifi(true, QStringLiteral("p,a\\ss"), QStringLiteral("WPA"), QStringLiteral("Home;Net:1")),
            QStringLiteral("WIFI:T:WPA;S:Home\\;Net\\:1;P:p\\,a\\\\ss;H:true;;"));
  // An open network drops the password even when one was typed, and a false hidden flag leaves out
  // the H field.
  EXPECT_EQ(QrCodePayload::wifi(false, QStringLiteral("typed"), QStringLiteral("nopass"), QStringLiteral("Cafe")),
            QStringLiteral("WIFI:T:nopass;S:Cafe;;"));
  // The name loses its outer spaces while a password of two spaces is kept. Quotes are not
  // escaped, and the encryption name is put in capitals.
  EXPECT_EQ(QrCodePayload::wifi(false, QStringLiteral("  "), QStringLiteral("wep"), QStringLiteral(" \"Lab\" ")),
            QStringLiteral("WIFI:T:WEP;S:\"Lab\";P:  ;;"));
  // An unknown encryption name falls back to WPA.
  EXPECT_EQ(QrCodePayload::wifi(false, QStringLiteral("x"), QStringLiteral("other"), QStringLiteral("N")),
            QStringLiteral("WIFI:T:WPA;S:N;P:x;;"));
  // Just an empty password is refused, whereas a name of spaces counts as missing because it is
  // trimmed first.
  EXPECT_EQ(qrFormatMessage([] { QrCodePayload::wifi(false, QString(), QStringLiteral("WEP"), QStringLiteral("N")); }),
            QStringLiteral("加密 Wi-Fi 需要输入密码。"));
  EXPECT_EQ(qrFormatMessage([] { QrCodePayload::wifi(false, QStringLiteral("x"), QStringLiteral("WPA"), QStringLiteral("  ")); }),
            QStringLiteral("请输入 Wi-Fi 名称。"));
}

TEST(QrCodePayloads, TextAndAddressChecks) {
  EXPECT_EQ(QrCodePayload::text(QStringLiteral("  hello \n")), QStringLiteral("hello"));
  EXPECT_EQ(qrFormatMessage([] { QrCodePayload::text(QStringLiteral(" \t ")); }), QStringLiteral("请输入要生成二维码的内容。"));
  EXPECT_EQ(QrCodePayload::url(QStringLiteral(" https://example.com/a?b=1 ")), QStringLiteral("https://example.com/a?b=1"));
  const QString urlMessage = QStringLiteral("请输入完整的 URL，例如 https://example.com。");
  // These fail in different ways: no scheme at all, a host that a URL parser can take for a scheme
  // because of the colon, and a real scheme without a host.
  for (const QString& bad : {QStringLiteral("example.com"), QStringLiteral("example.com:8080"), QStringLiteral("mailto:a@b.c")}) {
    EXPECT_EQ(qrFormatMessage([&] { QrCodePayload::url(bad); }), urlMessage) << bad.toStdString();
  }
  // Empty input gets the message about missing content, so that check comes before the one for a
  // complete address.
  EXPECT_EQ(qrFormatMessage([] { QrCodePayload::url(QString()); }), QStringLiteral("请输入要生成二维码的内容。"));
}

TEST_F(QrCodeToolTest, RendersATransparentSquareThatAReaderDecodes) {
  const QString payload = QStringLiteral("WIFI:T:WPA;S:Home\\;Net\\:1;P:p\\,a\\\\ss;H:true;;");
  // The added spaces must not reach the code: the result's payload is compared with the trimmed
  // text.
  const QrCodeImageResult result = QrCodeImageRenderer::renderPreviewOnWorker(QStringLiteral(" ") + payload + QStringLiteral(" "));
  EXPECT_EQ(result.payload, payload);
  EXPECT_TRUE(result.success());
  EXPECT_EQ(QFileInfo(result.imagePath).fileName(), QStringLiteral("qrcode.png"));
  EXPECT_EQ(QFileInfo(result.imagePath).absolutePath(), result.outputDirectory);
  EXPECT_TRUE(result.outputDirectory.startsWith(runtime.file(QStringLiteral("verdalis/orvik-qr-code/"))));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(result.imagePath).constData(), &info), 0);
  // The mask removes the file type bits. Just the owner may read or write, since a payload can
  // hold a Wi-Fi password.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const QImage image(result.imagePath);
  EXPECT_EQ(image.size(), QSize(1024, 1024));
  EXPECT_TRUE(image.hasAlphaChannel());
  // The outermost pixel is clear while the one diagonally inside it is black, so the margin at
  // these corners is one pixel: 1022 is 1023 - 1.
  for (const QPoint corner : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 1023), QPoint(1023, 1023)}) {
    EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
  }
  // The finder pattern's dark edge sits just inside the thin margin, the same on every side.
  EXPECT_EQ(image.pixel(QPoint(10, 10)), qRgba(0, 0, 0, 255));
  EXPECT_EQ(image.pixel(QPoint(1, 1)), qRgba(0, 0, 0, 255));
  EXPECT_EQ(image.pixel(QPoint(1022, 1)), qRgba(0, 0, 0, 255));
  EXPECT_EQ(image.pixel(QPoint(1, 1022)), qRgba(0, 0, 0, 255));
  // A reader needs the quiet zone the image leaves out; it gets it from a white border.
  QImage framed(1200, 1200, QImage::Format_RGB32);
  // The format has no alpha, so white shows through the clear pixels. A border of 88 on both sides
  // gives 1024 + 176 = 1200.
  framed.fill(Qt::white);
  {
    // The block ends the painter before the image is saved.
    QPainter painter(&framed);
    painter.drawImage(88, 88, image);
  }
  const QString scanFile = exports.file(QStringLiteral("framed.png"));
  ASSERT_TRUE(framed.save(scanFile));
  EXPECT_EQ(scannedPayload(scanFile), payload.toUtf8());
}

TEST_F(QrCodeToolTest, TooLongPayloadsFailAndExportsNeverOverwrite) {
  // 3000 bytes is more than the largest QR code holds, 2953 in byte mode. Blank text fails
  // earlier, with the format error meant for input mistakes.
  EXPECT_THROW(QrCodeImageRenderer::renderPreviewOnWorker(QString(3000, u'a')), std::runtime_error);
  EXPECT_THROW(QrCodeImageRenderer::renderPreviewOnWorker(QStringLiteral("  ")), QrCodeFormatError);

  const QrCodeImageResult result = QrCodeImageRenderer::renderPreviewOnWorker(QStringLiteral("WIFI:T:nopass;S:Cafe;;"));
  const QString first = QrCodeImageRenderer::exportImage(result.imagePath, exports.path());
  // The same source and folder again: the taken name gets a number starting at 2 and the first
  // file stays.
  const QString second = QrCodeImageRenderer::exportImage(result.imagePath, exports.path());
  EXPECT_EQ(first, exports.file(QStringLiteral("qrcode.png")));
  EXPECT_EQ(second, exports.file(QStringLiteral("qrcode-2.png")));
  EXPECT_EQ(readFileBytes(second), readFileBytes(result.imagePath));
  // A missing target folder is an error; it is not created.
  EXPECT_THROW(QrCodeImageRenderer::exportImage(result.imagePath, exports.file(QStringLiteral("gone"))), FileSystemError);
}
