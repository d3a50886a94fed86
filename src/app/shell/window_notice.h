#pragma once

#include <QPointer>
#include <QString>

class QObject;
class QTimer;
class QWidget;

// The body of the window's short notices (the centred toast and the snack bar at the bottom
// centre): a bubble over the window, on top of open dialogs, letting every click through and
// never taking the focus. One at a time per owner: a new message replaces the shown one at once
// and gets its full duration.
enum class NoticePlacement { toast, snackBar };

// Shows message (nothing when it is blank after trimming) over host's window for durationMs;
// entry and timer are the owner's record of the shown notice.
void showWindowNotice(QObject* owner, QWidget* host, NoticePlacement placement, const QString& message, int durationMs,
                      QPointer<QWidget>& entry, QTimer*& timer);
void hideWindowNotice(QPointer<QWidget>& entry, QTimer*& timer);
// The shown notice's text, or empty.
QString windowNoticeText(const QWidget* entry);
