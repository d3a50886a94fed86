/*
 * Shows a PDF file in a scrolling page view under a toolbar, with text selection, copying and
 * zoom. Each reload drops the old document, shows the loading page and queues the actual load,
 * which ends in the page view or in an error message with a retry button. Selection, page jumps
 * and the page number all rest on one computed layout of page rectangles, which has to agree with
 * the way QPdfView places its pages. Page numbers for the toolbar count from 1, while the
 * selection and the page rectangles count from 0. Input reaches the preview through an event
 * filter on the view and its viewport.
 */
#include "features/notes/presentation/note_pdf_preview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPdfView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "features/notes/domain/text_file_preview.h"

namespace {

constexpr QRgb kHint = AppColors::hintText;
constexpr QRgb kMessageIcon = AppColors::iconGrey;
// These limits hold both for zooming by hand and for the fit to width.
constexpr qreal kMinZoom = 0.25;
constexpr qreal kMaxZoom = 5.0;

QToolButton* toolbarButton(const QString& icon, int size, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(glyphIcon(icon, QColor::fromRgba(AppColors::iconDark), size));
  button->setIconSize(QSize(size, size));
  button->setToolTip(tip);
  // The button has only an icon, so the tip also serves as its name for screen readers.
  button->setAccessibleName(tip);
  return button;
}

QWidget* hint(const QString& icon, int iconSize, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto* glyph = new QLabel(box);
  glyph->setPixmap(glyphIcon(icon, QColor::fromRgba(kHint), iconSize).pixmap(iconSize, iconSize));
  auto* label = new QLabel(text, box);
  label->setTextFormat(Qt::PlainText);
  setStyleRole(label, QStringLiteral("note"));
  row->addWidget(glyph);
  row->addWidget(label);
  return box;
}

}  // namespace

// ---- the message -----------------------------------------------------------------------------

PdfPreviewMessage::PdfPreviewMessage(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->addStretch(1);
  auto* glyph = new QLabel(this);
  glyph->setPixmap(glyphIcon(icon, QColor::fromRgba(kMessageIcon), 42).pixmap(42, 42));
  glyph->setAlignment(Qt::AlignCenter);
  outer->addWidget(glyph);
  outer->addSpacing(12);
  title_ = new QLabel(title, this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("pdfMessageTitle"));
  title_->setAlignment(Qt::AlignCenter);
  setTextStyle(title_, 16, QFont::ExtraBold);
  outer->addWidget(title_);
  outer->addSpacing(6);
  message_ = new QLabel(message, this);
  message_->setTextFormat(Qt::PlainText);
  message_->setObjectName(QStringLiteral("pdfMessageText"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  setStyleRole(message_, QStringLiteral("secondary"));
  outer->addWidget(message_);
  // The holder carries the 14 px gap above the action. It stays hidden until an action is set, so
  // a message without one has no empty space below its text.
  actionHolder_ = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actionHolder_);
  actionRow->setContentsMargins(0, 14, 0, 0);
  actionHolder_->hide();
  outer->addWidget(actionHolder_);
  outer->addStretch(1);
}

void PdfPreviewMessage::setMessage(const QString& message) { message_->setText(message); }

void PdfPreviewMessage::setAction(QWidget* action) {
  auto* row = static_cast<QHBoxLayout*>(actionHolder_->layout());
  row->addStretch(1);
  // Adding the widget to the layout makes the holder its parent, so an action created without a
  // parent is owned from here on.
  row->addWidget(action);
  row->addStretch(1);
  actionHolder_->show();
}

// ---- the selection overlay -------------------------------------------------------------------

// Paints the selected text's boxes over the pages; the mouse passes through to the viewer.
class NotePdfPreview::SelectionOverlay : public QWidget {
 public:
  SelectionOverlay(NotePdfPreview& preview, QWidget* parent) : QWidget(parent), preview_(preview) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!preview_.selection_ || preview_.selectionPage_ < 0) {
      return;
    }
    // Selection boxes come in PDF points from the page's top left corner and are mapped to
    // viewport pixels at each paint, so they follow scrolling and zooming. With a scale of 4/3 and
    // a zoom of 1.5 the factor is 2: the point (100, 50) on a page at (12, −30) lands at (212,
    // 70).
    const QRect page = preview_.pageRectInViewport(preview_.selectionPage_);
    const qreal scale = preview_.scale() * preview_.zoomFactor();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tone(AppColors::seed, 70));
    for (const QPolygonF& polygon : preview_.selection_->bounds()) {
      QPolygonF mapped;
      for (const QPointF& point : polygon) {
        mapped << QPointF(page.left() + point.x() * scale, page.top() + point.y() * scale);
      }
      painter.drawPolygon(mapped);
    }
  }

 private:
  NotePdfPreview& preview_;
};

