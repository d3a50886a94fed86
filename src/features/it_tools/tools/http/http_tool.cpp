// The "tool-http" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/http/http_tool_tab_state.h"

namespace {

// The card's example button passes templateText to parseHttpTemplate, so the text has to stay a
// request line, then header lines, then a body. Here that is the POST line, the Content-Type line
// and the JSON object.
ITToolItem entry() {
  return {
      .title = QStringLiteral("HTTP 调试"),
      .summary = QStringLiteral("把 URL、Headers、Body 和响应摘要收在一个工作台里，减少接口联调时来回切换。"),
      .status = QStringLiteral("ready"),
      .favorite = true,
      .platform = QStringLiteral("Desktop / 请求工作台"),
      .runMode = QStringLiteral("请求模板 + 响应预览"),
      .tags = {QStringLiteral("HTTP"), QStringLiteral("Header"), QStringLiteral("JSON")},
      .templateLabel = QStringLiteral("POST /auth/login"),
      .templateText = QStringLiteral("POST https://api.sample.test/auth/login\nContent-Type: application/json\n{\n  \"email\": \"dev@sample.test\",\n  \"password\": \"••••••••\"\n}"),
      .outputPreview = QStringLiteral("200 OK\ntraceId: req_94b2a\n{\n  \"session\": \"local-preview\",\n  \"mfaRequired\": false\n}"),
      .safeInputHint = QStringLiteral("敏感 Header / Token 仅作本地临时输入，不在原型数据里持久保存真实值。"),
      .lastRunAt = QStringLiteral("2026-03-31 14:20"),
      .lastEditedAt = QStringLiteral("2026-03-31 14:02"),
      .notes = {QStringLiteral("后续可接环境切换、状态码高亮和响应时间线。")},
      .recentRuns = {{QStringLiteral("2026-03-31 14:20"), QStringLiteral("200 OK"), QStringLiteral("登录模板回放 · 412 ms")}},
  };
}

// The template argument fixes the class of this tool's records. HttpToolEditors casts to that
// class without a check, so the two have to change together.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<HttpToolTabState>("httpTabs");
}

// Constructed during static initialisation, before main. entry is handed over as a function, while
// tabState() is called right here. The id is the same "tool-http" that the card and the editors
// register under.
const ItToolRegistration registration({.id = QStringLiteral("tool-http"),
                                         .category = "tool-category-network",
                                         .rank = 10,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 70});

}  // namespace
