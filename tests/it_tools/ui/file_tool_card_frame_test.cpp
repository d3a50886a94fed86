// The file tools' frame built from a declaration: what it places, in which order, and where the
// drop zone, the chooser, the actions and the jobs' busy changes lead.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSemaphore>

#include "app/shell/flow_layout.h"
#include "features/it_tools/presentation/file_tool_card_parts.h"
#include "features/it_tools/presentation/file_tool_paging.h"
#include "it_tools/ui/file_tool_card_fixture.h"

namespace {

const QString kFrameProbeToolId = QStringLiteral("tool-frame-probe");

// Both switches change the frame's shape: an empty dropGlyph leaves the card without a drop zone,
// and optionsRow decides whether the actions share a row with options or stand alone. The three
// actions cover the run role, the export role and one that belongs to the tool itself.
FileToolDeclaration frameProbeDeclaration(bool withDrop, bool optionsRow) {
  return {.toolId = kFrameProbeToolId,
          .dropGlyph = withDrop ? QStringLiteral("upload_file") : QString(),
          .dropText = QStringLiteral("拖入文件，或点击选择文件"),
          .dropNote = QStringLiteral("只读取"),
          .chosenPrefix = QStringLiteral("已选择："),
          .choosePrompt = QStringLiteral("选择文件"),
          .chooseDiagnostic = QStringLiteral("it_tools.frame_probe_pick"),
          .optionsRow = optionsRow,
          .actions = {{FileToolActionRole::run, QStringLiteral("开始"), QStringLiteral("play_arrow"), true,
                       QStringLiteral("处理中...")},
                      {FileToolActionRole::other, QStringLiteral("复制"), QStringLiteral("content_copy"), false},
                      {FileToolActionRole::exportResults, QStringLiteral("导出"), QStringLiteral("download"), true,
                       QStringLiteral("导出中..."), false}},
          .note = QStringLiteral("结果先放在临时目录。"),
          .waitingTitle = QStringLiteral("等待选择文件"),
          .hint = QStringLiteral("拖入或选择文件后开始。"),
          .temporaryRoot = nullptr};
}

// A tool that records what the frame hands it.
class FrameProbeCard final : public FileToolCard {
 public:
  // The order of calls here fixes the layout: options go into the row first, placeActions appends
  // the buttons after them, and finishFrame comes last with the result view.
  FrameProbeCard(ShellServices& services, ItToolsUiState& tools, FileToolDeclaration declaration)
      : FileToolCard(services, tools, std::move(declaration)) {
    // Without a declared options row this is null, and option stays null too.
    if (optionsRow()) {
      option = new QComboBox;
      option->addItem(QStringLiteral("甲"));
      optionsRow()->addWidget(makeFileToolField(QStringLiteral("选项"), option, optionsHost()));
    }
    placeActions();
    view = new QLabel(QStringLiteral("结果"));
    finishFrame(view);
  }
  using FileToolCard::optionsHost;
  using FileToolCard::startExport;

  QComboBox* option = nullptr;
  QLabel* view = nullptr;
  QStringList taken;
  int runs = 0;
  int exports = 0;
  int refreshes = 0;
  bool busy = false;
  FileToolFrameState state;

 protected:
  // Paths pile up over all drops and choices in one flat list, so the tests count entries, not
  // calls.
  void takePaths(const QStringList& paths) override { taken.append(paths); }
  bool working() const override { return busy; }
  void runTool() override { ++runs; }
  void exportResults() override { ++exports; }
  // The frame calls this when the jobs report a change for this tool. Tests therefore set state
  // first and then emit busyChanged to have it drawn.
  void refresh() override {
    ++refreshes;
    drawFrame(state);
  }
};

// The widgets and layouts of the card's body, top to bottom.
QList<QObject*> bodyItems(QWidget* card) {
  // The body is the last item of the card's outer layout. Each entry is a widget or a nested
  // layout; a bare spacer would give a null entry.
  QList<QObject*> items;
  QLayout* outer = card->layout();
  QLayout* body = outer->itemAt(outer->count() - 1)->layout();
  for (int i = 0; i < body->count(); ++i) {
    QLayoutItem* item = body->itemAt(i);
    items.append(item->widget() ? static_cast<QObject*>(item->widget()) : static_cast<QObject*>(item->layout()));
  }
  return items;
}

class FileToolCardFrameTest : public FileToolCardTest {
 protected:
  // The card is a top-level widget owned by the test body, so it is destroyed before the fixture's
  // shell and tools state that it was built from.
  std::unique_ptr<FrameProbeCard> makeCard(bool withDrop, bool optionsRow) {
    auto card = std::make_unique<FrameProbeCard>(shell->services(), tools(), frameProbeDeclaration(withDrop, optionsRow));
    card->resize(900, 600);
    card->show();
    return card;
  }
};

}  // namespace