// ---- the preview -----------------------------------------------------------------------------

NotePdfPreview::NotePdfPreview(const QString& filePath, QWidget* parent) : QWidget(parent), filePath_(filePath) {
  setObjectName(QStringLiteral("notePdfPreview"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(background));
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Two stacks are nested: the outer one chooses between the missing-file message and the content,
  // the inner one between loading, error and pages. The toolbar belongs to the content, so it
  // stays in place while the inner stack changes.
  outer_ = new QStackedWidget(this);
  layout->addWidget(outer_);

  missing_ = new PdfPreviewMessage(QStringLiteral("picture_as_pdf"), QStringLiteral("PDF 文件不存在"),
                                   QStringLiteral("文件可能已被移动、重命名或删除。"), outer_);
  outer_->addWidget(missing_);

  content_ = new QWidget(outer_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QFrame(content_);
  toolbar->setObjectName(QStringLiteral("notePdfToolbar"));
  toolbar->setFixedHeight(40);
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(6, 0, 6, 0);
  bar->setSpacing(0);
  previousButton_ = toolbarButton(QStringLiteral("chevron_left"), 20, QStringLiteral("上一页"), toolbar);
  previousButton_->setObjectName(QStringLiteral("note-pdf-previous-page"));
  pageLabel_ = new QLabel(toolbar);
  pageLabel_->setObjectName(QStringLiteral("notePdfPageLabel"));
  pageLabel_->setFixedWidth(88);
  pageLabel_->setAlignment(Qt::AlignCenter);
  setStyleRole(pageLabel_, QStringLiteral("pageCount"));
  nextButton_ = toolbarButton(QStringLiteral("chevron_right"), 20, QStringLiteral("下一页"), toolbar);
  nextButton_->setObjectName(QStringLiteral("note-pdf-next-page"));
  reloadButton_ = toolbarButton(QStringLiteral("refresh"), 18, QStringLiteral("重新加载"), toolbar);
  bar->addWidget(previousButton_);
  bar->addWidget(pageLabel_);
  bar->addWidget(nextButton_);
  bar->addStretch(1);
  bar->addWidget(hint(QStringLiteral("text_fields"), 16, QStringLiteral("可选中复制"), toolbar));
  bar->addSpacing(10);
  bar->addWidget(hint(QStringLiteral("zoom_in"), 17, QStringLiteral("滚轮/双指缩放"), toolbar));
  bar->addSpacing(8);
  bar->addWidget(reloadButton_);
  column->addWidget(toolbar);

  body_ = new QStackedWidget(content_);
  loadingView_ = new QWidget(body_);
  auto* loadingLayout = new QVBoxLayout(loadingView_);
  auto* spinner = new QProgressBar(loadingView_);
  // An empty range turns the bar into a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(120, 6);
  spinner->setAccessibleName(QStringLiteral("正在读取..."));
  loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
  body_->addWidget(loadingView_);

  error_ = new PdfPreviewMessage(QStringLiteral("error"), QStringLiteral("无法预览 PDF"), QString(), body_);
  auto* retry = new QPushButton(glyphIcon(QStringLiteral("refresh"), QColor::fromRgba(AppColors::iconDark), 17),
                                QStringLiteral("重试"));
  retry->setObjectName(QStringLiteral("notePdfRetry"));
  connect(retry, &QPushButton::clicked, this, [this] { reload(); });
  error_->setAction(retry);
  body_->addWidget(error_);

  view_ = new QPdfView(body_);
  view_->setObjectName(QStringLiteral("notePdfView"));
  view_->setAccessibleName(QStringLiteral("PDF 页面"));
  // The page layout computed below stacks all pages in one column, which holds only in multi-page
  // mode.
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  // The view applies the zoom factor set here only in custom mode; the fitting modes work out
  // their own.
  view_->setZoomMode(QPdfView::ZoomMode::Custom);
  view_->setDocumentMargins(QMargins(pageMargin, pageMargin, pageMargin, pageMargin));
  view_->setPageSpacing(pageMargin);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setFocusPolicy(Qt::StrongFocus);
  QPalette viewPalette = view_->palette();
  // QPdfView fills the area around its pages with the palette's Dark colour, not with Window.
  viewPalette.setColor(QPalette::Dark, QColor::fromRgba(background));
  view_->setPalette(viewPalette);
  // Mouse, wheel and gesture events go to the viewport but key presses go to the view, so both
  // need the filter.
  view_->viewport()->installEventFilter(this);
  view_->installEventFilter(this);
  overlay_ = new SelectionOverlay(*this, view_->viewport());
  // Vertical scrolling can change the current page and moves the selection boxes; horizontal
  // scrolling only moves the boxes.
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    followScroll();
    overlay_->update();
  });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, overlay_, qOverload<>(&QWidget::update));
  body_->addWidget(view_);
  column->addWidget(body_, 1);
  outer_->addWidget(content_);

  connect(previousButton_, &QToolButton::clicked, this, [this] { previousPage(); });
  connect(nextButton_, &QToolButton::clicked, this, [this] { nextPage(); });
  connect(reloadButton_, &QToolButton::clicked, this, [this] { reload(); });
  // The first load comes last because it uses the stacks, the view and the toolbar built above.
  reload();
}

