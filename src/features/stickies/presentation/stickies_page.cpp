/*
 * Shows the sticky notes as cards on a board the user can pan and zoom, and turns gestures and
 * typing into StickiesActions calls. State arrives through sync(), which brings the text documents
 * up to date before the cards that read them. Typed text and viewport moves wait on timers, and
 * drags and resizes live in drafts, until they are handed to the controller. A note's board card
 * and its enlarged card share one title and one body document, so cards must release these before
 * they are erased. Leaving the page, quitting and destruction flush whatever still waits on a
 * timer.
 */
#include "features/stickies/presentation/stickies_page.h"

#include <QGraphicsScene>
#include <QPixmapCache>
#include <QPointer>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/diagnostics/detached_task.h"
#include "app/diagnostics/diagnostic_log.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/choice_dialog.h"
#include "app/shell/damaged_file_notice.h"
#include "app/shell/shell_route_registry.h"
#include "app/shell/shell_services.h"
#include "app/state/workspace_controller.h"
#include "app/storage/module_file_guard.h"
#include "app/storage/storage_fs.h"
#include "features/stickies/domain/sticky_board_rules.h"
#include "features/stickies/infrastructure/stickies_module_storage.h"
#include "features/stickies/presentation/sticky_board_view.h"
#include "features/stickies/presentation/sticky_card_item.h"
#include "features/stickies/presentation/sticky_toolbar.h"
#include "features/stickies/stickies_actions.h"

namespace {

// Registered during static initialization; the page itself is built only when the shell calls the
// factory.
const ShellRouteRegistration stickiesRoute(WorkspaceRoute::stickies,
                                           {[](ShellServices& services) -> ShellPage* {
                                              return new StickiesPage(services);
                                            },
                                            {}});

// Margins of the large card inside the board area.
constexpr double kLargeLeft = 18;
constexpr double kLargeTop = 14;
constexpr double kLargeRight = 18;
constexpr double kLargeBottom = 18;

// Undo is switched off for the fill, which also clears the undo stack, so Ctrl+Z cannot take a
// field back to text from before it. Filling emits contentsChanged, so a caller either connects
// afterwards or sets settingDocuments_ around the call.
void setDocumentText(QTextDocument* document, const QString& text, bool body) {
  document->setUndoRedoEnabled(false);
  if (body) {
    QTextOption option = document->defaultTextOption();
    // The wrap mode depends on the text itself, so it is chosen again for each new body.
    option.setWrapMode(StickyTextItem::bodyWrapMode(text));
    document->setDefaultTextOption(option);
  }
  document->setPlainText(text);
  // The spacing is merged after setPlainText, because replacing the text also replaces the blocks
  // that carry the format.
  if (body) {
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextBlockFormat spaced;
    // Lines 1.5 times the text size high, as a minimum: a proportional height would draw the
    // strike-through of ticked notes on the first line only.
    spaced.setLineHeight(1.5 * StickyTextItem::bodyFont().pixelSize(), QTextBlockFormat::MinimumHeight);
    all.mergeBlockFormat(spaced);
  }
  document->setUndoRedoEnabled(true);
}

// A card goes once the event that made it go is over (its own button may have asked for it); it
// lets go of the note's documents at once, which may go first.
void retireCard(StickyCardItem* card) {
  // Null is accepted, so callers can pass the result of std::exchange or an empty slot directly.
  if (!card) return;
  card->releaseDocuments();
  // Taking the card out of its scene hides it at once, although the object lives until the event
  // loop runs the deferred delete.
  if (card->scene()) card->scene()->removeItem(card);
  card->deleteLater();
}

}  // namespace

