/*
 * Shows the password module as a stack of pages (progress, migration, setup, unlock and the module
 * itself) and runs the flows that lead from one to another. sync takes over the root and asks for
 * the module's status; render picks the page from status_, busy_ and error_. For the module page,
 * renderModule compares what is wanted with what is shown or being built, has a listing made on a
 * worker and lets only the newest reach showListing. The prompts are coroutines that hold a
 * QPointer and test it before touching the page after a wait, because the page may be gone by
 * then.
 */
#include "features/passwords/presentation/passwords_page.h"

#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/storage/io_queues.h"
#include "app/platform/directory_picker.h"
#include "app/platform/password_secure_store.h"
#include "app/shell/app_theme.h"
#include "app/shell/dialog_parts.h"
#include "app/shell/flow_layout.h"
#include "app/shell/section_card.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/shell/titlebar_regions.h"
#include "app/state/workspace_controller.h"
#include "app/state/workspace_state.h"
#include "features/passwords/domain/password_health.h"
#include "features/passwords/domain/password_listing.h"
#include "features/passwords/passwords_actions.h"
#include "features/passwords/presentation/password_clipboard.h"
#include "features/passwords/presentation/password_editor_dialogs.h"
#include "features/passwords/presentation/password_entry_list.h"
#include "features/passwords/presentation/password_entry_listing.h"
#include "features/passwords/presentation/password_gate_dialogs.h"
#include "features/passwords/presentation/passwords_ui_state.h"
#include "features/passwords/presentation/passwords_vault_pane.h"

namespace {

constexpr int kGateCardMaxWidth = 520;

// A namespace-scope object, so the route is registered while globals are initialised. The first
// factory makes the page, the second the vault pane.
const ShellRouteRegistration passwordsRoute(WorkspaceRoute::passwords,
                                            {[](ShellServices& services) -> ShellPage* {
                                               return new PasswordsPage(services);
                                             },
                                             [](ShellServices& services) -> ShellPage* {
                                               return new PasswordsVaultPane(services);
                                             }});

QString passwordsFolder(const QString& root) { return root + QStringLiteral("/passwords"); }


// Keeps a card at least as tall as its content needs at the card's width: wrapped text and
// flowing buttons need more height the narrower the card is, which a centred card's size hint
// does not follow.
class FollowContentHeight : public QObject {
 public:
  // Being a child of the card, the filter lives exactly as long as the card needs it.
  explicit FollowContentHeight(QWidget* card) : QObject(card) { card->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a shown card has its real width: a hidden gate page's card may never have been laid
    // out, and the height its text needs at that width would stretch the whole window.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) &&
        static_cast<QWidget*>(watched)->isVisible()) {
      auto* card = static_cast<QWidget*>(watched);
      if (QLayout* layout = card->layout(); layout != nullptr && layout->hasHeightForWidth()) {
        const int needed = layout->totalHeightForWidth(card->width());
        // The new minimum causes further resize and layout events that come back here; they end at
        // this comparison once the height has settled.
        if (needed != card->minimumHeight()) {
          card->setMinimumHeight(needed);
        }
      }
    }
    // The filter only watches: the event goes on to the card in any case.
    return QObject::eventFilter(watched, event);
  }
};

// A wrapping group of buttons that asks for one row when there is room for it.
class OneRowWhenRoom : public QWidget {
 public:
  explicit OneRowWhenRoom(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {}

  // Adds up the children as if they stood in one row: buttons of 90, 110 and 70 with a spacing of
  // 8 ask for 90 + 8 + 110 + 8 + 70 = 286, at the height of the tallest. The flow layout inside
  // still wraps when the toolbar gives less.
  QSize sizeHint() const override {
    QSize size(0, 0);
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // isHidden is true only for a child hidden on purpose. Before the window is shown no button
      // is visible yet, but each still has to be counted.
      if (!child->isHidden()) {
        const QSize hint = child->sizeHint();
        size.setWidth(size.width() + (size.width() > 0 ? spacing_ : 0) + hint.width());
        size.setHeight(std::max(size.height(), hint.height()));
      }
    }
    return size;
  }

 protected:
  // A button's hint changes once its style is applied: ask the toolbar again.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ChildPolished || event->type() == QEvent::LayoutRequest) {
      // Tells the surrounding layout to drop its remembered hint and ask sizeHint again.
      updateGeometry();
    }
    return QWidget::event(event);
  }

 private:
  int spacing_;
};

// Sized by the page it shows alone. Qt's stack asks every page, the hidden gate pages too,
// whose wrapped texts were then laid out again at every relayout of the window.
class ShownPageStackLayout : public QStackedLayout {
 public:
  using QStackedLayout::QStackedLayout;

  // The temporary item applies the page's size policy and limits as a layout would; it does not
  // own the page, so nothing is deleted with it.
  QSize sizeHint() const override { return currentWidget() ? QWidgetItem(currentWidget()).sizeHint() : QSize(0, 0); }
  QSize minimumSize() const override {
    return currentWidget() ? QWidgetItem(currentWidget()).minimumSize() : QSize(0, 0);
  }
  bool hasHeightForWidth() const override { return currentWidget() && currentWidget()->hasHeightForWidth(); }
  int heightForWidth(int width) const override {
    // -1 is Qt's answer for a height that does not depend on the width. Otherwise the page gets at
    // least its minimum height.
    return hasHeightForWidth() ? std::max(currentWidget()->heightForWidth(width), minimumSize().height()) : -1;
  }
};

}  // namespace

PasswordsPage::PasswordsPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("passwordsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  problemsBox_ = new QFrame(this);
  problemsBox_->setObjectName(QStringLiteral("passwordStoreProblems"));
  setStyleRole(problemsBox_, QStringLiteral("warning"));
  auto* problemsLayout = new QVBoxLayout(problemsBox_);
  problemsLayout->setContentsMargins(12, 8, 12, 8);
  problems_ = new QLabel(problemsBox_);
  // Plain text, so that angle brackets in a message are shown instead of being read as markup.
  problems_->setTextFormat(Qt::PlainText);
  problems_->setObjectName(QStringLiteral("passwordStoreProblemsText"));
  problems_->setWordWrap(true);
  problems_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problems_->setProperty("bare", true);
  setStyleRole(problems_, QStringLiteral("warningText"));
  problemsLayout->addWidget(problems_);
  problemsBox_->hide();
  outer->addWidget(problemsBox_);
  stackHost_ = new QWidget(this);
  stackHost_->setObjectName(QStringLiteral("passwordsPageStack"));
  stack_ = new ShownPageStackLayout(stackHost_);
  stack_->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(stackHost_);

  progress_ = new QWidget(stackHost_);
  auto* progressLayout = new QVBoxLayout(progress_);
  auto* spinner = new QProgressBar(progress_);
  // An empty range makes the bar a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedWidth(160);
  spinner->setAccessibleName(QStringLiteral("正在读取密码模块状态"));
  progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
  stack_->addWidget(progress_);

  // All four builders must have run before render below, which uses their buttons and gate pages
  // without null checks.
  buildUnlockPage();
  buildSetupPage();
  buildMigrationPage();
  buildModulePage();
  clipboard_ = new PasswordClipboard(this);
  // A password still on the clipboard leaves with the program.
  QPointer<PasswordClipboard> clipboard = clipboard_;
  // The handler holds a QPointer rather than the page, so it does nothing when the clipboard
  // object is already gone at quit.
  services_.addQuitFlush(this, [clipboard]() -> QCoro::Task<void> {
    if (clipboard) {
      clipboard->clearNow();
    }
    co_return;
  });
  render();
}

