#pragma once

#include <QString>

// The host's diagnostic lines go to standard output, each starting with its bracketed topic.
void hostLog(const QString& line);
