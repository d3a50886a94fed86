#include "app/shell/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QWidget>

namespace {

// A tone of the seed's hue at the given lightness (0..100), the way the tonal palettes of
// the scheme derive their container colours.
QColor seedTone(int lightness) {
  const QColor seed = QColor::fromRgba(AppColors::seed);
  QColor tone = QColor::fromHslF(seed.hslHueF(), std::min(1.0f, seed.hslSaturationF()),
                                 float(lightness) / 100.0f);
  return tone;
}

QFont textFont() {
  QFont font;
  // The CJK face first: it carries Latin glyphs too, and widgets with a style sheet of their
  // own only keep the first family, which must render Chinese.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                    QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

}  // namespace

QString cssColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexRgb); }

void setTextStyle(QWidget* widget, int pixelSize, QFont::Weight weight) {
  QFont font = widget->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  widget->setFont(font);
}

QString iconFontFamily() { return QStringLiteral("Material Icons"); }

QFont iconFont(int pixelSize) {
  QFont font(iconFontFamily());
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QIcon glyphIcon(const QString& name, const QColor& color, int pixelSize) {
  const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(QSize(pixelSize, pixelSize) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(color);
  painter.setFont(iconFont(pixelSize));
  painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
  painter.end();
  return QIcon(pixmap);
}

AppTheme buildAppTheme() {
  AppTheme theme;
  theme.primary = QColor::fromRgba(AppColors::seed);
  theme.primaryContainer = seedTone(90);
  theme.onPrimaryContainer = seedTone(15);
  theme.font = textFont();

  QPalette& p = theme.palette;
  const QColor text = QColor::fromRgba(AppColors::text);
  p.setColor(QPalette::Window, QColor::fromRgba(AppColors::windowBackground));
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor::fromRgba(AppColors::surface));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor::fromRgba(AppColors::surface));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, theme.primary);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, theme.primary);
  p.setColor(QPalette::PlaceholderText, QColor::fromRgba(AppColors::mutedText));
  p.setColor(QPalette::ToolTipBase, text);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Mid, QColor::fromRgba(AppColors::divider));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(AppColors::mutedText));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(AppColors::mutedText));

  const QString primary = theme.primary.name();
  theme.styleSheet =
      QStringLiteral(
          "QWidget#appSurface { background: %1; }"
          "QFrame[appCard=\"true\"] { background: white; border: 1px solid %2; border-radius: 12px; }"
          "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {"
          "  background: white; border: 1px solid %3; border-radius: 8px; padding: 5px 8px;"
          "  color: %4; selection-background-color: %5; }"
          "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {"
          "  border: 1px solid %5; }"
          "QPushButton { border-radius: 8px; padding: 7px 16px; font-weight: 600; }"
          "QPushButton[variant=\"filled\"] { background: %5; color: white; border: none; }"
          "QPushButton[variant=\"filled\"]:hover { background: %6; }"
          "QPushButton[variant=\"filled\"]:disabled { background: %7; color: %8; }"
          "QPushButton[variant=\"outlined\"] { background: transparent; color: %5; border: 1px solid %3; }"
          "QPushButton[variant=\"outlined\"]:hover { background: %9; }"
          "QPushButton[variant=\"outlined\"]:disabled { color: %8; }"
          "QToolTip { color: white; background: %4; border: none; padding: 4px 6px; }")
          .arg(cssColor(AppColors::windowBackground), cssColor(AppColors::cardBorder),
               cssColor(AppColors::inputBorder), cssColor(AppColors::text), primary,
               theme.primary.darker(112).name(), cssColor(AppColors::divider),
               cssColor(AppColors::mutedText), theme.primaryContainer.name());
  return theme;
}

void applyAppTheme(QApplication& app) {
  const AppTheme theme = buildAppTheme();
  if (QStyleFactory::keys().contains(QStringLiteral("Fusion"))) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  }
  app.setPalette(theme.palette);
  app.setFont(theme.font);
  app.setStyleSheet(theme.styleSheet);
}

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QColor blendColors(const QColor& from, const QColor& to, double t) {
  auto at = [t](float a, float b) { return float(a + (b - a) * t); };
  return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()), at(from.blueF(), to.blueF()),
                          at(from.alphaF(), to.alphaF()));
}