StickiesPage::StickiesPage(ShellServices& services, QWidget* parent) : ShellPage(parent), services_(services) {
  setObjectName(QStringLiteral("stickiesPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* toolbarBox = new QWidget(this);
  auto* toolbarRow = new QVBoxLayout(toolbarBox);
  toolbarRow->setContentsMargins(14, 10, 14, 10);
  // The handlers are matched by position: create, clear, zoom out, zoom in, reset, centre.
  // Swapping two of them would compile without complaint.
  toolbar_ = new StickyToolbar({[this] { createAtViewCentre(); },
                                [this] { startDetached(confirmClearStickyNotes()); },
                                [this] { zoomBy(-sticky_board::kZoomStep); },
                                [this] { zoomBy(sticky_board::kZoomStep); },
                                [this] { resetViewport(); },
                                [this] { centerViewport(); }},
                               toolbarBox);
  toolbarRow->addWidget(toolbar_);
  column->addWidget(toolbarBox);

  damagedNotice_ = new DamagedFileNotice(this);
  column->addWidget(damagedNotice_);
  {
    WorkspaceController& controller = services_.controller();
    const std::vector<WorkspaceLoadNotice> notices = controller.takeLoadNotices(QStringLiteral("stickies"));
    const QString file = StickiesModuleStorage::stateFile(controller.state().storage.path);
    // Starting anew helps only a file that could be read and copied; a FIFO stays what it is.
    const bool copied = std::any_of(notices.begin(), notices.end(),
                                    [](const WorkspaceLoadNotice& notice) { return !notice.keptAsidePath.isEmpty(); });
    // Stays empty, and so offers no fresh start, unless a copy was kept aside and the file is
    // still held unwritten.
    std::function<void()> startAnew;
    if (copied && ModuleFileGuard::isHeld(file)) {
      startAnew = [this] { StickiesActions(services_.controller()).startStateFileAnew(); };
    }
    damagedNotice_->showLines(DamagedFileNotice::describe(QStringLiteral("便签"), notices), std::move(startAnew));
  }

  boardArea_ = new QWidget(this);
  boardArea_->setObjectName(QStringLiteral("stickyBoardArea"));
  boardArea_->setAttribute(Qt::WA_StyledBackground);
  auto* areaLayout = new QVBoxLayout(boardArea_);
  areaLayout->setContentsMargins(0, 1, 0, 0);
  auto* stackHost = new QWidget(boardArea_);
  boardStack_ = new QStackedLayout(stackHost);
  // StackAll keeps the board visible beneath the enlarged card; the default mode would show one
  // layer at a time. syncLargeCard() raises the upper layer when it is needed.
  boardStack_->setStackingMode(QStackedLayout::StackAll);
  areaLayout->addWidget(stackHost);
  column->addWidget(boardArea_, 1);

  boardView_ = new StickyBoardView(stackHost);
  boardView_->setObjectName(QStringLiteral("stickyBoardView"));
  boardView_->setAccessibleName(QStringLiteral("便签板"));
  boardView_->onTabKey = [this](bool forward) { return tabToField(boardView_, forward); };
  // Steps that are not a drag move without the margin clamp and restart the save timer themselves.
  // A drag is clamped at each step and is saved through onPanEnded.
  boardView_->onPan = [this](QPointF delta, bool dragging) {
    cacheCardPainting();
    panBy(delta, dragging);
    if (!dragging) scheduleViewportSave();
  };
  boardView_->onPanEnded = [this] { scheduleViewportSave(); };
  // Zooms about the pointer: the board point under it is read at the old scale, then the offsets
  // are solved so that it lands on the same pixel. With offset 0 and the pointer at (300, 200),
  // going from scale 1 to 1.5 gives offsets 300 - 450 = -150 and 200 - 300 = -100. At a scale
  // limit the scale does not change, so the board stays put.
  boardView_->onZoom = [this](QPointF at, double step) {
    const StickyViewport now = boardView_->currentViewport();
    const double scale = std::clamp(now.scale + step, sticky_board::kMinScale, sticky_board::kMaxScale);
    const QPointF board = boardView_->boardPointAt(at);
    boardView_->applyViewport({scale, at.x() - board.x() * scale, at.y() - board.y() * scale});
    scheduleViewportSave();
  };
  // Here the point is used directly as a board position and becomes the new note's top left
  // corner, unlike onZoom, whose point is in view coordinates.
  boardView_->onDoubleClick = [this](QPointF at) {
    const QPointF position =
        clampStickyPosition(QSizeF(StickiesActions::kNewWidth, StickiesActions::kNewHeight), at);
    // An empty id means the note was refused, which taken() reports to the user.
    taken(!StickiesActions(services_.controller()).createStickyNote(position.x(), position.y()).isEmpty());
  };
  boardStack_->addWidget(boardView_);

  largeView_ = new StickyPartsView(stackHost);
  largeView_->setObjectName(QStringLiteral("stickyLargeView"));
  largeView_->setAccessibleName(QStringLiteral("放大编辑"));
  largeView_->onTabKey = [this](bool forward) { return tabToField(largeView_, forward); };
  // Parented to the view because QGraphicsView::setScene does not take ownership; the scene and
  // any card in it go when the view is deleted.
  auto* largeScene = new QGraphicsScene(largeView_);
  // The veil over the board: it takes every pointer event there.
  largeScene->setBackgroundBrush(tone(AppColors::black, 0x40));
  largeView_->setScene(largeScene);
  largeView_->setFrameShape(QFrame::NoFrame);
  largeView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  largeView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Top left alignment and hidden scroll bars let scene coordinates equal viewport pixels, which
  // layoutLargeCard() counts on.
  largeView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  largeView_->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  setStyleRole(largeView_, QStringLiteral("transparentView"));
  largeView_->viewport()->setAutoFillBackground(false);
  largeView_->installEventFilter(this);
  boardStack_->addWidget(largeView_);
  largeView_->hide();

  viewportTimer_ = new QTimer(this);
  // Each start() restarts the countdown, so a run of wheel steps ends in one save once the board
  // has been still for the whole delay.
  viewportTimer_->setSingleShot(true);
  viewportTimer_->setInterval(kViewportSaveDelayMs);
  // The viewport is read when the timer fires, so the save carries the latest position and not the
  // one at scheduling.
  connect(viewportTimer_, &QTimer::timeout, this,
          [this] { StickiesActions(services_.controller()).updateStickyViewport(boardView_->currentViewport()); });

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Escape applies while the focus is on this page or a widget inside it, so other parts of the
  // window keep their own use of the key.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { collapseFocusedSticky(); });

  // The body awaits nothing, so all pending saves have been handed to the controller by the time
  // the task completes.
  services_.addQuitFlush(this, [this]() -> QCoro::Task<void> {
    flushPendingSaves();
    co_return;
  });
  connect(&services_, &ShellServices::routeEntered, this, [this](WorkspaceRoute route) {
    if (route != WorkspaceRoute::stickies) {
      // After the shell's rebuild for the new route, not inside it.
      QTimer::singleShot(0, this, [this] { leavePage(); });
    }
  });
}

// closing_ is set before the flush so that a refused save neither shows a message nor redraws a
// field during teardown.
StickiesPage::~StickiesPage() {
  // The shell goes: what was typed or panned and not yet handed on goes to the controller.
  closing_ = true;
  // A destructor is noexcept by default, so an exception leaving the flush would end the process;
  // it is logged instead.
  try {
    flushPendingSaves();
  } catch (...) {
    DiagnosticLog::error(QStringLiteral("stickies.flush"), std::current_exception());
  }
  // The fields go before the documents they edit.
  for (auto& [id, card] : cards_) card->releaseDocuments();
  if (largeCard_) largeCard_->releaseDocuments();
  // The map holds plain pointers, so clearing it deletes no card.
  cards_.clear();
  largeCard_ = nullptr;
  // Deleted by hand because the base class would delete child widgets only after this class's
  // members are gone, while the cards' callbacks and fields still refer to those members and
  // documents. Both views must go before documents_ is cleared.
  delete largeView_;
  delete boardView_;
  documents_.clear();
}

// --- state in ----------------------------------------------------------------------------------

void StickiesPage::sync(const WorkspaceState& state) {
  // Note work is skipped when drawn_ does not take the list, so a change elsewhere in the
  // workspace does not rebuild the cards.
  if (drawn_.take(state.stickyNotes)) {
    notes_ = state.stickyNotes;
    // Must run before syncCards(): makeCard() looks the note up with documents_.at(), which throws
    // for an id that has no entry yet.
    syncDocuments();
    // An enlarged note that is no longer in the list is let go here, and syncCards() then hides
    // the large view.
    if (focusedId_ && !noteById(*focusedId_)) {
      focusedId_.reset();
    }
    syncCards();
    const int count = int(listItems(notes_).size());
    toolbar_->setNoteCount(count);
    boardView_->board()->setEmptyHintShown(count == 0);
  }
  const StickyViewport& viewport = state.stickyViewport;
  // Compared with the last viewport received, not with the one on screen, so an unsaved pan
  // survives unrelated updates. If state holds offset 0 and the user has panned to 40, a sync
  // caused by a text save still brings 0, equals inputViewport_, and leaves the board at 40.
  if (!inputViewport_ || inputViewport_->scale != viewport.scale || inputViewport_->offsetX != viewport.offsetX ||
      inputViewport_->offsetY != viewport.offsetY) {
    inputViewport_ = viewport;
    boardView_->applyViewport(viewport);
  }
}

// The pointer leads into notes_ and is good only until a sync replaces that list, so look the note
// up again after an action that may change state. An unknown id gives null.
const StickyNote* StickiesPage::noteById(const QString& id) const {
  for (const StickyNote& note : listItems(notes_)) {
    if (note.id == id) return &note;
  }
  return nullptr;
}

// Works in two passes: first everything belonging to notes that are gone is dropped, then the
// remaining and new notes get their text refreshed.
void StickiesPage::syncDocuments() {
  QSet<QString> present;
  for (const StickyNote& note : listItems(notes_)) {
    present.insert(note.id);
  }
  // For a note that is gone the order matters: pending saves first, then its cards, then the
  // documents those cards edit.
  for (auto it = documents_.begin(); it != documents_.end();) {
    if (present.contains(it->first)) {
      ++it;
      continue;
    }
    const QString id = it->first;
    // Unsaved typing for a deleted note is discarded along with its timers, so no later timeout
    // tries to save to it.
    for (auto* pending : {&pendingTexts_, &pendingTitles_}) {
      if (auto found = pending->find(id); found != pending->end()) {
        delete found->second.timer;
        pending->erase(found);
      }
    }
    if (auto card = cards_.find(id); card != cards_.end()) {
      retireCard(card->second);
      cards_.erase(card);
    }
    // The member is emptied before the card is retired, so nothing reached from there finds a card
    // on its way out.
    if (largeCard_ && largeCard_->noteId() == id) {
      retireCard(std::exchange(largeCard_, nullptr));
    }
    it = documents_.erase(it);
  }
  for (const StickyNote& note : listItems(notes_)) {
    NoteDocuments& documents = ensureDocuments(note);
    const auto pendingText = pendingTexts_.find(note.id);
    // Text still waiting to be saved wins over the stored text. If the board holds "ab" and the
    // user has typed "abc", a sync caused by another note compares "abc" with shownText, finds
    // them equal and leaves field and caret alone.
    const QString text = pendingText != pendingTexts_.end() ? pendingText->second.value : note.text;
    if (documents.shownText != text) showDocumentText(note.id, Field::text, text);
    const auto pendingTitle = pendingTitles_.find(note.id);
    const QString title = pendingTitle != pendingTitles_.end() ? pendingTitle->second.value : stickyResolvedTitle(note);
    if (documents.shownTitle != title) showDocumentText(note.id, Field::title, title);
  }
}

// Records only the strings for a new note. The costlier QTextDocuments are left to documentFor(),
// so a note whose fields are not asked for has none.
StickiesPage::NoteDocuments& StickiesPage::ensureDocuments(const StickyNote& note) {
  auto found = documents_.find(note.id);
  if (found != documents_.end()) return found->second;
  NoteDocuments& documents = documents_[note.id];
  documents.shownTitle = stickyResolvedTitle(note);
  documents.shownText = note.text;
  return documents;
}

// Makes a field's document on first request and returns the same one afterwards, which is how the
// board card and the enlarged card come to edit the same text. An id without an entry gives null.
QTextDocument* StickiesPage::documentFor(const QString& id, Field field) {
  auto found = documents_.find(id);
  if (found == documents_.end()) return nullptr;
  NoteDocuments& documents = found->second;
  std::unique_ptr<QTextDocument>& document = field == Field::title ? documents.title : documents.text;
  if (document) return document.get();
  document = std::make_unique<QTextDocument>();
  document->setDocumentMargin(0);
  if (field == Field::title) {
    QTextOption oneLine = document->defaultTextOption();
    oneLine.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(oneLine);
    document->setDefaultFont(StickyTextItem::titleFont());
    setDocumentText(document.get(), documents.shownTitle, false);
  } else {
    document->setDefaultFont(StickyTextItem::bodyFont());
    // The body wraps at the note's width less 24, so a width of 200 gives 176. The floor of 1
    // keeps a very narrow note from producing zero or a negative width; QTextDocument uses -1 to
    // mean no width at all.
    if (const StickyNote* note = noteById(id)) document->setTextWidth(std::max(1.0, note->width - 24));
    setDocumentText(document.get(), documents.shownText, true);
  }
  // Connected after the first fill, so loading the stored text does not count as an edit. Later
  // fills from code are kept out by settingDocuments_.
  connect(document.get(), &QTextDocument::contentsChanged, this, [this, id, field] { documentEdited(id, field); });
  return document.get();
}

// The large card is tried first because syncCards() keeps no board card for the enlarged note. The
// result is null when the note has neither.
StickyCardItem* StickiesPage::shownCard(const QString& id) const {
  return largeCard_ && largeCard_->noteId() == id ? largeCard_ : cardFor(id);
}

// Replaces a field's text from code: the remembered string, the card's painted text and the
// document if one exists. The id must already be in documents_, or at() throws.
void StickiesPage::showDocumentText(const QString& id, Field field, const QString& text) {
  NoteDocuments& documents = documents_.at(id);
  (field == Field::title ? documents.shownTitle : documents.shownText) = text;
  StickyCardItem* card = shownCard(id);
  if (card) (field == Field::title ? card->titleField() : card->bodyField())->setText(text);
  QTextDocument* document = field == Field::title ? documents.title.get() : documents.text.get();
  if (!document) return;
  // The field that shows it keeps its caret where it was, as far as the new text reaches.
  StickyTextItem* editor = card ? (field == Field::title ? card->titleEditor() : card->bodyEditor()) : nullptr;
  // Read before the fill, which would move the caret. A caret at 10 goes to 4 when the new text
  // has four characters.
  const int caret = editor ? editor->caret() : 0;
  // While this is set documentEdited() returns at once; otherwise text coming from state would be
  // scheduled for saving as if the user had typed it.
  settingDocuments_ = true;
  setDocumentText(document, text, field == Field::text);
  settingDocuments_ = false;
  if (editor) editor->setCaret(std::min(caret, int(text.size())));
}

// Reached through contentsChanged for edits in either card. It updates the remembered string
// first, so the sync that follows the save finds nothing to replace.
void StickiesPage::documentEdited(const QString& id, Field field) {
  if (settingDocuments_) return;
  auto found = documents_.find(id);
  if (found == documents_.end()) return;
  NoteDocuments& documents = found->second;
  QTextDocument* document = field == Field::title ? documents.title.get() : documents.text.get();
  QString& shown = field == Field::title ? documents.shownTitle : documents.shownText;
  QString text = document->toPlainText();
  // A title is one line, so a pasted "a", line break, "b" is painted and saved as "a b".
  if (field == Field::title) text.replace(u'\n', u' ');
  // contentsChanged also fires when only formatting changes; equal text must not start a save.
  if (text == shown) return;
  shown = text;
  // What the field paints once its editor goes.
  if (StickyCardItem* card = shownCard(id)) (field == Field::title ? card->titleField() : card->bodyField())->setText(text);
  scheduleSave(field, id, text);
}

// --- debounced saves ---------------------------------------------------------------------------

void StickiesPage::scheduleSave(Field field, const QString& id, const QString& value) {
  // The first edit creates the entry and later edits overwrite its value, so a note has at most
  // one pending save for each field.
  PendingSave& pending = (field == Field::title ? pendingTitles_ : pendingTexts_)[id];
  pending.value = value;
  if (!pending.timer) {
    pending.timer = new QTimer(this);
    pending.timer->setSingleShot(true);
    connect(pending.timer, &QTimer::timeout, this, [this, field, id] { commitSave(field, id); });
  }
  // Restarting pushes the save back with each keystroke: edits at 0 and 100 ms produce one save, a
  // full delay after the second.
  pending.timer->start(textSaveDelayMs_);
}

// Runs from the timer or from a flush. A missing entry means the value was already handed on or
// its note is gone, and nothing happens.
void StickiesPage::commitSave(Field field, const QString& id) {
  auto& pendingMap = field == Field::title ? pendingTitles_ : pendingTexts_;
  auto found = pendingMap.find(id);
  if (found == pendingMap.end()) return;
  const QString value = found->second.value;
  // deleteLater because this may be running inside that very timer's timeout signal. The entry is
  // erased before the action runs, so a sync caused by the action does not take this value for
  // unsaved typing.
  found->second.timer->deleteLater();
  pendingMap.erase(found);
  StickiesActions actions(services_.controller());
  const bool accepted =
      field == Field::title ? actions.updateStickyTitle(id, value) : actions.updateStickyText(id, value);
  // The documents are looked up again because the action may have led to a sync that dropped the
  // note.
  if (!taken(accepted) && !closing_ && documents_.count(id)) {
    // The field shows what the board holds, not the text it refused.
    if (const StickyNote* note = noteById(id)) {
      showDocumentText(id, field, field == Field::title ? stickyResolvedTitle(*note) : note->text);
    }
  }
}

// Passes the verdict through, so a caller can report a refusal and still act on it, as
// commitSave() does by restoring the stored text.
bool StickiesPage::taken(bool accepted) {
  // The shell's services may be going when the page is.
  if (!accepted && !closing_) services_.showPlanMessage(StickiesActions::kTooLargeMessage);
  return accepted;
}

void StickiesPage::flushPendingSaves() {
  for (const Field field : {Field::text, Field::title}) {
    auto& pendingMap = field == Field::title ? pendingTitles_ : pendingTexts_;
    // The ids are copied first because commitSave() erases from the map that would otherwise be
    // under iteration.
    QStringList ids;
    for (const auto& [id, pending] : pendingMap) ids.append(id);
    for (const QString& id : ids) commitSave(field, id);
  }
  // A running timer is the only mark of an unsaved viewport. Stopping it before saving prevents a
  // second, identical save.
  if (viewportTimer_->isActive()) {
    viewportTimer_->stop();
    StickiesActions(services_.controller()).updateStickyViewport(boardView_->currentViewport());
  }
}

bool StickiesPage::hasPendingSaves() const {
  return !pendingTexts_.empty() || !pendingTitles_.empty() || viewportTimer_->isActive();
}

// A text save already counting down keeps its old delay; the new one applies from the next edit.
void StickiesPage::setSaveDelaysForTests(int textMs, int viewportMs) {
  textSaveDelayMs_ = textMs;
  viewportTimer_->setInterval(viewportMs);
}

void StickiesPage::leavePage() {
  // This call was queued, so the user may have come back in the meantime; then the page keeps its
  // focus and drafts.
  if (services_.controller().state().route == WorkspaceRoute::stickies) return;
  flushPendingSaves();
  // A drag or resize cut off by leaving is dropped, not saved: endDragging() and endResizing()
  // return when they find no draft.
  positionDrafts_.clear();
  sizeDrafts_.clear();
  if (focusedId_) {
    focusedId_.reset();
    syncCards();
  }
}

// --- cards ---------------------------------------------------------------------------------------

StickyCardItem* StickiesPage::cardFor(const QString& id) const {
  const auto found = cards_.find(id);
  return found == cards_.end() ? nullptr : found->second;
}

// Both kinds of card share the document, tap and tick callbacks. Only board cards get open, drag
// and resize, since the large card fills the view at a fixed place. syncDocuments() must have seen
// the note first.
StickyCardItem* StickiesPage::makeCard(const QString& id, bool large) {
  const NoteDocuments& documents = documents_.at(id);
  StickyCardCallbacks callbacks;
  // The card asks for a document through this callback, so building a card does not by itself
  // create one.
  callbacks.document = [this, id](bool title) { return documentFor(id, title ? Field::title : Field::text); };

  callbacks.tap = [this, id] { bringToFront(id); };
  callbacks.tick = [this, id](bool checked) {
    taken(StickiesActions(services_.controller()).setStickyChecked(id, checked));
  };
  if (large) {
    // The enlarged card closes before the question is asked, so the dialog appears over the plain
    // board.
    callbacks.remove = [this, id] {
      collapseFocusedSticky();
      startDetached(confirmDeleteStickyNote(id));
    };
    callbacks.collapse = [this] { collapseFocusedSticky(); };
  } else {
    callbacks.remove = [this, id] { startDetached(confirmDeleteStickyNote(id)); };
    callbacks.open = [this, id] { focusSticky(id); };
    callbacks.dragStart = [this, id] { startDragging(id); };
    callbacks.dragUpdate = [this, id](QPointF delta) { updateDragging(id, delta); };
    callbacks.dragEnd = [this, id] { endDragging(id); };
    callbacks.resizeStart = [this, id] { startResizing(id); };
    callbacks.resizeUpdate = [this, id](QPointF delta) { updateResizing(id, delta); };
    callbacks.resizeEnd = [this, id] { endResizing(id); };
  }
  // A board card is a child of the board item and moves with it; the large card has no parent and
  // is put in its own scene by syncLargeCard().
  auto* card = new StickyCardItem(id, large, std::move(callbacks), large ? nullptr : boardView_->board());
  card->setTexts(documents.shownTitle, documents.shownText);
  // Once the board has moved, cards made later need the cache too, as cacheCardPainting() goes
  // through the existing cards only once.
  if (cardsCached_ && !large) card->cachePainting();
  return card;
}

void StickiesPage::cacheCardPainting() {
  if (std::exchange(cardsCached_, true)) return;
  // Painting each card again is most of a pan step. The first build paints without caches
  // (filling them would cost more than painting); once the board moves they pay off. The
  // process's pixmap cache must hold the cards in view, or each step would paint them again.
  constexpr int kCardCacheKb = 64 * 1024;
  // The limit is in kilobytes, so 64 * 1024 is 64 MB. It is only ever raised here, since the cache
  // is shared by the whole process.
  if (QPixmapCache::cacheLimit() < kCardCacheKb) QPixmapCache::setCacheLimit(kCardCacheKb);
  for (const auto& [id, card] : cards_) card->cachePainting();
}

void StickiesPage::syncCards() {
  // Held here: a card's update can reach a sync that replaces notes_ while these point into it.
  const SharedList<StickyNote> held = notes_;
  const std::vector<const StickyNote*> ordered = stickyDrawingOrder(listItems(held));
  QSet<QString> wanted;
  wanted.reserve(qsizetype(ordered.size()));
  for (const StickyNote* note : ordered) {
    // The enlarged note is left out, so its board card is retired below and the note is shown in
    // one place at a time.
    if (note->id != focusedId_) wanted.insert(note->id);
  }
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
    } else {
      retireCard(it->second);
      it = cards_.erase(it);
    }
  }
  int depth = 0;
  for (const StickyNote* entry : ordered) {
    const StickyNote& note = *entry;
    if (!wanted.contains(note.id)) continue;
    StickyCardItem*& card = cards_[note.id];
    if (!card) card = makeCard(note.id, false);
    card->setNote(note);
    // A running gesture's draft wins over the stored place and size, so a sync in the middle of a
    // drag does not throw the card back.
    card->setPos(positionDrafts_.value(note.id, QPointF(note.x, note.y)));
    card->setCardSize(sizeDrafts_.value(note.id, QSizeF(note.width, note.height)));
    // Depth follows the drawing order: three cards get 1, 2 and 3, the last on top. tabToField()
    // sorts by the same values.
    card->setZValue(++depth);
  }
  syncLargeCard();
}