// The clipboard object is a child of the page, and children are deleted only in the base
// destructor, so it can still be used here.
PasswordsPage::~PasswordsPage() { clipboard_->clearNow(); }

// Builds the centred card that the three gate pages share. The error label is made here but not
// placed: each caller adds it to the card's column where it wants it, below the buttons for
// unlocking and above them for setup and migration.
PasswordsPage::GatePage PasswordsPage::buildGatePage(const QString& title, const QStringList& texts) {
  GatePage gate;
  gate.page = new QWidget(stackHost_);
  auto* centre = new QVBoxLayout(gate.page);
  auto* card = new QFrame(gate.page);
  card->setObjectName(QStringLiteral("passwordGateCard"));
  card->setMaximumWidth(kGateCardMaxWidth);
  new FollowContentHeight(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(28, 24, 28, 24);
  column->setSpacing(12);
  gate.title = new QLabel(title, card);
  gate.title->setTextFormat(Qt::PlainText);
  setTextStyle(gate.title, 22, QFont::Bold);
  column->addWidget(gate.title);
  for (const QString& text : texts) {
    auto* line = new QLabel(text, card);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    setStyleRole(line, QStringLiteral("secondary"));
    column->addWidget(line);
  }
  gate.error = dialogErrorLabel(card, QStringLiteral("passwordGateError"));
  centre->addStretch();
  centre->addWidget(card, 0, Qt::AlignHCenter);
  centre->addStretch();
  stack_->addWidget(gate.page);
  return gate;
}

// The button has no parent yet; adding it to a layout of a widget gives it one, and until then
// nothing owns it.
QPushButton* PasswordsPage::gateButton(const QString& text, const QString& icon, bool filled) {
  auto* button = new QPushButton(text);
  button->setAccessibleName(text);
  button->setIcon(glyphIcon(icon, filled ? QColor(Qt::white) : QColor::fromRgba(AppColors::brightBlue), 16));
  button->setProperty("filled", filled);
  if (filled) {
    setStyleRole(button, QStringLiteral("gateFilled"));
  }
  return button;
}

void PasswordsPage::buildUnlockPage() {
  unlock_ = buildGatePage(QStringLiteral("密码模块已锁定"),
                          {QStringLiteral("输入主密码后才能查看密码库内容。切换到其他模块再回来，会保持当前密码模块的锁定/"
                                          "解锁状态；应用重启后默认重新锁定。")});
  // The card's column is reached through the title's parent. This works because buildGatePage puts
  // the title straight into a card laid out by a QVBoxLayout; nesting the title deeper would make
  // the cast answer null.
  auto* column = qobject_cast<QVBoxLayout*>(unlock_.title->parentWidget()->layout());
  unlockButton_ = gateButton(QStringLiteral("解锁密码模块"), QStringLiteral("lock_open"), true);
  quickUnlockButton_ = gateButton(QStringLiteral("快速解锁"), QStringLiteral("key"), false);
  column->addWidget(unlockButton_);
  column->addWidget(quickUnlockButton_);
  column->addWidget(unlock_.error);
  connect(unlockButton_, &QPushButton::clicked, this, [this] { startDetached(promptUnlockPasswordModule()); });
  connect(quickUnlockButton_, &QPushButton::clicked, this, [this] { startDetached(quickUnlockPasswordModule()); });
}

void PasswordsPage::buildSetupPage() {
  setup_ = buildGatePage(QStringLiteral("初始化密码模块"),
                         {QStringLiteral("当前还没有初始化 KDBX 密码库。你可以先设置主密码，再创建新的空密码库，"
                                         "或者导入现有的 KDBX 文件。")});
  auto* column = qobject_cast<QVBoxLayout*>(setup_.title->parentWidget()->layout());
  column->addWidget(setup_.error);
  auto* row = new QWidget;
  auto* flow = new FlowLayout(12, 8, row);
  initializeButton_ = gateButton(QStringLiteral("设置主密码"), QStringLiteral("lock"), true);
  setupImportButton_ = gateButton(QStringLiteral("导入 KDBX"), QStringLiteral("description"), false);
  flow->addWidget(initializeButton_);
  flow->addWidget(setupImportButton_);
  column->addWidget(row);
  connect(initializeButton_, &QPushButton::clicked, this, [this] { startDetached(promptInitializePasswordModule()); });
  connect(setupImportButton_, &QPushButton::clicked, this, [this] { startDetached(promptImportKdbxVault()); });
}

void PasswordsPage::buildMigrationPage() {
  migration_ = buildGatePage(
      QStringLiteral("密码模块需要迁移"),
      {QStringLiteral("检测到旧版本明文密码文件。必须先完成迁移，才能继续使用【密码】模块。迁移成功后，"
                      "旧明文密码文件会被删除。"),
       QStringLiteral("如果你需要保留旧文件，请先点击“打开密码目录”手动复制备份。")});
  auto* column = qobject_cast<QVBoxLayout*>(migration_.title->parentWidget()->layout());
  column->addWidget(migration_.error);
  auto* row = new QWidget;
  auto* flow = new FlowLayout(12, 8, row);
  auto* openFolder = gateButton(QStringLiteral("打开密码目录"), QStringLiteral("folder_open"), false);
  migrateButton_ = gateButton(QStringLiteral("开始迁移"), QStringLiteral("upgrade"), true);
  flow->addWidget(openFolder);
  flow->addWidget(migrateButton_);
  column->addWidget(row);
  // rootPath_ is read at the click, so the button follows a later change of root.
  connect(openFolder, &QPushButton::clicked, this, [this] { startDetached(services_.openPathInSystem(passwordsFolder(rootPath_))); });
  connect(migrateButton_, &QPushButton::clicked, this, [this] { startDetached(promptMigrateLegacyPasswords()); });
}

// Builds the toolbar, the body and the card for the case without a vault. The two listing columns
// are not made here: buildColumns adds them to moduleBody_ when the first listing arrives.
void PasswordsPage::buildModulePage() {
  module_ = new QWidget(stackHost_);
  auto* column = new QVBoxLayout(module_);
  column->setContentsMargins(24, 16, 24, 16);
  auto* toolbarRow = new QWidget(module_);
  auto* toolbar = new QHBoxLayout(toolbarRow);
  toolbar->setContentsMargins(0, 0, 0, 0);
  search_ = new QLineEdit(module_);
  search_->setPlaceholderText(QStringLiteral("搜索条目、账号、网址或标签"));
  search_->setAccessibleName(QStringLiteral("搜索条目、账号、网址或标签"));
  search_->addAction(glyphIcon(QStringLiteral("search"), QColor::fromRgba(AppColors::restingIcon), 16),
                     QLineEdit::LeadingPosition);
  toolbar->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("passwords-toolbar-search"), search_), 1);
  createEntryButton_ = gateButton(QStringLiteral("新建条目"), QStringLiteral("add"), true);
  moduleImportButton_ = gateButton(QStringLiteral("导入 KDBX"), QStringLiteral("description"), false);
  lockButton_ = gateButton(QStringLiteral("锁定"), QStringLiteral("lock"), false);
  auto* openFolder = gateButton(QStringLiteral("打开目录"), QStringLiteral("folder_open"), false);
  // The spacing of 8 must match the flow layout's below, or the hint for one row would not fit the
  // row that is laid out.
  auto* actions = new OneRowWhenRoom(8, toolbarRow);
  auto* actionsFlow = new FlowLayout(8, 8, actions);
  actionsFlow->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* button : {createEntryButton_, moduleImportButton_, lockButton_, openFolder}) {
    actionsFlow->addWidget(button);
  }
  toolbar->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("passwords-toolbar-actions"), actions));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("passwords-toolbar-region"), toolbarRow));
  auto* divider = new QFrame(module_);
  divider->setFixedHeight(1);
  setStyleRole(divider, QStringLiteral("dividerLight"));
  column->addWidget(divider);
  moduleBody_ = new QVBoxLayout;
  column->addLayout(moduleBody_, 1);

  emptyVaultCard_ = new QFrame(module_);
  emptyVaultCard_->setObjectName(QStringLiteral("passwordEmptyVaultCard"));
  auto* emptyColumn = new QVBoxLayout(emptyVaultCard_);
  auto* icon = new QLabel(emptyVaultCard_);
  icon->setPixmap(glyphIcon(QStringLiteral("password"), QColor::fromRgba(AppColors::restingIcon), 32).pixmap(32, 32));
  auto* line = new QLabel(QStringLiteral("还没有可用的密码库。"), emptyVaultCard_);
  setTextStyle(line, 15, QFont::DemiBold);
  auto* hint = new QLabel(QStringLiteral("先创建一个密码库，再开始整理账号、网址和密码条目。"), emptyVaultCard_);
  setStyleRole(hint, QStringLiteral("secondary"));
  for (QLabel* label : {icon, line, hint}) {
    emptyColumn->addWidget(label, 0, Qt::AlignHCenter);
  }
  moduleBody_->addWidget(emptyVaultCard_, 1, Qt::AlignCenter);
  stack_->addWidget(module_);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Compared after trimming, so a blank typed at either end starts no new listing.
    if (text.trimmed() != searchQuery_) {
      searchQuery_ = text.trimmed();
      renderModule();
    }
  });
  connect(createEntryButton_, &QPushButton::clicked, this, [this] { startDetached(promptCreatePasswordEntry()); });
  connect(moduleImportButton_, &QPushButton::clicked, this, [this] { startDetached(promptImportKdbxVault()); });
  connect(lockButton_, &QPushButton::clicked, this, [this] { startDetached(lockPasswordModule()); });
  connect(openFolder, &QPushButton::clicked, this,
          [this] { startDetached(services_.openPathInSystem(passwordsFolder(rootPath_))); });
}

