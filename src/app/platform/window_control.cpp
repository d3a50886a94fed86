/*
 * Sends main window and title bar commands to the host on one channel. Zooming and closing use
 * invokeHostMethod, so a host error or missing service is thrown to the caller. The title bar
 * settings use invokeOptionalHostMethod and do nothing on a host that lacks them.
 */
#include "app/platform/window_control.h"

#include <QVariantMap>

#include "app/platform/host_channels.h"

QCoro::Task<void> toggleMainWindowZoom() {
  auto task = invokeHostMethod(kWindowControlChannel, QStringLiteral("toggleMainWindowZoom"));
  co_await std::move(task);
}

QCoro::Task<void> closeMainWindow() {
  auto task = invokeHostMethod(kWindowControlChannel, QStringLiteral("closeMainWindow"));
  co_await std::move(task);
}

QCoro::Task<void> setMacOSTitlebarDoubleClickEnabled(bool enabled) {
  auto task = invokeOptionalHostMethod(kWindowControlChannel, QStringLiteral("setTitlebarDoubleClickEnabled"),
                                       QVariantMap{{QStringLiteral("enabled"), enabled}});
  co_await std::move(task);
}

// The name is the key of a rectangle on the host's side: it is sent as "id" both to set and to
// clear, so the same name must be used for both.
QCoro::Task<void> setMacOSTitlebarExclusionRect(QString name, std::optional<QRectF> rect) {
  if (!rect) {
    auto task = invokeOptionalHostMethod(kWindowControlChannel, QStringLiteral("clearTitlebarExclusionRect"),
                                         QVariantMap{{QStringLiteral("id"), name}});
    co_await std::move(task);
    co_return;
  }
  // The rectangle travels as four plain doubles: QRectF(10, 0, 200, 28) becomes x 10, y 0, width
  // 200 and height 28.
  auto task = invokeOptionalHostMethod(kWindowControlChannel, QStringLiteral("setTitlebarExclusionRect"),
                                       QVariantMap{{QStringLiteral("id"), name},
                                                   {QStringLiteral("x"), double(rect->left())},
                                                   {QStringLiteral("y"), double(rect->top())},
                                                   {QStringLiteral("width"), double(rect->width())},
                                                   {QStringLiteral("height"), double(rect->height())}});
  co_await std::move(task);
}
