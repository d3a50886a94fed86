#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Reads a whole number typed by the user: an optional "+" or "-", then either decimal digits
// or "0x" / "0X" and hexadecimal digits. Nothing else is accepted: no blanks (callers trim),
// no separators, no exponent, no digits of other scripts. A value outside the 64-bit range is
// a failure, never a wrapped number.
std::optional<qint64> parseStrictInteger(QStringView text);
