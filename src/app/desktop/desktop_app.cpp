#include "app/desktop/desktop_app.h"

#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "app/desktop/desktop_shell.h"
#include "app/desktop/platform_capabilities_scope.h"
#include "app/desktop/root_selection_screen.h"
#include "app/diagnostics/detached_task.h"
#include "app/platform/directory_picker.h"
#include "app/shell/app_theme.h"
#include "app/state/root_lock.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_module_table.h"
#include "app/state/workspace_store.h"

namespace {

const QString firstStartMessage = QStringLiteral("首次打开需要先设置数据根目录。");
const QString invalidRootMessage = QStringLiteral("当前配置的数据根目录不可用，请重新选择或修复。");
const QString loadFailurePrefix = QStringLiteral("数据根目录读取失败，请确认目录结构有效");
const QString configureFailurePrefix = QStringLiteral("无法初始化该数据根目录");
const QString rootInUseMessage =
    QStringLiteral("这个数据根目录正在被另一个 Verdalis 程序使用。请先退出那个程序，或选择其他目录。");

bool isRootInUse(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const WorkspaceRootInUseError&) {
    return true;
  } catch (...) {
    return false;
  }
}
const QString permissionSentence = QStringLiteral(
    "：macOS 当前没有这个目录的访问权限。请改用“选择文件夹”重新授权；如果这是旧版本已保存的目录，"
    "请重新选择一次以保存持久授权。");

