#include "app/shell/section_card.h"

#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"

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
  title_->setProperty("bare", true);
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
  setProperty("muted", muted);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

StatusPill::StatusPill(const QString& label, const QColor& color, QWidget* parent)
    : QLabel(label, parent), color_(color) {
  setObjectName(QStringLiteral("statusPill"));
  setTextFormat(Qt::PlainText);
  setAccessibleName(label);
  setTintedLook(this, TintedLook::pill, color);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
