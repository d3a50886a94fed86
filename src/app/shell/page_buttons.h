#pragma once

class QPushButton;

// The push buttons of page toolbars and cards: outlined (white, accent text, a light border)
// or tonal (filled in the accent's light tone, dimmed while disabled).
enum class PageButtonLook { outlined, tonal };

// Gives the button that look with the given padding (logical pixels).
void setPageButtonLook(QPushButton* button, PageButtonLook look, int verticalPadding, int horizontalPadding);
