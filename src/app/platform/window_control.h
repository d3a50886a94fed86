#pragma once

#include <QRectF>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

inline const QString kWindowControlChannel = QStringLiteral("orvik.windowControl");

// Both pass every failure to the caller.
QCoro::Task<void> toggleMainWindowZoom();
QCoro::Task<void> closeMainWindow();
// Switches the host's own title-bar double-click handling; a host without it is ignored.
QCoro::Task<void> setMacOSTitlebarDoubleClickEnabled(bool enabled);
// Reports (or with none withdraws) an interactive area under the title bar, in the window's
// content coordinates with the origin top left; a host without it is ignored.
QCoro::Task<void> setMacOSTitlebarExclusionRect(QString name, std::optional<QRectF> rect);