NotePdfPreview::~NotePdfPreview() {
  // The view lets go of the document before either goes.
  view_->setDocument(nullptr);
}

// The same path only checks again whether the file is there, which keeps the page, zoom and
// selection. A different path starts a full reload.
void NotePdfPreview::setFilePath(const QString& filePath) {
  if (filePath == filePath_) {
    checkFile();
    return;
  }
  filePath_ = filePath;
  reload();
}

void NotePdfPreview::checkFile() {
  outer_->setCurrentWidget(QFileInfo::exists(filePath_) ? content_ : static_cast<QWidget*>(missing_));
}

void NotePdfPreview::reload() {
  // A new generation makes loads that are still queued for an earlier one return without doing
  // anything.
  ++generation_;
  currentPage_ = 1;
  // With a count of 0, scroll changes caused by taking the document away are ignored instead of
  // changing the page number.
  pageCount_ = 0;
  selection_.reset();
  selectionPage_ = -1;
  // The view must let go of the old document before that document is scheduled for deletion.
  view_->setDocument(nullptr);
  if (document_) {
    document_->deleteLater();
  }
  document_ = new QPdfDocument(this);
  body_->setCurrentWidget(loadingView_);
  updateToolbar();
  checkFile();
  // The viewer opens the file once this frame is shown, so the toolbar says it is reading.
  const int generation = generation_;
  // The timer is bound to this object, so it does not fire once the preview is gone. Two quick
  // reloads queue generations 5 and 6, for example; the first finds 6 as the current one and
  // returns, so the file is read once.
  QTimer::singleShot(0, this, [this, generation] { startLoad(generation); });
}

void NotePdfPreview::startLoad(int generation) {
  if (generation != generation_ || !document_) {
    return;
  }
  // The file may have vanished between the request and this call, so its presence is checked again
  // before opening.
  checkFile();
  if (!QFileInfo::exists(filePath_)) {
    return;
  }
  const QPdfDocument::Error error = document_->load(filePath_);
  if (generation != generation_) {
    return;
  }
  if (error != QPdfDocument::Error::None || document_->status() != QPdfDocument::Status::Ready) {
    // When the load reports no error but the document is still not ready, the document's own error
    // supplies the text.
    const QString text = pdfErrorText(error == QPdfDocument::Error::None ? document_->error() : error);
    error_->setMessage(friendlyPdfError(text));
    body_->setCurrentWidget(error_);
    return;
  }
  showReady();
}

