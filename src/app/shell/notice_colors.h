#pragma once

#include <QRgb>

// The theme's colours of the window notices (beside AppColors; only the notices use them).
namespace NoticeColors {
inline constexpr QRgb toastFill = 0xEE17202B;
inline constexpr QRgb toastBorder = 0xFF0B1118;
inline constexpr QRgb toastShadow = 0x28000000;
inline constexpr QRgb snackBarFill = 0xFF323232;
}  // namespace NoticeColors
