#include "app/shell/kit_chip.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

#include "app/shell/pressable_row.h"

namespace {

// Enter clicks a chip as Space does; a push button alone clicks on Enter only as a dialog's default.
class ChipKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          !(key->modifiers() & ~Qt::KeypadModifier)) {
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled()) button->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

KitChip::KitChip(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setCheckable(true);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  makeKitChip(this);
}

void makeKitChip(QAbstractButton* button) {
  adoptKitChipAccessibility(button);
  button->setFocusPolicy(Qt::StrongFocus);
  static ChipKeys* keys = new ChipKeys;
  button->installEventFilter(keys);
}

void makeKitChoice(const QList<QAbstractButton*>& chips, const std::function<void(int)>& onChoose) {
  QList<QPointer<QAbstractButton>> members;
  for (QAbstractButton* chip : chips) members << chip;
  for (int i = 0; i < chips.size(); ++i) {
    QAbstractButton* chip = chips[i];
    chip->setCheckable(true);
    chip->setAutoExclusive(false);
    makeKitChip(chip);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [members, i, onChoose] {
      for (int j = 0; j < members.size(); ++j) {
        if (members[j]) members[j]->setChecked(j == i);
      }
      if (onChoose) onChoose(i);
    });
  }
}

void takeKeyboardFocus(QWidget* widget) {
  if (!widget) return;
  QWidget* window = widget->window();
  if (!window->isActiveWindow()) window->activateWindow();
  widget->setFocus(Qt::OtherFocusReason);
}