void NotePdfPreview::showReady() {
  const int count = document_->pageCount();
  view_->setDocument(document_);
  // The view has to be the current page before the fit, because fitting is refused while it is not
  // visible.
  body_->setCurrentWidget(view_);
  // A preview made a moment ago has no width yet: the pages fit once it has.
  fitPending_ = true;
  fitToWidth();
  // The count is set only after the fit, so scroll changes made by attaching the document and
  // zooming do not touch the page number.
  pageCount_ = count;
  currentPage_ = std::clamp(1, 1, std::max(count, 1));
  view_->verticalScrollBar()->setValue(0);
  updateToolbar();
}

void NotePdfPreview::updateToolbar() {
  pageLabel_->setText(pageCount_ > 0 ? QStringLiteral("%1 / %2").arg(currentPage_).arg(pageCount_)
                                     : QStringLiteral("正在读取..."));
  // Of five pages, page 1 disables only the back button and page 5 only the forward one. With no
  // pages both are off, as the current page is then 1.
  previousButton_->setEnabled(currentPage_ >= 2);
  nextButton_->setEnabled(pageCount_ > 0 && currentPage_ < pageCount_);
}

void NotePdfPreview::previousPage() {
  if (currentPage_ > 1) {
    goToPage(currentPage_ - 1);
  }
}

void NotePdfPreview::nextPage() {
  if (pageCount_ > 0 && currentPage_ < pageCount_) {
    goToPage(currentPage_ + 1);
  }
}

// Takes a page number from 1 and clamps it, so 12 in a document of 10 pages goes to page 10.
// Without a loaded document nothing happens.
void NotePdfPreview::goToPage(int page) {
  if (pageCount_ <= 0) {
    return;
  }
  const int target = std::clamp(page, 1, pageCount_);
  const std::vector<QRect> pages = pageLayout();
  // The layout is empty while the view does not hold the current document.
  if (size_t(target) > pages.size()) {
    return;
  }
  // Setting the scroll bar calls followScroll at once, which could replace the requested page with
  // the one it finds at the reading line. The flag holds it off for the jump.
  jumping_ = true;
  // The margin is left visible above the page, so page 1, whose top equals the margin, scrolls to
  // 0.
  view_->verticalScrollBar()->setValue(pages[size_t(target - 1)].top() - pageMargin);
  jumping_ = false;
  // The viewer reports the page it jumped to, even when the last pages cannot reach the top.
  if (target != currentPage_) {
    currentPage_ = target;
    updateToolbar();
  }
}

void NotePdfPreview::followScroll() {
  if (jumping_ || pageCount_ <= 0) {
    return;
  }
  QScrollBar* bar = view_->verticalScrollBar();
  const std::vector<QRect> pages = pageLayout();
  int page = 1;
  // At the very end the last page counts as current, since a short one may never reach the line
  // used below. A maximum of 0 means there is nothing to scroll and is left to the line test.
  if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
    page = int(pages.size());
  } else {
    // The page that holds the line a third down the viewport.
    const int line = bar->value() + view_->viewport()->height() / 3;
    // The first page whose bottom plus margin reaches the line wins, so the gap below a page still
    // belongs to it. Scrolled to 1000 in a viewport 600 high, the line is at 1200; with pages
    // ending at 820 and 1632, margin included, the result is page 2.
    for (size_t i = 0; i < pages.size(); ++i) {
      if (pages[i].bottom() + pageMargin >= line) {
        page = int(i) + 1;
        break;
      }
    }
  }
  if (page != currentPage_) {
    currentPage_ = page;
    updateToolbar();
  }
}

// Pixels per PDF point at zoom 1: a point is 1/72 inch, so 96 dpi gives about 1.33. QPdfView sizes
// its pages from the same primary screen value, and a different one here would shift selections
// and page jumps.
qreal NotePdfPreview::scale() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
}

qreal NotePdfPreview::zoomFactor() const { return view_->zoomFactor(); }

void NotePdfPreview::setZoomFactor(qreal factor) {
  const qreal zoom = std::clamp(factor, kMinZoom, kMaxZoom);
  if (qFuzzyCompare(zoom, view_->zoomFactor())) {
    return;
  }
  QScrollBar* bar = view_->verticalScrollBar();
  // The relative scroll position is kept across the zoom, and the maximum is read again afterwards
  // because the content height has changed. At 500 of 2000 the fraction is 0.25; if the new
  // maximum is 4500, the bar goes to 1125.
  const qreal fraction = bar->maximum() > 0 ? qreal(bar->value()) / bar->maximum() : 0.0;
  view_->setZoomFactor(zoom);
  bar->setValue(int(std::lround(fraction * bar->maximum())));
  // The boxes depend on the zoom too, and the scroll value may stay the same, so the repaint is
  // asked for here.
  overlay_->update();
}

