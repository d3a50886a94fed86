#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

// A worker pool whose work a quit does not wait for: it only reads for the eyes (a search, a
// preview, a listing), so nothing of it outlives the window. Every other pool comes from
// makeWorkerPool (io_queues.h), and a quit waits for its work, which may write.
QThreadPool* makeUnwaitedWorkerPool(const QString& name, int threads);

// Work of that kind outside the pools (a download for the eyes) says how to stop it while its
// owner lives; a quit stops all of it when it begins, before it waits for anything. UI thread.
void addQuitCancel(QObject* owner, std::function<void()> cancel);
void cancelWorkAtQuit();
