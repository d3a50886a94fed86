#include "app/update/app_update_errors.h"

QString humanizeAppUpdateError(const std::exception_ptr& error) {
  const QString unknown = QStringLiteral("升级过程发生未知错误。");
  if (!error) {
    return unknown;
  }
  try {
    std::rethrow_exception(error);
  } catch (const AppUpdateSocketError&) {
    return QStringLiteral("无法连接升级服务，请稍后重试。");
  } catch (const AppUpdateHttpError&) {
    return QStringLiteral("升级服务响应异常，请稍后重试。");
  } catch (const AppUpdateFormatError&) {
    return QStringLiteral("升级清单格式不正确。");
  } catch (const std::exception& other) {
    const QString text = QString::fromUtf8(other.what()).trimmed();
    return text.isEmpty() ? unknown : text;
  } catch (...) {
    return unknown;
  }
}
