/*
 * Shows the quick-create sheet at the bottom of a window and runs the action of the tile picked.
 * The coroutine at the end drives it: it takes the tiles from the current state, opens the sheet,
 * waits until it is gone and then awaits the chosen action. A tile click stores the choice and
 * accepts the dialog, while dragging the handle down rejects it and leaves no choice. Tiles and
 * handle paint themselves, and the sheet sizes itself to its parent's window each time it is
 * shown.
 */
#include "app/shell/quick_create_sheet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/managed_dialog.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"

namespace {

// One tile: the icon square, the bold title and up to two lines of subtitle; the whole tile
// is the button.
class QuickCreateTileButton : public QAbstractButton {
 public:
  QuickCreateTileButton(const QuickCreateTileView& view, QWidget* parent)
      : QAbstractButton(parent), icon_(view.icon), subtitle_(view.subtitle) {
    setText(view.title);
    setAccessibleName(view.title);
    setAccessibleDescription(view.subtitle);
    setToolTip(view.subtitle);
    setObjectName(QStringLiteral("quickCreateTile"));
    setFixedSize(QuickCreateSheet::tileWidth, 128);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // Half a pixel of inset puts the one-pixel border on whole pixels, so antialiasing doesn't
    // blur it or cut it at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(hasFocus() ? AppColors::seed : AppColors::cardBorder), 1));
    painter.setBrush(underMouse() && enabled ? QColor::fromRgba(AppColors::surface) : QColor(Qt::white));
    painter.drawRoundedRect(box, 12, 12);

    QColor accent = QColor::fromRgba(enabled ? AppColors::seed : AppColors::secondaryText);
    QColor fill = accent;
    fill.setAlphaF(0.10f);
    const QRect square(14, 14, 34, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, 9, 9);
    painter.setPen(accent);
    painter.setFont(iconFont(20));
    painter.drawText(square, Qt::AlignCenter, icon_);

    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::Bold);
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(enabled ? AppColors::text : AppColors::secondaryText));
    const QRect titleRect(14, 56, width() - 28, 20);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());

    QFont bodyFont = font();
    bodyFont.setPixelSize(12);
    painter.setFont(bodyFont);
    painter.setPen(QColor::fromRgba(AppColors::secondaryText));
    const QFontMetrics metrics(bodyFont);
    const QStringList lines = twoLines(subtitle_, metrics, width() - 28);
    int y = 80;
    for (const QString& line : lines) {
      painter.drawText(QRect(14, y, width() - 28, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += metrics.height();
    }
  }
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    // The paint code reads underMouse() for the background, so entering and leaving both ask for a
    // repaint.
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }

 private:
  // At most two lines, the second cut with an ellipsis.
  static QStringList twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString rest = text;
    // Lines break between characters, not words, which suits text without spaces. If 10 characters
    // fit and the text has 25, the first line takes 10 and the other 15 go to the second,
    // shortened to the width.
    while (!rest.isEmpty() && lines.size() < 2) {
      if (lines.size() == 1) {
        lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
        break;
      }
      int count = rest.size();
      // Stops at one character even if that is too wide, so the first line always takes something
      // from the rest.
      while (count > 1 && metrics.horizontalAdvance(rest.left(count)) > width) {
        --count;
      }
      lines.append(rest.left(count));
      rest = rest.mid(count);
    }
    return lines;
  }

  QString icon_;
  QString subtitle_;
};

// The drag handle: dragging it down far enough dismisses the sheet.
class SheetHandle : public QWidget {
 public:
  explicit SheetHandle(QDialog* sheet) : QWidget(sheet), sheet_(sheet) {
    setObjectName(QStringLiteral("quickCreateSheetHandle"));
    setAccessibleName(QStringLiteral("拖动关闭"));
    setFixedHeight(20);
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppColors::divider));
    painter.drawRoundedRect(QRectF(width() / 2.0 - 16, 8, 32, 4), 2, 2);
  }
  void mousePressEvent(QMouseEvent* event) override { pressY_ = event->globalPosition().y(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Global positions are compared, so the distance doesn't depend on where the handle itself is.
    // An upward drag gives a negative distance and never dismisses.
    if (pressY_ && event->globalPosition().y() - *pressY_ >= QuickCreateSheet::dismissDragDistance) {
      // Forgetting the press first keeps further moves of the same drag from rejecting the sheet
      // again.
      pressY_.reset();
      sheet_->reject();
    }
  }
  void mouseReleaseEvent(QMouseEvent*) override { pressY_.reset(); }

 private:
  // Not owned: the sheet is this widget's parent and so outlives it.
  QDialog* sheet_;
  std::optional<double> pressY_;
};

}  // namespace