void StickiesPage::syncLargeCard() {
  const StickyNote* focused = focusedId_ ? noteById(*focusedId_) : nullptr;
  if (!focused) {
    retireCard(std::exchange(largeCard_, nullptr));
    largeView_->hide();
    return;
  }
  // Focus can pass straight from one note to another, in which case the old large card must go
  // before a new one is made.
  if (largeCard_ && largeCard_->noteId() != focused->id) retireCard(std::exchange(largeCard_, nullptr));
  // Focus and caret are set only when the card has just been made; doing so on each sync would
  // pull the caret to the end while the user types.
  const bool opened = !largeCard_;
  if (opened) {
    largeCard_ = makeCard(focused->id, true);
    largeView_->scene()->addItem(largeCard_);
  }
  largeCard_->setNote(*focused);
  largeView_->show();
  largeView_->raise();
  layoutLargeCard();
  if (opened) {
    largeView_->setFocus(Qt::OtherFocusReason);
    if (StickyTextItem* body = largeCard_->bodyField()->enter(Qt::OtherFocusReason)) {
      body->setCaret(body->document()->characterCount());
    }
  }
}

// Gives the scene the viewport's size and fits the card inside the margins. A viewport of 800 by
// 600 yields a card of 764 by 568; one smaller than the margins yields 0 rather than a negative
// size.
void StickiesPage::layoutLargeCard() {
  const QSize size = largeView_->viewport()->size();
  largeView_->setSceneRect(0, 0, size.width(), size.height());
  if (largeCard_) {
    largeCard_->setPos(kLargeLeft, kLargeTop);
    largeCard_->setCardSize(QSizeF(std::max(0.0, size.width() - kLargeLeft - kLargeRight),
                                   std::max(0.0, size.height() - kLargeTop - kLargeBottom)));
  }
}

