#include "features/notes/presentation/note_file_viewers.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/plain_tool_tip.h"
#include "app/shell/section_card.h"
#include "app/shell/titlebar_regions.h"
#include "features/notes/domain/notes_page_rules.h"
#include "features/notes/presentation/note_pdf_preview.h"

namespace {

constexpr QRgb kIcon = AppColors::iconGrey;
constexpr QRgb kSubtitle = AppColors::hintText;

// Plain text format keeps a path or name that contains markup characters from being rendered as
// rich text.
QLabel* selectableText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setWordWrap(true);
  setStyleRole(label, QStringLiteral("secondary"));
  return label;
}

// A label that cuts its one line with an ellipsis at whatever width it gets.
class ElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Keeps the text in full_ and leaves QLabel's own text empty, so text() does not return it; read
  // it with fullText(). The tooltip and the accessible name carry the uncut text.
  void setFullText(const QString& text) {
    full_ = text;
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
    update();
  }
  const QString& fullText() const { return full_; }
  // Lets a layout squeeze the label down to 20 pixels, so a long path cannot force the pane to be
  // wider.
  QSize minimumSizeHint() const override { return QSize(20, QLabel::minimumSizeHint().height()); }

 protected:
  // Cuts the text against the current width on each paint, so a resize needs no extra bookkeeping.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// Paints a folder row as a rounded card with an icon, a title and a subtitle. It depends on how
// FolderOverviewModel fills the roles: the decoration role holds a glyph name rather than a QIcon,
// and the tooltip role holds the subtitle.
class FolderOverviewDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The height is the same for each row, which the list's uniform item size setting relies on.
    return QSize(option.rect.width(), 52);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view uses one painter for many items, so the pen, font and render hints set here are
    // undone at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Trimming 3 pixels above and below turns a 52 pixel row into a 46 pixel card and leaves 6
    // pixels between neighbours.
    const QRect box = option.rect.adjusted(0, 3, -1, -3);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->setPen(QPen(QColor::fromRgba(AppColors::softBorder), 1));
    painter->setBrush(hovered ? QColor::fromRgba(AppColors::rowHover) : QColor(Qt::white));
    // A one pixel pen is centred on its path, so shifting the outline by half a pixel makes it
    // fill whole pixels instead of blurring over two.
    painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const QString icon = index.data(Qt::DecorationRole).toString();
    // Centred vertically: in a 46 pixel card the 20 pixel icon starts 13 pixels below the top.
    painter->drawPixmap(box.left() + 12, box.top() + (box.height() - 20) / 2,
                        glyphIcon(icon, QColor::fromRgba(kIcon), 20).pixmap(20, 20));
    // The text starts after a 12 pixel margin, the 20 pixel icon and a 12 pixel gap.
    const int left = box.left() + 44;
    // Leaves about 10 pixels free on the right. For a row 300 wide starting at 0, box.right() is
    // 298 and left is 44, so the text gets 244.
    const int width = box.right() - left - 10;
    QFont title = option.font;
    title.setPixelSize(14);
    title.setBold(true);
    painter->setFont(title);
    painter->setPen(QColor::fromRgba(AppColors::text));
    const QFontMetrics titleMetrics(title);
    painter->drawText(QRect(left, box.top() + 5, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    QFont small = option.font;
    small.setPixelSize(12);
    painter->setFont(small);
    painter->setPen(QColor::fromRgba(kSubtitle));
    const QFontMetrics smallMetrics(small);
    // Measured up from the card's bottom edge, while the title is measured down from its top, so
    // both keep their 5 pixel margin whatever the font heights are.
    painter->drawText(QRect(left, box.bottom() - 5 - smallMetrics.height(), width, smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(Qt::ToolTipRole).toString(), Qt::ElideRight, width));
    painter->restore();
  }
};

}  // namespace

// The style role is common to the cards, while the object name tells one pane from another.
void styleViewerCard(QFrame* card, const QString& objectName) {
  card->setObjectName(objectName);
  setStyleRole(card, QStringLiteral("viewerCard"));
}

