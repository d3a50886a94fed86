#include "crawler/ui/crawler.h"

namespace {

constexpr const char* kNextRun = "the option goes to the tab's state; the page shows it at the next run";
constexpr const char* kShownAlready = "the tool shows the result of its input as it is typed: pressing again changes nothing";

}  // namespace

// The one table of what the crawl knowingly spares, each with its reason. A page is a route's
// name or "tool:<id>"; "cycle" and "order" are the page's Tab walk as a whole.
const std::vector<CrawlException>& crawlExceptions() {
  static const std::vector<CrawlException> table = {
      // What the seeded root or the crawl's order leaves with nothing to change.
      {"navigator", "拖动排序", "press", "the crawl moves the first row: it cannot move up"},
      {"canvases", "拖动排序", "press", "the crawl moves the first row: it cannot move up"},
      {"settings", "拖动排序", "press", "the crawl moves the first row: it cannot move up"},
      {"boards", "拖动排序", "press", "each seeded board stands alone in its column: it cannot move up or down"},
      {"navigator", "仅看收藏", "toggle", "no seeded link is starred: the filter shows the same tiles"},
      {"schedule", "今天", "press", "the schedule shows today already"},
      {"tool:tool-uuid", "小写", "toggle", "the chip names the case it switches to: after a Toggle it is 大写, another control to the crawl"},
      {"tool:tool-password-generator", "*", "toggle", kNextRun},
      {"tool:tool-random", "排序", "toggle", kNextRun},
      {"tool:tool-random", "去重", "toggle", kNextRun},
      // Presses with nothing left to change.
      {"resources", "主机管理", "press", "the view shown already: pressing it again changes nothing"},
      {"tool:tool-json", "压缩", "press", kShownAlready},
      {"tool:tool-regex", "运行", "press", kShownAlready},
      {"tool:tool-json", "校验", "press", kShownAlready},
      {"tool:tool-json", "去转义", "press", kShownAlready},
      {"tool:tool-url-encode", "解码", "press", kShownAlready},
      {"tool:tool-url-encode", "交换", "press", "input and output are the same sample: swapping changes nothing"},
      {"tool:tool-base64", "解码", "press", kShownAlready},
      {"tool:tool-time", "填入当前时间", "press", "the test's clock stands still: the field holds that time already"},
  };
  return table;
}