QuickCreateSheet::QuickCreateSheet(const std::vector<QuickCreateTileView>& tiles, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("quickCreateSheet"));
  setAccessibleName(QStringLiteral("快速创建"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 4, 24, 24);
  column->setSpacing(6);
  handle_ = new SheetHandle(this);
  column->addWidget(handle_);
  auto* title = new QLabel(QStringLiteral("快速创建"), this);
  title->setObjectName(QStringLiteral("quickCreateTitle"));
  setTextStyle(title, 18, QFont::Bold);
  column->addWidget(title);
  auto* line = new QLabel(QStringLiteral("从这里直接进入最常用的创建流程。"), this);
  line->setObjectName(QStringLiteral("quickCreateLine"));
  setTextStyle(line, 13);
  setStyleRole(line, QStringLiteral("secondary"));
  column->addWidget(line);
  column->addSpacing(10);
  auto* grid = new QWidget(this);
  auto* flow = new FlowLayout(10, 10, grid);
  for (const QuickCreateTileView& view : tiles) {
    auto* button = new QuickCreateTileButton(view, grid);
    // A tile without an action stays visible but can't be clicked, so it never becomes the choice.
    button->setEnabled(static_cast<bool>(view.action));
    const QuickCreateTile tile = view.tile;
    connect(button, &QAbstractButton::clicked, this, [this, tile] {
      // Must be set before accept(), which emits accepted() at once; the handler in
      // showQuickCreateSheet reads the choice there.
      chosen_ = tile;
      accept();
    });
    flow->addWidget(button);
    buttons_.emplace_back(tile, button);
  }
  column->addWidget(grid, 1);
}

QAbstractButton* QuickCreateSheet::tileButton(QuickCreateTile tile) const {
  for (const auto& [key, button] : buttons_) {
    if (key == tile) {
      return button;
    }
  }
  return nullptr;
}

void QuickCreateSheet::showEvent(QShowEvent* event) {
  // Placed before the base class handles the event, at every show, so a window moved or resized
  // since is taken into account.
  placeAtBottom();
  QDialog::showEvent(event);
}

void QuickCreateSheet::placeAtBottom() {
  QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  if (!window) {
    return;
  }
  const QRect area = window->geometry();
  // Room for four tiles, three gaps of 10, both side margins of 24 and 2 spare pixels. In a
  // narrower window the sheet keeps 24 free on each side and the tiles wrap into more rows.
  const int width = std::min(area.width() - 48, 4 * tileWidth + 3 * 10 + 48 + 2);
  // The height depends on how many rows the tiles wrap into, so it has to be worked out from the
  // width just chosen.
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  resize(width, height);
  move(area.x() + (area.width() - width) / 2, area.y() + area.height() - height);
}

// The guarded pointers are taken by value so that they live in the coroutine's frame; services and
// page may be destroyed while it is suspended.
QCoro::Task<void> showQuickCreateSheet(QPointer<ShellServices> services, QPointer<QWidget> page) {
  if (!services || !page) {
    co_return;
  }
  const std::vector<QuickCreateTileView> tiles = quickCreateTiles(services->controller().state());
  QPointer<QDialog> sheet = new QuickCreateSheet(tiles, page->window());
  QPointer<QuickCreateSheet> typed = static_cast<QuickCreateSheet*>(sheet.data());
  std::optional<QuickCreateTile> chosen;
  // Copies the choice out while the sheet still exists, since it is gone when the wait ends.
  // Capturing chosen by reference works because it lives in the coroutine's frame, which lasts
  // across the wait. A rejected sheet leaves it empty.
  QObject::connect(typed, &QDialog::accepted, typed, [typed, &chosen] {
    if (typed) {
      chosen = typed->chosen();
    }
  });
  // Returns once the sheet is closed and gone (one more turn of the loop after it closed).
  auto run = runManagedDialog(sheet);
  co_await std::move(run);
  // Checked again because either object may have gone while the sheet was open.
  if (!chosen || !services || !page) {
    co_return;
  }
  for (const QuickCreateTileView& view : tiles) {
    if (view.tile == *chosen && view.action) {
      // The action is called from the local list, which stays alive during the wait below. An
      // action written as a coroutine lambda needs that, since its captures live in the stored
      // function.
      auto action = view.action(*services, page);
      co_await std::move(action);
    }
  }
}
