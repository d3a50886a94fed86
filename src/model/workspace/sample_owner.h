#pragma once

#include <QString>

// The owner of every sample task and event of a new workspace.
inline QString sampleOwnerName() { return QStringLiteral("我"); }
