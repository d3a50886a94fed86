/*
 * Builds the update card with its address editor and fills both from update snapshots. The
 * constructors create the fixed widgets once with blank status texts, so the card has nothing to
 * say until showSnapshot is called; each later call rewrites the texts, the button, the progress
 * bar, the note rows and the address. Clicks leave through two callbacks taken at construction:
 * the primary button calls one directly, and the editor awaits the other while its saving flag
 * keeps a second save from starting.
 */
#include "features/settings/presentation/settings_update_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/update/app_update_snapshot.h"

namespace {

// A text in one of the text roles ("primary", "secondary", "alert").
QLabel* styledLabel(const QString& text, int size, QFont::Weight weight, const QString& role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Without this Qt guesses the format, and a release note or an error text that looks like HTML
  // would be rendered as markup.
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, size, weight);
  label->setProperty("bare", true);
  setStyleRole(label, role);
  label->setWordWrap(true);
  return label;
}

// Pads with a leading zero to two places in base 10: 5 gives "05", 12 stays "12".
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

UpdateManifestUrlEditor::UpdateManifestUrlEditor(QString builtInUrl, ChangeAction change, QWidget* parent)
    : QWidget(parent), change_(std::move(change)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(6);
  column->addWidget(styledLabel(QStringLiteral("升级检测地址"), 14, QFont::Bold, QStringLiteral("primary"), this));
  column->addWidget(styledLabel(QStringLiteral("这里可以覆盖打包时内置的升级清单地址。launcher.json 中的值优先级最高。"),
                                12, QFont::Normal, QStringLiteral("secondary"), this));
  auto* label = styledLabel(QStringLiteral("Update Manifest URL"), 12, QFont::DemiBold, QStringLiteral("secondary"), this);
  column->addWidget(label);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("settings-update-manifest-url-field"));
  field_->setAccessibleName(QStringLiteral("Update Manifest URL"));
  label->setBuddy(field_);
  // The built-in address appears only as the placeholder. The field's text stays empty, so saving
  // an untouched field passes on no address instead of storing the built-in one as an override.
  const QString hint = builtInUrl.trimmed();
  field_->setPlaceholderText(hint.isEmpty() ? QStringLiteral("当前包未内置默认升级地址") : hint);
  column->addWidget(field_);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  save_ = new QPushButton(QStringLiteral("保存地址"), this);
  save_->setObjectName(QStringLiteral("settings-update-manifest-url-save"));
  save_->setAccessibleName(save_->text());
  save_->setProperty("variant", "filled");
  clear_ = new QPushButton(QStringLiteral("清空并恢复默认"), this);
  clear_->setObjectName(QStringLiteral("settings-update-manifest-url-clear"));
  clear_->setAccessibleName(clear_->text());
  clear_->setFlat(true);
  setStyleRole(clear_, QStringLiteral("link"));
  row->addWidget(save_);
  row->addWidget(clear_);
  row->addStretch(1);
  column->addLayout(row);
  // A failed save reaches the log as an uncaught error; the button is ready again.
  connect(save_, &QPushButton::clicked, this, [this] { startDetached(saveValue()); });
  connect(clear_, &QPushButton::clicked, this, [this] { startDetached(clearValue()); });
}

// No address and an empty field compare as equal. Returning early on equal text matters because
// showSnapshot calls this on every refresh: setText would move the cursor and drop the selection
// and the undo history each time.
void UpdateManifestUrlEditor::setAddress(const std::optional<QString>& address) {
  const QString text = address.value_or(QString());
  if (text == field_->text()) {
    return;
  }
  field_->setText(text);
  field_->setCursorPosition(int(text.size()));
}

// The flag, the three enabled states and the caption change only here, so they cannot drift apart.
// The accessible name is copied from the caption after it changes, which keeps screen readers in
// step.
void UpdateManifestUrlEditor::setSaving(bool saving) {
  saving_ = saving;
  field_->setEnabled(!saving);
  save_->setEnabled(!saving);
  clear_->setEnabled(!saving);
  save_->setText(saving ? QStringLiteral("保存中...") : QStringLiteral("保存地址"));
  save_->setAccessibleName(save_->text());
}

