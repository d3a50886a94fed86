// Every control of every page and every tool, walked as a screen reader user walks them: each is
// named, does through its accessible action what a click does, and is reached by Tab.
#include "crawler/ui/crawl_fixture.h"

namespace {

class CrawlFrame : public CrawlerTest {};
class CrawlWorkPages : public CrawlerTest {};
class CrawlRecordPages : public CrawlerTest {};
class CrawlToolsFirst : public CrawlerTest {};
class CrawlToolsSecond : public CrawlerTest {};
class CrawlToolsThird : public CrawlerTest {};
class CrawlToolsFourth : public CrawlerTest {};

TEST_F(CrawlFrame, RailOverviewAndSettings) {
  open(WorkspaceRoute::overview);
  crawler_->crawlPage(QStringLiteral("rail"), {static_cast<QWidget*>(shell_->rail())},
                      backTo(WorkspaceRoute::overview));
  crawlRoute(WorkspaceRoute::overview);
  crawlRoute(WorkspaceRoute::settings);
}

TEST_F(CrawlWorkPages, BoardsNotesStickiesSchedule) {
  for (const WorkspaceRoute route :
       {WorkspaceRoute::boards, WorkspaceRoute::notes, WorkspaceRoute::stickies, WorkspaceRoute::schedule}) {
    crawlRoute(route);
  }
}

TEST_F(CrawlRecordPages, NavigatorPasswordsCanvasesResources) {
  for (const WorkspaceRoute route : {WorkspaceRoute::navigator, WorkspaceRoute::passwords,
                                     WorkspaceRoute::canvases, WorkspaceRoute::resources}) {
    crawlRoute(route);
  }
}

// The tools in catalogue order, six to a suite.
TEST_F(CrawlToolsFirst, MenuAndTools1To6) {
  crawlRoute(WorkspaceRoute::itTools);
  crawlTools(0, 6);
}

TEST_F(CrawlToolsSecond, Tools7To12) { crawlTools(6, 12); }

TEST_F(CrawlToolsThird, Tools13To18) { crawlTools(12, 18); }

TEST_F(CrawlToolsFourth, ToolsFrom19) { crawlTools(18, 1000); }

}  // namespace