TEST_F(FileToolCardFrameTest, BuildsTheDeclaredFrameInOrderAndHandsEachActionOn) {
  auto card = makeCard(true, true);
  FileDropZone* zone = card->dropZone();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->accessibleName(), QStringLiteral("拖入文件，或点击选择文件"));
  EXPECT_EQ(zone->note(), QStringLiteral("只读取"));

  // Drop zone, the row (options first, then the actions as declared), the note, the section.
  const QList<QObject*> items = bodyItems(card.get());
  // Four items exist only because this declaration has a drop zone and a note; the variant without
  // a drop zone has three.
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0], zone);
  EXPECT_EQ(items[1], card->optionsHost());
  EXPECT_EQ(qobject_cast<QLabel*>(items[2])->text(), QStringLiteral("结果先放在临时目录。"));
  EXPECT_EQ(items[3], card->section());
  auto* row = dynamic_cast<FlowLayout*>(card->optionsHost()->layout());
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->count(), 4);
  // The combo box is wrapped in a labelled field, so the row holds an ancestor of it and not the
  // box itself.
  EXPECT_TRUE(row->itemAt(0)->widget()->isAncestorOf(card->option));
  QStringList actions;
  // Starts at 1 to skip the options field; the rest must follow the order of the declaration.
  for (int i = 1; i < row->count(); ++i) actions.append(row->itemAt(i)->widget()->accessibleName());
  EXPECT_EQ(actions, (QStringList{QStringLiteral("开始"), QStringLiteral("复制"), QStringLiteral("导出")}));
  // The run and export buttons are found by role: positions 0 and 2, with the tool's own action
  // between them.
  EXPECT_EQ(card->runButton(), card->action(0));
  EXPECT_EQ(card->exportButton(), card->action(2));
  EXPECT_EQ(card->section()->title(), QStringLiteral("等待选择文件"));
  EXPECT_EQ(card->section()->hintLabel()->text(), QStringLiteral("拖入或选择文件后开始。"));

  press(card->runButton());
  press(card->exportButton());
  press(card->action(1));  // the tool's own action: nothing of the frame's
  // The counts are polled because a press need not take effect at once. Exactly 1 also shows that
  // the tool's own action did not start a run.
  QTRY_EQ(card->runs, 1);
  QTRY_EQ(card->exports, 1);

  // The view handed to finishFrame is seen once the section switches from its waiting text to a
  // result.
  card->section()->showResult(QStringLiteral("完成"));
  EXPECT_TRUE(card->view->isVisibleTo(card.get()));
}

TEST_F(FileToolCardFrameTest, DropsAndTheChooserReachTheToolWhichTheJobsRefresh) {
  auto card = makeCard(true, true);
  // The events are sent synchronously, so the paths can be compared right after the drop, without
  // polling.
  dropFiles(card->dropZone(), {files.path() + QStringLiteral("/a.bin"), files.path() + QStringLiteral("/b.bin")});
  EXPECT_EQ(card->taken, (QStringList{files.path() + QStringLiteral("/a.bin"), files.path() + QStringLiteral("/b.bin")}));

  const QString chosen = files.path() + QStringLiteral("/c.bin");
  host.answer = [chosen](const HostMethodCall& call) {
    if (call.method == QStringLiteral("pickFile")) return HostAnswer::ofValue(QVariantMap{{"path", chosen}});
    return HostAnswer::ofValue();
  };
  // While the tool works the chooser does not open.
  card->busy = true;
  press(card->dropZone());
  // Gives queued work a chance to run; otherwise an empty call list could just mean that the
  // chooser had not opened yet.
  QApplication::processEvents();
  EXPECT_TRUE(host.calls.empty());
  card->busy = false;
  press(card->dropZone());
  // Two dropped paths plus the chosen one make three.
  QTRY_EQ(card->taken.size(), 3);
  EXPECT_EQ(card->taken.last(), chosen);
  // One call in total: the press made while busy was not kept and replayed later.
  ASSERT_EQ(host.calls.size(), 1);
  ASSERT_TRUE(host.calls.front().arguments.has_value());
  EXPECT_EQ(host.calls.front().arguments->value(QStringLiteral("prompt")).toString(), QStringLiteral("选择文件"));

  const int before = card->refreshes;
  // The signal is emitted by hand, so no job has to run. An id of another tool must not redraw
  // this card.
  Q_EMIT tools().jobs().busyChanged(QStringLiteral("tool-other"), true);
  EXPECT_EQ(card->refreshes, before);
  Q_EMIT tools().jobs().busyChanged(kFrameProbeToolId, true);
  EXPECT_EQ(card->refreshes, before + 1);
}

