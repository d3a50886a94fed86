#pragma once

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/platform/directory_picker.h"
#include "features/it_tools/it_tools_actions.h"
#include "features/it_tools/presentation/file_drop_zone.h"
#include "it_tools/ui/it_tools_page_fixture.h"
#include "support/fake_host.h"

// A file tool's card shown in the tools page, with a private runtime folder for its temporary
// outputs, folders for the user's files and exports, and a host whose folder picker answers
// the export folder.
class FileToolCardTest : public ItToolsPageTest {
 protected:
  template <typename Card>
  Card* openFileTool(const QString& toolId) {
    ItToolsActions(controller).selectItTool(toolId);
    Card* shown = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = qobject_cast<Card*>(page->currentCard())) != nullptr; }, 5000));
    return shown;
  }
  static void dropFiles(FileDropZone* zone, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(zone, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(zone, &drop);
  }
  // The newest run of the tool in the catalogue: {result, detail}.
  std::pair<QString, QString> lastRun(const QString& toolId) const {
    const ITToolItem* tool = itToolDefinitionById(controller.state(), toolId);
    if (!tool || tool->recentRuns.empty()) return {};
    return {tool->recentRuns.front().result, tool->recentRuns.front().detail};
  }
  void answerExportFolder(const QString& folder) {
    host.answer = [folder](const HostMethodCall& call) {
      if (call.method == QStringLiteral("pickDirectory")) return HostAnswer::ofValue(QVariantMap{{"path", folder}});
      return HostAnswer::ofValue();
    };
  }
  int exportAccessEnds() const {
    int count = 0;
    for (const auto& call : host.calls) count += call.method == QStringLiteral("clearActiveExportDirectoryAccess");
    return count;
  }

  TempRoot files;
  TempRoot exports;
  TempRoot runtime;
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.path().toUtf8()};
  FakeHost host{{kDirectoryPickerChannel}};
};
