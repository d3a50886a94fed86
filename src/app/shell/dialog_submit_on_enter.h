#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QDialog;
#include <QLineEdit>
class QWidget;

// Plain Enter inside the dialog submits it, but only when a text input is involved (the
// given main field, or the focused widget is an editable text field) and no input-method
// composition is in progress. A composition counts until the frame after it ended, so the
// Enter that commits a composed syllable never submits. Enter with a modifier and the
// keypad's Enter are left alone. The wrapper lives as a child of the dialog.
class DialogSubmitOnEnter : public QObject {
  Q_OBJECT
 public:
  // How long after a composition ends it still counts: one frame.
  static constexpr int compositionGraceMs = 16;

  DialogSubmitOnEnter(QDialog* dialog, std::function<void()> onSubmit, QLineEdit* controller = nullptr);
  ~DialogSubmitOnEnter() override;

  // Moves the tracking to another main field; any composition state is forgotten.
  void setController(QLineEdit* controller);
  QLineEdit* controller() const { return controller_; }
  bool composing() const { return composing_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool insideDialog(QObject* object) const;
  bool textInputInvolved() const;
  bool compositionInProgress() const;
  void trackComposition(QWidget* field, bool hasPreedit);
  void scheduleCompositionClear();

  QPointer<QDialog> dialog_;
  std::function<void()> onSubmit_;
  QPointer<QLineEdit> controller_;
  bool composing_ = false;
  bool composingClearScheduled_ = false;
  int clearGeneration_ = 0;
  // Fields inside the dialog that currently show a composition.
  QSet<QWidget*> preeditFields_;
};

// Whether the widget is a text field the user can type into.
bool isEditableTextField(const QWidget* widget);
