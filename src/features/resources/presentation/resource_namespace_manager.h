#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ShellServices;
class WorkspaceGripHandle;

// "管理命名空间": create, rename, delete and reorder the namespaces. It keeps no copy of them:
// every rebuild reads the controller's state, and every change goes through the register.
class ResourceNamespaceManagerDialog : public QDialog {
  Q_OBJECT
 public:
  ResourceNamespaceManagerDialog(ShellServices& services, QWidget* parent);

  QLineEdit* nameField() const { return field_; }
  QPushButton* createButton() const { return create_; }
  // The cards in list order, and the grip of each.
  QList<QWidget*> cards() const { return cards_; }
  WorkspaceGripHandle* gripOf(int index) const;
  // Where a dragged card would land, counted before its removal; none while no drag runs.
  std::optional<int> dropIndex() const { return dropIndex_; }

  QCoro::Task<void> createNamespace();
  QCoro::Task<void> renameNamespace(QString id);
  QCoro::Task<void> deleteNamespace(QString id);
  // A drop: the old index and the new one, counted before the removal.
  void reorder(int oldIndex, int newIndex);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  int hostCount(const QString& name) const;
  int dropIndexAt(const QPoint& global) const;

  ShellServices& services_;
  QLineEdit* field_ = nullptr;
  QPushButton* create_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QList<QWidget*> cards_;
  bool creating_ = false;
  // The card being dragged and where it would land.
  int dragFrom_ = -1;
  std::optional<int> dropIndex_;
  QPointer<QWidget> dragGrip_;
};

// Opens the manager modally and returns once it is closed.
QCoro::Task<void> showResourceNamespaceManagerDialog(QPointer<ShellServices> services, QWidget* context);
