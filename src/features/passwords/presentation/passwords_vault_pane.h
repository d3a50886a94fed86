#pragma once

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "model/passwords/password_entry.h"
#include "model/passwords/password_vault.h"

#include <QPointer>
#include <vector>

class QLabel;
class QVBoxLayout;
class MacOSTitlebarExclusionRegion;
class ShellServices;

// The small box a vault row is dragged by: a press starts the drag, moves follow it and the
// release ends it (the handle keeps the mouse in between).
class VaultDragHandle : public QWidget {
  Q_OBJECT
 public:
  VaultDragHandle(bool selected, QWidget* parent);

 Q_SIGNALS:
  void dragStarted(QPoint globalPosition);
  void dragMoved(QPoint globalPosition);
  void dragEnded(QPoint globalPosition);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool selected_;
  bool dragging_ = false;
};

// The passwords route's middle pane: every vault in state order, in every state of the module,
// with its create, edit, delete and select actions; a row is moved by dragging its handle.
class PasswordsVaultPane : public ShellPage {
  Q_OBJECT
 public:
  explicit PasswordsVaultPane(ShellServices& services, QWidget* parent = nullptr);

  void sync(const WorkspaceState& state) override;

  QCoro::Task<void> promptCreatePasswordVault();
  QCoro::Task<void> promptEditPasswordVault(QString vaultId);
  QCoro::Task<void> promptDeletePasswordVault(QString vaultId);

 private:
  static constexpr int kDragLiftMs = 200;
  struct Drag {
    QPointer<QWidget> row;
    QPointer<QWidget> ghost;
    QPointer<QWidget> marker;
    int fromIndex = -1;
    int toIndex = -1;
    int grabOffset = 0;
  };

  QWidget* buildRow(const PasswordVault& vault, const QString& summaryText, bool selected);
  void syncCreateAction();
  void beginDrag(QWidget* row, int index, QPoint global);
  void moveDrag(QPoint global);
  void endDrag(QPoint global);
  void cancelDrag();
  int dropIndexAt(int y) const;

  ShellServices& services_;
  MacOSTitlebarExclusionRegion* createRegion_ = nullptr;
  std::vector<QWidget*> rowWidgets_;
  // Each row's "条目 / 收藏" figures, in row order.
  std::vector<QLabel*> rowSummaries_;
  Drag drag_;
  QLabel* count_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  DrawnList<PasswordVault> drawnVaults_;
  DrawnList<PasswordEntry> drawnEntries_;
  QString drawnActive_;
};
