#pragma once

#include <QRgb>
#include <QString>

// The rating the entry editor shows while a password is typed (trimmed first; unlike the
// page's health checks).
int passwordInputStrengthScore(const QString& password);
QString passwordInputStrengthLabel(int score);
QRgb passwordInputStrengthTone(int score);

// 16 characters from a cryptographically secure source: one of each alphabet (no l, I, O, 0
// or 1), twelve from all of them, then shuffled.
QString generateStrongPassword();
