#include "app/shell/shell_services.h"

#include <QLineEdit>
#include <QWidget>

#include "app/diagnostics/diagnostic_log.h"
#include "app/platform/system_file_launcher.h"
#include "app/shell/snack_bar.h"
#include "base/clock.h"

ShellServices::ShellServices(WorkspaceController& controller, QWidget* window, DesktopShellConfig config,
                             QObject* parent)
    : QObject(parent),
      controller_(controller),
      window_(window),
      config_(std::move(config)),
      toast_(window),
      clockNow_(currentLocalDateTime()) {
  searchField_ = new QLineEdit(window);
  searchField_->setObjectName(QStringLiteral("sharedSearchField"));
  searchField_->hide();
  connect(searchField_, &QLineEdit::textChanged, this, &ShellServices::onSearchFieldNotified);
  connect(searchField_, &QLineEdit::cursorPositionChanged, this, &ShellServices::onSearchFieldNotified);
}

QLineEdit* ShellServices::searchField() {
  // The clear button comes when a page first takes the field: its icon is a theme lookup that
  // the first frame of a route without the field need not wait for. The field itself is made
  // with the shell, which keeps its place in the Tab order.
  if (!searchField_->isClearButtonEnabled()) {
    searchField_->setClearButtonEnabled(true);
  }
  return searchField_;
}

void ShellServices::setUpdaterValues(std::optional<QString> updateManifestUrl,
                                     std::optional<QDateTime> lastUpdateCheckAt) {
  config_.updateManifestUrl = std::move(updateManifestUrl);
  config_.lastUpdateCheckAt = std::move(lastUpdateCheckAt);
}

void ShellServices::onSearchFieldNotified() {
  const QString raw = searchField_->text();
  if (raw == searchQuery_) {
    return;
  }
  searchQuery_ = raw.trimmed();
  Q_EMIT searchQueryChanged(searchQuery_);
}

void ShellServices::tickClock() {
  clockNow_ = currentLocalDateTime();
  Q_EMIT clockTicked(clockNow_);
}

void ShellServices::showPlanMessage(const QString& message, int durationMs) {
  if (message.trimmed().isEmpty()) {
    return;
  }
  if (SnackBar* bar = SnackBar::existing(window_)) {
    bar->hide();
  }
  toast_.show(message, durationMs);
}

void ShellServices::hidePlanMessageToast() { toast_.hide(); }

QCoro::Task<void> ShellServices::openPathInSystem(QString path) {
  const QString target = path.trimmed();
  if (target.isEmpty()) {
    co_return;
  }
  try {
    auto open = openSystemPath(target);
    co_await std::move(open);
  } catch (...) {
    // Opening is best effort; a failure here has nothing to tell the user.
  }
}

QCoro::Task<void> ShellServices::revealPathInSystem(QString path) {
  const QString target = path.trimmed();
  if (target.isEmpty()) {
    co_return;
  }
  try {
    auto reveal = revealSystemPath(target);
    co_await std::move(reveal);
  } catch (...) {
  }
}

MenuPosition ShellServices::menuPosition(const QWidget* context, const QPoint& globalPosition) const {
  return ::menuPosition(context ? context : window_.data(), globalPosition);
}

void ShellServices::setDataRootDialogOpen(bool open) {
  if (dataRootDialogOpen_ != open) {
    dataRootDialogOpen_ = open;
    Q_EMIT dataRootDialogOpenChanged(open);
  }
}

void ShellServices::setUpdateBadge(std::function<bool()> hasUnreadUpdate, std::function<void()> markUpdateSeen) {
  hasUnreadUpdate_ = std::move(hasUnreadUpdate);
  markUpdateSeen_ = std::move(markUpdateSeen);
  Q_EMIT updateStatusChanged();
}

void ShellServices::setQuickCreateHandler(std::function<void()> handler) {
  quickCreateHandler_ = std::move(handler);
  Q_EMIT quickCreateHandlerChanged();
}

void ShellServices::markUpdateSeen() const {
  if (markUpdateSeen_) {
    markUpdateSeen_();
  }
}

void ShellServices::addQuitFlush(QObject* owner, QuitFlush flush) {
  quitFlushes_.emplace_back(owner, std::move(flush));
}

QCoro::Task<void> ShellServices::flushForQuit() {
  QPointer<ShellServices> self(this);
  const std::vector<std::pair<QPointer<QObject>, QuitFlush>> flushes = quitFlushes_;
  for (const auto& [owner, flush] : flushes) {
    if (!self) {
      co_return;
    }
    if (!owner) {
      continue;
    }
    try {
      auto running = flush();
      co_await std::move(running);
    } catch (...) {
      DiagnosticLog::error(QStringLiteral("app.quit"), std::current_exception());
    }
  }
}
