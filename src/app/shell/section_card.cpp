#include "app/shell/section_card.h"

#include <QVBoxLayout>

#include "app/shell/app_theme.h"

namespace {
QString rgba(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 2));
}
}  // namespace

SectionCard::SectionCard(const QString& title, QWidget* child, bool expand, QWidget* parent)
    : QFrame(parent), child_(child), expand_(expand) {
  setObjectName(QStringLiteral("sectionCard"));
  setProperty("appCard", true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);
  layout->setAlignment(Qt::AlignTop);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("sectionCardTitle"));
  setTextStyle(title_, 15, QFont::Bold);
  title_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
  layout->addWidget(title_);
  if (child_) {
    layout->addWidget(child_, expand_ ? 1 : 0);
    if (!expand_) {
      layout->addStretch(0);
    }
  }
  setAccessibleName(title);
}

void SectionCard::setTitle(const QString& title) {
  title_->setText(title);
  setAccessibleName(title);
}

MiniTag::MiniTag(const QString& label, bool muted, QWidget* parent) : QLabel(label, parent), muted_(muted) {
  setObjectName(QStringLiteral("miniTag"));
  setTextFormat(Qt::PlainText);
  setAccessibleName(label);
  const QColor fill = QColor::fromRgba(muted ? AppColors::mutedTagFill : AppColors::hoverFill);
  const QColor text = muted ? QColor::fromRgba(AppColors::hintText) : QColor::fromRgba(AppColors::text);
  setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 1px 6px;"
                               " font-size: 10px; }")
                    .arg(fill.name(), text.name()));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

StatusPill::StatusPill(const QString& label, const QColor& color, QWidget* parent)
    : QLabel(label, parent), color_(color) {
  setObjectName(QStringLiteral("statusPill"));
  setTextFormat(Qt::PlainText);
  setAccessibleName(label);
  QColor fill = color;
  fill.setAlphaF(0.12f);
  QColor text = color;
  text.setAlpha(255);
  setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 2px 8px;"
                               " font-size: 11px; font-weight: 700; }")
                    .arg(rgba(fill), text.name()));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