bool StickiesPage::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on below, so the view handles its own resize as usual.
  if (watched == largeView_ && event->type() == QEvent::Resize) layoutLargeCard();
  return ShellPage::eventFilter(watched, event);
}

// Only records the id; syncCards() then removes the board card and builds the large one. An
// unknown or already enlarged note changes nothing.
void StickiesPage::focusSticky(const QString& id) {
  if (focusedId_ == id || !noteById(id)) return;
  focusedId_ = id;
  syncCards();
}

// Text typed in the large card needs no save first: the new board card is filled from the
// remembered strings, and the pending save goes on counting down.
void StickiesPage::collapseFocusedSticky() {
  if (!focusedId_) return;
  focusedId_.reset();
  syncCards();
}

// Moves the focus to the next or previous field and returns whether there was one. Wraparound is
// deliberately absent: past either end the answer is false.
bool StickiesPage::tabToField(StickyPartsView* view, bool forward) {
  std::vector<StickyFieldItem*> fields;
  if (view == largeView_) {
    if (largeCard_) fields = {largeCard_->titleField(), largeCard_->bodyField()};
  } else {
    std::vector<StickyCardItem*> ordered;
    // cards_ is keyed by id, so its cards are sorted by depth to make Tab follow the drawing
    // order, title before body.
    for (const auto& [id, card] : cards_) ordered.push_back(card);
    std::sort(ordered.begin(), ordered.end(),
              [](const StickyCardItem* a, const StickyCardItem* b) { return a->zValue() < b->zValue(); });
    for (StickyCardItem* card : ordered) {
      fields.push_back(card->titleField());
      fields.push_back(card->bodyField());
    }
  }
  const auto current = std::find_if(fields.begin(), fields.end(), [](StickyFieldItem* field) { return field->partFocused(); });
  // Three cards give fields 0 to 5. With none focused, forward starts at 0 and backward at 5;
  // forward from 5 gives 6 and returns false. With no fields, backward gives -1 and also returns
  // false.
  long next = 0;
  if (current == fields.end()) {
    next = forward ? 0 : long(fields.size()) - 1;
  } else {
    next = (current - fields.begin()) + (forward ? 1 : -1);
  }
  if (next < 0 || next >= long(fields.size())) return false;
  // Tab moves between fields without raising their cards, so the order it follows stays put.
  if (StickyTextItem* editor = fields[size_t(next)]->enter(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason)) {
    editor->setCaret(editor->document()->characterCount());
  }
  return true;
}

