// The "tool-file-checksum" tool: its catalogue entry, registered.
#include "features/it_tools/domain/it_tool_registry.h"

namespace {

// No last run and no recent runs are set, so those fields keep their defaults. The texts promise
// that the file is only read locally and its result is not saved, so a change to the card's
// behaviour has to be reflected here.
ITToolItem entry() {
  return {
      .title = QStringLiteral("文件校验"),
      .summary = QStringLiteral("计算本机文件的 SHA-256、SHA-1、MD5，并核对已有校验值。"),
      .status = QStringLiteral("ready"),
      .favorite = false,
      .platform = QStringLiteral("Desktop / 轻量本地处理"),
      .runMode = QStringLiteral("选择文件 + 流式计算 + 粘贴校验值核对"),
      .tags = {QStringLiteral("文件"), QStringLiteral("SHA-256"), QStringLiteral("MD5"), QStringLiteral("校验")},
      .templateLabel = QStringLiteral("选择本机文件"),
      .templateText = QStringLiteral("大文件以流式方式读取，不会整体载入内存。"),
      .outputPreview = QStringLiteral("输出 SHA-256、SHA-1、MD5，并可比对期望值。"),
      .safeInputHint = QStringLiteral("文件只在本机读取，结果不会上传或保存到工作区。"),
      .lastEditedAt = QStringLiteral("2026-09-29 10:00"),
      .notes = {QStringLiteral("适合下载包完整性核验与交付文件比对。")},
  };
}

// Registers at static initialisation. No tab state is given, and the id must equal
// FileChecksumCard::kToolId.
const ItToolRegistration registration({.id = QStringLiteral("tool-file-checksum"),
                                         .category = "tool-category-general",
                                         .rank = 110,
                                         .entry = entry});

}  // namespace