// Runs one save at a time: a call made while another is waiting returns at once without an error.
// A failure of the callback reaches whoever awaits this task, after the controls have been enabled
// again.
QCoro::Task<void> UpdateManifestUrlEditor::saveValue() {
  if (saving_) {
    co_return;
  }
  // The widget may be destroyed while the save is awaited. The guarded pointer turns null then,
  // and the code after the await must test it before touching any member.
  QPointer<UpdateManifestUrlEditor> self = this;
  setSaving(true);
  const QString trimmed = field_->text().trimmed();
  try {
    // A field of blanks only counts as no address, and surrounding blanks are never passed on. The
    // callback is invoked inside the try block, so one that throws before it returns a task also
    // ends the saving state.
    auto change = change_(trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    co_await std::move(change);
  } catch (...) {
    if (self) {
      self->setSaving(false);
    }
    throw;
  }
  if (self) {
    setSaving(false);
  }
}

// Goes through saveValue with an emptied field, so the callback receives no address. If that save
// fails, the field stays empty until setAddress puts an address back.
QCoro::Task<void> UpdateManifestUrlEditor::clearValue() {
  field_->clear();
  auto save = saveValue();
  co_await std::move(save);
}

SettingsUpdateCard::SettingsUpdateCard(QString builtInUrl, UpdateManifestUrlEditor::ChangeAction change,
                                       std::function<void()> runPrimaryAction, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("settings-update-card"));
  setProperty("appCard", true);
  setAccessibleName(QStringLiteral("版本更新"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(styledLabel(QStringLiteral("版本更新"), 12, QFont::DemiBold, QStringLiteral("secondary"), this));
  title_ = styledLabel(QString(), 17, QFont::Bold, QStringLiteral("primary"), this);
  title_->setObjectName(QStringLiteral("settingsUpdateTitle"));
  body_ = styledLabel(QString(), 12, QFont::Normal, QStringLiteral("secondary"), this);
  body_->setObjectName(QStringLiteral("settingsUpdateBody"));
  texts->addWidget(title_);
  texts->addWidget(body_);
  top->addLayout(texts, 1);
  primary_ = new QPushButton(this);
  primary_->setObjectName(QStringLiteral("settings-update-primary-button"));
  primary_->setProperty("variant", "filled");
  // The lambda keeps its own copy of the callback, since the parameter is gone once the
  // constructor returns. The callback must not be empty, as calling an empty std::function throws.
  connect(primary_, &QPushButton::clicked, this, [runPrimaryAction] { runPrimaryAction(); });
  top->addWidget(primary_, 0, Qt::AlignTop);
  column->addLayout(top);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The order here is a contract with showSnapshot, which fills the chips by index: current
  // version, latest version, last check. A chip added or moved here needs the same change in its
  // values array.
  for (const QString& name : {QStringLiteral("当前版本"), QStringLiteral("最新版本"), QStringLiteral("上次检查")}) {
    auto* chip = new QFrame(this);
    chip->setObjectName(QStringLiteral("updateInfoChip"));
    auto* chipColumn = new QVBoxLayout(chip);
    chipColumn->setContentsMargins(10, 6, 10, 6);
    chipColumn->setSpacing(2);
    chipColumn->addWidget(styledLabel(name, 11, QFont::Normal, QStringLiteral("secondary"), chip));
    auto* value = styledLabel(QString(), 13, QFont::Bold, QStringLiteral("primary"), chip);
    chipColumn->addWidget(value);
    chips->addWidget(chip);
    chips_.emplace_back(name, value);
  }
  chips->addStretch(1);
  column->addLayout(chips);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("settingsUpdateProgress"));
  progress_->setAccessibleName(QStringLiteral("下载进度"));
  // Thousandths rather than percent, so that the thin bar moves in finer steps; showSnapshot
  // scales the fraction to match.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  column->addWidget(progress_);

  // The note rows get a container of their own, so they can be deleted, rebuilt and hidden
  // together without disturbing the card's other rows.
  notesBox_ = new QWidget(this);
  notesLayout_ = new QVBoxLayout(notesBox_);
  notesLayout_->setContentsMargins(0, 0, 0, 0);
  notesLayout_->setSpacing(3);
  column->addWidget(notesBox_);

  error_ = styledLabel(QString(), 12, QFont::Normal, QStringLiteral("alert"), this);
  error_->setObjectName(QStringLiteral("settingsUpdateError"));
  column->addWidget(error_);

  editor_ = new UpdateManifestUrlEditor(std::move(builtInUrl), std::move(change), this);
  column->addWidget(editor_);
}

// Looks a chip up by its exact caption; an unknown caption gives an empty string, the same as a
// chip not yet filled.
QString SettingsUpdateCard::chipValue(const QString& label) const {
  for (const auto& [name, value] : chips_) {
    if (name == label) {
      return value->text();
    }
  }
  return QString();
}

QString SettingsUpdateCard::formatTimestamp(const std::optional<QDateTime>& at) {
  if (!at) {
    return QStringLiteral("尚未检查");
  }
  // Converted before the date is taken, because the day can change too: 23:30 UTC is 07:30 on the
  // next day at UTC+8.
  const QDateTime local = at->toLocalTime();
  const QDate date = local.date();
  // The first call fills %1 with the year as a plain number; the second puts its four strings into
  // the remaining %2 to %5 in order.
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(date.year())
      .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(local.time().hour()),
           twoDigits(local.time().minute()));
}

