#pragma once

#include <QString>
#include <QThreadPool>

// A worker pool whose work a quit does not wait for: it only reads for the eyes (a search, a
// preview, a listing), so nothing of it outlives the window. Every other pool comes from
// makeWorkerPool (io_queues.h), and a quit waits for its work, which may write.
QThreadPool* makeUnwaitedWorkerPool(const QString& name, int threads);
