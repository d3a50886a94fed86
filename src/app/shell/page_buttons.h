#pragma once

#include <QString>

// The push buttons of page toolbars and cards: outlined (white, accent text, a light border)
// or tonal (filled in the accent's light tone, dimmed while disabled).
enum class PageButtonLook { outlined, tonal };

// The button's style sheet with the given padding (logical pixels).
QString pageButtonStyle(PageButtonLook look, int verticalPadding, int horizontalPadding);