// --- gestures ------------------------------------------------------------------------------------

void StickiesPage::bringToFront(const QString& id) {
  taken(StickiesActions(services_.controller()).bringStickyToFront(id));
}

void StickiesPage::startDragging(const QString& id) {
  // Raised before the note is looked up, because raising can replace the list that a pointer from
  // noteById() leads into.
  bringToFront(id);
  if (const StickyNote* note = noteById(id)) positionDrafts_.insert(id, QPointF(note->x, note->y));
}

void StickiesPage::updateDragging(const QString& id, QPointF delta) {
  const StickyNote* note = noteById(id);
  if (!note) return;
  const double scale = boardView_->currentViewport().scale;
  const QPointF base = positionDrafts_.value(id, QPointF(note->x, note->y));
  // The movement is divided by the scale to get board units: 30 pixels at scale 1.5 move the note
  // by 20. Each delta is added to the last draft, and the clamped result is stored as the base for
  // the next.
  const QPointF moved = clampStickyPosition(QSizeF(note->width, note->height), base + delta / scale);
  positionDrafts_.insert(id, moved);
  if (StickyCardItem* card = cardFor(id)) card->setPos(moved);
}

void StickiesPage::endDragging(const QString& id) {
  if (!positionDrafts_.contains(id)) return;
  // The draft is taken out before the action runs, so a sync it causes places the card by the
  // stored position.
  const QPointF position = positionDrafts_.take(id);
  const StickyNote* note = noteById(id);
  // A press without a move leaves the note (and its time stamp) as it was.
  if (note && position == QPointF(note->x, note->y)) return;
  // A refused move puts the card back where the note still stands.
  if (!taken(StickiesActions(services_.controller()).moveStickyNote(id, position.x(), position.y())) && note) {
    if (StickyCardItem* card = cardFor(id)) card->setPos(note->x, note->y);
  }
}

