// The "tool-image-palette" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// Handed to the registration below as a function, so the texts are built when it is called, not
// while the registration object is set up.
ITToolItem entry() {
  return {
      .title = QStringLiteral("图片颜色提取"),
      .summary = QStringLiteral("从本机图片提取主色与调色板，复制 HEX、RGB 或 CSS 变量。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 轻量本地处理"),
      .runMode = QStringLiteral("拖入图片 + 提取主色 + 复制颜色值"),
      .tags = {QStringLiteral("图片"), QStringLiteral("颜色"), QStringLiteral("调色板"), QStringLiteral("HEX")},
      .templateLabel = QStringLiteral("拖入或选择图片"),
      .templateText = QStringLiteral("采样图片可见像素，在本地提取主要颜色。"),
      .outputPreview = QStringLiteral("显示主色、HEX、RGB、占比及可复制的 CSS 变量。"),
      .safeInputHint = QStringLiteral("图片仅在本机内存中解码采样，不会上传或修改原图。"),
      .lastEditedAt = QStringLiteral("2026-09-29 10:00"),
      .notes = {QStringLiteral("颜色为快速量化采样结果，适合设计取色和主题参考。")},
  };
}

// Constructing this static object does the registering, so nothing here calls it by name. The id
// is the same string under which image_palette_card.cpp registers its card factory; keep the two
// equal when renaming.
const ItToolRegistration registration({.id = QStringLiteral("tool-image-palette"),
                                         .category = "tool-category-general",
                                         .rank = 120,
                                         .entry = entry});

}  // namespace
