// The "tool-pdf-text" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// Passed to the registration as a function, not called here, so the item is built when the
// registry asks for it. The strings are what the user reads about the tool.
ITToolItem entry() {
  return {
      .title = QStringLiteral("PDF 信息与文字提取"),
      .summary = QStringLiteral("查看页数、尺寸、文件大小和文字层，并按需导出为 TXT。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / PDFium 本地处理"),
      .runMode = QStringLiteral("选择或拖入 PDF + 读取信息与文字 + 导出 TXT"),
      .tags = {QStringLiteral("PDF"), QStringLiteral("文字提取"), QStringLiteral("TXT"), QStringLiteral("本地转换")},
      .templateLabel = QStringLiteral("选择本机 PDF"),
      .templateText = QStringLiteral("读取 PDF 的文字层；扫描件不会被当作 OCR 文本。"),
      .outputPreview = QStringLiteral("显示各页尺寸与文字预览，可复制或导出全部文字。"),
      .safeInputHint = QStringLiteral("PDF 内容只在本机读取；导出 TXT 必须由你主动选择目录。"),
      .lastEditedAt = QStringLiteral("2026-09-29 10:00"),
      .notes = {QStringLiteral("扫描件通常没有文字层，需 OCR 才能识别图片中的文字。")},
  };
}

// Registers the tool during static initialization. The id must equal PdfTextCard::kToolId and the
// id of the card's own registration, since these are separate strings that tie catalogue entry,
// jobs and card together.
const ItToolRegistration registration({.id = QStringLiteral("tool-pdf-text"),
                                         .category = "tool-category-general",
                                         .rank = 130,
                                         .entry = entry});

}  // namespace