QFrame* viewerDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  setStyleRole(line, QStringLiteral("dividerPlain"));
  return line;
}

// Makes an empty row; setMiniTags and miniTagTexts work on the layout installed here, so they need
// a widget that has one.
QWidget* miniTagRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* flow = new FlowLayout(6, 6, row);
  flow->setContentsMargins(0, 0, 0, 0);
  return row;
}

// Replaces the whole set of tags, so it can be called again with new labels. The old tag widgets
// are deleted at once, not later, so pointers to them must not be kept across a call.
void setMiniTags(QWidget* row, const QStringList& labels) {
  QLayout* flow = row->layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    // Taking an item out of a layout deletes neither the item nor its widget. The widget goes
    // first because it is reached through the item.
    delete item->widget();
    delete item;
  }
  for (const QString& label : labels) {
    flow->addWidget(new MiniTag(label, false, row));
  }
}

QStringList miniTagTexts(const QWidget* row) {
  QStringList texts;
  for (int i = 0; i < row->layout()->count(); ++i) {
    // Tags are read back as QLabels in layout order; an item without a label is skipped.
    if (auto* tag = qobject_cast<QLabel*>(row->layout()->itemAt(i)->widget())) {
      texts << tag->text();
    }
  }
  return texts;
}

// The connection owns the action and has the button as its context, so the action goes away with
// the button. An empty action gives a button that does nothing when clicked.
QPushButton* outlinedViewerButton(const QString& icon, const QString& text, std::function<void()> action,
                                  QWidget* parent) {
  auto* button = new QPushButton(glyphIcon(icon, QColor::fromRgba(AppColors::iconDark), 16), text, parent);
  button->setAccessibleName(text);
  setStyleRole(button, QStringLiteral("viewerAction"));
  QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
    if (action) {
      action();
    }
  });
  return button;
}

// ---- the file viewer -------------------------------------------------------------------------