TEST_F(FileToolCardFrameTest, ATypedInputToolHasNoDropZoneAndActionsMayStandAlone) {
  auto card = makeCard(false, false);
  EXPECT_EQ(card->dropZone(), nullptr);
  EXPECT_EQ(card->optionsHost(), nullptr);
  const QList<QObject*> items = bodyItems(card.get());
  // The row of actions, the note and the section; nothing stands in for the absent drop zone.
  ASSERT_EQ(items.size(), 3);
  auto* row = qobject_cast<QHBoxLayout*>(items[0]);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->count(), 4);  // the actions, then the room after them
  EXPECT_EQ(row->itemAt(0)->widget(), card->runButton());
  // The fourth item is a spacer, which takes the free width so that the buttons stay together on
  // the left.
  EXPECT_NE(row->itemAt(3)->spacerItem(), nullptr);
  EXPECT_EQ(items[2], card->section());
}

TEST_F(FileToolCardFrameTest, DrawsTheToolsStateOnTheDropZoneAndTheRunAndExportActions) {
  auto card = makeCard(true, true);
  const QString hint = QStringLiteral("拖入文件，或点击选择文件");
  struct Case {
    FileToolFrameState state;
    bool zoneBusy;
    QString line;
    QString run;
    bool runEnabled;
    bool exportShown;
  };
  // Running wins over canRun: the button is disabled and shows its busy text, or the progress text
  // when there is one. Reading makes only the drop zone busy and leaves the run action enabled.
  // The export action appears only with exportable set.
  const Case cases[] = {
      {{}, false, hint, QStringLiteral("开始"), false, false},
      {{.canRun = true, .chosen = QStringLiteral("a.bin")}, false, QStringLiteral("已选择：a.bin"), QStringLiteral("开始"),
       true, false},
      {{.running = true, .canRun = true, .chosen = QStringLiteral("a.bin")}, true, QStringLiteral("已选择：a.bin"),
       QStringLiteral("处理中..."), false, false},
      {{.running = true, .progress = QStringLiteral("第 2 / 3 个"), .canRun = true}, true, hint,
       QStringLiteral("第 2 / 3 个"), false, false},
      {{.reading = true, .canRun = true}, true, hint, QStringLiteral("开始"), true, false},
      {{.canRun = true, .exportable = true}, false, hint, QStringLiteral("开始"), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run.toStdString() + " " + c.line.toStdString());
    card->state = c.state;
    // The emitted true serves only to trigger a refresh. What is drawn comes from state, as the
    // cases with running unset show.
    Q_EMIT tools().jobs().busyChanged(kFrameProbeToolId, true);
    EXPECT_EQ(card->dropZone()->busy(), c.zoneBusy);
    EXPECT_EQ(card->dropZone()->lineText(), c.line);
    EXPECT_EQ(card->runButton()->text(), c.run);
    EXPECT_EQ(card->runButton()->accessibleName(), c.run);
    // The raw running flag is compared here, so a reading tool must not show a busy run button.
    EXPECT_EQ(card->runButton()->isBusy(), c.state.running);
    EXPECT_EQ(card->runButton()->isEnabled(), c.runEnabled);
    EXPECT_EQ(card->exportButton()->isVisibleTo(card.get()), c.exportShown);
    EXPECT_TRUE(card->action(1)->isVisibleTo(card.get())) << "the tool's own action is the tool's to draw";
  }
}

