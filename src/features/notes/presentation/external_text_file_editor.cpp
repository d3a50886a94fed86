/*
 * Shows one text file as an editable field with an optional preview page in the same stack, under
 * a header of tags and buttons. An edit goes from the field to the onChanged callback, while
 * update() brings stored content back the other way; a flag keeps the field's own resets from
 * being reported as edits. The preview is rebuilt from the field's text whenever it is switched
 * on. Long JSON and CSV texts are parsed on a worker first, and a generation counter drops results
 * that a later rebuild has overtaken.
 */
#include "features/notes/presentation/external_text_file_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/diagnostics/detached_task.h"
#include "app/shell/app_style_sheet.h"
#include "app/shell/app_theme.h"
#include "app/shell/flow_layout.h"
#include "app/shell/kit_chip.h"
#include "app/shell/section_card.h"
#include "app/shell/titlebar_regions.h"
#include "app/storage/io_queues.h"
#include "app/storage/unwaited_pools.h"
#include "features/notes/domain/notes_page_rules.h"

namespace {

QFont monospace() {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(13);
  return font;
}

// The light frame around the source field and the previews: a white box with a border.
QWidget* framed(QWidget* content, QWidget* parent) {
  auto* outer = new QWidget(parent);
  outer->setObjectName(QStringLiteral("textFileFrame"));
  auto* outerLayout = new QVBoxLayout(outer);
  outerLayout->setContentsMargins(6, 6, 6, 6);
  auto* box = new QFrame(outer);
  // setPreviewContent finds this frame by its object name, so the two strings must stay equal.
  box->setObjectName(QStringLiteral("textFileBox"));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(1, 1, 1, 1);
  if (content) {
    boxLayout->addWidget(content);
  }
  outerLayout->addWidget(box);
  return outer;
}

QLabel* mutedCentred(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  setStyleRole(label, QStringLiteral("hint"));
  return label;
}

QPlainTextEdit* monospaceView(const QString& text) {
  auto* view = new QPlainTextEdit;
  view->setReadOnly(true);
  view->setFrameShape(QFrame::NoFrame);
  view->setFont(monospace());
  view->document()->setDocumentMargin(20);
  setStyleRole(view, QStringLiteral("sourceText"));
  view->setPlainText(text);
  return view;
}

// The first row gives the column names and fixes the column count. Rows a,b then 1 then 2,3,4 make
// a table of two lines and two columns: 1 with an empty cell, then 2 and 3.
QWidget* csvTable(const std::vector<QStringList>& rows) {
  if (rows.empty()) {
    return mutedCentred(QStringLiteral("CSV 为空"));
  }
  const QStringList& header = rows.front();
  auto* model = new QStandardItemModel(int(rows.size()) - 1, int(header.size()));
  model->setHorizontalHeaderLabels(header);
  for (size_t r = 1; r < rows.size(); ++r) {
    for (int c = 0; c < header.size(); ++c) {
      // Short rows get empty cells; fields beyond the header are not shown.
      auto* item = new QStandardItem(rows[r].value(c));
      item->setEditable(false);
      model->setItem(int(r) - 1, c, item);
    }
  }
  auto* table = new QTableView;
  table->setObjectName(QStringLiteral("textFileCsvTable"));
  table->setAccessibleName(QStringLiteral("CSV 表格"));
  // setModel() does not take ownership, so the table is made the parent and deletes the model with
  // itself.
  model->setParent(table);
  table->setModel(model);
  table->setFrameShape(QFrame::NoFrame);
  table->verticalHeader()->hide();
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(32);
  table->horizontalHeader()->setFixedHeight(36);
  QFont bold = table->horizontalHeader()->font();
  bold.setBold(true);
  table->horizontalHeader()->setFont(bold);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  setStyleRole(table, QStringLiteral("fileTable"));
  return table;
}

}  // namespace

ContainedTextBrowser::ContainedTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  document()->setDocumentMargin(20);
}

// The base class would resolve the name and read a local file; answering with an invalid variant
// for any type and address cuts that path.
QVariant ContainedTextBrowser::loadResource(int, const QUrl&) { return QVariant(); }

