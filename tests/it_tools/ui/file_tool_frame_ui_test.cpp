// The file tools' shared UI pieces: the drop zone, the export sequence, the result image menu
// and the preview dialog, inside a shown shell.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "app/platform/directory_picker.h"
#include "app/platform/system_file_launcher.h"
#include "features/it_tools/domain/file_tool_outputs.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "features/it_tools/presentation/file_image_preview_dialog.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/fake_host.h"
#include "support/test_images.h"

namespace {

// The caller owns the returned object. Drag and drop events only point to it, so it has to outlive
// them.
QMimeData* fileUrls(const QStringList& paths) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  mime->setUrls(urls);
  return mime;
}

// Returns void because ASSERT needs it; a failed open ends only this helper, not the calling test.
void writeImage(const QString& path, QSize size = QSize(40, 30)) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(encodedTestImage("PNG", size));
}

// Finds a toolbar button by its accessible name; null when the dialog has none with that name.
QToolButton* barButton(QWidget* dialog, const QString& name) {
  for (QToolButton* button : dialog->findChildren<QToolButton*>()) {
    if (button->accessibleName() == name) return button;
  }
  return nullptr;
}

// A popup menu is a top-level window, so it is searched for among those and told apart by its
// object name. The visibility check skips a menu that was closed but not yet deleted.
QMenu* openMenu() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible() &&
                                                   menu->objectName() == QStringLiteral("imageFileContextMenu")) {
      return menu;
    }
  }
  return nullptr;
}

// Matches the exact text; null when the entry is absent.
QAction* menuAction(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

class FileToolFrameUiTest : public ItToolsPageTest {
 protected:
  TempRoot files;
  TempRoot runtime;
  // Declared after runtime because it reads that folder's path, and destroyed before it, so the
  // variable stops naming the folder before the folder goes.
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
};

}  // namespace

