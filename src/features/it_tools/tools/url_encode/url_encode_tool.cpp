// The "tool-url-encode" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/url_encode/url_encode_tool_tab_state.h"

namespace {

// The preview is the template text in component mode, written out by hand: ":" gives %3A, "/"
// gives %2F, while "." and "-" stay. A new template needs a new preview. The card also shows
// templateText as the input placeholder.
ITToolItem entry() {
  return {
      .title = QStringLiteral("URL Encode"),
      .summary = QStringLiteral("处理 query、callback、redirect_uri 这类参数时快速完成 Encode / Decode。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 双向转换"),
      .runMode = QStringLiteral("输入即转码 + 解码预览"),
      .tags = {QStringLiteral("URL"), QStringLiteral("Encode"), QStringLiteral("Decode")},
      .templateLabel = QStringLiteral("redirect_uri"),
      .templateText = QStringLiteral("https://local.sample.test/callback?source=desktop&tab=it-tools"),
      .outputPreview = QStringLiteral("https%3A%2F%2Flocal.sample.test%2Fcallback%3Fsource%3Ddesktop%26tab%3Dit-tools"),
      .safeInputHint = QStringLiteral("只缓存最近一次摘要，避免把完整敏感参数长期留在工作台里。"),
      .lastRunAt = QStringLiteral("2026-03-31 13:40"),
      .lastEditedAt = QStringLiteral("2026-03-31 12:58"),
      .notes = {QStringLiteral("后续可加 Base64、Unicode 等常见文本转换快捷入口。")},
      .recentRuns = {{QStringLiteral("2026-03-31 13:40"), QStringLiteral("encoded"), QStringLiteral("OAuth 回跳参数转换")}},
  };
}

// Starts from the common kind for UrlToolTabState and changes one flag. "urlTabs" is a name of its
// own, separate from the tool id.
ItToolTabStateKind tabState() {
  ItToolTabStateKind kind = itToolTabStateKind<UrlToolTabState>("urlTabs");
  kind.skipsNonObjectRecords = true;
  return kind;
}

// The id must equal the one used by the card and editors registrations. entry is passed as a
// function, while tabState() is called right here.
const ItToolRegistration registration({.id = QStringLiteral("tool-url-encode"),
                                         .category = "tool-category-general",
                                         .rank = 20,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 20});

}  // namespace
