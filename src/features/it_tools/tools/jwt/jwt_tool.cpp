// The "tool-jwt" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/jwt/jwt_tool_tab_state.h"

namespace {

// The tool's catalogue entry, made wholly of literals: the run times, the preview and the sample
// token are display text, not results of a parse. Designated initialisers must stay in the order
// in which ITToolItem declares its fields.
ITToolItem entry() {
  return {
      .title = QStringLiteral("JWT 解析"),
      .summary = QStringLiteral("只做本地解析和过期时间检查，不负责保存或传播真实 Token。"),
      .status = QStringLiteral("draft"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 只读解析"),
      .runMode = QStringLiteral("Token 粘贴 + 头部 / 载荷拆解"),
      .tags = {QStringLiteral("JWT"), QStringLiteral("Claims"), QStringLiteral("鉴权")},
      .templateLabel = QStringLiteral("local-preview-token"),
      .templateText = QStringLiteral("eyJhbGciOi...local-preview...signature"),
      .outputPreview = QStringLiteral("alg: HS256\nsub: demo-user\nexp: 2026-03-31 16:00:00 CST"),
      .safeInputHint = QStringLiteral("正式实现必须默认掩码显示，只允许用户主动展开局部字段。"),
      .lastRunAt = QStringLiteral("2026-03-31 10:36"),
      .lastEditedAt = QStringLiteral("2026-03-31 09:58"),
      .notes = {QStringLiteral("这一项的风险提示要更强，默认就应该走脱敏和临时态。")},
      .recentRuns = {{QStringLiteral("2026-03-31 10:36"), QStringLiteral("exp in 24m"), QStringLiteral("本地联调 Token 检查")}},
  };
}

// Ties the record type to the key "jwtTabs", which is a separate string from the tool id.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<JwtToolTabState>("jwtTabs");
}

// Constructed during static initialisation, so being linked into the program is what registers the
// tool. tabState() runs at that point, while entry is handed over as a function.
const ItToolRegistration registration({.id = QStringLiteral("tool-jwt"),
                                         .category = "tool-category-security",
                                         .rank = 40,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 120});

}  // namespace