void StickiesPage::startResizing(const QString& id) {
  bringToFront(id);
  if (const StickyNote* note = noteById(id)) sizeDrafts_.insert(id, QSizeF(note->width, note->height));
}

// Works like updateDragging(), with each step added to the size draft: 40 pixels at scale 2 widen
// the note by 20.
void StickiesPage::updateResizing(const QString& id, QPointF delta) {
  const StickyNote* note = noteById(id);
  if (!note) return;
  const double scale = boardView_->currentViewport().scale;
  const QSizeF base = sizeDrafts_.value(id, QSizeF(note->width, note->height));
  // The clamp needs the position as well, and a draft position counts before the stored one.
  const QPointF position = positionDrafts_.value(id, QPointF(note->x, note->y));
  const QSizeF size =
      clampStickySize(position, QSizeF(base.width() + delta.x() / scale, base.height() + delta.y() / scale));
  sizeDrafts_.insert(id, size);
  if (StickyCardItem* card = cardFor(id)) card->setCardSize(size);
}

void StickiesPage::endResizing(const QString& id) {
  if (!sizeDrafts_.contains(id)) return;
  const QSizeF size = sizeDrafts_.take(id);
  const StickyNote* note = noteById(id);
  // A press on the resize handle without a change of size sends nothing to the controller.
  if (note && size == QSizeF(note->width, note->height)) return;
  if (!taken(StickiesActions(services_.controller()).resizeStickyNote(id, size.width(), size.height())) && note) {
    if (StickyCardItem* card = cardFor(id)) card->setCardSize(QSizeF(note->width, note->height));
  }
}

