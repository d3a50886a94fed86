// The "tool-qr-code" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// Designated initialisers have to follow the order in which ITToolItem declares its fields, so a
// new one goes in at its declared place, not simply at the end.
ITToolItem entry() {
  return {
      .title = QStringLiteral("二维码生成"),
      .summary = QStringLiteral("将文本、URL 或 Wi-Fi 配置生成二维码，支持预览与 PNG 导出。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / Mobile / 本地生成"),
      .runMode = QStringLiteral("输入文本、URL 或 Wi-Fi 配置 + 预览 + 导出 PNG"),
      .tags = {QStringLiteral("二维码"), QStringLiteral("QR"), QStringLiteral("Wi-Fi"), QStringLiteral("URL")},
      .templateLabel = QStringLiteral("输入要编码的内容"),
      .templateText = QStringLiteral("支持文本、完整 URL 和 Wi-Fi 网络配置。"),
      .outputPreview = QStringLiteral("生成可缩放二维码；桌面端可导出 PNG。"),
      .safeInputHint = QStringLiteral("二维码内容只在本机生成；Wi-Fi 密码不会写入运行历史。"),
      .lastEditedAt = QStringLiteral("2026-09-29 10:00"),
      .notes = {QStringLiteral("二维码生成不联网；扫描识别不在此工具范围内。")},
  };
}

// Constructing this object at static initialisation is what registers the tool; no function here
// has to be called. The entry is handed over as a function, not as a finished item. Nothing refers
// to the object by name, so a linker may drop it from a static library.
const ItToolRegistration registration({.id = QStringLiteral("tool-qr-code"),
                                         .category = "tool-category-general",
                                         .rank = 140,
                                         .entry = entry});

}  // namespace
