// The "tool-local-port" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/local_port/local_port_tool_tab_state.h"

namespace {

// Fixed display texts for the catalogue. outputPreview is a written sample; no process is looked
// up for it. The designated initialisers must follow the order in which ITToolItem declares its
// members.
ITToolItem entry() {
  return {
      .title = QStringLiteral("本地进程分析"),
      .summary = QStringLiteral("通过 PID、进程名或应用名模糊匹配本地进程，并输出详细运行信息。"),
      .status = QStringLiteral("beta"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本机诊断"),
      .runMode = QStringLiteral("PID / 进程名输入 + 进程详情分析"),
      .tags = {QStringLiteral("PID"), QStringLiteral("进程"), QStringLiteral("命令行")},
      .templateLabel = QStringLiteral("SampleEditor"),
      .templateText = QStringLiteral("Query: SampleEditor\nMode: fuzzy process match"),
      .outputPreview = QStringLiteral("1. SampleEditor.exe\n   PID：1380\n   路径：C:\\Program Files\\SampleEditor\\SampleEditor.exe\n   已运行：3小时12分"),
      .safeInputHint = QStringLiteral("命令行展示会做脱敏处理，避免直接暴露可能的敏感启动参数。"),
      .lastEditedAt = QStringLiteral("2026-04-11 16:20"),
      .notes = {QStringLiteral("当前实现基于 Windows 进程与网络命令，后续可继续补充跨平台支持。")},
  };
}

// Ties the record type to the name "localPortTabs", which is spelled out here and not derived from
// the tool id, so changing one does not change the other.
ItToolTabStateKind tabState() {
  return itToolTabStateKind<LocalPortToolTabState>("localPortTabs");
}

// Runs during static initialisation. entry is handed over as a function, while tabState() is
// called right here. The id must match the one the card and the editors register under, and rank
// and tabStateRank are independent numbers.
const ItToolRegistration registration({.id = QStringLiteral("tool-local-port"),
                                         .category = "tool-category-network",
                                         .rank = 40,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 60});

}  // namespace
