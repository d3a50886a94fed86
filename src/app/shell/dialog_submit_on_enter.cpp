#include "app/shell/dialog_submit_on_enter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

bool isEditableTextField(const QWidget* widget) {
  if (!widget) {
    return false;
  }
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
    return !line->isReadOnly();
  }
  if (auto* text = qobject_cast<const QTextEdit*>(widget)) {
    return !text->isReadOnly();
  }
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
    return !plain->isReadOnly();
  }
  if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
    return !spin->isReadOnly();
  }
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
    return combo->isEditable();
  }
  return false;
}

DialogSubmitOnEnter::DialogSubmitOnEnter(QDialog* dialog, std::function<void()> onSubmit, QLineEdit* controller)
    : QObject(dialog), dialog_(dialog), onSubmit_(std::move(onSubmit)) {
  // Key and input-method events go to the focused child first; watching at the application
  // level lets the binding take Enter before any control inside the dialog acts on it.
  qApp->installEventFilter(this);
  setController(controller);
}

DialogSubmitOnEnter::~DialogSubmitOnEnter() {
  if (qApp) {
    qApp->removeEventFilter(this);
  }
}

void DialogSubmitOnEnter::setController(QLineEdit* controller) {
  controller_ = controller;
  composing_ = false;
  composingClearScheduled_ = false;
  ++clearGeneration_;
  if (controller_ && preeditFields_.contains(controller_)) {
    trackComposition(controller_, true);
  }
}

bool DialogSubmitOnEnter::insideDialog(QObject* object) const {
  if (!dialog_ || !object || !object->isWidgetType()) {
    return false;
  }
  auto* widget = static_cast<QWidget*>(object);
  return widget == dialog_ || dialog_->isAncestorOf(widget);
}

bool DialogSubmitOnEnter::textInputInvolved() const {
  if (controller_) {
    return true;
  }
  QWidget* focus = QApplication::focusWidget();
  return insideDialog(focus) && isEditableTextField(focus);
}

bool DialogSubmitOnEnter::compositionInProgress() const {
  if (composing_) {
    return true;
  }
  if (controller_) {
    return preeditFields_.contains(controller_);
  }
  QWidget* focus = QApplication::focusWidget();
  return focus && preeditFields_.contains(focus);
}

void DialogSubmitOnEnter::trackComposition(QWidget* field, bool hasPreedit) {
  if (field != controller_) {
    return;
  }
  if (hasPreedit) {
    composing_ = true;
    composingClearScheduled_ = false;
    ++clearGeneration_;
  } else if (composing_ && !composingClearScheduled_) {
    scheduleCompositionClear();
  }
}

void DialogSubmitOnEnter::scheduleCompositionClear() {
  composingClearScheduled_ = true;
  const int generation = ++clearGeneration_;
  QPointer<DialogSubmitOnEnter> self = this;
  QTimer::singleShot(compositionGraceMs, this, [self, generation] {
    if (!self || generation != self->clearGeneration_) {
      return;
    }
    self->composing_ = false;
    self->composingClearScheduled_ = false;
  });
}

bool DialogSubmitOnEnter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::InputMethod) {
    if (insideDialog(watched)) {
      auto* widget = static_cast<QWidget*>(watched);
      const bool hasPreedit = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
      if (hasPreedit) {
        preeditFields_.insert(widget);
      } else {
        preeditFields_.remove(widget);
      }
      trackComposition(widget, hasPreedit);
    }
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) {
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return || key->modifiers() != Qt::NoModifier) {
    return false;
  }
  if (!insideDialog(watched) || !dialog_->isVisible()) {
    return false;
  }
  if (type == QEvent::ShortcutOverride) {
    // Claim the key so no shortcut of the window takes it.
    key->accept();
    return true;
  }
  if (textInputInvolved() && !compositionInProgress()) {
    // The callback may close and delete the dialog; nothing of this object is used after it.
    auto submit = onSubmit_;
    if (submit) {
      submit();
    }
  }
  return true;
}
