#include "app/shell/app_theme.h"

#include "app/shell/app_style_sheet.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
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

// The icon font's plain TrueType file, when installed: the font database may otherwise pick one of
// the compressed web font files of the same family beside it, which is unpacked at every start
// before the first icon shows. Same glyphs either way.
void preferPlainIconFontFile() {
  static const bool added = [] {
    const QString file = QStandardPaths::locate(
        QStandardPaths::GenericDataLocation,
        QStringLiteral("fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    if (file.isEmpty()) {
      return false;
    }
    // The system's fonts first (the first text would read them anyway): a font added before
    // them loses to their files of the same family.
    Q_UNUSED(QFontDatabase::families());
    return QFontDatabase::addApplicationFont(file) >= 0;
  }();
  Q_UNUSED(added);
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

QColor primaryContainerTone() { return seedTone(90); }

AppTheme buildAppTheme() {
  AppTheme theme;
  theme.primary = QColor::fromRgba(AppColors::seed);
  theme.primaryContainer = primaryContainerTone();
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
  p.setColor(QPalette::PlaceholderText, QColor::fromRgba(AppColors::secondaryText));
  p.setColor(QPalette::ToolTipBase, text);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::Mid, QColor::fromRgba(AppColors::divider));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(AppColors::secondaryText));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(AppColors::secondaryText));

  theme.styleSheet = appStyleSheet();
  return theme;
}

void applyAppTheme(QApplication& app) {
  const AppTheme theme = buildAppTheme();
  preferPlainIconFontFile();
  // Asked by name: listing every style would scan the style plugins first.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    app.setStyle(fusion);
  }
  app.setPalette(theme.palette);
  app.setFont(theme.font);
  app.setStyleSheet(theme.styleSheet);
}

QColor tone(QRgb rgb, int alpha) {
  QColor color = QColor::fromRgba(rgb);
  color.setAlpha(alpha);
  return color;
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
