// The "tool-json" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/json/json_tool_tab_state.h"

namespace {

// The template text is itself valid JSON: run through the formatter it is labelled as an object
// with 3 keys. Its quotes and line breaks are escaped for C++ only.
ITToolItem entry() {
  return {
      .title = QStringLiteral("JSON"),
      .summary = QStringLiteral("用来格式化、压缩、校验和比对 JSON，是联调时最常用的通用工具。"),
      .status = QStringLiteral("ready"),
      .favorite = true,
      .platform = QStringLiteral("Desktop / 双栏编辑"),
      .runMode = QStringLiteral("原始文本 + 格式化 / Diff"),
      .tags = {QStringLiteral("JSON"), QStringLiteral("Pretty"), QStringLiteral("Diff")},
      .templateLabel = QStringLiteral("payload.json"),
      .templateText = QStringLiteral("{\n  \"module\": \"it-tools\",\n  \"enabled\": true,\n  \"features\": [\"json\", \"url-encode\", \"regex\"]\n}"),
      .outputPreview = QStringLiteral("格式化完成\n- 结构有效\n- 发现 1 处字段差异\n- 可继续做 Diff 高亮"),
      .safeInputHint = QStringLiteral("默认只建议放脱敏返回体，不直接粘贴长期保存的真实敏感响应。"),
      .lastRunAt = QStringLiteral("2026-03-31 14:08"),
      .lastEditedAt = QStringLiteral("2026-03-31 13:46"),
      .notes = {QStringLiteral("后续可补 JSON 树视图和一键复制格式化结果。"), QStringLiteral("这一项适合作为默认落点。")},
      .recentRuns = {{QStringLiteral("2026-03-31 14:08"), QStringLiteral("formatted"), QStringLiteral("联调响应格式化 · 4 ms")}, {QStringLiteral("2026-03-31 11:26"), QStringLiteral("diff found"), QStringLiteral("测试环境配置比对")}},
  };
}

// The helper builds the record for JsonToolTabState under the key "jsonTabs". The flag is set on
// that value before it is returned, so the registration receives it complete.
ItToolTabStateKind tabState() {
  ItToolTabStateKind kind = itToolTabStateKind<JsonToolTabState>("jsonTabs");
  kind.skipsNonObjectRecords = true;
  return kind;
}

// The entry is passed as a function, but tabState() is called right here during static
// initialisation, so it should not depend on globals of other source files, whose order of setup
// is not fixed. The two ranks are separate fields that happen to be equal.
const ItToolRegistration registration({.id = QStringLiteral("tool-json"),
                                         .category = "tool-category-general",
                                         .rank = 10,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 10});

}  // namespace
