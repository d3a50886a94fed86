#pragma once

#include <QString>

// An address as the runtime file keeps it: a password in its user-info is left out, the rest
// stays as typed.
QString withoutUserInfoPassword(const QString& address);