// Runs for each new workspace state. The order counts: refreshPasswordModuleStatus and the folder
// buttons read rootPath_, so it is set before the status is asked for.
void PasswordsPage::sync(const WorkspaceState& state) {
  // A password copied under one root does not stay on the clipboard under another. On the first
  // call rootPath_ is still empty and there is nothing to clear.
  if (!rootPath_.isEmpty() && rootPath_ != state.storage.path) {
    clipboard_->clearNow();
  }
  rootPath_ = state.storage.path;
  ensurePasswordModuleStatus(rootPath_);
  renderModule();
}

void PasswordsPage::ensurePasswordModuleStatus(const QString& rootPath) {
  if (status_ && statusRootPath_ == rootPath) {
    return;
  }
  if (statusRootPath_ == rootPath && !status_) {
    return;  // a refresh for this root is already on its way
  }
  // Recorded before the refresh starts, so that the next sync for the same root does not start a
  // second one.
  statusRootPath_ = rootPath;
  startDetached(refreshPasswordModuleStatus());
}

// Asks for the module's status and for quick unlock, then stores both together and renders. The
// flows await it after they changed the store, which is how the page moves on from a gate.
QCoro::Task<void> PasswordsPage::refreshPasswordModuleStatus() {
  QPointer<PasswordsPage> self = this;
  // Copied because rootPath_ may change during the waits; the answers are stored under the root
  // that was current at the start.
  const QString root = rootPath_;
  auto inspect = PasswordsActions(services_.controller()).inspectPasswordModule();
  const PasswordModuleStatus status = co_await std::move(inspect);
  auto ask = passwordQuickUnlockAvailable(root);
  const bool quick = co_await std::move(ask);
  // One test after both waits is enough, as only locals are used between them.
  if (!self) {
    co_return;
  }
  self->status_ = status;
  self->statusRootPath_ = root;
  self->quickUnlockAvailable_ = quick;
  // Passed on through the shared state before this page renders.
  PasswordsUiState::of(self->services_).setModuleStatus(status);
  self->render();
}

QString PasswordsPage::gateTitle() const {
  for (const GatePage* gate : {&unlock_, &setup_, &migration_}) {
    if (stack_->currentWidget() == gate->page) {
      return gate->title->text();
    }
  }
  // Empty while the progress or module page is showing, as neither has a gate title.
  return {};
}

