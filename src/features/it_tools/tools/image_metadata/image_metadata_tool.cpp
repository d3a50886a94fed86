// The "tool-image-metadata" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

ITToolItem entry() {
  return {
      .title = QStringLiteral("图片元数据清理"),
      .summary = QStringLiteral("查看图片尺寸与 EXIF 信息，并批量移除 GPS、设备、拍摄时间等元数据。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 轻量本地处理"),
      .runMode = QStringLiteral("拖入图片 + 查看 EXIF + 清理副本 + 导出"),
      .tags = {QStringLiteral("图片"), QStringLiteral("EXIF"), QStringLiteral("GPS"), QStringLiteral("隐私")},
      .templateLabel = QStringLiteral("拖入或选择图片"),
      .templateText = QStringLiteral("原图不会修改，清理后生成不含元数据的副本。"),
      .outputPreview = QStringLiteral("可查看尺寸、格式、EXIF/GPS/设备信息，再导出清理副本。"),
      .safeInputHint = QStringLiteral("图片只在本机处理；清理操作不会修改原图。"),
      .lastEditedAt = QStringLiteral("2026-09-27 11:00"),
      .notes = {QStringLiteral("EXIF 可能包含拍摄时间、设备型号和 GPS 等个人信息。"), QStringLiteral("清理副本会移除 EXIF、文本元数据和颜色配置。")},
  };
}

const ItToolRegistration registration({.id = QStringLiteral("tool-image-metadata"),
                                         .category = "tool-category-general",
                                         .rank = 100,
                                         .entry = entry});

}  // namespace
