#pragma once

#include <QDialog>
#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/quick_create_registry.h"

class QAbstractButton;

// The quick-create sheet: a handle, the title, the line under it and the tiles, rising from
// the bottom of the window. A tile closes it with that tile; a click outside, Escape or a
// drag of the handle downwards closes it with none.
class QuickCreateSheet : public QDialog {
  Q_OBJECT
 public:
  static constexpr int tileWidth = 168;
  static constexpr int dismissDragDistance = 48;

  QuickCreateSheet(const std::vector<QuickCreateTileView>& tiles, QWidget* parent);

  std::optional<QuickCreateTile> chosen() const { return chosen_; }
  QAbstractButton* tileButton(QuickCreateTile tile) const;
  QWidget* handle() const { return handle_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void placeAtBottom();

  std::optional<QuickCreateTile> chosen_;
  QWidget* handle_ = nullptr;
  std::vector<std::pair<QuickCreateTile, QAbstractButton*>> buttons_;
};

// Opens the sheet over the page's window and, when a tile was chosen, runs its action once
// the sheet is gone, only while the shell and the page still exist. Ends when that is done.
QCoro::Task<void> showQuickCreateSheet(QPointer<ShellServices> services, QPointer<QWidget> page);