// --- viewport ------------------------------------------------------------------------------------

QSizeF StickiesPage::viewSize() const { return boardView_->viewport()->size(); }

QPointF StickiesPage::viewportCenterInBoard() const {
  const QSizeF size = viewSize();
  // A view that has no size yet has no centre to map, so the middle of the board stands in.
  if (size.isEmpty()) return {sticky_board::kWidth / 2, sticky_board::kHeight / 2};
  return boardView_->boardPointAt(QPointF(size.width() / 2, size.height() / 2));
}

// The toolbar's path: the change is applied and saved at once. Stopping the timer drops the save
// of an earlier pan, which this viewport replaces.
void StickiesPage::setViewport(const StickyViewport& viewport) {
  viewportTimer_->stop();
  boardView_->applyViewport(viewport);
  StickiesActions(services_.controller()).updateStickyViewport(viewport);
}

void StickiesPage::zoomBy(double step) {
  const QSizeF size = viewSize();
  // Without a view size there is nothing to zoom about, so the request is ignored.
  if (size.isEmpty()) return;
  setViewport(zoomedStickyViewport(boardView_->currentViewport(), size, step));
}

void StickiesPage::resetViewport() {
  const QSizeF size = viewSize();
  // Reset returns to scale 1, while centerViewport() keeps the current scale and only recentres.
  if (!size.isEmpty()) setViewport(centeredStickyViewport(size, 1));
}

