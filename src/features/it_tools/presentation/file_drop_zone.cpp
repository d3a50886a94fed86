/*
 * Shows a clickable area that accepts dragged files and reports both uses through signals, without
 * opening or reading a file itself. The chosen name, prefix and hint meet in updateLine(), which
 * refits the visible line whenever the content or the width changes. Drag events only switch a
 * hover flag; the flag starts an animation, whose level is stored and read by the painting code
 * for border and fill.
 */
#include "features/it_tools/presentation/file_drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVariantAnimation>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/tool_theme.h"
#include "app/shell/plain_tool_tip.h"

namespace {

// Links that are not local files are left out, so dragging a web address alone gives an empty list
// and the zone refuses it.
QStringList dropZonePaths(const QMimeData* mime) {
  QStringList paths;
  if (!mime) return paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  return paths;
}

}  // namespace

FileDropZone::FileDropZone(const QString& iconName, const QString& hint, const QString& note, QWidget* parent)
    : QAbstractButton(parent), hint_(hint) {
  setObjectName(QStringLiteral("fileDropZone"));
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  icon_ = new QLabel(this);
  icon_->setPixmap(glyphIcon(iconName, QColor::fromRgba(AppColors::seed), 26).pixmap(26, 26));
  line_ = new QLabel(this);
  line_->setObjectName(QStringLiteral("fileDropZoneLine"));
  line_->setTextFormat(Qt::RichText);
  line_->setMinimumWidth(40);
  // Ignoring the label's own width hint keeps a long file name from widening the zone; the line
  // takes the space that is left and updateLine() cuts the text to it.
  line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note_ = new QLabel(note, this);
  note_->setTextFormat(Qt::PlainText);
  note_->setObjectName(QStringLiteral("fileDropZoneNote"));
  setStyleRole(note_, QStringLiteral("caption"));
  // Without this the labels would be the target of presses over them; passing them through makes
  // the whole zone one button.
  for (QLabel* label : {icon_, line_, note_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon_);
  row->addWidget(line_, 1);
  row->addWidget(note_);
  highlight_ = new QVariantAnimation(this);
  highlight_->setDuration(120);
  connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    highlightLevel_ = value.toReal();
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Busy is tested here instead of disabling the button, because a disabled widget would not
    // receive drops either.
    if (!busy_) Q_EMIT chooseRequested();
  });
  updateLine();
}

void FileDropZone::setChosen(const QString& name, const QString& prefix) {
  name_ = name;
  prefix_ = prefix;
  updateLine();
}

void FileDropZone::setNote(const QString& note) { note_->setText(note); }

QString FileDropZone::note() const { return note_->text(); }

QString FileDropZone::lineText() const { return name_.isEmpty() ? hint_ : prefix_ + name_; }

QSize FileDropZone::sizeHint() const { return QSize(400, 58); }

void FileDropZone::updateLine() {
  const QFontMetrics metrics(line_->font());
  // The floor of 40 matches the label's minimum and covers calls made before the layout has given
  // it a width.
  const int width = std::max(40, line_->width());
  if (name_.isEmpty()) {
    line_->setText(metrics.elidedText(hint_, Qt::ElideRight, width).toHtmlEscaped());
  } else {
    QFont bold = line_->font();
    bold.setBold(true);
    const int prefixWidth = metrics.horizontalAdvance(prefix_);
    // Measured in bold, since bold text runs wider than the label's font. With a width of 300 and
    // a prefix of 60 the name gets 240. Cutting happens before escaping, so the ellipsis cannot
    // split an entity such as &amp;.
    const QString name = QFontMetrics(bold).elidedText(name_, Qt::ElideRight, std::max(20, width - prefixWidth));
    line_->setText(prefix_.toHtmlEscaped() + QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>"));
  }
  // The button's text and accessible name carry the full line, not the shortened one; paintEvent()
  // does not draw that text, so it does not appear twice.
  setText(lineText());
  setAccessibleName(lineText());
  setToolTip(plainToolTip(name_));
}

void FileDropZone::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  updateLine();
}

void FileDropZone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal borderWidth = 1.0 + 0.5 * highlightLevel_;
  const QColor border =
      blendColors(QColor::fromRgba(AppColors::dropZoneBorder), QColor::fromRgba(AppColors::brightBlue), highlightLevel_);
  QColor fill =
      blendColors(QColor::fromRgba(AppColors::dropZoneFill), QColor::fromRgba(AppColors::dropZoneHoverFill), highlightLevel_);
  if (isDown()) fill = fill.darker(103);
  QPainterPath path;
  // A pen stroke is centred on its path, so half its width would fall outside the widget. At full
  // highlight the border is 1.5 wide and the inset 0.75.
  const qreal inset = borderWidth / 2;
  path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
  painter.fillPath(path, fill);
  painter.setPen(QPen(border, borderWidth));
  painter.drawPath(path);
}

void FileDropZone::setDragHover(bool hover) {
  if (dragHover_ == hover) return;
  dragHover_ = hover;
  highlight_->stop();
  // Starting from the present level avoids a jump when the drag turns back midway: leaving at 0.4
  // fades from 0.4 to 0.
  highlight_->setStartValue(highlightLevel_);
  highlight_->setEndValue(hover ? 1.0 : 0.0);
  highlight_->start();
}

void FileDropZone::dragEnterEvent(QDragEnterEvent* event) {
  if (dropZonePaths(event->mimeData()).isEmpty()) {
    // A refused enter also means no highlight, and Qt then sends this widget no drop for the drag.
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setDragHover(true);
}

// Moves arrive only after an accepted enter, so the paths are not checked again.
void FileDropZone::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void FileDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  setDragHover(false);
  event->accept();
}

void FileDropZone::dropEvent(QDropEvent* event) {
  // A drop ends the drag without a leave event, so the highlight has to be cleared here as well.
  setDragHover(false);
  const QStringList paths = dropZonePaths(event->mimeData());
  event->acceptProposedAction();
  if (!paths.isEmpty()) Q_EMIT pathsDropped(paths);
}
