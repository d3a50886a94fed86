// The "tool-pdf-to-image" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

ITToolItem entry() {
  return {
      .title = QStringLiteral("PDF 转图片"),
      .summary = QStringLiteral("将本机 PDF 按页渲染为 PNG 图片，适合预览、分享和后续图片标注。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 本地文件处理"),
      .runMode = QStringLiteral("选择或拖入 PDF + 清晰度 + 按页导出 PNG"),
      .tags = {QStringLiteral("PDF"), QStringLiteral("PNG"), QStringLiteral("本地转换")},
      .templateLabel = QStringLiteral("选择本机 PDF"),
      .templateText = QStringLiteral("PDF 只在本机读取和转换，不会上传。"),
      .outputPreview = QStringLiteral("选择 PDF 后，将在应用本地导出目录创建图片文件夹。"),
      .safeInputHint = QStringLiteral("PDF 内容只在本机处理；导出图片位于应用本地目录。"),
      .lastEditedAt = QStringLiteral("2026-09-24 10:00"),
      .notes = {QStringLiteral("默认以 96 DPI 导出 PNG，可按需提高分辨率。"), QStringLiteral("多页 PDF 会逐页显示进度。")},
  };
}

const ItToolRegistration registration({.id = QStringLiteral("tool-pdf-to-image"),
                                         .category = "tool-category-general",
                                         .rank = 70,
                                         .entry = entry});

}  // namespace
