#include "features/stickies/presentation/sticky_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/shell/app_theme.h"
#include "app/shell/page_buttons.h"
#include "app/shell/titlebar_regions.h"

namespace {

QWidget* interactive(const char* name, QWidget* control, QWidget* parent) {
  return new MacOSTitlebarExclusionRegion(QString::fromLatin1(name), control, parent);
}

QPushButton* textButton(const QString& text, const QString& glyph, const QString& style, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(style);
  if (!glyph.isEmpty()) {
    const bool filled = style.contains(QStringLiteral("color: white"));
    button->setIcon(glyphIcon(glyph, filled ? QColor(Qt::white) : QColor::fromRgba(AppColors::seed), 18));
    button->setIconSize(QSize(18, 18));
  }
  return button;
}

QToolButton* iconButton(const QString& tooltip, const QString& glyph, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  button->setIcon(glyphIcon(glyph, QColor::fromRgba(AppColors::iconDark), 20));
  button->setIconSize(QSize(20, 20));
  button->setFixedSize(32, 32);
  return button;
}

}  // namespace

StickyToolbar::StickyToolbar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("stickyToolbar"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("stickyToolbarStrip"));
  outer->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("stickies-toolbar-region"), strip, this));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 8, 14, 8);
  row->setSpacing(0);

  const QString filled = QStringLiteral(
                             "QPushButton { background: %1; color: white; border: none; border-radius: 8px; "
                             "padding: 6px 14px; font-weight: 600; } QPushButton:hover { background: #3A74CF; }")
                             .arg(cssColor(AppColors::seed));
  const QString outlined = pageButtonStyle(PageButtonLook::outlined, 5, 12) +
                           QStringLiteral(" QPushButton:disabled { color: #A0A9B4; border-color: #DDE3EA; }");
  create_ = textButton(QStringLiteral("新建"), QStringLiteral("add"), filled, strip);
  clear_ = textButton(QStringLiteral("清空"), QStringLiteral("delete_sweep"), outlined, strip);
  zoomOut_ = iconButton(QStringLiteral("缩小"), QStringLiteral("remove"), strip);
  zoomIn_ = iconButton(QStringLiteral("放大"), QStringLiteral("add"), strip);
  reset_ = textButton(QStringLiteral("100%"), QString(), outlined, strip);
  center_ = textButton(QStringLiteral("居中"), QStringLiteral("center_focus_strong"), outlined, strip);
  count_ = new QLabel(strip);
  count_->setObjectName(QStringLiteral("stickyCount"));
  setTextStyle(count_, 12, QFont::DemiBold);
  count_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::countText)));

  row->addWidget(interactive("stickies-toolbar-create", create_, strip));
  row->addSpacing(8);
  row->addWidget(interactive("stickies-toolbar-clear", clear_, strip));
  row->addSpacing(12);
  row->addWidget(interactive("stickies-toolbar-zoom-out", zoomOut_, strip));
  row->addWidget(interactive("stickies-toolbar-zoom-in", zoomIn_, strip));
  row->addWidget(interactive("stickies-toolbar-reset", reset_, strip));
  row->addSpacing(6);
  row->addWidget(interactive("stickies-toolbar-center", center_, strip));
  row->addStretch(1);
  row->addWidget(count_);

  auto call = [](const std::function<void()>& action) {
    return [&action] {
      if (action) action();
    };
  };
  connect(create_, &QPushButton::clicked, this, call(actions_.create));
  connect(clear_, &QPushButton::clicked, this, call(actions_.clear));
  connect(zoomOut_, &QToolButton::clicked, this, call(actions_.zoomOut));
  connect(zoomIn_, &QToolButton::clicked, this, call(actions_.zoomIn));
  connect(reset_, &QPushButton::clicked, this, call(actions_.reset));
  connect(center_, &QPushButton::clicked, this, call(actions_.center));
  setNoteCount(0);
}

void StickyToolbar::setNoteCount(int count) {
  count_->setText(QString::number(count) + QStringLiteral(" 张便签"));
  clear_->setEnabled(count > 0);
}

void StickyToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(AppColors::softBorder), 1));
  painter.setBrush(QColor::fromRgba(AppColors::paleSurface));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