// Brings the widgets in line with status_, busy_, error_ and quickUnlockAvailable_. It may be
// called as often as needed, and the flows call it whenever one of these has changed.
void PasswordsPage::render() {
  // All three gates get the same message, since only one of them can be on view and the page may
  // switch after this loop.
  for (const GatePage* gate : {&unlock_, &setup_, &migration_}) {
    gate->error->setText(error_);
    gate->error->setVisible(!error_.trimmed().isEmpty());
  }
  unlockButton_->setText(busy_ ? QStringLiteral("解锁中...") : QStringLiteral("解锁密码模块"));
  initializeButton_->setText(busy_ ? QStringLiteral("处理中...") : QStringLiteral("设置主密码"));
  migrateButton_->setText(busy_ ? QStringLiteral("迁移中...") : QStringLiteral("开始迁移"));
  // Disabled during a flow so that no second one starts from these buttons. The create button is
  // absent because renderModule sets it, where the vault is known as well.
  for (QPushButton* button : {unlockButton_, quickUnlockButton_, initializeButton_, setupImportButton_, migrateButton_,
                              moduleImportButton_, lockButton_}) {
    button->setEnabled(!busy_);
  }
  renderModule();
  quickUnlockButton_->setVisible(quickUnlockAvailable_);
  const QStringList problems = status_ ? status_->problems : QStringList();
  problems_->setText(problems.join(u'\n'));
  problems_->setAccessibleName(problems_->text());
  problemsBox_->setVisible(!problems.isEmpty());

  // The first match wins, so the order matters: a store that needs migration shows that page even
  // when its mode is none or it is locked, and the module page is left for a store that is
  // present, migrated and unlocked.
  if (!status_) {
    stack_->setCurrentWidget(progress_);
  } else if (status_->needsMigration) {
    stack_->setCurrentWidget(migration_.page);
  } else if (status_->mode == PasswordStorageMode::none) {
    stack_->setCurrentWidget(setup_.page);
  } else if (!status_->unlocked) {
    stack_->setCurrentWidget(unlock_.page);
  } else {
    stack_->setCurrentWidget(module_);
  }
}

namespace {

// A small grey label above its value; a blank value shows "未填写". Lines other than the notes
// show at most two lines of text.
struct PasswordDetailLine {
  QWidget* box = nullptr;
  QLabel* value = nullptr;

  PasswordDetailLine(const QString& label, QWidget* parent, bool monospace = false, bool multiline = false) {
    box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(label, box);
    caption->setTextFormat(Qt::PlainText);
    setStyleRole(caption, QStringLiteral("caption"));
    value = new QLabel(box);
    value->setTextFormat(Qt::PlainText);
    value->setObjectName(QStringLiteral("passwordDetailValue"));
    // The value is announced under its caption, as the caption is a separate label.
    value->setAccessibleName(label);
    value->setWordWrap(true);
    if (!multiline) {
      // With a line spacing of 17 pixels the value is cut at 17 * 2 + 2 = 36.
      value->setMaximumHeight(value->fontMetrics().lineSpacing() * 2 + 2);
    }
    if (monospace) {
      QFont font(QStringLiteral("Consolas"));
      // Where Consolas is not installed, the hint asks for another monospaced font.
      font.setStyleHint(QFont::Monospace);
      font.setBold(true);
      value->setFont(font);
    }
    column->addWidget(caption);
    column->addWidget(value);
  }
  void show(const QString& text) const {
    const QString shown = text.trimmed().isEmpty() ? QStringLiteral("未填写") : text;
    if (value->text() != shown) {
      value->setText(shown);
    }
  }
};

QFrame* passwordsPageCard(QWidget* parent, const QString& name) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  setStyleRole(frame, QStringLiteral("roundCard"));
  return frame;
}

void setPasswordsLabelText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    label->setText(text);
  }
}

}  // namespace

// The two columns, built once and then given new rows and texts: building style-sheeted cards
// and labels anew on every change took longer than a frame, and a list built anew forgot where
// the user had scrolled to.
struct PasswordsPage::ModuleColumns {
  QWidget* root = nullptr;
  QHBoxLayout* row = nullptr;
  QLabel* count = nullptr;
  QLabel* none = nullptr;
  PasswordEntryList* list = nullptr;

  QFrame* detail = nullptr;
  QLabel* detailTitle = nullptr;
  QLabel* detailWebsite = nullptr;
  QHBoxLayout* detailHead = nullptr;
  StatusPill* detailPill = nullptr;
  QPushButton* openWebsite = nullptr;
  // Optional because a line cannot be made without its label and parent; buildColumns fills all
  // seven, and showDetail uses them without a check.
  std::optional<PasswordDetailLine> account, password, tags, lastUsed, updated, score, notes;
  // The entry that the copy and open buttons act on; showDetail sets it and showVaultInfo clears
  // it.
  QString detailEntryId;

  QFrame* vaultInfo = nullptr;
  QLabel* vaultName = nullptr;
  QLabel* vaultDescription = nullptr;
  std::vector<MiniTag*> vaultChips;

  // The vault and query the list's rows were last given for: a refresh of the same list keeps
  // its scroll position, another vault or query starts at the top.
  QString listVaultId;
  QString listQuery;
};

// Decides whether a new listing is needed. It does nothing if the wanted inputs are already shown
// or being built, hides the columns if there is no vault, and otherwise starts a run. The widgets
// themselves change only in showListing, so the old listing stays on view meanwhile.
void PasswordsPage::renderModule() {
  const WorkspaceState& state = services_.controller().state();
  const auto vault = currentPasswordVault(state.passwordVaults, state.activePasswordVaultId);
  createEntryButton_->setEnabled(vault.has_value() && !busy_);
  emptyVaultCard_->setVisible(!vault);
  const QDateTime now = services_.clockNow();
  // Everything the shown result depends on. Time counts in whole minutes, so seconds 120 to 179
  // give the same value 2 and an entry's age is refreshed at most once a minute. The width is
  // included because the spacing and the side card follow it.
  const ListingInputs inputs{state.passwordEntries,
                             state.passwordVaults,
                             state.activePasswordVaultId,
                             state.activePasswordEntryId,
                             searchQuery_,
                             now.toSecsSinceEpoch() / 60,
                             width()};
  if (vault && columns_ && shownListing_ == inputs) {
    // What is shown is what is asked for again: a listing still being built is stale.
    ++listingRun_;
    pendingListing_.reset();
    return;
  }
  if (vault && pendingListing_ == inputs) {
    return;
  }
  // Each start takes a new number, which makes all earlier runs outdated without having to stop
  // them.
  const quint64 run = ++listingRun_;
  pendingListing_.reset();
  if (!vault) {
    dropColumns();
    return;
  }
  // Set before the start, so that a render during the wait finds the same inputs pending and
  // returns above.
  pendingListing_ = inputs;
  startDetached(buildListing(run, inputs, *vault, now));
}