NoteFileViewer::NoteFileViewer(const NoteEntry& entry, const QString& folderLabel, const QString& absolutePath,
                               NoteFileActions actions, QWidget* parent)
    : QFrame(parent), entry_(entry), absolutePath_(absolutePath), imageFlag_(isImageFileExtension(entry.extension)) {
  styleViewerCard(this, QStringLiteral("noteFileViewer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* title = new QLabel(entry.fileName, this);
  title->setObjectName(QStringLiteral("noteFileViewerTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  setTextStyle(title, 20, QFont::Bold);
  column->addWidget(title);
  QWidget* tags = miniTagRow(this);
  // The folder label and update time are joined to their captions here, so each shows as a single
  // tag.
  setMiniTags(tags, {QStringLiteral("外部文件"), entry.extension, QStringLiteral("目录 ") + folderLabel,
                     QStringLiteral("更新于 ") + entry.updatedAt});
  column->addWidget(tags);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addWidget(
      outlinedViewerButton(QStringLiteral("open_in_new"), QStringLiteral("打开文件"), actions.open, this));
  buttons->addWidget(
      outlinedViewerButton(QStringLiteral("folder_open"), QStringLiteral("在文件夹中显示"), actions.reveal, this));
  buttons->addStretch(1);
  column->addLayout(buttons);

  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("noteFilePreviewBox"));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(12, 12, 12, 12);
  preview_ = new QLabel(box);
  preview_->setObjectName(QStringLiteral("noteFilePreview"));
  preview_->setAlignment(Qt::AlignCenter);
  boxLayout->addWidget(preview_);
  column->addWidget(box);

  // Chosen by the file extension alone, so an image file that cannot be decoded still gets the
  // image text, even though refresh then shows an icon.
  notice_ = new QLabel(
      imageFlag_ ? QStringLiteral("这是 notes 目录中的外部图片文件，当前版本支持预览，但不会修改原文件内容。")
                 : QStringLiteral("这个文件会按原样保留在 notes 目录树中，当前版本不直接在应用内编辑该二进制文件。"),
      this);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setObjectName(QStringLiteral("noteFileNotice"));
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);
  column->addWidget(notice_);
  auto* path = selectableText(entry.relativePath, this);
  path->setObjectName(QStringLiteral("noteFileRelativePath"));
  path->setAlignment(Qt::AlignCenter);
  column->addWidget(path);
  column->addStretch(1);
  // Comes last because it fills preview_, which has to exist by then.
  refresh();
}

// Reads the file again and redraws the preview. The pixmap is fitted to the viewer's width at the
// time of the call, so a later change of width takes another call to show. A file that is absent,
// is not an image by extension or fails to decode leaves the image null and ends in the icon
// branch.
void NoteFileViewer::refresh() {
  QImage image;
  if (imageFlag_ && QFileInfo::exists(absolutePath_)) {
    QImageReader reader(absolutePath_);
    // Applies the orientation stored in the file, so a photo taken sideways appears upright.
    reader.setAutoTransform(true);
    // Decoded no larger than the box shows it.
    const QSize size = reader.size();
    // Asks for the size before decoding so that a tall picture is never held at full size. Twice
    // the box height leaves detail for the smooth scaling below: if the box were 300 high, a 4000
    // by 3000 picture would be decoded at 800 by 600. A format that cannot tell its size in
    // advance is read unscaled.
    if (size.isValid() && size.height() > imageBoxHeight * 2) {
      reader.setScaledSize(size.scaled(QSize(size.width(), imageBoxHeight * 2), Qt::KeepAspectRatio));
    }
    image = reader.read();
  }
  if (!image.isNull()) {
    // The 72 pixels are the card's side margins of 24 each plus the preview box's 12 each, so a
    // viewer 872 wide offers 800. The lower bound of 1 keeps the target width positive in a very
    // narrow viewer. Pictures smaller than the box are enlarged to fit it.
    const QSize fitted = image.size().scaled(QSize(std::max(1, width() - 72), imageBoxHeight), Qt::KeepAspectRatio);
    preview_->setPixmap(QPixmap::fromImage(image.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    preview_->setFixedHeight(imageBoxHeight);
    // showsImage() reads this property back, so both branches have to set it.
    preview_->setProperty("showsImage", true);
  } else {
    preview_->setPixmap(
        glyphIcon(imageFlag_ ? QStringLiteral("image") : QStringLiteral("insert_drive_file"), QColor::fromRgba(kIcon), 72)
            .pixmap(72, 72));
    // Undoes the fixed height an earlier picture set; setFixedHeight changes both the minimum and
    // the maximum, so both are put back.
    preview_->setMinimumHeight(0);
    preview_->setMaximumHeight(QWIDGETSIZE_MAX);
    preview_->setProperty("showsImage", false);
  }
}

bool NoteFileViewer::showsImage() const { return preview_->property("showsImage").toBool(); }

// ---- the PDF viewer --------------------------------------------------------------------------

NotePdfFileViewer::NotePdfFileViewer(const NoteEntry& entry, const QString& folderLabel, const QString& absolutePath,
                                     NoteFileActions actions, QWidget* parent)
    : QFrame(parent) {
  styleViewerCard(this, QStringLiteral("notePdfFileViewer"));
  auto* column = new QVBoxLayout(this);
  // No margins here, so the divider and the preview reach the card's edges; the header brings its
  // own padding.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 8, 8, 8);
  row->setSpacing(10);
  auto* icon = new QLabel(header);
  icon->setPixmap(glyphIcon(QStringLiteral("picture_as_pdf"), QColor::fromRgba(AppColors::pdfIcon), 24).pixmap(24, 24));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new ElidedLabel(header);
  name->setObjectName(QStringLiteral("notePdfFileName"));
  name->setFullText(entry.fileName);
  setTextStyle(name, 14, QFont::Bold);
  auto* place = new ElidedLabel(header);
  place->setObjectName(QStringLiteral("notePdfFilePlace"));
  place->setFullText(QStringLiteral("目录 ") + folderLabel + QStringLiteral(" · 更新于 ") + entry.updatedAt);
  setStyleRole(place, QStringLiteral("secondaryCaption"));
  texts->addWidget(name);
  texts->addWidget(place);
  // The stretch gives the texts the width left over by the icon and the buttons, and the labels
  // cut themselves to fit.
  row->addLayout(texts, 1);
  auto* buttons = new QWidget(header);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  for (const auto& [glyph, tip, action] :
       {std::tuple{QStringLiteral("open_in_new"), QStringLiteral("使用系统阅读器打开"), actions.open},
        std::tuple{QStringLiteral("folder_open"), QStringLiteral("在文件夹中显示"), actions.reveal}}) {
    auto* button = new QToolButton(buttons);
    button->setAutoRaise(true);
    button->setIcon(glyphIcon(glyph, QColor::fromRgba(AppColors::iconDark), 20));
    button->setToolTip(tip);
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    button->setAccessibleName(tip);
    connect(button, &QToolButton::clicked, this, [action] { action(); });
    buttonRow->addWidget(button);
  }
  row->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-pdf-toolbar-actions"), buttons));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-pdf-toolbar-region"), header));
  column->addWidget(viewerDivider(this));
  preview_ = new NotePdfPreview(absolutePath, this);
  // The only stretched item in the column, so the preview takes the height below the header.
  column->addWidget(preview_, 1);
}

// Combines the id with the update time, so the key changes when either does. An id of "a" updated
// at "t" gives "desktop-note-pdf-a-t".
QString NotePdfFileViewer::previewKey(const NoteEntry& entry) {
  return QStringLiteral("desktop-note-pdf-") + entry.id + u'-' + entry.updatedAt;
}

// ---- the folder overview ---------------------------------------------------------------------

int FolderOverviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Answers an empty value for an invalid index or a row past the end. The title and subtitle are
// also given out under the accessibility roles, so screen readers get the same words that are
// painted.
QVariant FolderOverviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) {
    return {};
  }
  const FolderOverviewRow& row = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.title;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
      return row.subtitle;
    case Qt::DecorationRole:
      // A glyph name as a string; the delegate turns it into a pixmap, so a standard delegate
      // would not show it as an icon.
      return row.icon;
    case Qt::UserRole:
      return row.id;
    default:
      return {};
  }
}