QString SettingsUpdateCard::statusTitle(const AppUpdateSnapshot& snapshot) {
  switch (snapshot.status) {
    case AppUpdateStatus::idle:
      return QStringLiteral("应用升级");
    case AppUpdateStatus::unconfigured:
      return QStringLiteral("升级源尚未配置");
    case AppUpdateStatus::checking:
      return QStringLiteral("正在检查新版本");
    case AppUpdateStatus::upToDate:
      return QStringLiteral("当前已是最新版本");
    case AppUpdateStatus::available: {
      // A version of blanks only counts as missing, so the title never ends in a dangling space.
      const QString version = snapshot.latestVersion.value_or(QString()).trimmed();
      return version.isEmpty() ? QStringLiteral("发现新版本") : QStringLiteral("发现新版本 ") + version;
    }
    case AppUpdateStatus::downloading:
      return QStringLiteral("正在下载安装包");
    case AppUpdateStatus::downloaded:
      return QStringLiteral("安装包已准备完成");
    case AppUpdateStatus::openingInstaller:
      return QStringLiteral("正在打开安装包");
    case AppUpdateStatus::failed:
      return QStringLiteral("升级检查失败");
  }
  // Reached only by a value outside the cases above. With no default branch, compilers can warn
  // when a new status has no title.
  return QString();
}

QString SettingsUpdateCard::statusBody(const AppUpdateSnapshot& snapshot) {
  switch (snapshot.status) {
    case AppUpdateStatus::idle:
      return QStringLiteral("应用启动后会自动检查更新，常驻运行时也会按固定间隔继续检查。");
    case AppUpdateStatus::unconfigured:
      return QStringLiteral("当前包没有内置升级清单地址，也没有在本机保存覆盖地址，所以暂时无法自动检查。");
    case AppUpdateStatus::checking:
      return QStringLiteral("应用正在拉取远端升级清单，检查是否有更高版本可下载。");
    case AppUpdateStatus::upToDate:
      return QStringLiteral("已经完成最近一次检查，没有发现比当前版本更高的新版本。");
    case AppUpdateStatus::available:
      // The order decides: a direct package wins even when a release page is known as well, and
      // the page counts only if its address is not blank.
      if (snapshot.package) {
        return QStringLiteral("检测到新版本后，这里会提供下载安装包入口。下载完成后可以直接打开安装包继续升级。");
      }
      if (!snapshot.releasePageUrl.value_or(QString()).trimmed().isEmpty()) {
        return QStringLiteral("检测到新版本，但当前平台没有直链安装包，先通过发布页继续完成升级。");
      }
      return QStringLiteral("检测到新版本，但当前平台还没有可用的安装包信息。");
    case AppUpdateStatus::downloading:
      return QStringLiteral("安装包正在下载到本机临时目录，下载完成后这里会变成打开安装包。");
    case AppUpdateStatus::downloaded:
      return QStringLiteral("安装包已经下载完成。打开后请按安装器提示继续升级，必要时先关闭当前应用。");
    case AppUpdateStatus::openingInstaller:
      return QStringLiteral("系统正在尝试打开安装包或发布页，请按照系统提示继续操作。");
    case AppUpdateStatus::failed:
      return QStringLiteral("最近一次检查或下载没有成功，你可以直接在这里重新尝试。");
  }
  return QString();
}