// The arguments are taken by value because the coroutine goes on after renderModule has returned
// and its locals are gone.
QCoro::Task<void> PasswordsPage::buildListing(quint64 run, ListingInputs inputs, PasswordVault vault, QDateTime now) {
  QPointer<PasswordsPage> self = this;
  // Filtering, sorting and scoring a whole vault take longer than a frame: they run on the
  // listing's own worker, and only the newest run is shown.
  auto building = runOn(passwordListingPool(), [inputs, vaultId = vault.id, now] {
    // The first id is the vault that was resolved for display, the second the active id as the
    // state holds it; the builder gives a detail only where the two agree.
    return buildPasswordEntryListing(inputs.entries, vaultId, inputs.vaultId, inputs.entryId, inputs.query, now);
  });
  PasswordEntryListing listing = co_await std::move(building);
  // If run 7 is working when a new query starts run 8, run 7 ends here. It must leave
  // pendingListing_ alone, as that already belongs to run 8.
  if (!self || self->listingRun_ != run) {
    co_return;
  }
  self->pendingListing_.reset();
  self->showListing(inputs, std::move(listing), vault);
}

void PasswordsPage::dropColumns() {
  // Forgetting what was shown makes renderModule ask for a listing as soon as there is a vault
  // again. The columns are only hidden and are reused then.
  shownListing_.reset();
  if (parts_) {
    parts_->root->hide();
  }
  listedTitles_.clear();
}

// Called by showListing when there are no columns yet. It makes both side cards, the detail and
// the vault card, and leaves their texts empty; showListing then fills one and shows only that
// one.
void PasswordsPage::buildColumns() {
  parts_ = std::make_unique<ModuleColumns>();
  ModuleColumns& parts = *parts_;
  parts.root = new QWidget(module_);
  columns_ = parts.root;
  parts.row = new QHBoxLayout(parts.root);
  parts.row->setContentsMargins(0, 8, 0, 0);
  QFrame* listCard = passwordsPageCard(parts.root, QStringLiteral("passwordEntryListCard"));
  auto* listColumn = new QVBoxLayout(listCard);
  auto* header = new QHBoxLayout;
  auto* heading = new QLabel(QStringLiteral("密码条目"), listCard);
  setTextStyle(heading, 15, QFont::Bold);
  parts.count = new QLabel(listCard);
  parts.count->setObjectName(QStringLiteral("passwordEntryCount"));
  header->addWidget(heading);
  header->addStretch();
  header->addWidget(parts.count);
  listColumn->addLayout(header);
  // Shares the card with the list below; showListing shows this hint only when there are no rows.
  parts.none = new QLabel(QStringLiteral("当前密码库下还没有匹配条目。"), listCard);
  setStyleRole(parts.none, QStringLiteral("hint"));
  listColumn->addWidget(parts.none, 1, Qt::AlignCenter);
  parts.list = new PasswordEntryList(listCard);
  connect(parts.list, &PasswordEntryList::entryClicked, this,
          [this](const QString& id) { PasswordsActions(services_.controller()).selectPasswordEntry(id); });
  connect(parts.list, &PasswordEntryList::menuRequested, this, &PasswordsPage::showEntryMenu);
  listColumn->addWidget(parts.list, 1);
  parts.row->addWidget(listCard, 1);

  parts.detail = passwordsPageCard(parts.root, QStringLiteral("passwordDetailCard"));
  auto* column = new QVBoxLayout(parts.detail);
  parts.detailHead = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  parts.detailTitle = new QLabel(parts.detail);
  parts.detailTitle->setTextFormat(Qt::PlainText);
  parts.detailTitle->setWordWrap(true);
  setTextStyle(parts.detailTitle, 20, QFont::Bold);
  names->addWidget(parts.detailTitle);
  parts.detailWebsite = new QLabel(parts.detail);
  parts.detailWebsite->setTextFormat(Qt::PlainText);
  names->addWidget(parts.detailWebsite);
  parts.detailHead->addLayout(names, 1);
  column->addLayout(parts.detailHead);
  auto* buttons = new QHBoxLayout;
  auto* copy = gateButton(QStringLiteral("复制密码"), QStringLiteral("content_copy"), true);
  parts.openWebsite = gateButton(QStringLiteral("打开网址"), QStringLiteral("open_in_new"), false);
  // The id is read at the click, so these two buttons serve whichever entry is shown, without new
  // connections.
  connect(copy, &QPushButton::clicked, this,
          [this] { startDetached(copyPasswordEntryToClipboard(parts_->detailEntryId)); });
  connect(parts.openWebsite, &QPushButton::clicked, this, [this] { openEntryWebsite(parts_->detailEntryId); });
  buttons->addWidget(copy);
  buttons->addWidget(parts.openWebsite);
  buttons->addStretch();
  column->addLayout(buttons);
  parts.account.emplace(QStringLiteral("账号"), parts.detail);
  parts.password.emplace(QStringLiteral("密码"), parts.detail, true);
  parts.tags.emplace(QStringLiteral("标签"), parts.detail);
  parts.lastUsed.emplace(QStringLiteral("最近使用"), parts.detail);
  parts.updated.emplace(QStringLiteral("最近更新"), parts.detail);
  parts.score.emplace(QStringLiteral("安全评分"), parts.detail);
  // The last flag lifts the limit of two lines, so notes of any length can be read in full.
  parts.notes.emplace(QStringLiteral("备注"), parts.detail, false, true);
  for (const auto* line : {&parts.account, &parts.password, &parts.tags, &parts.lastUsed, &parts.updated, &parts.score,
                           &parts.notes}) {
    column->addWidget((*line)->box);
  }
  column->addStretch();
  parts.row->addWidget(parts.detail);

  parts.vaultInfo = passwordsPageCard(parts.root, QStringLiteral("passwordVaultInfoCard"));
  auto* info = new QVBoxLayout(parts.vaultInfo);
  parts.vaultName = new QLabel(parts.vaultInfo);
  parts.vaultName->setTextFormat(Qt::PlainText);
  setTextStyle(parts.vaultName, 20, QFont::Bold);
  info->addWidget(parts.vaultName);
  parts.vaultDescription = new QLabel(parts.vaultInfo);
  parts.vaultDescription->setTextFormat(Qt::PlainText);
  parts.vaultDescription->setWordWrap(true);
  info->addWidget(parts.vaultDescription);
  auto* chips = new FlowLayout(6, 6);
  // One tag for each figure that showVaultInfo writes; it indexes these without a check, so a
  // sixth figure needs a sixth tag.
  for (int i = 0; i < 5; ++i) {
    parts.vaultChips.push_back(new MiniTag(QString(), false, parts.vaultInfo));
    chips->addWidget(parts.vaultChips.back());
  }
  info->addLayout(chips);
  // The struct ends with this function, but its widgets belong to the card and stay.
  PasswordDetailLine hint(QStringLiteral("提示"), parts.vaultInfo, false, true);
  hint.show(QStringLiteral("当前未选中具体密码项。点击左侧某个条目后，这里会切换为条目详情。"));
  info->addWidget(hint.box);
  info->addStretch();
  parts.row->addWidget(parts.vaultInfo);
  moduleBody_->addWidget(parts.root, 1);
}

