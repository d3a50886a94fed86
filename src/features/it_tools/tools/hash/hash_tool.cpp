// The "tool-hash" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/hash/hash_tool_tab_state.h"

namespace {

// The preview and the template text are fixed literals, so building the entry hashes nothing.
ITToolItem entry() {
  return {
      .title = QStringLiteral("摘要 / 密码"),
      .summary = QStringLiteral("统一处理 MD5、SHA 系列和 bcrypt 哈希 / 校验，适合做本地摘要比对与密码验证。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本地安全辅助"),
      .runMode = QStringLiteral("算法切换 + 本地摘要 / bcrypt 校验"),
      .tags = {QStringLiteral("MD5"), QStringLiteral("SHA256"), QStringLiteral("bcrypt")},
      .templateLabel = QStringLiteral("workspace-local-demo"),
      .templateText = QStringLiteral("workspace-local-demo"),
      .outputPreview = QStringLiteral("md5: 52f1b7...\nsha256: 3b68d1...\nbcrypt: $2b$10$..."),
      .safeInputHint = QStringLiteral("摘要和 bcrypt 都是单向处理，不支持还原明文；敏感文本仅在本地内存中计算。"),
      .lastEditedAt = QStringLiteral("2026-04-12 15:10"),
      .notes = {QStringLiteral("统一入口更轻量，避免把 MD5、SHA、bcrypt 拆成多个零散工具。")},
  };
}

// The card casts a tab's record to this type and drops a run's result when the cast gives null,
// and the editors cast without a check, so all of them must agree on the class named here.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<HashToolTabState>("hashTabs");
}

// A namespace-scope object, constructed at program start without a call from elsewhere. The id
// "tool-hash" is also the key under which the card and the editors register, so it must change in
// all of them together.
const ItToolRegistration registration({.id = QStringLiteral("tool-hash"),
                                         .category = "tool-category-security",
                                         .rank = 20,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 100});

}  // namespace