void FolderOverviewModel::setRows(std::vector<FolderOverviewRow> rows) {
  // The swap has to happen between these two calls: views drop what they know about the old rows
  // and read the new ones afterwards. Indexes taken before the call are no longer valid.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Builds the static parts once, with no content; show fills them and may be called repeatedly. The
// body is a stack of two pages, a message for an empty folder and the list.
FolderOverviewPage::FolderOverviewPage(QWidget* parent) : QFrame(parent) {
  styleViewerCard(this, QStringLiteral("folderOverviewPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(8);
  auto* path = new ElidedLabel(this);
  path->setObjectName(QStringLiteral("folderOverviewPath"));
  setStyleRole(path, QStringLiteral("secondaryCaption"));
  // show casts path_ back to ElidedLabel without a check, so it must go on pointing to one.
  path_ = path;
  column->addWidget(path_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("folderOverviewTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  setTextStyle(title_, 24, QFont::Bold);
  column->addWidget(title_);
  tags_ = miniTagRow(this);
  column->addWidget(tags_);
  location_ = selectableText(QString(), this);
  location_->setObjectName(QStringLiteral("folderOverviewLocation"));
  column->addWidget(location_);
  column->addWidget(viewerDivider(this));
  body_ = new QStackedWidget(this);
  auto* emptyPage = new QWidget(body_);
  auto* emptyColumn = new QVBoxLayout(emptyPage);
  emptyColumn->setContentsMargins(0, 4, 0, 0);
  empty_ = new QLabel(QStringLiteral("这个目录下当前没有直接子目录或文件。"), emptyPage);
  empty_->setObjectName(QStringLiteral("folderOverviewEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(80);
  emptyColumn->addWidget(empty_);
  emptyColumn->addStretch(1);
  // Added first and therefore page 0, with the list as page 1; show and showsEmptyBox depend on
  // this order.
  body_->addWidget(emptyPage);
  model_ = new FolderOverviewModel(this);
  list_ = new QListView(body_);
  list_->setObjectName(QStringLiteral("folderOverviewList"));
  list_->setAccessibleName(QStringLiteral("目录内容"));
  list_->setModel(model_);
  // The view does not take ownership of a delegate, so the list is made its parent to have it
  // deleted along with it.
  list_->setItemDelegate(new FolderOverviewDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Rows act like buttons: a click opens the entry through the signal below and leaves no
  // selection behind.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setMouseTracking(true);
  // Lets the view measure one row and use that size for the rest, which holds as long as the
  // delegate's height is constant.
  list_->setUniformItemSizes(true);
  setStyleRole(list_, QStringLiteral("clearList"));
  body_->addWidget(list_);
  column->addWidget(body_, 1);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    const FolderOverviewRow& row = model_->rows()[size_t(index.row())];
    // The row's folder flag picks the callback, and one that was not supplied makes the click do
    // nothing.
    const auto& open = row.folder ? openFolder_ : openNote_;
    if (open) {
      open(row.id);
    }
  });
}

// Replaces everything on the page, including both callbacks, so nothing from the folder shown
// before remains. Rows list the folders first and then the notes, each group in the order it was
// given.
void FolderOverviewPage::show(const FolderOverviewContent& content, std::function<void(const QString&)> openFolder,
                              std::function<void(const QString&)> openNote) {
  openFolder_ = std::move(openFolder);
  openNote_ = std::move(openNote);
  static_cast<ElidedLabel*>(path_)->setFullText(content.pathLabel);
  title_->setText(content.title);
  location_->setText(content.absolutePath);
  // Two folders and three notes give the tags "2 个目录" and "3 个文件"; the creation time is added only
  // when it is known.
  QStringList tags{QString::number(content.folders.size()) + QStringLiteral(" 个目录"),
                   QString::number(content.notes.size()) + QStringLiteral(" 个文件")};
  if (!content.createdAt.isEmpty()) {
    tags << QStringLiteral("创建于 ") + content.createdAt;
  }
  setMiniTags(tags_, tags);
  std::vector<FolderOverviewRow> rows;
  rows.reserve(content.folders.size() + content.notes.size());
  for (const NoteFolder& folder : content.folders) {
    rows.push_back(
        {folder.id, QStringLiteral("folder"), folder.name,
         folder.createdAt.isEmpty() ? QStringLiteral("目录") : QStringLiteral("目录 / 创建于 ") + folder.createdAt,
         true});
  }
  for (const NoteEntry& note : content.notes) {
    // Kinds other than a native note or a text file get the generic file icon.
    const QString icon = note.kind == NoteEntryKind::nativeNote ? QStringLiteral("description")
                         : note.kind == NoteEntryKind::textFile ? QStringLiteral("article")
                                                                : QStringLiteral("insert_drive_file");
    rows.push_back(
        {note.id, icon, note.fileName,
         note.createdAt.isEmpty() ? QStringLiteral("文件") : QStringLiteral("文件 / 创建于 ") + note.createdAt, false});
  }
  // Read before the rows are moved into the model, since a moved-from vector no longer tells
  // whether there were any.
  const bool empty = rows.empty();
  model_->setRows(std::move(rows));
  body_->setCurrentIndex(empty ? 0 : 1);
}

QStringList FolderOverviewPage::tagTexts() const { return miniTagTexts(tags_); }

// Also true before the first call of show, because a stacked widget starts on the first page added
// to it.
bool FolderOverviewPage::showsEmptyBox() const { return body_->currentIndex() == 0; }
