#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

// A card in the theme's card style with a bold title above its content.
class SectionCard : public QFrame {
  Q_OBJECT
 public:
  // With expand the child takes all the remaining height of the card.
  SectionCard(const QString& title, QWidget* child, bool expand = false, QWidget* parent = nullptr);

  QString title() const { return title_->text(); }
  // A card whose title tells a state (waiting, done, failed) changes it in place.
  void setTitle(const QString& title);
  QWidget* child() const { return child_; }
  bool expand() const { return expand_; }

 private:
  QLabel* title_;
  QWidget* child_;
  bool expand_;
};

// A small chip: light blue-grey, or grey with grey text when muted.
class MiniTag : public QLabel {
  Q_OBJECT
 public:
  explicit MiniTag(const QString& label, bool muted = false, QWidget* parent = nullptr);
  bool muted() const { return muted_; }

 private:
  bool muted_;
};

// A chip tinted with its colour: the fill at 12 % opacity, the label bold in the colour.
class StatusPill : public QLabel {
  Q_OBJECT
 public:
  StatusPill(const QString& label, const QColor& color, QWidget* parent = nullptr);
  QColor color() const { return color_; }

 private:
  QColor color_;
};