// Puts a finished listing into the columns. The count and the empty tests come before the rows are
// moved into the list, because listing.rows must not be relied on after that.
void PasswordsPage::showListing(const ListingInputs& inputs, PasswordEntryListing listing,
                                const PasswordVault& vault) {
  if (!parts_) {
    buildColumns();
  }
  ModuleColumns& parts = *parts_;
  // Setting a layout's spacing lays the whole window out again, even to the same value.
  if (const int spacing = inputs.width >= 760 ? 12 : 8; parts.row->spacing() != spacing) {
    parts.row->setSpacing(spacing);
  }
  setPasswordsLabelText(parts.count, QStringLiteral("%1 条").arg(listing.rows.size()));
  // Has to be worked out before the next two lines overwrite the remembered vault and query.
  const bool sameList = parts.listVaultId == inputs.vaultId && parts.listQuery == inputs.query;
  parts.listVaultId = inputs.vaultId;
  parts.listQuery = inputs.query;
  parts.none->setVisible(listing.rows.empty());
  parts.list->setVisible(!listing.rows.empty());
  parts.list->replaceRows(std::move(listing.rows), sameList);
  if (listing.detail) {
    showDetail(*listing.detail);
  } else {
    showVaultInfo(vault, listing.figures);
  }
  // About a third of the page within limits: a width of 600 gives 204 and is raised to 240, 900
  // gives 306, and 1200 gives 408 and is cut to 360.
  const int sideWidth = std::clamp(int(inputs.width * 0.34), 240, 360);
  parts.detail->setFixedWidth(sideWidth);
  parts.vaultInfo->setFixedWidth(sideWidth);
  // Exactly one of the two side cards is on view, chosen by whether the listing has a detail.
  parts.detail->setVisible(listing.detail.has_value());
  parts.vaultInfo->setVisible(!listing.detail.has_value());
  parts.root->show();
  listedTitles_ = std::move(listing.titles);
  // Recorded at the end, when the columns really show these inputs; renderModule skips work on the
  // strength of it.
  shownListing_ = inputs;
}

// popup returns at once, and the menu deletes itself when it closes, so the returned pointer is
// good only while the menu is open.
QMenu* PasswordsPage::showEntryMenu(const QString& entryId, const QPoint& globalPosition) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("passwordEntryMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The actions run long after this call, when the reference may no longer be valid, so they
  // capture their own copy of the id.
  const QString id = entryId;
  menu->addAction(QStringLiteral("编辑"), this, [this, id] { startDetached(promptEditPasswordEntry(id)); });
  menu->addAction(QStringLiteral("复制密码"), this, [this, id] { startDetached(copyPasswordEntryToClipboard(id)); });
  menu->addAction(QStringLiteral("删除"), this, [this, id] { startDetached(promptDeletePasswordEntry(id)); });
  menu->popup(globalPosition);
  return menu;
}

void PasswordsPage::showDetail(const PasswordEntryDetail& entry) {
  ModuleColumns& parts = *parts_;
  parts.detailEntryId = entry.id;
  parts.detail->setAccessibleName(entry.title);
  setPasswordsLabelText(parts.detailTitle, entry.title);
  setPasswordsLabelText(parts.detailWebsite, entry.website.trimmed().isEmpty() ? QStringLiteral("未填写网址") : entry.website);
  const QColor tone = QColor::fromRgba(entry.healthTone);
  // The pill is replaced rather than changed, and only when its label or colour differs, so moving
  // between entries of equal health keeps it.
  if (parts.detailPill == nullptr || parts.detailPill->text() != entry.healthLabel || parts.detailPill->color() != tone) {
    auto* pill = new StatusPill(entry.healthLabel, tone, parts.detail);
    if (parts.detailPill != nullptr) {
      // replaceWidget hands back the old layout item, which the caller must delete; the old pill
      // is a separate object and is deleted after it.
      delete parts.detailHead->replaceWidget(parts.detailPill, pill);
      delete parts.detailPill;
    } else {
      parts.detailHead->addWidget(pill, 0, Qt::AlignTop);
    }
    parts.detailPill = pill;
  }
  parts.openWebsite->setEnabled(!entry.website.trimmed().isEmpty());
  parts.account->show(entry.account);
  parts.password->show(entry.maskedPassword);
  parts.tags->show(entry.tags.isEmpty() ? QStringLiteral("未设置标签") : entry.tags.join(QStringLiteral(" / ")));
  // Tested here because show would put its general text for blank values in place of this one.
  parts.lastUsed->show(entry.lastUsedAt.trimmed().isEmpty() ? QStringLiteral("未记录") : entry.lastUsedAt);
  parts.updated->show(entry.updatedAt.trimmed().isEmpty() ? QStringLiteral("未记录") : entry.updatedAt);
  parts.score->show(QStringLiteral("%1 / 100").arg(entry.score));
  parts.notes->show(entry.notes);
  // Blank notes take the whole line away, unlike the other values, which keep their line with a
  // placeholder.
  parts.notes->box->setVisible(!entry.notes.trimmed().isEmpty());
}

void PasswordsPage::showVaultInfo(const PasswordVault& vault, const PasswordVaultFigures& figures) {
  ModuleColumns& parts = *parts_;
  // With the detail card hidden no entry is left for its buttons to act on.
  parts.detailEntryId.clear();
  setPasswordsLabelText(parts.vaultName, vault.name);
  setPasswordsLabelText(parts.vaultDescription, !vault.description.trimmed().isEmpty()
                                           ? vault.description
                                           : QStringLiteral("本地密码库条目会存放在 data root 的 passwords 目录下。"));
  const QStringList chips{QStringLiteral("%1 条目").arg(figures.entries), QStringLiteral("%1 收藏").arg(figures.favorites),
                          QStringLiteral("%1 弱密码").arg(figures.weak), QStringLiteral("%1 重复使用").arg(figures.shared),
                          QStringLiteral("%1 久未更新").arg(figures.stale)};
  for (int i = 0; i < chips.size(); ++i) {
    setPasswordsLabelText(parts.vaultChips[i], chips[i]);
    parts.vaultChips[i]->setAccessibleName(chips[i]);
  }
}

QCoro::Task<void> PasswordsPage::promptCreatePasswordEntry() {
  QPointer<PasswordsPage> self = this;
  const WorkspaceState& state = services_.controller().state();
  const auto vault = currentPasswordVault(state.passwordVaults, state.activePasswordVaultId);
  if (!vault) {
    services_.showPlanMessage(QStringLiteral("请先创建一个密码库。"));
    co_return;
  }
  // The vaults are passed as a copy. state refers into the controller and is not used again after
  // the wait, during which the workspace may change.
  auto ask = showPasswordEntryDialog(this, vault->id, *state.passwordVaults, std::nullopt);
  std::optional<PasswordEntryDraft> draft = co_await std::move(ask);
  // No draft means that the dialog was cancelled, and nothing is created.
  if (!self || !draft) {
    co_return;
  }
  PasswordsActions(self->services_.controller()).createPasswordEntry(*draft);
  self->services_.showPlanMessage(QStringLiteral("已创建密码条目：") + draft->title);
}