void NotePdfPreview::fitToWidth() {
  if (!document_ || document_->pageCount() <= 0) {
    return;
  }
  // The widest page decides, so that no page is cut off at the sides in a document of mixed sizes.
  qreal widest = 0;
  for (int page = 0; page < document_->pageCount(); ++page) {
    widest = std::max(widest, document_->pagePointSize(page).width());
  }
  // Room for the vertical scroll bar is always taken off, so its appearing does not cover part of
  // the fitted page.
  const int available = view_->viewport()->width() - 2 * pageMargin - view_->verticalScrollBar()->sizeHint().width();
  // Returning here leaves the fit pending, and the next show or resize of the viewport tries
  // again. Once a fit has succeeded, later resizes leave the zoom alone.
  if (widest <= 0 || available < 120 || !view_->isVisible()) {
    return;
  }
  fitPending_ = false;
  // With 800 px available and a widest page of 600 points at a scale of 4/3, the page is 800 px
  // wide at zoom 1, so the factor is 1.
  view_->setZoomFactor(std::clamp(available / (widest * scale()), kMinZoom, kMaxZoom));
}

// Computes each page's rectangle in pixels of the whole scrolled content, repeating QPdfView's own
// placement. The first pass sizes the pages and finds the widest, because centring in the second
// pass needs that width. It must change along with the view's margins, spacing or page mode.
std::vector<QRect> NotePdfPreview::pageLayout() const {
  std::vector<QRect> pages;
  if (!document_ || view_->document() != document_) {
    return pages;
  }
  const int count = document_->pageCount();
  int totalWidth = 0;
  for (int page = 0; page < count; ++page) {
    const QSize size = (document_->pagePointSize(page) * scale() * view_->zoomFactor()).toSize();
    totalWidth = std::max(totalWidth, size.width());
    pages.emplace_back(QPoint(0, 0), size);
  }
  const QMargins margins = view_->documentMargins();
  totalWidth += margins.left() + margins.right();
  int y = margins.top();
  for (QRect& page : pages) {
    // Pages are centred in the wider of content and viewport: a page 800 wide in a viewport of
    // 1000 starts at x 100. With a margin and spacing of 10, pages 500 high start at y 10 and 520.
    page.moveTopLeft(QPoint((std::max(totalWidth, view_->viewport()->width()) - page.width()) / 2, y));
    y += page.height() + view_->pageSpacing();
  }
  return pages;
}

QRect NotePdfPreview::pageRectInViewport(int page) const {
  const std::vector<QRect> pages = pageLayout();
  if (page < 0 || size_t(page) >= pages.size()) {
    return QRect();
  }
  // Subtracting the scroll offsets gives viewport coordinates, which go negative for a page partly
  // scrolled out: a top of 1000 at scroll 1200 becomes −200.
  return pages[size_t(page)].translated(-view_->horizontalScrollBar()->value(), -view_->verticalScrollBar()->value());
}

// Finds the page, counted from 0, under a viewport point and the position on it in PDF points.
// With clampToPage, a pointer that is on no page counts as the nearest point of the selection's
// page, so a drag may run past its edge. Otherwise such a pointer gives nothing.
std::optional<std::pair<int, QPointF>> NotePdfPreview::pagePointAt(const QPoint& viewportPoint,
                                                                   bool clampToPage) const {
  const std::vector<QRect> pages = pageLayout();
  const qreal factor = scale() * view_->zoomFactor();
  for (size_t i = 0; i < pages.size(); ++i) {
    const QRect rect = pageRectInViewport(int(i));
    const bool inside = rect.contains(viewportPoint);
    if (inside || (clampToPage && int(i) == selectionPage_)) {
      // Dividing by the factor undoes the mapping used for painting: at a factor of 2, x 300 on a
      // page whose left edge is at 100 is 100 points.
      const QPointF local((std::clamp(viewportPoint.x(), rect.left(), rect.right()) - rect.left()) / factor,
                          (std::clamp(viewportPoint.y(), rect.top(), rect.bottom()) - rect.top()) / factor);
      return std::make_pair(int(i), local);
    }
  }
  return std::nullopt;
}

