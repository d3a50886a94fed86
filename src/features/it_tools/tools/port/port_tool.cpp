// The "tool-port" tool: its catalogue entry and its tab record, registered.
#include "features/it_tools/domain/it_tool_registry.h"
#include "features/it_tools/tools/port/port_tool_tab_state.h"

namespace {

// Everything here is literal text: the sample output, the timestamps and the one recent run are
// fixed and need no probe. The template text does not fill a new tab either, since
// PortToolTabState::fromTool ignores the item it is given.
ITToolItem entry() {
  return {
      .title = QStringLiteral("网络端口查询"),
      .summary = QStringLiteral("指定 Host 和 Port 做网络端口探测，支持区分 TCP / UDP 两种协议。"),
      .status = QStringLiteral("beta"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 网络探测"),
      .runMode = QStringLiteral("Host + Port + 协议查询"),
      .tags = {QStringLiteral("端口"), QStringLiteral("TCP"), QStringLiteral("UDP")},
      .templateLabel = QStringLiteral("localhost:3000"),
      .templateText = QStringLiteral("Host: 127.0.0.1\nPort: 3000\nProtocol: TCP"),
      .outputPreview = QStringLiteral("协议：TCP\n目标：127.0.0.1:3000\n连接结果：可达\n耗时：6 ms"),
      .safeInputHint = QStringLiteral("用于网络端口探测，不读取本地进程明细或敏感配置文件。"),
      .lastRunAt = QStringLiteral("2026-03-31 09:02"),
      .lastEditedAt = QStringLiteral("2026-03-31 08:50"),
      .notes = {QStringLiteral("默认 Host 为空时按本机处理，UDP 结果会明确说明探测局限。")},
      .recentRuns = {{QStringLiteral("2026-03-31 09:02"), QStringLiteral("tcp-open"), QStringLiteral("127.0.0.1:3000 / 6 ms")}},
  };
}

ItToolTabStateKind tabState() {
  return itToolTabStateKind<PortToolTabState>("portTabs");
}

// Its constructor runs during static initialisation, so the tool is registered without a call from
// elsewhere. The entry function itself is passed, while tabState() is evaluated here. The id has
// to stay equal to the "tool-port" literals used by the card and the editors, because the parts
// are tied together by that string alone.
const ItToolRegistration registration({.id = QStringLiteral("tool-port"),
                                         .category = "tool-category-network",
                                         .rank = 30,
                                         .entry = entry,
                                         .tabState = tabState(),
                                         .tabStateRank = 90});

}  // namespace