QCoro::Task<void> PasswordsPage::promptEditPasswordEntry(QString entryId) {
  QPointer<PasswordsPage> self = this;
  // The menu carries only an id, and the entry behind it may have gone since; then no dialog
  // opens.
  const auto entry = PasswordsActions(services_.controller()).passwordEntryById(entryId);
  if (!entry) {
    co_return;
  }
  // The dialog opens on the entry's own vault, which need not be the active one.
  auto ask = showPasswordEntryDialog(this, entry->vaultId, *services_.controller().state().passwordVaults, entry);
  std::optional<PasswordEntryDraft> draft = co_await std::move(ask);
  if (!self || !draft) {
    co_return;
  }
  PasswordsActions(self->services_.controller()).updatePasswordEntry(entryId, *draft);
  self->services_.showPlanMessage(QStringLiteral("已更新密码条目：") + draft->title);
}

QCoro::Task<void> PasswordsPage::promptDeletePasswordEntry(QString entryId) {
  QPointer<PasswordsPage> self = this;
  const auto entry = PasswordsActions(services_.controller()).passwordEntryById(entryId);
  if (!entry) {
    co_return;
  }
  // Needed twice, in the question and in the message once the entry has been deleted.
  const QString title = entry->title;
  auto ask = confirmPasswordDeletion(this, QStringLiteral("删除密码条目"),
                                     QStringLiteral("确认删除“") + title +
                                         QStringLiteral("”吗？这个条目会从当前密码库中移除。"));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) {
    co_return;
  }
  PasswordsActions(self->services_.controller()).deletePasswordEntry(entryId);
  self->services_.showPlanMessage(QStringLiteral("已删除密码条目：") + title);
}

// Copies first and marks the entry as used only afterwards, so a copy that throws leaves the last
// use unchanged.
QCoro::Task<void> PasswordsPage::copyPasswordEntryToClipboard(QString entryId) {
  QPointer<PasswordsPage> self = this;
  const auto entry = PasswordsActions(services_.controller()).passwordEntryById(entryId);
  // A missing entry and a blank password get the same message, and the clipboard keeps what it
  // had.
  if (!entry || entry->password.trimmed().isEmpty()) {
    services_.showPlanMessage(QStringLiteral("当前没有可复制的密码。"));
    co_return;
  }
  auto copy = clipboard_->copy(entry->password);
  co_await std::move(copy);
  if (!self) {
    co_return;
  }
  PasswordsActions(self->services_.controller()).markPasswordEntryUsed(entryId);
  self->services_.showPlanMessage(QStringLiteral("密码已复制到剪贴板，将在 30 秒后自动清空。"));
}

void PasswordsPage::openEntryWebsite(const QString& entryId) {
  const auto entry = PasswordsActions(services_.controller()).passwordEntryById(entryId);
  if (!entry) {
    return;
  }
  // Only web addresses: an imported file may hold a path or a program in this field.
  if (const auto url = openableWebsiteUrl(entry->website)) {
    startDetached(services_.openPathInSystem(*url));
  }
}

// Opens a flow: the gate buttons are disabled and the last error disappears. Each call needs an
// endFlow on every way out while the page lives, or the buttons stay disabled.
void PasswordsPage::beginFlow() {
  busy_ = true;
  error_.clear();
  render();
}

// Leaves error_ as it is, so the render that ends the flow also shows why it failed.
void PasswordsPage::endFlow() {
  busy_ = false;
  render();
}

// Only stores the text; it appears with the next render, which endFlow brings.
void PasswordsPage::failFlow(const QString& prefix, const std::exception& error) {
  error_ = prefix + QString::fromUtf8(error.what());
}

// Asks for the master password before the flow begins, so cancelling changes nothing. A correct
// password is also stored for quick unlock, and the refresh then moves the page on to the module.
QCoro::Task<void> PasswordsPage::promptUnlockPasswordModule() {
  QPointer<PasswordsPage> self = this;
  auto ask = showSinglePasswordInputDialog(this, QStringLiteral("主密码"), QStringLiteral("解锁"),
                                           QStringLiteral("解锁密码模块"));
  std::optional<QString> password = co_await std::move(ask);
  if (!self || !password) {
    co_return;
  }
  self->beginFlow();
  try {
    auto unlock = PasswordsActions(self->services_.controller()).unlockPasswordModule(*password);
    const bool unlocked = co_await std::move(unlock);
    if (!self) {
      co_return;
    }
    // A wrong password is an ordinary false and gets a message of its own; exceptions are for
    // other failures and keep their text.
    if (!unlocked) {
      self->error_ = QStringLiteral("主密码错误。");
    } else {
      auto save = savePasswordQuickUnlock(self->rootPath_, *password);
      co_await std::move(save);
      if (!self) {
        co_return;
      }
      auto refresh = self->refreshPasswordModuleStatus();
      co_await std::move(refresh);
    }
  } catch (const std::exception& error) {
    if (self) {
      self->failFlow(QStringLiteral("解锁失败："), error);
    }
  }
  // The typed password is not needed any longer and is dropped before the last render.
  password.reset();
  if (self) {
    self->endFlow();
  }
}

QCoro::Task<void> PasswordsPage::quickUnlockPasswordModule() {
  QPointer<PasswordsPage> self = this;
  // No wait has happened yet, so self is certain to be valid here.
  self->beginFlow();
  // The credential is read and, if need be, cleared under the same root, even when the page moves
  // to another one in between.
  const QString root = rootPath_;
  // Remembers the success until the flow has ended, so the message comes after the buttons are
  // enabled again.
  bool unlockedMessage = false;
  try {
    auto read = readPasswordQuickUnlock(root);
    std::optional<QString> password = co_await std::move(read);
    if (!self) {
      co_return;
    }
    if (!password) {
      self->error_ = QStringLiteral("当前设备没有可用的快速解锁凭据。");
      // With no credential stored, the render in endFlow hides the quick unlock button.
      self->quickUnlockAvailable_ = false;
    } else {
      auto unlock = PasswordsActions(self->services_.controller()).unlockPasswordModule(*password);
      const bool unlocked = co_await std::move(unlock);
      password.reset();
      if (!self) {
        co_return;
      }
      // The stored password no longer opens the module. It is removed and the button hidden, so
      // the next attempt goes through the typed password.
      if (!unlocked) {
        auto clear = clearPasswordQuickUnlock(root);
        co_await std::move(clear);
        if (!self) {
          co_return;
        }
        self->error_ = QStringLiteral("快速解锁凭据已失效，请手动输入主密码。");
        self->quickUnlockAvailable_ = false;
      } else {
        auto refresh = self->refreshPasswordModuleStatus();
        co_await std::move(refresh);
        unlockedMessage = true;
      }
    }
  } catch (const std::exception& error) {
    if (self) {
      self->failFlow(QStringLiteral("快速解锁失败："), error);
    }
  }
  if (self) {
    self->endFlow();
    if (unlockedMessage) {
      self->services_.showPlanMessage(QStringLiteral("已通过系统安全存储快速解锁。"));
    }
  }
}

