#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/diagnostics/detached_task.h"
#include "app/shell/section_card.h"
#include "features/it_tools/presentation/file_tool_export.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class QStackedWidget;
class QTimer;

// An action button of a file tool card (sharp filled or outlined style, a glyph icon). While
// busy it is disabled and shows the busy text; with a ring it also shows a small turning
// progress ring (16 px) in place of its icon.
class FileToolActionButton : public QPushButton {
  Q_OBJECT
 public:
  FileToolActionButton(const QString& text, const QString& glyph, bool filled, QWidget* parent = nullptr);
  void setBusy(bool busy, const QString& busyText = QString(), bool ring = true);
  bool isBusy() const { return busy_; }
  const QString& label() const { return label_; }

 private:
  void drawRing();

  QString label_;
  QString glyph_;
  bool filled_;
  bool busy_ = false;
  bool ring_ = false;
  int angle_ = 0;
  QTimer* spin_ = nullptr;
};

// The section card at the bottom of a file tool card: its title tells the state, and its body
// shows a centred hint before the first run, the failure message in the error colour, or the
// tool's result view.
class FileToolResultSection : public SectionCard {
  Q_OBJECT
 public:
  FileToolResultSection(const QString& waitingTitle, const QString& hint, QWidget* resultView, QWidget* parent = nullptr);
  void showHint(const QString& title);
  void showFailure(const QString& title, const QString& message);
  void showResult(const QString& title);
  QLabel* hintLabel() const { return hint_; }
  QLabel* failureLabel() const { return failure_; }
  bool showingResult() const;

 private:
  QStackedWidget* stack_;
  QLabel* hint_;
  QLabel* failure_;
  QWidget* resultView_;
};

// A small grey note line.
QLabel* makeFileToolNote(const QString& text, QWidget* parent = nullptr);
// A label before a drop-down or an input, named for it.
QLabel* makeFileToolFieldLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

// A label and its control as one unit of a wrapping row of options.
QWidget* makeFileToolField(const QString& label, QWidget* control, QWidget* parent);

// A result image shown scaled to fit its room (following every resize) on the surface colour,
// with a pointing-hand cursor: a click (or the press action) asks for the preview, a secondary
// click for the image's context menu.
// An image decoded for showing, no larger than bound. A large photo is read at a reduced
// scale: Qt's reader refuses a whole frame over its allocation limit (about 33 million pixels).
QImage readPreviewImage(const QString& path, QSize bound);
// A card's view fits a window; the zoomable preview keeps more for its zoom.
inline constexpr QSize kFileToolPreviewBound{2048, 2048};
inline constexpr QSize kFileToolZoomPreviewBound{4096, 4096};

class FileToolResultImage : public QLabel {
  Q_OBJECT
 public:
  explicit FileToolResultImage(const QString& accessibleName, QWidget* parent = nullptr);
  // False (and "无法预览图片。" shown) when the file cannot be decoded; an empty path clears.
  bool setImagePath(const QString& path);
  const QString& imagePath() const { return path_; }
  bool hasImage() const { return !pixmap_.isNull(); }

 Q_SIGNALS:
  void previewRequested();
  void contextMenuRequested(const QPoint& globalPosition);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void fit();

  QString path_;
  QPixmap pixmap_;
};

class FileDropZone;
class FileToolTemporaryRoot;
class FlowLayout;

enum class FileToolActionRole { run, exportResults, other };

// One button of a file tool's action row.
struct FileToolAction {
  FileToolActionRole role = FileToolActionRole::other;
  QString text;
  QString glyph;
  bool filled = true;
  // While its work runs (the run, the export): its text, and whether a ring turns in its icon's place.
  QString busyText;
  bool busyRing = true;
};

// The card's state as the frame draws it on the drop zone and the run and export actions.
struct FileToolFrameState {
  // The run works: the drop zone and the run action are busy, the run shows its progress (the
  // declared busy text when there is none).
  bool running = false;
  QString progress;
  // The chosen files are being read: the drop zone is busy too.
  bool reading = false;
  // What the run needs is there.
  bool canRun = false;
  // A result the export action saves: the action shows.
  bool exportable = false;
  // The drop zone's line naming what is chosen (after the declared prefix); empty hides it.
  QString chosen;
};

