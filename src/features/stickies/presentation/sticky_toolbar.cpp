/*
 * Builds the board's toolbar as one rounded strip: the constructor creates the controls, lays them
 * out from left to right and wires each click to the matching function in actions_. The whole
 * strip sits in a title bar region, and each button gets an exclusion region of its own through
 * interactive. Afterwards setNoteCount keeps the label and the clear button in step, while
 * paintEvent draws the background behind the children.
 */
#include "features/stickies/presentation/sticky_toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/page_buttons.h"
#include "app/shell/titlebar_regions.h"

namespace {

// The layout takes the returned region, not the bare control.
QWidget* interactive(const char* name, QWidget* control, QWidget* parent) {
  return new MacOSTitlebarExclusionRegion(QString::fromLatin1(name), control, parent);
}

// A filled button (white text on the accent) or an outlined one that dims while disabled.
QPushButton* textButton(const QString& text, const QString& glyph, bool filled, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  if (filled) {
    setButtonPadding(button, 6, 14);
    button->setProperty("hover", QStringLiteral("light"));
    setStyleRole(button, QStringLiteral("accent"));
  } else {
    button->setProperty("dimmable", true);
    setPageButtonLook(button, PageButtonLook::outlined, 5, 12);
  }
  // An empty glyph leaves text alone, as on "100%".
  if (!glyph.isEmpty()) {
    button->setIcon(glyphIcon(glyph, filled ? QColor(Qt::white) : QColor::fromRgba(AppColors::seed), 18));
    button->setIconSize(QSize(18, 18));
  }
  return button;
}

QToolButton* iconButton(const QString& tooltip, const QString& glyph, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  // The button shows no text, so the tooltip doubles as the name for screen readers.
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

  create_ = textButton(QStringLiteral("新建"), QStringLiteral("add"), true, strip);
  clear_ = textButton(QStringLiteral("清空"), QStringLiteral("delete_sweep"), false, strip);
  zoomOut_ = iconButton(QStringLiteral("缩小"), QStringLiteral("remove"), strip);
  zoomIn_ = iconButton(QStringLiteral("放大"), QStringLiteral("add"), strip);
  reset_ = textButton(QStringLiteral("100%"), QString(), false, strip);
  center_ = textButton(QStringLiteral("居中"), QStringLiteral("center_focus_strong"), false, strip);
  count_ = new QLabel(strip);
  count_->setObjectName(QStringLiteral("stickyCount"));
  setTextStyle(count_, 12, QFont::DemiBold);
  setStyleRole(count_, QStringLiteral("secondary"));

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
  // The label gets no exclusion region, so this end of the strip still acts as title bar.
  row->addWidget(count_);

  // The inner lambda refers to the member of actions_ itself, not a copy, so pass only functions
  // that live as long as the toolbar. An empty one is noticed at click time and the click does
  // nothing.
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
  // Must follow the creation of count_ and clear_: it sets the first text and keeps clearing
  // disabled until a count above zero arrives.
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
  // A 1 pixel pen is centred on its path, so the inset keeps the border inside the widget: at
  // width 200 the path runs from 0.5 to 199.5 and the stroke covers 0 to 1 and 199 to 200.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
