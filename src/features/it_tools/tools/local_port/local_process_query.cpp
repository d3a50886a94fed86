/*
 * Rejects each query with ItToolNetworkError without reading its text.
 */
#include "features/it_tools/tools/local_port/local_process_query.h"

#include "features/it_tools/domain/it_tool_network.h"

void queryLocalProcessDetails(const QString&) {
  throw ItToolNetworkError(QStringLiteral("Unsupported operation: 当前仅支持 Windows 本地进程分析。"));
}