QCoro::Task<void> PasswordsPage::lockPasswordModule() {
  QPointer<PasswordsPage> self = this;
  beginFlow();
  try {
    auto lock = PasswordsActions(services_.controller()).lockPasswordModule();
    co_await std::move(lock);
    if (self) {
      auto refresh = self->refreshPasswordModuleStatus();
      co_await std::move(refresh);
    }
  } catch (...) {
    // Locking has no error text of its own: the buttons are enabled again and the exception
    // travels on to whoever awaits this.
    if (self) {
      self->endFlow();
    }
    throw;
  }
  if (self) {
    self->endFlow();
  }
}

// The password is asked for before the flow starts; runStoreFlow then does the rest, the same way
// as for import and migration.
QCoro::Task<void> PasswordsPage::promptInitializePasswordModule() {
  QPointer<PasswordsPage> self = this;
  auto ask = showMasterPasswordSetupDialog(this);
  std::optional<QString> password = co_await std::move(ask);
  if (!self || !password) {
    co_return;
  }
  // The work captures the controller and not the page, so it does not depend on the page while it
  // runs.
  WorkspaceController* controller = &self->services_.controller();
  const QString master = *password;
  password.reset();
  auto run = self->runStoreFlow(
      [controller, master] { return PasswordsActions(*controller).initializePasswordModule(master); }, master,
      QStringLiteral("初始化失败："), QStringLiteral("密码模块已初始化。"));
  co_await std::move(run);
}

// Picks a file, asks for the password of that file, then for the module's own, and only then
// starts the flow. Giving up at any of the three steps ends it with nothing changed.
QCoro::Task<void> PasswordsPage::promptImportKdbxVault() {
  QPointer<PasswordsPage> self = this;
  // Without a status it is not known whether there is a store, and so not which password to ask
  // for.
  if (!status_) {
    co_return;
  }
  const bool hasStore = status_->mode == PasswordStorageMode::kdbxVaults;
  auto pick = pickFileSelection(QStringLiteral("选择 KDBX 文件"), passwordsFolder(rootPath_));
  std::optional<PickedFileSystemPath> picked;
  try {
    picked = co_await std::move(pick);
  } catch (const std::exception& error) {
    if (self) {
      self->failFlow(QStringLiteral("导入失败："), error);
      // No flow is running yet, so endFlow will not bring the message on screen; it has to be
      // rendered here.
      self->render();
    }
    co_return;
  }
  if (!self || !picked || picked->path.trimmed().isEmpty()) {
    co_return;
  }
  const QString path = picked->path.trimmed();
  auto askSource = showSinglePasswordInputDialog(self, QStringLiteral("源 KDBX 密码"), QStringLiteral("继续"),
                                                 QStringLiteral("导入 KDBX"));
  std::optional<QString> sourcePassword = co_await std::move(askSource);
  if (!self || !sourcePassword) {
    co_return;
  }
  std::optional<QString> modulePassword;
  // An existing store needs its current master password, typed once. Without one the import
  // creates the store, and a new master password is set with confirmation.
  if (hasStore) {
    auto askModule = showSinglePasswordInputDialog(self, QStringLiteral("当前模块主密码"), QStringLiteral("导入"),
                                                   QStringLiteral("确认模块主密码"));
    modulePassword = co_await std::move(askModule);
  } else {
    auto askNew = showMasterPasswordSetupDialog(self);
    modulePassword = co_await std::move(askNew);
  }
  if (!self || !modulePassword) {
    co_return;
  }
  WorkspaceController* controller = &self->services_.controller();
  const QString master = *modulePassword;
  const QString source = *sourcePassword;
  // The work has copies of its own in master and source, so the answers of the dialogs can go.
  sourcePassword.reset();
  modulePassword.reset();
  auto run =
      self->runStoreFlow([controller, master, source,
                          path] { return PasswordsActions(*controller).importKdbxPasswordVault(master, source, path); },
                         master, QStringLiteral("导入失败："), QStringLiteral("KDBX 密码库已导入。"));
  co_await std::move(run);
}

QCoro::Task<void> PasswordsPage::promptMigrateLegacyPasswords() {
  QPointer<PasswordsPage> self = this;
  auto ask = showMasterPasswordSetupDialog(this);
  std::optional<QString> password = co_await std::move(ask);
  if (!self || !password) {
    co_return;
  }
  WorkspaceController* controller = &self->services_.controller();
  const QString master = *password;
  password.reset();
  // The master password goes in twice: in the work, which creates the new store with it, and as an
  // argument for quick unlock.
  auto run = self->runStoreFlow(
      [controller, master] { return PasswordsActions(*controller).migrateLegacyPasswordsToKdbx(master); }, master,
      QStringLiteral("迁移失败："), QStringLiteral("旧明文密码已迁移到 KDBX。"));
  co_await std::move(run);
}

// Runs the work, then stores the password for quick unlock, then refreshes the status, and stops
// at the first step that throws. work is taken by value because its captures must live until the
// operation has ended.
QCoro::Task<void> PasswordsPage::runStoreFlow(std::function<QCoro::Task<void>()> work, QString masterPassword,
                                              QString failurePrefix, QString successMessage) {
  QPointer<PasswordsPage> self = this;
  beginFlow();
  bool done = false;
  try {
    auto operation = work();
    co_await std::move(operation);
    // The operation may finish after the page has gone; then neither the saving nor the refresh is
    // done.
    if (self) {
      auto save = savePasswordQuickUnlock(self->rootPath_, masterPassword);
      co_await std::move(save);
    }
    if (self) {
      auto refresh = self->refreshPasswordModuleStatus();
      co_await std::move(refresh);
      // Reached only when all three steps went through, so a failure while saving or refreshing
      // also shows the failure text and no success message.
      done = true;
    }
  } catch (const std::exception& error) {
    if (self) {
      self->failFlow(failurePrefix, error);
    }
  }
  // Comes after the catch, so the password is dropped after a failure too.
  masterPassword.clear();
  if (self) {
    // The page is usable again before the message appears.
    self->endFlow();
    if (done) {
      self->services_.showPlanMessage(successMessage);
    }
  }
}
