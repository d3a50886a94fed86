#pragma once

#include <QString>

// The sidecar beside a file, where a module keeps what the file itself cannot hold (a note's
// or a canvas's id and times): the file's path followed by ".meta.json".
inline QString sidecarPath(const QString& file) { return file + QStringLiteral(".meta.json"); }
