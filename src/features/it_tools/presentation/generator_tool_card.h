#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

#include "features/it_tools/domain/generator_tool_outcome.h"
#include "features/it_tools/presentation/it_tool_framed_card.h"

class ItToolEditors;
class ItToolTabState;
class QBoxLayout;
class QGridLayout;
class SectionCard;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A chip of the tool cards: a checkable compact button, selected while checked. Its text is
// its accessible name; pressing it (mouse or accessible action) emits clicked.
QPushButton* makeGeneratorToolChip(const QString& text, QWidget* parent = nullptr);
// A 12 px grey note under the controls.
QLabel* makeGeneratorToolNote(QWidget* parent = nullptr);

// The numeric field of the generator cards: the label at the left (36 px, semi-bold grey), the
// editor, and arrows that add or take one (the fallback for a text that holds no integer),
// kept within min ... max. The arrows only write the text; the editor's listener does the rest.
struct GeneratorStepperBounds {
  int fallback;
  int min;
  std::optional<int> max;
};
QWidget* buildGeneratorStepperField(const QString& label, QLineEdit* editor, GeneratorStepperBounds bounds, int width);
// The arrow's step: the trimmed text's integer (else the fallback) moved by delta, within bounds.
QString stepGeneratorValue(const QString& text, int delta, const GeneratorStepperBounds& bounds);

// Retitles a section card (its title line and accessible name).
void setGeneratorSectionTitle(SectionCard* card, const QString& title);
// Puts two cards side by side (with their width shares) when wide, else one above the other.
void arrangeGeneratorPair(QGridLayout* grid, QWidget* first, QWidget* second, bool wide, int firstShare = 1,
                          int secondShare = 1);
// The read-only monospaced result editor's look ("Consolas", 12.5 pt).
void styleGeneratorOutput(QPlainTextEdit* output);

// The editor under its label (semi-bold), the editor taking the height.
QWidget* labelledGeneratorField(const QString& label, QWidget* editor);

// A scrolling list of output entries: each row shows "N." (when numbered), the entry and a
// "复制" button that hands the entry and its number to onCopy. Without entries it shows the
// empty text in grey.
class GeneratorEntryList : public QWidget {
  Q_OBJECT
 public:
  explicit GeneratorEntryList(QWidget* parent = nullptr);
  std::function<void(const QString& entry, int number)> onCopy;
  void setEntries(const QStringList& entries, bool numbered, const QString& emptyText);
  const QStringList& entries() const { return entries_; }

 private:
  QScrollArea* scroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QLabel* empty_ = nullptr;
  QStringList entries_;
  bool numbered_ = false;
};

// The card of one of the six generator and security tools: the common way its runs end in the
// tab's record, the tool's editors and shown values, the toasts and the copy buttons.
class GeneratorToolCard : public ItToolFramedCard {
  Q_OBJECT
 public:
  GeneratorToolCard(ShellServices& services, ItToolsUiState& tools, const QString& toolId, QWidget* parent = nullptr);
  // Draws the frame, makes a missing record (with fillShownDefaults) and redraws.
  void sync(const ItToolCardContext& context) override;

 protected:
  // The shown tab's record, a fresh one put in first when missing.
  std::shared_ptr<ItToolTabState> shownRecord() const;
  template <typename State>
  std::shared_ptr<State> shownRecordAs() const {
    return std::dynamic_pointer_cast<State>(shownRecord());
  }
  // The record of a tab by id (a job's result reaches the tab it started in).
  std::shared_ptr<ItToolTabState> recordOf(const QString& tabId) const;
  // Whether the tab is the one the tool's editors show now.
  bool editorsShow(const ItToolEditors& editors, const QString& tabId) const;

  // Writes the outcome into the record and, while that tab is shown, into the editors (output
  // into outputEditor) and shown values; schedules a save; toasts a success's label while the
  // card is shown. The caller has put its own fields into the record first.
  void applyOutcome(ItToolTabState& record, const QString& tabId, ItToolEditors& editors, QWidget* outputEditor,
                    const GeneratorToolOutcome& outcome);
  // Copies the trimmed text and toasts confirm, or toasts empty when there is nothing.
  void copyResult(const QString& text, const QString& confirm, const QString& empty);
  void toast(const QString& text);
  void requestSave();
  // The card redraws what the editors show (error box, chips, result area).
  virtual void refresh() = 0;
  // At each sync: the tools with parameter fields fill blank ones (fillDefaults).
  virtual void fillShownDefaults() { shownRecord(); }
  void watchEditors(ItToolEditors& editors);
  // An option setter that does nothing when unchanged: record and shown value take it, the
  // error goes, the card redraws and a save is asked for.
  void setChoice(ItToolTabState& record, QString& recordValue, QString& shownValue, const QString& value,
                 ItToolEditors& editors);
  // The case chip: the shown output changes case when convertible says so (the result label
  // tells which way), then the flag is shown; no new run.
  void setOutputCase(ItToolTabState& record, bool& recordFlag, bool& shownFlag, QString& recordOutput,
                     ItToolEditors& editors, QPlainTextEdit* output, bool uppercase, bool convertible);
  // Blank parameters of the record take their defaults (true when one did), blank fields of
  // the shown tab the record's values.
  struct TextDefault {
    QString* recordValue;
    QLineEdit* editor;
    const char* fallback;
  };
  bool fillDefaults(ItToolEditors& editors, std::initializer_list<TextDefault> defaults);
  // The grid the input and result cards are arranged in, filling the rest of the body.
  QGridLayout* addSectionsGrid();
  // A row of wrapped controls with 8 px gaps, added to the body.
  QWidget* addFlowRow();
  QLabel* addNote();
};