// What a file tool declares; the frame builds the rest of the card from it.
struct FileToolDeclaration {
  QString toolId;
  // The drop zone (its icon, its hint line and its note) and the file chooser it opens; a tool
  // with an empty icon takes no files.
  QString dropGlyph;
  QString dropText;
  QString dropNote;
  // Before the drop zone's line naming what is chosen.
  QString chosenPrefix;
  QString choosePrompt;
  QString chooseDiagnostic;
  // True: the options and the actions wrap in one row; false: the actions stand alone on theirs.
  bool optionsRow = true;
  // In row order: the run action, the export action, any other.
  std::vector<FileToolAction> actions;
  // The grey line below the row, if any.
  QString note;
  // The result section's title and hint before the first run.
  QString waitingTitle;
  QString hint;
  // The private folder of the tool's outputs, whose expired runs are cleaned up once shown.
  const FileToolTemporaryRoot& (*temporaryRoot)() = nullptr;
};

// The frame of a file tool card: below the tool frame, the drop zone, the options and actions
// row, the note and the result section holding the tool's own result view. The tool's
// constructor adds anything above the row to body() and its options to optionsRow(), calls
// placeActions, builds its result view and hands it to finishFrame (the order is the focus
// order).
class FileToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  FileToolCard(ShellServices& services, ItToolsUiState& tools, FileToolDeclaration declaration,
               QWidget* parent = nullptr);
  void sync(const ItToolCardContext& context) override;
  // Asks the host's file chooser (unless the tool works) and takes the file chosen.
  void chooseFile();

  FileDropZone* dropZone() const { return dropZone_; }
  FileToolResultSection* section() const { return section_; }
  FileToolActionButton* runButton() const { return actionOf(FileToolActionRole::run); }
  FileToolActionButton* exportButton() const { return actionOf(FileToolActionRole::exportResults); }
  // The action at that place of the declaration's list.
  FileToolActionButton* action(int index) const { return actions_.at(index); }
  // An export runs (from the folder's choice until its toast).
  bool exporting() const { return exporting_; }

 protected:
  QWidget* optionsHost() const { return optionsHost_; }
  FlowLayout* optionsRow() const { return optionsRow_; }
  // The actions after the options, then the row and the note below what the body holds.
  void placeActions();
  void finishFrame(QWidget* resultView);
  // Draws the state on the drop zone and the run and export actions; the card's refresh calls it.
  void drawFrame(const FileToolFrameState& state);
  // The tool's one job on the tools' runner runs.
  bool jobRunning() const;
  // One export (see runFileToolExport) that keeps the export action busy while it runs.
  template <typename R>
  void startExport(const QString& diagnosticName, std::function<R(const QString&)> work,
                   std::function<QString(R)> finished, const QString& failureToast) {
    QPointer<FileToolCard> self(this);
    startDetached(runFileToolExport<R>(
        this, services(), diagnosticName,
        [self](bool on) {
          if (!self) return;
          self->exporting_ = on;
          self->refresh();
        },
        std::move(work), std::move(finished), failureToast));
  }

  // The dropped paths; the one chosen, unless the tool takes it apart.
  virtual void takePaths(const QStringList& paths) = 0;
  virtual void takeChosenPath(const QString& path) { takePaths({path}); }
  // While working the chooser does not open.
  virtual bool working() const = 0;
  virtual void runTool() = 0;
  virtual void exportResults() {}
  // Draws the card's state; also whenever a job of the tool starts or ends.
  virtual void refresh() = 0;
  // The run folder the cleanup of expired runs keeps.
  virtual QString keptOutputFolder() const { return {}; }

 private:
  FileToolActionButton* actionOf(FileToolActionRole role) const;

  FileToolDeclaration declaration_;
  FileDropZone* dropZone_ = nullptr;
  QWidget* optionsHost_ = nullptr;
  FlowLayout* optionsRow_ = nullptr;
  std::vector<FileToolActionButton*> actions_;
  FileToolResultSection* section_ = nullptr;
  bool cleanupScheduled_ = false;
  bool exporting_ = false;
};
