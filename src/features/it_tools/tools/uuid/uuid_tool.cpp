// The "tool-uuid" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/uuid/uuid_tool_tab_state.h"

namespace {

// The template text names the same starting values that clearTool restores, v4 and a count of 1.
// The preview is a fixed sample in version 4 form: its third group starts with 4 and its fourth
// with a.
ITToolItem entry() {
  return {
      .title = QStringLiteral("UUID 生成"),
      .summary = QStringLiteral("生成常见 UUID 版本，当前支持 v4 和 v7，适合本地联调、数据造数和日志链路排查。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 标识生成"),
      .runMode = QStringLiteral("版本切换 + 批量生成"),
      .tags = {QStringLiteral("UUID"), QStringLiteral("v4"), QStringLiteral("v7")},
      .templateLabel = QStringLiteral("uuid-demo"),
      .templateText = QStringLiteral("version=v4\ncount=1"),
      .outputPreview = QStringLiteral("550e8400-e29b-41d4-a716-446655440000"),
      .safeInputHint = QStringLiteral("只在本地生成随机标识，不依赖账号、密钥或业务敏感数据。"),
      .lastEditedAt = QStringLiteral("2026-04-25 16:30"),
      .notes = {QStringLiteral("默认只做 v4 和 v7，两种已经覆盖大多数开发联调场景。")},
  };
}

// Starts from the common kind for UuidToolTabState and changes only the flag below.
ItToolTabStateKind tabState() {
  ItToolTabStateKind kind = itToolTabStateKind<UuidToolTabState>("uuidTabs");
  kind.opensMoreTabs = false;  // one tab of the tool is enough
  return kind;
}

// The id is the key shared with the card and editors registrations, so it must change in all of
// them at once. rank and tabStateRank are separate values and need not match, as 60 and 140 show
// here.
const ItToolRegistration registration({.id = QStringLiteral("tool-uuid"),
                                         .category = "tool-category-general",
                                         .rank = 60,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 140});

}  // namespace
