#include "crawler/ui/crawler.h"

namespace {

// Temporary: today's chips and rows, until the kit's chip and row carry them.
constexpr const char* kKitMend = kKitMendReason;
constexpr const char* kDragHandle = "a drag handle with no move actions: reordering needs a pointer";
constexpr const char* kTabTrap = "a multi-line field takes Tab and Ctrl+Tab as text: the keyboard cannot leave it";
constexpr const char* kShownAlready = "the tool shows the result of its input as it is typed: pressing again changes nothing";

}  // namespace

// The one table of what the crawl knowingly spares, each with its reason. A page is a route's
// name or "tool:<id>"; "cycle" and "order" are the page's Tab walk as a whole.
const std::vector<CrawlException>& crawlExceptions() {
  static const std::vector<CrawlException> table = {
      // Navigator: the spaces pane's rows, the tag chips, the link tiles.
      {"navigator", "工作", "action", kKitMend},
      {"navigator", "工作", "tab", kKitMend},
      {"navigator", "个人", "action", kKitMend},
      {"navigator", "个人", "tab", kKitMend},
      {"navigator", "#*", "toggle", kKitMend},
      {"navigator", "全部标签", "toggle", kKitMend},
      {"navigator", "文档", "tab", kKitMend},
      // The tools' tab chips (a single tab's chip bears the tool's title).
      {"itTools", "标签*", "toggle", kKitMend},
      {"tool:*", "标签*", "toggle", kKitMend},
      {"tool:tool-file-checksum", "文件校验", "toggle", kKitMend},
      {"tool:tool-image-collage", "图片拼接", "toggle", kKitMend},
      {"tool:tool-image-metadata", "图片元数据清理", "toggle", kKitMend},
      {"tool:tool-image-palette", "图片颜色提取", "toggle", kKitMend},
      {"tool:tool-image-transform", "图片压缩与转换", "toggle", kKitMend},
      {"tool:tool-pdf-text", "PDF 信息与文字提取", "toggle", kKitMend},
      {"tool:tool-pdf-to-image", "PDF 转图片", "toggle", kKitMend},
      {"tool:tool-qr-code", "二维码生成", "toggle", kKitMend},
      // The tool cards' choice chips.
      {"tool:tool-port", "UDP", "toggle", kKitMend},
      {"tool:tool-port", "TCP", "toggle", kKitMend},
      {"tool:tool-hash", "MD5", "toggle", kKitMend},
      {"tool:tool-hash", "SHA1", "toggle", kKitMend},
      {"tool:tool-hash", "SHA256", "toggle", kKitMend},
      {"tool:tool-hash", "SHA512", "toggle", kKitMend},
      {"tool:tool-hash", "bcrypt 哈希", "toggle", kKitMend},
      {"tool:tool-hash", "bcrypt 校验", "toggle", kKitMend},
      {"tool:tool-hash", "小写", "toggle", kKitMend},
      {"tool:tool-uuid", "UUID v4", "toggle", kKitMend},
      {"tool:tool-uuid", "UUID v7", "toggle", kKitMend},
      {"tool:tool-uuid", "小写", "toggle", kKitMend},
      {"tool:tool-jwt", "解析 Token", "toggle", kKitMend},
      {"tool:tool-jwt", "生成 Token", "toggle", kKitMend},
      {"tool:tool-password-generator", "排除易混淆字符", "toggle", kKitMend},
      {"tool:tool-password-generator", "特殊符号", "toggle", kKitMend},
      {"tool:tool-password-generator", "大写", "toggle", kKitMend},
      {"tool:tool-password-generator", "小写", "toggle", kKitMend},
      {"tool:tool-password-generator", "数字", "toggle", kKitMend},
      {"tool:tool-password-generator", "每类至少一个", "toggle", kKitMend},
      {"tool:tool-dice", "D*", "toggle", kKitMend},
      {"tool:tool-random", "整数", "toggle", kKitMend},
      {"tool:tool-random", "小数", "toggle", kKitMend},
      {"tool:tool-random", "排序", "toggle", kKitMend},
      {"tool:tool-random", "去重", "toggle", kKitMend},
      // Segmented choices that take no keyboard focus; rows and painted items without actions.
      {"boards", "四象限", "tab", kKitMend},
      {"schedule", "月", "tab", kKitMend},
      {"schedule", "周", "tab", kKitMend},
      {"schedule", "日", "tab", kKitMend},
      {"schedule", "*", "action", kKitMend},  // the month view's event previews
      {"schedule", "*", "tab", kKitMend},
      {"canvases", "", "name", kKitMend},  // the canvas rows
      // Drag handles.
      {"boards", "", "name", kDragHandle},
      {"boards", "", "action", kDragHandle},
      {"boards", "", "tab", kDragHandle},
      {"navigator", "拖动排序", "action", kDragHandle},
      {"navigator", "拖动排序", "tab", kDragHandle},
      {"settings", "拖动排序", "action", kDragHandle},
      {"settings", "拖动排序", "tab", kDragHandle},
      // Tab walks out of order.
      {"rail", "", "order", "设置 and 快速创建 follow the page in the focus chain"},
      {"notes", "", "order", "the rail comes between the pane's search field and the pane"},
      {"navigator", "", "order", "the space rows' menu buttons follow the page in the focus chain"},
      // Multi-line tool inputs.
      {"itTools", "JSON 输入", "tab", kTabTrap},
      {"tool:tool-json", "JSON 输入", "tab", kTabTrap},
      {"tool:tool-url-encode", "URL 输入", "tab", kTabTrap},
      {"tool:tool-time", "自动解析输入", "tab", kTabTrap},
      {"tool:tool-regex", "样本文本", "tab", kTabTrap},
      {"tool:tool-cron", "Cron 表达式", "tab", kTabTrap},
      {"tool:tool-http", "Headers", "tab", kTabTrap},
      {"tool:tool-http", "Body", "tab", kTabTrap},
      {"tool:tool-jwt", "Token 输入", "tab", kTabTrap},
      {"tool:tool-hash", "输入要计算摘要的文本", "tab", kTabTrap},
      {"tool:tool-base64", "Base64 输入", "tab", kTabTrap},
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
