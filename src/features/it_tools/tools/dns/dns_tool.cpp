// The "tool-dns" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/dns/dns_tool_tab_state.h"

namespace {

// Fixed catalogue texts for the tool. The preview, the last run and the recent run are constants,
// not results of a lookup.
ITToolItem entry() {
  return {
      .title = QStringLiteral("DNS 检查"),
      .summary = QStringLiteral("把 A / AAAA / CNAME / TTL 汇总为排障卡片，适合值班时快速确认入口域名。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / CLI bridge"),
      .runMode = QStringLiteral("域名输入 + 解析预览"),
      .tags = {QStringLiteral("DNS"), QStringLiteral("TTL"), QStringLiteral("CNAME")},
      .templateLabel = QStringLiteral("api.sample.test"),
      .templateText = QStringLiteral("Host: api.sample.test\nResolvers: system + 1.1.1.1\nChecks: A / AAAA / CNAME"),
      .outputPreview = QStringLiteral("A 203.0.113.24\nCNAME edge.sample.test\nTTL 300"),
      .safeInputHint = QStringLiteral("只处理域名、IP 和解析结果，不展示任何鉴权头或证书原文。"),
      .lastRunAt = QStringLiteral("2026-03-31 12:42"),
      .lastEditedAt = QStringLiteral("2026-03-31 11:54"),
      .notes = {QStringLiteral("后续可以接 ping / traceroute / DNS-over-HTTPS 面板。")},
      .recentRuns = {{QStringLiteral("2026-03-31 12:42"), QStringLiteral("TTL 300"), QStringLiteral("生产域名解析正常")}},
  };
}

// Ties DnsToolTabState to the "dnsTabs" key. Tabs saved under that key depend on it staying the
// same.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<DnsToolTabState>("dnsTabs");
}

// Constructed during static initialisation, so the tool registers itself without a call from
// elsewhere. The entry is handed over as a function, while tabState() is called right here. The id
// has to equal the "tool-dns" that the card and the editors register under, because that string is
// what links the three.
const ItToolRegistration registration({.id = QStringLiteral("tool-dns"),
                                         .category = "tool-category-network",
                                         .rank = 20,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 80});

}  // namespace