void NotePdfPreview::selectBetween(const QPoint& from, const QPoint& to) {
  const std::optional<std::pair<int, QPointF>> start = pagePointAt(from, false);
  if (!start || !document_) {
    return;
  }
  // This has to be set before the end point is looked up, because the clamping there reads it.
  selectionPage_ = start->first;
  const std::optional<std::pair<int, QPointF>> end = pagePointAt(to, true);
  selection_ = document_->getSelection(selectionPage_, start->second, end ? end->second : start->second);
  overlay_->update();
}

QString NotePdfPreview::selectedText() const { return selection_ ? selection_->text() : QString(); }

void NotePdfPreview::copySelection() const {
  const QString text = selectedText();
  // Without selected text the clipboard keeps what it held.
  if (!text.isEmpty()) {
    QGuiApplication::clipboard()->setText(text);
  }
}

PdfPreviewMessage* NotePdfPreview::shownMessage() const {
  // The outer stack is asked first, since the error may still be current in the inner stack while
  // the content is hidden.
  if (outer_->currentWidget() == missing_) {
    return missing_;
  }
  return body_->currentWidget() == error_ ? error_ : nullptr;
}

bool NotePdfPreview::loading() const { return body_->currentWidget() == loadingView_; }

bool NotePdfPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport()) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Resize:
        // The overlay is in no layout, so it has to be resized with the viewport by hand.
        overlay_->setGeometry(view_->viewport()->rect());
        if (fitPending_) {
          fitToWidth();
        }
        break;
      case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
          // One wheel notch is 120 units and zooms by 1.1; finer devices get a matching part, so
          // 30 units zoom by about 1.024. Without Ctrl the event goes on to the view and scrolls.
          setZoomFactor(zoomFactor() * std::pow(1.1, wheel->angleDelta().y() / 120.0));
          return true;
        }
        break;
      }
      case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
          // The gesture reports a relative change for each event, so 0.05 multiplies the zoom by
          // 1.05.
          setZoomFactor(zoomFactor() * (1.0 + gesture->value()));
          return true;
        }
        break;
      }
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
          // Copying by keyboard is caught on the view, so a click has to give it the focus.
          view_->setFocus();
          selection_.reset();
          selectionPage_ = -1;
          // A press beside the pages leaves no start point, and the moves that follow select
          // nothing.
          selectionStart_ =
              mouse->position().toPoint().isNull() ? std::nullopt : pagePointAt(mouse->position().toPoint(), false);
          if (selectionStart_) {
            // The page stays that of the press for the whole drag; clamping the moving end relies
            // on it.
            selectionPage_ = selectionStart_->first;
          }
          overlay_->update();
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->buttons() & Qt::LeftButton) && selectionStart_ && document_) {
          const std::optional<std::pair<int, QPointF>> end = pagePointAt(mouse->position().toPoint(), true);
          // The selection is rebuilt on each move from the start point, which is kept in PDF
          // points and so stays on the same text if the view scrolls or zooms during the drag.
          selection_ = document_->getSelection(selectionPage_, selectionStart_->second,
                                               end ? end->second : selectionStart_->second);
          overlay_->update();
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        // Only the drag ends here; the selection stays for painting and copying until the next
        // left press or a reload.
        selectionStart_.reset();
        break;
      case QEvent::ContextMenu: {
        auto* context = static_cast<QContextMenuEvent*>(event);
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("复制"));
        copy->setEnabled(!selectedText().isEmpty());
        connect(copy, &QAction::triggered, this, [this] { copySelection(); });
        // The call blocks until the menu closes, so the menu can live on the stack and the copy
        // action runs before it is destroyed.
        menu.exec(context->globalPos());
        return true;
      }
      default:
        break;
    }
  } else if (watched == view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Matching the standard key covers the platform's own copy shortcuts.
    if (key->matches(QKeySequence::Copy)) {
      copySelection();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
