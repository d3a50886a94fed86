// The "tool-image-collage" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// Passed to the registration below as a function, not as a finished item. The notes restate the
// rules of ImageCollageBuilder::scaledSize (one width for a vertical strip, one height for a
// horizontal one, no cropping in a grid), so a change there needs a change here.
ITToolItem entry() {
  return {
      .title = QStringLiteral("图片拼接"),
      .summary = QStringLiteral("把多张图片按纵向、横向或网格布局拼成一张长图或拼图，全程本地处理。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 轻量本地处理"),
      .runMode = QStringLiteral("拖入图片 + 布局 / 间距 / 背景 + 导出拼图"),
      .tags = {QStringLiteral("图片"), QStringLiteral("拼接"), QStringLiteral("长图"), QStringLiteral("九宫格")},
      .templateLabel = QStringLiteral("拖入多张图片"),
      .templateText = QStringLiteral("支持拖入多张图片并调整顺序。"),
      .outputPreview = QStringLiteral("结果先生成临时预览，确认后导出为单张图片。"),
      .safeInputHint = QStringLiteral("图片只在本机处理，未点击导出前不会写入用户指定目录。"),
      .lastEditedAt = QStringLiteral("2026-09-27 10:30"),
      .notes = {QStringLiteral("纵向会统一宽度，横向会统一高度，网格保持比例不裁切。"), QStringLiteral("可设置图片顺序、间距与背景色。")},
  };
}

// Constructed during static initialisation, with no call needed from elsewhere. The card registers
// its factory under the same id string, so both must change together.
const ItToolRegistration registration({.id = QStringLiteral("tool-image-collage"),
                                         .category = "tool-category-general",
                                         .rank = 90,
                                         .entry = entry});

}  // namespace