QString errorText(const std::exception_ptr& error) {
  if (!error) {
    return QString();
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QCoro::Task<void> loadController(WorkspaceController& controller) {
  auto load = controller.load();
  co_await std::move(load);
}

}  // namespace

OrvikBootstrap::OrvikBootstrap(QWidget* parent, WorkspaceLoader loader)
    : QWidget(parent), loader_(loader ? std::move(loader) : WorkspaceLoader(loadController)) {
  setObjectName(QStringLiteral("orvikBootstrap"));
  setWindowTitle(QStringLiteral("Verdalis"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scope_ = new PlatformCapabilitiesScope(std::make_shared<DesktopPlatformCapabilities>(), this);
  layout->addWidget(scope_);
  setStage(BootstrapStage::loading);
  startDetached(bootstrap());
}

OrvikBootstrap::~OrvikBootstrap() {
  // The shell goes first: its teardown may still hand work to the controller.
  if (screen_) {
    delete screen_.data();
  }
  disposeController(controller_);
  controller_ = nullptr;
}

DesktopShell* OrvikBootstrap::shell() const { return qobject_cast<DesktopShell*>(screen_.data()); }

RootSelectionScreen* OrvikBootstrap::rootSelection() const {
  return qobject_cast<RootSelectionScreen*>(screen_.data());
}

void OrvikBootstrap::disposeController(WorkspaceController* controller) {
  if (controller) {
    // Deferred, so a call still running on it returns first.
    controller->deleteLater();
  }
}

void OrvikBootstrap::setStage(BootstrapStage stage) {
  stage_ = stage;
  // Each screen is made inside the scope that shows it: moved there after it was built, its
  // whole tree would take the window's style a second time.
  QWidget* next = nullptr;
  switch (stage) {
    case BootstrapStage::loading:
      next = new BootstrapLoadingScreen(scope_);
      break;
    case BootstrapStage::selectRoot: {
      QPointer<OrvikBootstrap> self = this;
      next = new RootSelectionScreen(
          rootPathText_,
          [self](QString path, std::optional<QString> bookmark) -> QCoro::Task<void> {
            if (self) {
              auto configure = self->configureAndLoadRoot(std::move(path), std::move(bookmark));
              co_await std::move(configure);
            }
          },
          message_, scope_);
      break;
    }
    case BootstrapStage::ready: {
      QPointer<OrvikBootstrap> self = this;
      DesktopShellConfig config;
      config.updateManifestUrl = updateManifestUrl_;
      config.lastUpdateCheckAt = lastUpdateCheckAt_;
      config.onSwitchDataRoot = [self](QString path, std::optional<QString> bookmark) -> QCoro::Task<void> {
        if (self) {
          auto run = self->switchDataRoot(std::move(path), std::move(bookmark));
          co_await std::move(run);
        }
      };
      config.onUpdateManifestUrlChanged = [self](QString url) -> QCoro::Task<void> {
        if (self) {
          auto run = self->configureUpdateManifestUrl(std::move(url));
          co_await std::move(run);
        }
      };
      config.onAppUpdateCheckRecorded = [self](QDateTime at) -> QCoro::Task<void> {
        if (self) {
          auto run = self->recordAppUpdateCheckAt(std::move(at));
          co_await std::move(run);
        }
      };
      next = new DesktopShell(*controller_, std::move(config), scope_);
      break;
    }
  }
  if (screen_) {
    // The old screen may be the sender of the call that got here: hide it now, delete it later.
    screen_->hide();
  }
  screen_ = next;
  scope_->setContent(next);
  next->show();
  Q_EMIT stageChanged(stage);
}

QCoro::Task<void> OrvikBootstrap::bootstrap() {
  QPointer<OrvikBootstrap> self = this;
  message_.reset();
  setStage(BootstrapStage::loading);
  std::optional<QString> configuredPath;
  std::optional<QString> configuredBookmark;
  std::optional<QString> manifestUrl;
  std::optional<QDateTime> lastCheck;
  try {
    auto reading = WorkspaceStore::configuredLauncherValues();
    WorkspaceStore::LauncherValues launcher = co_await std::move(reading);
    configuredPath = std::move(launcher.rootPath);
    configuredBookmark = std::move(launcher.rootBookmarkBase64);
    manifestUrl = std::move(launcher.updateManifestUrl);
    lastCheck = std::move(launcher.lastUpdateCheckAt);
    if (!self) {
      co_return;
    }
    updateManifestUrl_ = manifestUrl;
    lastUpdateCheckAt_ = lastCheck;
    if (!configuredPath) {
      rootPathText_.clear();
      message_ = firstStartMessage;
      setStage(BootstrapStage::selectRoot);
      co_return;
    }

    auto restore = restoreMacOSRootAccess(*configuredPath, configuredBookmark);
    const std::optional<PickedFileSystemPath> restored = co_await std::move(restore);
    if (!self) {
      co_return;
    }
    const QString effectivePath = restored ? restored->path : *configuredPath;
    const std::optional<QString> effectiveBookmark =
        restored && restored->bookmarkBase64 ? restored->bookmarkBase64 : configuredBookmark;
    if (restored && (effectivePath != *configuredPath || effectiveBookmark != configuredBookmark)) {
      auto save = WorkspaceStore::saveConfiguredRootAccess(effectivePath, effectiveBookmark);
      co_await std::move(save);
      if (!self) {
        co_return;
      }
    }

    auto validate = WorkspaceStore::validConfiguredRootPath();
    const std::optional<QString> validPath = co_await std::move(validate);
    if (!self) {
      co_return;
    }
    if (!validPath) {
      rootPathText_ = WorkspaceStore::sanitizeRootPathForPrompt(effectivePath);
      message_ = invalidRootMessage;
      setStage(BootstrapStage::selectRoot);
      co_return;
    }
    auto load = loadWorkspaceForRoot(*validPath);
    co_await std::move(load);
  } catch (...) {
    // Reading the launcher values, restoring access or saving refreshed access failed: the
    // user gets the selection with what went wrong instead of an endless loading screen.
    if (self) {
      rootPathText_ = WorkspaceStore::sanitizeRootPathForPrompt(configuredPath.value_or(QString()));
      message_ = rootFailureMessage(std::current_exception(), loadFailurePrefix);
      setStage(BootstrapStage::selectRoot);
    }
  }
}

QCoro::Task<std::optional<PickedFileSystemPath>> OrvikBootstrap::restoreMacOSRootAccess(
    QString rootPath, std::optional<QString> bookmarkBase64) {
  const QString saved = bookmarkBase64.value_or(QString()).trimmed();
  if (saved.isEmpty()) {
    co_return std::nullopt;
  }
  auto activate = activateMacOSDirectoryBookmark(saved);
  const std::optional<PickedFileSystemPath> answer = co_await std::move(activate);
  if (!answer) {
    co_return std::nullopt;
  }
  const bool otherPath = answer->path != rootPath;
  const bool refreshedBookmark = answer->bookmarkBase64 && *answer->bookmarkBase64 != saved;
  if (otherPath || refreshedBookmark) {
    co_return answer;
  }
  co_return std::nullopt;
}

QCoro::Task<void> OrvikBootstrap::loadWorkspaceForRoot(QString rootPath) {
  QPointer<OrvikBootstrap> self = this;
  QPointer<WorkspaceController> previous = controller_;
  auto* next = new WorkspaceController();
  std::exception_ptr failure;
  try {
    auto load = loader_(*next);
    co_await std::move(load);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    disposeController(next);
    if (!self) {
      disposeController(previous);
      co_return;
    }
    rootPathText_ = rootPath;
    // Another program works on this root: nothing here read or wrote it.
    message_ = isRootInUse(failure) ? rootInUseMessage : rootFailureMessage(failure, loadFailurePrefix);
    setStage(BootstrapStage::selectRoot);
    co_return;
  }
  if (previous && previous != next) {
    disposeController(previous);
  }
  if (!self) {
    disposeController(next);
    co_return;
  }
  controller_ = next;
  rootPathText_ = rootPath;
  setStage(BootstrapStage::ready);
}

QString OrvikBootstrap::rootFailureMessage(const std::exception_ptr& error, const QString& prefix) {
  const QString text = errorText(error);
  if (text.contains(QStringLiteral("Operation not permitted"))) {
    return prefix + permissionSentence;
  }
  return prefix + QStringLiteral("：") + text;
}

QCoro::Task<void> OrvikBootstrap::configureAndLoadRoot(QString rootPath, std::optional<QString> rootBookmarkBase64) {
  QPointer<OrvikBootstrap> self = this;
  message_.reset();
  setStage(BootstrapStage::loading);
  try {
    if (!rootBookmarkBase64 || rootBookmarkBase64->trimmed().isEmpty()) {
      // A typed folder gets its access from the host as a picked one does, or is refused.
      auto vet = bookmarkTypedDirectory(rootPath);
      const PickedFileSystemPath typed = co_await std::move(vet);
      if (!self) {
        co_return;
      }
      rootBookmarkBase64 = typed.bookmarkBase64;
    }
    auto restore = restoreMacOSRootAccess(rootPath, rootBookmarkBase64);
    const std::optional<PickedFileSystemPath> restored = co_await std::move(restore);
    const QString usePath = restored ? restored->path : rootPath;
    const std::optional<QString> useBookmark =
        restored && restored->bookmarkBase64 ? restored->bookmarkBase64 : rootBookmarkBase64;
    auto configure = WorkspaceStore::configureRoot(usePath, useBookmark);
    co_await std::move(configure);
    if (!self) {
      co_return;
    }
    auto load = loadWorkspaceForRoot(usePath);
    co_await std::move(load);
  } catch (...) {
    if (self) {
      rootPathText_ = rootPath;
      message_ = rootFailureMessage(std::current_exception(), configureFailurePrefix);
      setStage(BootstrapStage::selectRoot);
    }
  }
}

QCoro::Task<void> OrvikBootstrap::switchDataRoot(QString rootPath, std::optional<QString> rootBookmarkBase64) {
  QPointer<OrvikBootstrap> self = this;
  if (controller_) {
    auto persist = controller_->persist();
    co_await std::move(persist);
    if (!self) {
      co_return;
    }
  }
  // What a module holds for the root it was opened on (a typed master password) goes with it.
  for (const WorkspaceModuleRow& row : workspaceModuleTable()) {
    if (row.leaveRoot != nullptr) {
      row.leaveRoot();
    }
  }
  auto configure = configureAndLoadRoot(std::move(rootPath), std::move(rootBookmarkBase64));
  co_await std::move(configure);
}

QCoro::Task<void> OrvikBootstrap::configureUpdateManifestUrl(QString url) {
  QPointer<OrvikBootstrap> self = this;
  const QString trimmed = url.trimmed();
  auto store = WorkspaceStore::configureUpdateManifestUrl(url);
  co_await std::move(store);
  if (!self) {
    co_return;
  }
  updateManifestUrl_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  if (DesktopShell* current = shell()) {
    current->setUpdaterValues(updateManifestUrl_, lastUpdateCheckAt_);
  }
}

QCoro::Task<void> OrvikBootstrap::recordAppUpdateCheckAt(QDateTime at) {
  QPointer<OrvikBootstrap> self = this;
  auto store = WorkspaceStore::recordLastUpdateCheckAt(at);
  co_await std::move(store);
  if (!self) {
    co_return;
  }
  lastUpdateCheckAt_ = at;
  if (DesktopShell* current = shell()) {
    current->setUpdaterValues(updateManifestUrl_, lastUpdateCheckAt_);
  }
}

BootstrapLoadingScreen::BootstrapLoadingScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("bootstrapLoadingScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto* column = new QWidget(this);
  column->setFixedWidth(320);
  auto* inner = new QVBoxLayout(column);
  inner->setSpacing(16);
  spinner_ = new QWidget(column);
  spinner_->setFixedSize(36, 36);
  spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  inner->addWidget(spinner_, 0, Qt::AlignHCenter);
  auto* text = new QLabel(QStringLiteral("正在初始化本地数据根目录..."), column);
  text->setObjectName(QStringLiteral("loadingText"));
  text->setAlignment(Qt::AlignCenter);
  inner->addWidget(text);
  outer->addWidget(column, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  spinner_->installEventFilter(this);
  timer_ = startTimer(50);
}

void BootstrapLoadingScreen::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_) {
    angle_ = (angle_ + 30) % 360;
    update(spinner_->geometry().translated(spinner_->parentWidget()->pos()));
  }
}

void BootstrapLoadingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect box(spinner_->mapTo(this, QPoint(0, 0)), spinner_->size());
  QPen track(QColor::fromRgba(AppColors::divider), 4);
  painter.setPen(track);
  painter.drawEllipse(box.adjusted(3, 3, -3, -3));
  QPen arc(QColor::fromRgba(AppColors::seed), 4, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(arc);
  painter.drawArc(box.adjusted(3, 3, -3, -3), -angle_ * 16, 100 * 16);
}
