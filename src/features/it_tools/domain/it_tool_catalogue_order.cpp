/*
 * Supplies the fixed table of tool categories that the registry walks to build its catalogue and
 * to check registrations; the array order is the display order, and the table is built once.
 */
#include "features/it_tools/domain/it_tool_catalogue_order.h"

const std::vector<ItToolCategoryOrder>& itToolCatalogueOrder() {
  static const std::vector<ItToolCategoryOrder> order = {
      {"tool-category-general", "通用", "放 JSON、URL Encode、正则表达式、时间戳等日常高频工具。",
       "文本处理 / 编码转换 / 快速校验"},
      {"tool-category-network", "网络", "覆盖接口调试、域名解析、端口连通等诊断工具。",
       "接口联调 / 环境核验 / 网络排障"},
      {"tool-category-security", "安全", "面向 Base64、JWT、鉴权类内容的只读辅助工具。",
       "鉴权排查 / 安全辅助 / 临时解析"},
      {"tool-category-random", "随机", "随机数、骰子这类一次性取值工具，全部在本地生成，不依赖网络。",
       "随机取值 / 掷骰 / 造数与抽样"},
  };
  return order;
}