TEST(FileDropZoneUi, DragHighlightsDropHandsPathsOnAndClickChoosesUnlessBusy) {
  FileDropZone zone(QStringLiteral("upload_file"), QStringLiteral("拖入 PDF，或点击这里选择文件"),
                    QStringLiteral("仅选择，不自动转换"));
  zone.resize(600, 60);
  zone.show();
  EXPECT_EQ(zone.accessibleName(), QStringLiteral("拖入 PDF，或点击这里选择文件"));
  QSignalSpy dropped(&zone, &FileDropZone::pathsDropped);
  QSignalSpy choose(&zone, &FileDropZone::chooseRequested);

  // Several events below share this data, so it is kept until the end of the test.
  std::unique_ptr<QMimeData> mime(fileUrls({QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/季度报告 一.pdf")}));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(&zone, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(zone.dragHover());
  QDragLeaveEvent leave;
  QApplication::sendEvent(&zone, &leave);
  EXPECT_FALSE(zone.dragHover());
  // Enters a second time because the leave ended the hover; the drop must then clear it on its
  // own.
  QApplication::sendEvent(&zone, &enter);
  // Drops are taken also while the tool runs.
  zone.setBusy(true);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
  QApplication::sendEvent(&zone, &drop);
  EXPECT_FALSE(zone.dragHover());
  // One signal carries both paths, including the one with a space and non-ASCII characters.
  ASSERT_EQ(dropped.size(), 1);
  EXPECT_EQ(dropped.at(0).at(0).toStringList(),
            (QStringList{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/季度报告 一.pdf")}));

  QTest::mouseClick(&zone, Qt::LeftButton);
  // Busy blocks choosing by click, unlike drops, which were just accepted in the same state.
  EXPECT_EQ(choose.size(), 0);
  zone.setBusy(false);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&zone);
  ASSERT_TRUE(accessible && accessible->actionInterface());
  // A press through the accessibility interface must lead to the same request as a mouse click.
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  QTRY_EQ(choose.size(), 1);

  zone.setChosen(QStringLiteral("季度报告 一.pdf"), QStringLiteral("已选择："));
  EXPECT_EQ(zone.accessibleName(), QStringLiteral("已选择：季度报告 一.pdf"));
  // The visible line marks the name in bold with markup, while the accessible name above stays
  // plain text.
  EXPECT_TRUE(zone.findChild<QLabel*>(QStringLiteral("fileDropZoneLine"))->text().contains(QStringLiteral("<b>季度报告 一.pdf</b>")));
}

TEST_F(FileToolFrameUiTest, PreviewDialogPagesZoomsWithinLimitsAndCloses) {
  const QString first = files.file(QStringLiteral("page-1.png"));
  const QString second = files.file(QStringLiteral("page-2.png"));
  const QString damaged = files.file(QStringLiteral("page-3.png"));
  writeImage(first);
  writeImage(second);
  writeFileText(damaged, QStringLiteral("not a picture"));

  // An index beyond the list shows the last image.
  QPointer<FileImagePreviewDialog> dialog = showImagePreview(page, shell->services(), {first, second, damaged}, 9);
  // The QPointer becomes null when the dialog is deleted, which is how the closing checks below
  // detect it.
  ASSERT_TRUE(dialog);
  QTRY_TRUE(dialog->isVisible());
  // Index 9 of three images is clamped to 2.
  EXPECT_EQ(dialog->index(), 2);
  EXPECT_EQ(dialog->positionText(), QStringLiteral("3 / 3"));
  EXPECT_FALSE(barButton(dialog, QStringLiteral("下一张"))->isEnabled());
  // The damaged file still takes its place in the list; only the canvas stays empty.
  EXPECT_FALSE(dialog->canvas()->hasImage());
  // The label is looked up while its message is shown and kept, so that its hiding can be checked
  // after paging.
  QLabel* failure = nullptr;
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("无法预览图片。")) failure = label;
  }
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->isVisible());

  press(barButton(dialog, QStringLiteral("上一张")));
  EXPECT_EQ(dialog->index(), 1);
  EXPECT_TRUE(dialog->canvas()->hasImage());
  EXPECT_FALSE(failure->isVisible());
  for (int i = 0; i < 3; ++i) press(barButton(dialog, QStringLiteral("放大")));
  // Each press multiplies by 1.25, and 1.25 cubed is 1.953125.
  EXPECT_DOUBLE_EQ(dialog->canvas()->scale(), 1.953125);
  // Paging starts again from the identity.
  press(barButton(dialog, QStringLiteral("上一张")));
  EXPECT_DOUBLE_EQ(dialog->canvas()->scale(), 1.0);
  EXPECT_FALSE(barButton(dialog, QStringLiteral("上一张"))->isEnabled());
  // At the lower limit, 0.2 times 0.8 would be 0.16, so the scale has to stay at 0.2. At the upper
  // limit, 8 times 1.25 would be 10, so it stays at 8.
  dialog->canvas()->setScale(0.2);
  dialog->zoom(0.8);
  EXPECT_DOUBLE_EQ(dialog->canvas()->scale(), 0.2);
  dialog->canvas()->setScale(8);
  dialog->zoom(1.25);
  EXPECT_DOUBLE_EQ(dialog->canvas()->scale(), 8.0);
  press(barButton(dialog, QStringLiteral("重置缩放")));
  EXPECT_DOUBLE_EQ(dialog->canvas()->scale(), 1.0);

  // A click on the barrier closes the preview.
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
  // Waits for deletion, not just hiding, since the dialog may be deleted later from the event
  // loop.
  QTRY_TRUE(dialog.isNull());

  // One image: both paging buttons are disabled; "关闭" closes.
  dialog = showImagePreview(page, shell->services(), {first}, 0);
  QTRY_TRUE(dialog && dialog->isVisible());
  EXPECT_FALSE(barButton(dialog, QStringLiteral("上一张"))->isEnabled());
  EXPECT_FALSE(barButton(dialog, QStringLiteral("下一张"))->isEnabled());
  press(barButton(dialog, QStringLiteral("关闭")));
  QTRY_TRUE(dialog.isNull());
}

TEST_F(FileToolFrameUiTest, ContextMenuSavesACopyAndCopiesTheImage) {
  const QString image = files.file(QStringLiteral("page-1.png"));
  writeImage(image);
  const QString target = files.file(QStringLiteral("export"));
  ASSERT_TRUE(QDir().mkpath(target));
  // A file of the same name already waits in the target folder, so saving must pick a free name,
  // page-1-2.png, instead of overwriting it.
  writeImage(target + QStringLiteral("/page-1.png"));
  FakeHost host({kDirectoryPickerChannel, kSystemFileLauncherChannel});
  // The picker answers the target folder, and copyImage answers true, on which the success toast
  // at the end depends.
  host.answer = [&](const HostMethodCall& call) {
    if (call.method == QStringLiteral("pickDirectory")) return HostAnswer::ofValue(QVariantMap{{"path", target}});
    if (call.method == QStringLiteral("copyImage")) return HostAnswer::ofValue(true);
    return HostAnswer::ofValue();
  };

  // The call returns while the menu is still open, so the test can find it and trigger its
  // entries.
  showImageFileContextMenu(page, shell->services(), image, page->mapToGlobal(QPoint(40, 40)));
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* action : menu->actions()) entries.append(action->isSeparator() ? QStringLiteral("|") : action->text());
  EXPECT_EQ(entries, (QStringList{QStringLiteral("复制图片"), QStringLiteral("另存为..."), QStringLiteral("|"),
                                  QStringLiteral("在文件夹中显示")}));
  menuAction(menu, QStringLiteral("另存为..."))->trigger();
  // Triggering an action from code does not close its menu. It is closed here so that the next
  // search finds only the new one.
  menu->close();
  // The file is written asynchronously and the toast follows, so both are polled.
  QTRY_TRUE(QFileInfo::exists(target + QStringLiteral("/page-1-2.png")));
  QTRY_EQ(toast(), QStringLiteral("图片已另存为 page-1-2.png。"));
  bool asked = false;
  bool cleared = false;
  // Looks for the calls by method without fixing their order or number: the picker must have shown
  // the export prompt, and folder access must have been ended.
  for (const auto& call : host.calls) {
    if (call.method == QStringLiteral("pickDirectory")) {
      asked = call.arguments->value(QStringLiteral("prompt")).toString() == QStringLiteral("选择导出位置");
    }
    if (call.method == QStringLiteral("clearActiveExportDirectoryAccess")) cleared = true;
  }
  EXPECT_TRUE(asked);
  EXPECT_TRUE(cleared);

  showImageFileContextMenu(page, shell->services(), image, page->mapToGlobal(QPoint(40, 40)));
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  menuAction(menu, QStringLiteral("复制图片"))->trigger();
  menu->close();
  QTRY_EQ(toast(), QStringLiteral("图片已复制。"));
}

TEST_F(FileToolFrameUiTest, ExportSequenceEndsAccessAndClearsTheFlagWhateverTheWorkThrows) {
  FakeHost host({kDirectoryPickerChannel});
  const QString target = files.path();
  host.answer = [&](const HostMethodCall& call) {
    if (call.method == QStringLiteral("pickDirectory")) {
      // With a bookmark in the answer, the export first has to activate it; the branch below
      // grants that by returning a path.
      return HostAnswer::ofValue(QVariantMap{{"path", target}, {"bookmarkBase64", QString::fromLatin1(target.toUtf8().toBase64())}});
    }
    if (call.method == QStringLiteral("activateExportDirectoryBookmark")) {
      return HostAnswer::ofValue(QVariantMap{{"path", target}});
    }
    return HostAnswer::ofValue();
  };
  QList<bool> flags;
  // The work throws an exception that is no file-system error, so a handler for those alone would
  // miss it. The busy flag must still go up and come down, and the failure text is shown instead
  // of the success message.
  await(runFileToolExport<int>(
      page, shell->services(), QStringLiteral("it_tools.test_export"), [&](bool on) { flags.append(on); },
      [](const QString&) -> int { throw std::logic_error("not a file-system error"); },
      [](int) { return QStringLiteral("done"); }, QStringLiteral("导出失败。")));
  EXPECT_EQ(flags, (QList<bool>{true, false}));
  EXPECT_EQ(toast(), QStringLiteral("导出失败。"));
  ASSERT_FALSE(host.calls.empty());
  // Access ends as the very last host call, after the work has failed.
  EXPECT_EQ(host.calls.back().method, QStringLiteral("clearActiveExportDirectoryAccess"));

  // Access refused: a toast, no export, no flag.
  flags.clear();
  // Activation is no longer given a path: the call falls through to the empty answer, which the
  // export treats as a refusal.
  host.answer = [&](const HostMethodCall& call) {
    if (call.method == QStringLiteral("pickDirectory")) {
      return HostAnswer::ofValue(QVariantMap{{"path", target}, {"bookmarkBase64", QStringLiteral("Ym9vaw==")}});
    }
    return HostAnswer::ofValue();
  };
  await(runFileToolExport<int>(
      page, shell->services(), QStringLiteral("it_tools.test_export"), [&](bool on) { flags.append(on); },
      [](const QString&) { return 1; }, [](int) { return QStringLiteral("done"); }, QStringLiteral("导出失败。")));
  // The flag is raised only once access is granted, so a refusal leaves nothing to reset.
  EXPECT_TRUE(flags.isEmpty());
  EXPECT_EQ(toast(), QStringLiteral("无法获得所选目录的导出权限。"));
}