TEST_F(FileToolCardFrameTest, AnExportKeepsItsActionBusyUntilItsWorkIsDone) {
  auto card = makeCard(true, true);
  card->state = {.canRun = true, .exportable = true};
  Q_EMIT tools().jobs().busyChanged(kFrameProbeToolId, true);
  answerExportFolder(exports.path());
  // Starts with no permits, so the export work blocks in acquire until the test releases it. That
  // holds the export open long enough to inspect the busy button. The work must run off the GUI
  // thread, or the checks below could not proceed. The lambda shares ownership, so the semaphore
  // lives as long as the work does.
  auto release = std::make_shared<QSemaphore>();
  QString finishedWith;
  // The first callable does the work with the picked folder; the second receives its result and
  // returns the success message. The last argument is the failure text.
  card->startExport<QString>(
      QStringLiteral("it_tools.frame_probe_export"),
      [release](const QString& folder) {
        release->acquire();
        return folder;
      },
      [&finishedWith](QString folder) {
        finishedWith = folder;
        return QStringLiteral("已导出。");
      },
      QStringLiteral("导出失败。"));
  // Polled because the folder picker has to answer before the export counts as started.
  QTRY_TRUE(card->exporting());
  EXPECT_TRUE(card->exportButton()->isBusy());
  EXPECT_EQ(card->exportButton()->text(), QStringLiteral("导出中..."));
  EXPECT_FALSE(card->exportButton()->isEnabled());
  release->release();
  // finishedWith is written through a reference by the completion callable, so it is read only
  // after the export has ended.
  QTRY_TRUE(!card->exporting());
  EXPECT_EQ(finishedWith, exports.path());
  EXPECT_EQ(card->exportButton()->text(), QStringLiteral("导出"));
  EXPECT_TRUE(card->exportButton()->isEnabled());
  // Access to the export folder is given back once, not skipped and not repeated.
  EXPECT_EQ(exportAccessEnds(), 1);
}

TEST(FileToolPaging, MovesWithinTheResultsAndDrawsThePlaceOnEveryControl) {
  QWidget holder;
  auto* previous = new QPushButton(QStringLiteral("上一张"), &holder);
  auto* next = new QPushButton(QStringLiteral("下一张"), &holder);
  auto* position = new QLabel(&holder);
  auto* list = new QListWidget(&holder);
  // Declared after holder, so it is destroyed first and leaves its parent's child list before the
  // parent deletes the remaining children.
  FileToolPaging paging(previous, next, position, list, &holder);
  int moves = 0;
  QObject::connect(&paging, &FileToolPaging::moved, &holder, [&moves] { ++moves; });

  paging.go(1);  // nothing to page yet
  EXPECT_EQ(moves, 0);
  paging.setRows({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
  paging.draw();
  ASSERT_EQ(list->count(), 3);
  // Rows are numbered from 1 although indexes start at 0, so index 1 reads 2, two spaces and the
  // name.
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("2  b.png"));

  enum class Move { previous, next, row2, goTo9, goTo0 };
  struct Case {
    Move move;
    int index;
    bool moved;
  };
  // The cases form one chain, each starting at the index the previous one left: 0, 1, 2, 2, 0, 2,
  // 1. Going to 9 is clamped to the last index, which is already current, so it does not count as
  // a move.
  const Case cases[] = {{Move::previous, 0, false}, {Move::next, 1, true},   {Move::next, 2, true},
                        {Move::goTo9, 2, false},    {Move::goTo0, 0, true},  {Move::row2, 2, true},
                        {Move::previous, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.move));
    const int before = moves;
    switch (c.move) {
      case Move::previous:
        // At index 0 this button is disabled, and clicking a disabled button does nothing.
        previous->click();
        break;
      case Move::next:
        next->click();
        break;
      case Move::row2:
        list->setCurrentRow(2);
        break;
      case Move::goTo9:
        paging.go(9);
        break;
      case Move::goTo0:
        paging.go(0);
        break;
    }
    EXPECT_EQ(paging.index(), c.index);
    // One step gives at most one signal. Setting the list's current row to match the index must
    // not come back as a second move.
    EXPECT_EQ(moves - before, c.moved ? 1 : 0);
    // Text, buttons and list row all have to agree after every step, whichever control caused it.
    EXPECT_EQ(position->text(), QString::number(c.index + 1) + QStringLiteral(" / 3"));
    EXPECT_EQ(previous->isEnabled(), c.index > 0);
    EXPECT_EQ(next->isEnabled(), c.index < 2);
    EXPECT_EQ(list->currentRow(), c.index);
  }

  // New results keep the place within them; a rewind goes back to the first.
  paging.setRows({QStringLiteral("x.png")});
  paging.draw();
  // The chain ended at index 1, which one row no longer contains, so the place is pulled back to
  // 0.
  EXPECT_EQ(paging.index(), 0);
  EXPECT_EQ(position->text(), QStringLiteral("1 / 1"));
  EXPECT_FALSE(next->isEnabled());
  paging.setRows({QStringLiteral("x.png"), QStringLiteral("y.png")});
  // Moves off the first row, so that the rewind has something to undo.
  paging.go(1);
  paging.rewind();
  paging.draw();
  EXPECT_EQ(paging.index(), 0);
}
