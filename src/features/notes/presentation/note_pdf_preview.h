#pragma once

#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/shell/app_theme.h"
#include "base/pdf_error_text.h"

class QLabel;
class QPdfView;
class QPushButton;
class QStackedWidget;
class QToolButton;


// A message in the middle of the preview: icon, title, text and an optional button.
class PdfPreviewMessage : public QWidget {
  Q_OBJECT
 public:
  PdfPreviewMessage(const QString& icon, const QString& title, const QString& message, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QLabel* titleLabel() const { return title_; }
  QLabel* messageLabel() const { return message_; }
  // Adds the button below the text.
  void setAction(QWidget* action);

 private:
  QLabel* title_;
  QLabel* message_;
  QWidget* actionHolder_;
};

// A PDF file of the notes tree in the page viewer, under a slim toolbar: the page shown and
// the page count, previous and next page, reload. Pages run one under another; Ctrl+wheel or
// a pinch zooms; text dragged over is selected and copied with Ctrl+C or the menu. The file
// is only read.
class NotePdfPreview : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb background = AppColors::pdfBackground;
  static constexpr int pageMargin = 8;

  explicit NotePdfPreview(const QString& filePath, QWidget* parent = nullptr);
  ~NotePdfPreview() override;

  // Another path reloads; the same path only checks that the file is still there.
  void setFilePath(const QString& filePath);
  void reload();
  void previousPage();
  void nextPage();
  // Scrolls the viewer to that page (1-based); the label follows.
  void goToPage(int page);

  const QString& filePath() const { return filePath_; }
  int currentPage() const { return currentPage_; }
  int pageCount() const { return pageCount_; }
  int generation() const { return generation_; }
  qreal zoomFactor() const;
  void setZoomFactor(qreal factor);

  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* previousButton() const { return previousButton_; }
  QToolButton* nextButton() const { return nextButton_; }
  QToolButton* reloadButton() const { return reloadButton_; }
  QPdfView* view() const { return view_; }
  QPdfDocument* document() const { return document_; }
  // What the preview shows instead of the viewer, or null while the viewer shows.
  PdfPreviewMessage* shownMessage() const;
  bool loading() const;

  // The rectangle of a page (0-based) in the viewer's viewport.
  QRect pageRectInViewport(int page) const;
  // The selected text, empty when nothing is selected.
  QString selectedText() const;
  // Selects the text between two viewport points of one page.
  void selectBetween(const QPoint& from, const QPoint& to);
  void copySelection() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class SelectionOverlay;
  void checkFile();
  void startLoad(int generation);
  void showReady();
  void updateToolbar();
  void followScroll();
  void fitToWidth();
  QSizeF pageSizeAt(int page) const;
  // Page rectangles in the viewer's content coordinates.
  std::vector<QRect> pageLayout() const;
  std::optional<std::pair<int, QPointF>> pagePointAt(const QPoint& viewportPoint, bool clampToPage) const;
  qreal scale() const;

  QString filePath_;
  int currentPage_ = 1;
  int pageCount_ = 0;
  int generation_ = 0;
  bool jumping_ = false;
  bool fitPending_ = false;

  QStackedWidget* outer_;
  PdfPreviewMessage* missing_;
  QWidget* content_;
  QLabel* pageLabel_;
  QToolButton* previousButton_;
  QToolButton* nextButton_;
  QToolButton* reloadButton_;
  QStackedWidget* body_;
  QWidget* loadingView_;
  PdfPreviewMessage* error_;
  QPdfView* view_;
  SelectionOverlay* overlay_;
  QPointer<QPdfDocument> document_;

  std::optional<std::pair<int, QPointF>> selectionStart_;
  int selectionPage_ = -1;
  std::optional<QPdfSelection> selection_;
};