// Redraws everything from its arguments and relies on nothing from the previous call, so snapshots
// may arrive in any order and repeatedly.
void SettingsUpdateCard::showSnapshot(const AppUpdateSnapshot& snapshot, const QString& primaryLabel,
                              const std::optional<QString>& address) {
  title_->setText(statusTitle(snapshot));
  body_->setText(statusBody(snapshot));
  primary_->setText(primaryLabel);
  primary_->setAccessibleName(primaryLabel);
  QString icon = QStringLiteral("refresh");
  if (snapshot.status == AppUpdateStatus::available) {
    icon = snapshot.package ? QStringLiteral("download") : QStringLiteral("open_in_new");
  } else if (snapshot.status == AppUpdateStatus::downloaded) {
    icon = QStringLiteral("install_desktop");
  }
  primary_->setIcon(glyphIcon(icon, Qt::white, 18));
  // In these three states work is already under way. A disabled button emits no clicks, so the
  // primary action cannot be started again from here.
  const bool busy = snapshot.status == AppUpdateStatus::checking || snapshot.status == AppUpdateStatus::downloading ||
                    snapshot.status == AppUpdateStatus::openingInstaller;
  primary_->setEnabled(!busy);

  const QString latest = snapshot.latestVersion.value_or(QString()).trimmed();
  // Must hold at least as many values as there are chips, since the loop below is bounded by the
  // chips alone.
  const QString values[] = {snapshot.currentVersion, latest.isEmpty() ? QStringLiteral("尚未获取") : latest,
                            formatTimestamp(snapshot.lastCheckedAt)};
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    chips_[i].second->setText(values[i]);
  }

  // A download whose progress is unknown shows no bar at all, rather than one stuck at zero.
  const bool downloading = snapshot.status == AppUpdateStatus::downloading && snapshot.downloadProgress;
  progress_->setVisible(downloading);
  if (downloading) {
    // Rounds to the nearest thousandth: 0.4256 becomes 425.6 and then 426 of 1000.
    progress_->setValue(int(std::lround(*snapshot.downloadProgress * 1000)));
  }

  // takeAt hands over the item and returns null once the layout is empty. Deleting an item does
  // not delete its widget, so both must go, or old notes would stay in the box under the new ones.
  while (QLayoutItem* item = notesLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  notesBox_->setVisible(!snapshot.releaseNotes.isEmpty());
  if (!snapshot.releaseNotes.isEmpty()) {
    notesLayout_->addWidget(styledLabel(QStringLiteral("本次更新"), 13, QFont::Bold, QStringLiteral("primary"), notesBox_));
    // At most four notes are shown below the heading; a shorter list is taken whole.
    for (const QString& note : snapshot.releaseNotes.mid(0, 4)) {
      auto* line = styledLabel(QStringLiteral("• ") + note, 12, QFont::Normal, QStringLiteral("primary"), notesBox_);
      line->setObjectName(QStringLiteral("settingsUpdateNote"));
      notesLayout_->addWidget(line);
    }
  }

  // Depends on the message alone, not on the status, so an error left in a snapshot is shown in
  // any state.
  const QString error = snapshot.errorMessage.value_or(QString()).trimmed();
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  editor_->setAddress(address);
}