void StickiesPage::centerViewport() {
  const QSizeF size = viewSize();
  if (!size.isEmpty()) setViewport(centeredStickyViewport(size, boardView_->currentViewport().scale));
}

void StickiesPage::createAtViewCentre() {
  // Half the new note's size is subtracted so that its middle, not its corner, sits at the view's
  // centre; near an edge the clamp moves it back onto the board.
  const QPointF position =
      clampStickyPosition(QSizeF(StickiesActions::kNewWidth, StickiesActions::kNewHeight),
                          viewportCenterInBoard() - QPointF(StickiesActions::kNewWidth / 2, StickiesActions::kNewHeight / 2));
  taken(!StickiesActions(services_.controller()).createStickyNote(position.x(), position.y()).isEmpty());
}

// Moves only the view. Saving is left to the callers, so a drag does not start the timer at each
// step.
void StickiesPage::panBy(QPointF delta, bool clampToMargin) {
  StickyViewport viewport = boardView_->currentViewport();
  double x = viewport.offsetX + delta.x();
  double y = viewport.offsetY + delta.y();
  if (clampToMargin) {
    // A drag keeps the board and its margin in view; it never pulls a view that lies
    // outside already further out.
    const QSizeF size = viewSize();
    // The allowed offsets run from the view's size less board and margin up to the margin, all
    // scaled. With a board of 1000, a margin of 100, scale 1 and a view of 600 that is -500 to
    // 100, so a wanted 150 becomes 100. If the offset already stands at 160 the upper bound widens
    // to 160: 150 is accepted, 170 is not.
    const double s = viewport.scale;
    auto keep = [](double wanted, double current, double low, double high) {
      // The view is larger than the board with both margins, so no offset fits the range and a
      // drag leaves this axis alone.
      if (low > high) return current;
      return std::clamp(wanted, std::min(low, current), std::max(high, current));
    };
    using namespace sticky_board;
    x = keep(x, viewport.offsetX, size.width() - (kWidth + kMargin) * s, kMargin * s);
    y = keep(y, viewport.offsetY, size.height() - (kHeight + kMargin) * s, kMargin * s);
  }
  viewport.offsetX = x;
  viewport.offsetY = y;
  boardView_->applyViewport(viewport);
}

void StickiesPage::scheduleViewportSave() { viewportTimer_->start(); }

// --- confirmations -------------------------------------------------------------------------------

QCoro::Task<void> StickiesPage::confirmDeleteStickyNote(QString id) {
  // The id is held by value because the coroutine outlives the callback that started it.
  if (!noteById(id)) co_return;
  // The page can be destroyed while the dialog is open, so self is checked after the wait before
  // any member is used.
  QPointer<StickiesPage> self(this);
  auto asking = showConfirmationDialog(this, {QStringLiteral("stickyDeleteDialog"), QStringLiteral("删除便签"),
                                              QStringLiteral("删除这张便签？删除后无法恢复。"), QStringLiteral("删除")});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  StickiesActions(services_.controller()).deleteStickyNote(id);
  services_.showPlanMessage(QStringLiteral("便签已删除。"));
}

QCoro::Task<void> StickiesPage::confirmClearStickyNotes() {
  const int count = int(listItems(notes_).size());
  // An empty board has nothing to clear, so no question is asked.
  if (count == 0) co_return;
  QPointer<StickiesPage> self(this);
  auto asking = showConfirmationDialog(
      this, {QStringLiteral("stickyClearDialog"), QStringLiteral("清空便签"),
             QStringLiteral("删除当前全部 ") + QString::number(count) + QStringLiteral(" 张便签？删除后无法恢复。"),
             QStringLiteral("清空")});
  const bool confirmed = co_await std::move(asking);
  // Cancelling and losing the page end the same way, with the notes untouched.
  if (!confirmed || !self) co_return;
  StickiesActions(services_.controller()).clearStickyNotes();
  services_.showPlanMessage(QStringLiteral("便签已清空。"));
}
