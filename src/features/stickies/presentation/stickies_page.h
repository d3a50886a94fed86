#pragma once

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <map>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/shell/shell_page.h"
#include "model/stickies/stickies_records.h"

class QStackedLayout;
class QTextDocument;
class QTimer;
class DamagedFileNotice;
class ShellServices;
class StickyBoardView;
class StickyCardItem;
class StickyPartsView;
class StickyToolbar;

// The sticky board: the toolbar over a zoomable board of 3600 x 2400 units on which every note
// is a card that can be dragged, resized, ticked, titled and written in, and opened large.
// Gestures stay in the page until they end; typed text and titles are handed on 180 ms after
// the last keystroke of that field, the viewport 140 ms after the last pan. Whatever is still
// waiting is handed on when the page is left, when the program quits and when the page goes.
class StickiesPage : public ShellPage {
  Q_OBJECT
 public:
  static constexpr int kTextSaveDelayMs = 180;
  static constexpr int kViewportSaveDelayMs = 140;

  explicit StickiesPage(ShellServices& services, QWidget* parent = nullptr);
  ~StickiesPage() override;

  void sync(const WorkspaceState& state) override;

  // The toolbar's actions.
  void createAtViewCentre();
  void zoomBy(double step);
  void resetViewport();
  void centerViewport();
  QCoro::Task<void> confirmDeleteStickyNote(QString id);
  QCoro::Task<void> confirmClearStickyNotes();
  // Opens a note large over the board, and closes it again.
  void focusSticky(const QString& id);
  void collapseFocusedSticky();
  // Hands every waiting text, title and viewport to the controller now.
  void flushPendingSaves();

  StickyToolbar* toolbar() const { return toolbar_; }
  // The band that tells of a board file the load could not use; hidden when there is none.
  DamagedFileNotice* damagedFileNotice() const { return damagedNotice_; }
  StickyBoardView* boardView() const { return boardView_; }
  StickyPartsView* largeView() const { return largeView_; }
  StickyCardItem* cardFor(const QString& id) const;
  StickyCardItem* largeCard() const { return largeCard_; }
  const std::optional<QString>& focusedNoteId() const { return focusedId_; }
  bool hasPendingSaves() const;
  void setSaveDelaysForTests(int textMs, int viewportMs);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Field { title, text };
  // What a note's fields show; its documents are made when a field is first entered.
  struct NoteDocuments {
    std::unique_ptr<QTextDocument> title;
    std::unique_ptr<QTextDocument> text;
    QString shownTitle;
    QString shownText;
  };
  struct PendingSave {
    QString value;
    QTimer* timer = nullptr;
  };

  const StickyNote* noteById(const QString& id) const;
  void syncDocuments();
  NoteDocuments& ensureDocuments(const StickyNote& note);
  QTextDocument* documentFor(const QString& id, Field field);
  // The card (board or large) that shows the note now, or null.
  StickyCardItem* shownCard(const QString& id) const;
  // Tab from field to field: title then body of each card, bottom card first.
  bool tabToField(StickyPartsView* view, bool forward);
  void showDocumentText(const QString& id, Field field, const QString& text);
  void documentEdited(const QString& id, Field field);
  void scheduleSave(Field field, const QString& id, const QString& value);
  void commitSave(Field field, const QString& id);
  void syncCards();
  void cacheCardPainting();
  StickyCardItem* makeCard(const QString& id, bool large);
  void syncLargeCard();
  void layoutLargeCard();

  void bringToFront(const QString& id);
  void startDragging(const QString& id);
  void updateDragging(const QString& id, QPointF delta);
  void endDragging(const QString& id);
  void startResizing(const QString& id);
  void updateResizing(const QString& id, QPointF delta);
  void endResizing(const QString& id);

  QSizeF viewSize() const;
  QPointF viewportCenterInBoard() const;
  void setViewport(const StickyViewport& viewport);
  void panBy(QPointF delta, bool clampToMargin);
  void scheduleViewportSave();
  void leavePage();
  // Says that a change was not taken because the board file would pass the load's bound;
  // answers whether the change was taken.
  bool taken(bool accepted);

  ShellServices& services_;
  StickyToolbar* toolbar_ = nullptr;
  DamagedFileNotice* damagedNotice_ = nullptr;
  QWidget* boardArea_ = nullptr;
  QStackedLayout* boardStack_ = nullptr;
  StickyBoardView* boardView_ = nullptr;
  StickyPartsView* largeView_ = nullptr;
  StickyCardItem* largeCard_ = nullptr;
  std::map<QString, StickyCardItem*> cards_;
  std::map<QString, NoteDocuments> documents_;
  std::map<QString, PendingSave> pendingTexts_;
  std::map<QString, PendingSave> pendingTitles_;
  QHash<QString, QPointF> positionDrafts_;
  QHash<QString, QSizeF> sizeDrafts_;
  QTimer* viewportTimer_ = nullptr;
  std::optional<QString> focusedId_;
  DrawnList<StickyNote> drawn_;
  SharedList<StickyNote> notes_;
  std::optional<StickyViewport> inputViewport_;
  int textSaveDelayMs_ = kTextSaveDelayMs;
  bool settingDocuments_ = false;
  bool cardsCached_ = false;
  bool closing_ = false;
};
