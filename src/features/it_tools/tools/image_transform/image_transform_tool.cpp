// The "tool-image-transform" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// Fields left out here, such as the last run time, keep the defaults of the item type. The note
// about 1920 pixels and quality 82 repeats the start values of ImageTransformCard's members as
// plain text, so a change there has to be made here as well.
ITToolItem entry() {
  return {
      .title = QStringLiteral("图片压缩与转换"),
      .summary = QStringLiteral("批量缩放图片、压缩体积并转换为 JPEG、PNG 或 WebP，全程本地处理。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 轻量本地处理"),
      .runMode = QStringLiteral("拖入图片 + 尺寸 / 格式 / 质量 + 批量导出"),
      .tags = {QStringLiteral("图片"), QStringLiteral("压缩"), QStringLiteral("缩放"), QStringLiteral("WebP")},
      .templateLabel = QStringLiteral("拖入或选择图片"),
      .templateText = QStringLiteral("支持 JPEG、PNG、WebP、GIF、BMP、TIFF。"),
      .outputPreview = QStringLiteral("结果先生成临时预览，确认后可导出到指定目录。"),
      .safeInputHint = QStringLiteral("图片只在本机处理，未点击导出前不会写入用户指定目录。"),
      .lastEditedAt = QStringLiteral("2026-09-27 10:00"),
      .notes = {QStringLiteral("默认最长边限制为 1920 像素、JPEG 质量 82。"), QStringLiteral("处理会校正常见 EXIF 旋转信息。")},
  };
}

// The id is also the one ImageTransformCard and its card registration use. The entry is passed as
// a function rather than a built item.
const ItToolRegistration registration({.id = QStringLiteral("tool-image-transform"),
                                         .category = "tool-category-general",
                                         .rank = 80,
                                         .entry = entry});

}  // namespace
