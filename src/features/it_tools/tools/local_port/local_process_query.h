#pragma once

#include <QString>

// The platform's local process query. None exists on this system: it always fails with an
// unsupported-operation error (ItToolNetworkError) and never starts a process.
void queryLocalProcessDetails(const QString& query);
