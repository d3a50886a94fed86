/*
 * Keeps the display texts, icon and middle pane of the routes in one table and looks them up by
 * route. The numeric value of the route is the row index, so the rows must stand in the order of
 * the WorkspaceRoute enumerators; no row names the route it belongs to.
 */
#include "model/workspace/route_meta.h"

#include <array>

namespace {

// The texts of a row are section, title, rail label, description and icon, in that order. The last
// braces give kind, fixed width and draggable; empty ones mean no middle pane. A row too many does
// not compile, but a row too few would leave an empty one at the end.
const std::array<RouteMeta, 11>& routeTable() {
  // Built on the first call and kept until the program ends, so the references routeMetaFor hands
  // out stay valid.
  static const std::array<RouteMeta, 11> table = {{
      {QStringLiteral("工作区"),
       QStringLiteral("工作台"),
       QStringLiteral("概览"),
       QStringLiteral("集中查看任务、笔记、日程、导航与本地数据状态。"),
       QStringLiteral("dashboard_customize"),
       {}},
      {QStringLiteral("看板"),
       QStringLiteral("看板"),
       QStringLiteral("看板"),
       QString(),
       QStringLiteral("view_kanban"),
       {MiddlePaneWidth::fixed, 232, false}},
      {QStringLiteral("笔记"),
       QStringLiteral("笔记"),
       QStringLiteral("笔记"),
       QStringLiteral("使用本地文件结构管理笔记与附件。"),
       QStringLiteral("note_alt"),
       {MiddlePaneWidth::shared, 0, true}},
      {QStringLiteral("便签"),
       QStringLiteral("便签"),
       QStringLiteral("便签"),
       QStringLiteral("快速记录临时信息，不打乱正式笔记结构。"),
       QStringLiteral("sticky_note_2"),
       {}},
      {QStringLiteral("日程"),
       QStringLiteral("日程"),
       QStringLiteral("日程"),
       QString(),
       QStringLiteral("calendar_month"),
       {MiddlePaneWidth::shared, 0, false}},
      {QStringLiteral("导航"),
       QStringLiteral("导航"),
       QStringLiteral("导航"),
       QStringLiteral("按本地分类整理常用链接。"),
       QStringLiteral("explore"),
       {MiddlePaneWidth::shared, 0, false}},
      {QStringLiteral("IT 工具"),
       QStringLiteral("IT 工具"),
       QStringLiteral("工具"),
       QStringLiteral("把常用开发工具集中在一个本地工作台里。"),
       QStringLiteral("handyman"),
       {MiddlePaneWidth::fixed, 272, false}},
      {QStringLiteral("密码库"),
       QStringLiteral("密码管理"),
       QStringLiteral("密码"),
       QStringLiteral("按本地文件结构管理密码条目。"),
       QStringLiteral("password"),
       {MiddlePaneWidth::shared, 0, false}},
      {QStringLiteral("画布"),
       QStringLiteral("画布管理"),
       QStringLiteral("画布"),
       QStringLiteral("管理本地画布与草图。"),
       QStringLiteral("space_dashboard"),
       {MiddlePaneWidth::fixed, 296, false}},
      {QStringLiteral("资源台账"),
       QStringLiteral("资源台账"),
       QStringLiteral("资源"),
       QStringLiteral("按命名空间管理主机、端口规划与 Redis DB 使用。"),
       QStringLiteral("inventory_2"),
       {MiddlePaneWidth::fixed, 232, false}},
      {QStringLiteral("设置"),
       QStringLiteral("设置"),
       QStringLiteral("设置"),
       QStringLiteral("管理应用更新、数据根目录和导航入口显示。"),
       QStringLiteral("settings"),
       {}},
  }};
  return table;
}

}  // namespace

const RouteMeta& routeMetaFor(WorkspaceRoute route) {
  // A negative value would wrap to a huge index in this cast, so the one upper bound below covers
  // both ends.
  const auto index = static_cast<std::size_t>(route);
  const auto& table = routeTable();
  // A value outside the table gets row 0, the overview.
  return table[index < table.size() ? index : 0];
}