// kind_ is worked out from config_, not from the moved-from parameter, so config_ has to stay
// declared before kind_.
ExternalTextFileEditor::ExternalTextFileEditor(Config config, QWidget* parent)
    : QFrame(parent), config_(std::move(config)), kind_(textFilePreviewKind(config_.note.extension)) {
  styleViewerCard(this, QStringLiteral("externalTextFileEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(8, 8, 8, 6);
  headerColumn->setSpacing(6);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  title_ = new QLabel(config_.note.fileName, header);
  title_->setObjectName(QStringLiteral("textFileTitle"));
  title_->setTextFormat(Qt::PlainText);
  // An ignored width hint lets a long file name be cut off instead of widening the whole editor.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setTextStyle(title_, 18, QFont::Bold);
  titleRow->addWidget(title_, 1);
  // Without a preview format both switch pointers stay null, which setShowPreview tests through
  // sourceSwitch_ before it uses them.
  if (kind_ != TextFilePreviewKind::none) {
    auto* switchBox = new QWidget(header);
    auto* switchRow = new QHBoxLayout(switchBox);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(0);
    auto segment = [&](const QString& icon, const QString& text) {
      auto* button = new QToolButton(switchBox);
      button->setText(text);
      button->setAccessibleName(text);
      button->setIcon(glyphIcon(icon, QColor::fromRgba(AppColors::iconDark), 16));
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      setStyleRole(button, QStringLiteral("segment"));
      switchRow->addWidget(button);
      return button;
    };
    sourceSwitch_ = segment(QStringLiteral("code"), QStringLiteral("源码"));
    previewSwitch_ = segment(QStringLiteral("preview"), QStringLiteral("预览"));
    makeKitChoice({sourceSwitch_, previewSwitch_}, [this](int index) { setShowPreview(index == 1); });
    sourceSwitch_->setChecked(true);
    titleRow->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-external-toolbar-preview"), switchBox));
  }
  headerColumn->addLayout(titleRow);
  tags_ = miniTagRow(header);
  headerColumn->addWidget(tags_);
  auto* actions = new QWidget(header);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->setSpacing(6);
  actionRow->addWidget(
      outlinedViewerButton(QStringLiteral("open_in_new"), QStringLiteral("打开文件"), config_.actions.open, actions));
  actionRow->addWidget(outlinedViewerButton(QStringLiteral("folder"), QStringLiteral("在文件夹中显示"),
                                            config_.actions.reveal, actions));
  actionRow->addStretch(1);
  headerColumn->addWidget(new MacOSTitlebarExclusionRegion(QStringLiteral("notes-external-toolbar-actions"), actions));
  column->addWidget(new MacOSTitlebarDoubleClickRegion(QStringLiteral("notes-external-toolbar-region"), header));
  column->addWidget(viewerDivider(this));

  body_ = new QStackedWidget(this);
  source_ = new QPlainTextEdit;
  source_->setObjectName(QStringLiteral("textFileSource"));
  source_->setAccessibleName(config_.note.fileName);
  source_->setFrameShape(QFrame::NoFrame);
  source_->document()->setDocumentMargin(20);
  QFont field = source_->font();
  field.setPixelSize(14);
  source_->setFont(field);
  setStyleRole(source_, QStringLiteral("sourceText"));
  source_->setReadOnly(config_.readOnly);
  settingText_ = true;
  source_->setPlainText(config_.note.content);
  source_->moveCursor(QTextCursor::End);
  settingText_ = false;
  // textChanged also fires for setPlainText(), so the flag tells a reset of the field from the
  // user's typing.
  connect(source_, &QPlainTextEdit::textChanged, this, [this] {
    if (settingText_ || config_.readOnly || !config_.onChanged) {
      return;
    }
    config_.onChanged(source_->toPlainText());
  });
  // This page has to be added first: setShowPreview goes back to the source by index 0.
  body_->addWidget(framed(source_, body_));
  previewBox_ = framed(nullptr, body_);
  body_->addWidget(previewBox_);
  column->addWidget(body_, 1);
  rebuildTags();
}

// The comparison comes before config_ takes the new entry, as afterwards there would be no old
// value left to compare. The tags are rebuilt for a changed time, content or folder.
void ExternalTextFileEditor::update(const NoteEntry& note, const QString& folderLabel) {
  const bool headerChanged = note.updatedAt != config_.note.updatedAt || note.content != config_.note.content ||
                             folderLabel != config_.folderLabel;
  config_.note = note;
  config_.folderLabel = folderLabel;
  if (headerChanged) {
    rebuildTags();
  }
  // A focused field keeps what the user is typing. Equal text is left alone as well, because
  // setPlainText() would drop the undo history and move the caret.
  if (!source_->hasFocus() && source_->toPlainText() != note.content) {
    settingText_ = true;
    source_->setPlainText(note.content);
    source_->moveCursor(QTextCursor::End);
    settingText_ = false;
    // A hidden preview can wait, since setShowPreview builds it afresh when it is opened.
    if (showsPreview()) {
      rebuildPreview();
    }
  }
}

void ExternalTextFileEditor::rebuildTags() {
  QStringList labels{QStringLiteral("外部文本文件")};
  if (config_.readOnly) {
    labels << QStringLiteral("只读预览");
  }
  labels << config_.note.extension << QStringLiteral("目录 ") + config_.folderLabel
         << QStringLiteral("更新于 ") + config_.note.updatedAt
         << QString::number(noteWordCount(config_.note.content)) + QStringLiteral(" 字")
         << QString::number(noteLineCount(config_.note.content)) + QStringLiteral(" 行");
  setMiniTags(tags_, labels);
}

QStringList ExternalTextFileEditor::tagTexts() const { return miniTagTexts(tags_); }

void ExternalTextFileEditor::setShowPreview(bool show) {
  showPreview_ = show && kind_ != TextFilePreviewKind::none;
  if (sourceSwitch_) {
    sourceSwitch_->setChecked(!showPreview_);
    previewSwitch_->setChecked(showPreview_);
  }
  if (showPreview_) {
    rebuildPreview();
    body_->setCurrentWidget(previewBox_);
  } else {
    body_->setCurrentIndex(0);
  }
}

bool ExternalTextFileEditor::showsPreview() const { return showPreview_; }

void ExternalTextFileEditor::rebuildPreview() {
  // The field's text, edits not yet stored included.
  const QString text = source_->toPlainText();
  // Counted up for quick previews too. If build 4 is still on the worker when a short text makes
  // build 5, the late result finds 4 unequal to 5 and is dropped.
  const int generation = ++previewGeneration_;
  // Markdown and HTML go into a widget here whatever their length; just the JSON and CSV parsers
  // return plain data that can cross threads. A text of 262144 units is still parsed at once, one
  // of 262145 goes to the worker.
  const bool parsed = kind_ == TextFilePreviewKind::json || kind_ == TextFilePreviewKind::csv;
  if (parsed && text.size() > largePreviewSize) {
    setPreviewContent(mutedCentred(QStringLiteral("正在生成预览…")));
    startDetached(buildLargePreview(text, generation));
    return;
  }
  setPreviewContent(buildPreview(text));
}

// Deleting the old widget also takes it out of the layout; on the first call the pointer is null
// and the delete does nothing. The new widget belongs to the box once it is added.
void ExternalTextFileEditor::setPreviewContent(QWidget* content) {
  QLayout* box = previewBox_->findChild<QFrame*>(QStringLiteral("textFileBox"))->layout();
  delete previewContent_;
  previewContent_ = content;
  // The CSV table keeps the name it came with; unnamed widgets get the common preview name.
  previewContent_->setObjectName(previewContent_->objectName().isEmpty() ? QStringLiteral("textFilePreview")
                                                                         : previewContent_->objectName());
  box->addWidget(previewContent_);
}

// Takes the text by value, because the coroutine goes on after the caller's string is gone. The
// worker hands back plain data, and the widgets are made after the wait.
QCoro::Task<void> ExternalTextFileEditor::buildLargePreview(QString text, int generation) {
  static QThreadPool* const pool = makeUnwaitedWorkerPool(QStringLiteral("notes-previews"), 1);
  QPointer<ExternalTextFileEditor> self(this);
  QWidget* content = nullptr;
  if (kind_ == TextFilePreviewKind::json) {
    auto reindenting = runOn(pool, [text] { return reindentJson(text); });
    const std::optional<QString> pretty = co_await std::move(reindenting);
    // The editor may have been deleted during the wait, so self is tested before any member is
    // read. No widget exists yet at this point, so leaving here leaks none.
    if (!self || self->previewGeneration_ != generation) {
      co_return;
    }
    // The cast gives both branches one type, as a QPlainTextEdit* and a QLabel* have no common one
    // in a conditional.
    content = pretty ? static_cast<QWidget*>(monospaceView(*pretty)) : mutedCentred(QStringLiteral("JSON 解析失败"));
  } else {
    auto parsing = runOn(pool, [text] { return parseCsv(text); });
    const std::vector<QStringList> rows = co_await std::move(parsing);
    if (!self || self->previewGeneration_ != generation) {
      co_return;
    }
    content = csvTable(rows);
  }
  self->setPreviewContent(content);
}

// Returns a widget without a parent, which setPreviewContent takes over. JSON that does not parse
// gives a message in place of the text.
QWidget* ExternalTextFileEditor::buildPreview(const QString& text) {
  switch (kind_) {
    case TextFilePreviewKind::csv:
      return csvTable(parseCsv(text));
    case TextFilePreviewKind::json: {
      const std::optional<QString> pretty = reindentJson(text);
      return pretty ? static_cast<QWidget*>(monospaceView(*pretty)) : mutedCentred(QStringLiteral("JSON 解析失败"));
    }
    case TextFilePreviewKind::markdown: {
      auto* browser = new ContainedTextBrowser;
      browser->setMarkdown(text);
      return browser;
    }
    case TextFilePreviewKind::html: {
      auto* browser = new ContainedTextBrowser;
      browser->setHtml(text);
      return browser;
    }
    case TextFilePreviewKind::yaml:
    case TextFilePreviewKind::xml:
      return monospaceView(text);
    case TextFilePreviewKind::none:
      break;
  }
  return monospaceView(text);
}
