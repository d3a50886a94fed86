// A phone's large photo is shown, not refused, wherever a file tool previews an image.
#include <QTemporaryDir>

#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "support/test_images.h"

TEST(LargePhotoPreview, TheCardsViewAndTheZoomShowAPhonePhoto) {
  QTemporaryDir folder;
  const QString photo = writeLargeTestPhoto(folder.path());

  // The three samples lie near three corners of the 2048 by 1536 result, each with its own colour,
  // so a flipped, turned or cropped picture fails even when its size is right.
  const QImage shown = readPreviewImage(photo, kFileToolPreviewBound);
  ASSERT_EQ(shown.size(), QSize(2048, 1536));
  EXPECT_TRUE(imagePixelNear(shown.pixel(200, 200), qRgb(220, 60, 40), 12));
  EXPECT_TRUE(imagePixelNear(shown.pixel(1900, 1400), qRgb(40, 170, 80), 12));
  EXPECT_TRUE(imagePixelNear(shown.pixel(1900, 200), qRgb(30, 110, 200), 12));

  FileToolResultImage view(QStringLiteral("源图片"));
  EXPECT_TRUE(view.setImagePath(photo));
  EXPECT_TRUE(view.hasImage());
  EXPECT_TRUE(view.text().isEmpty());

  // The zoom canvas reads the photo from its path by itself, so it has to cope with the full-size
  // file independently of the card's view.
  FileImagePreviewCanvas zoom;
  EXPECT_TRUE(zoom.setImagePath(photo));
}

TEST(LargePhotoPreview, ASmallImageKeepsItsSize) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("small.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encodedTestImage("png", QSize(40, 30)));
  file.close();
  // 40 by 30 lies within the bound, and the bound only shrinks: a small image is never enlarged to
  // fill it.
  EXPECT_EQ(readPreviewImage(path, kFileToolPreviewBound).size(), QSize(40, 30));
  EXPECT_TRUE(readPreviewImage(folder.filePath(QStringLiteral("missing.png")), kFileToolPreviewBound).isNull());
}
