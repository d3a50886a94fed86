#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ItToolTabState;
class ItToolsUiState;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QTextDocument;
class QWidget;

// The bounds of a numeric editor: a text that is no integer becomes the fallback, a number is
// clamped to min ... max. None for a blank text, which is left alone.
struct ItToolNumericClamp {
  int fallback;
  int min;
  int max;
};
std::optional<QString> clampItToolNumericText(const QString& text, const ItToolNumericClamp& clamp);

// A pasted text as a plain text editor keeps it: line and paragraph breaks (CR LF, CR, U+2028,
// U+2029) become LF, a no-break space a space.
QString itToolPlainPastedText(QString text);

// The editors and shown values of one tab tool, one set per shell shared by all of the tool's
// tabs. Loading shows a tab's record (texts set once, caret where the user left that tab, at
// the end for a tab not shown before); listeners write each edit back into the record of the
// current tab and ask for a runtime save. A long text is handed to the record lazily (before
// a save or a switch), so typing never copies a large text per keystroke. A paste or drop that
// makes a long text large puts the whole text in the view over the editor at once (one undo
// takes it back); the tool's card places the editors in its layout and shows the shown values.
class ItToolEditors : public QObject {
  Q_OBJECT
 public:
  ItToolEditors(ItToolsUiState& tools, QString toolId);
  ~ItToolEditors() override;

  const QString& toolId() const { return toolId_; }

  // Shows the record of the tab that became current.
  void load(const QString& tabId, const std::shared_ptr<ItToolTabState>& record);
  // A tab without a record is current: the shown error, result label and options go back to
  // their start values; the editors' texts stay.
  void resetShownValues();
  // Hands the long texts edited since to the record they were loaded from.
  void flushToRecord();

  const std::optional<QString>& shownError() const { return shownError_; }
  const QString& shownResultLabel() const { return shownResultLabel_; }
  void setShownError(const std::optional<QString>& error);
  void setShownResultLabel(const QString& label);
  // The loaded tab, when it is still the current tab of this tool.
  QString loadedTabId() const;
  // Shows a text a run put into the record already (no listener runs, caret at the end).
  void showEditorText(QWidget* editor, const QString& text) { setEditorText(editor, text); }
  // The editor's text as the record holds it (an edit handed over first), shared rather than
  // copied out of the editor.
  QString textOf(QWidget* editor);

 Q_SIGNALS:
  // A shown value (error, result label, option) changed: the card redraws it.
  void shownValuesChanged();

 protected:
  ItToolsUiState& tools() const { return tools_; }
  using Field = std::function<QString&(ItToolTabState&)>;
  enum class Listen {
    none,                // its value reaches the record when the tool runs
    mirror,              // the record's field follows the editor
    mirrorClearingError  // and an edit clears the record's error
  };
  // An editor named objectName whose label (its accessible name and placeholder) is label.
  QPlainTextEdit* addLongText(const QString& objectName, const QString& label, Field field, Listen listen);
  QLineEdit* addLineText(const QString& objectName, const QString& label, Field field, Listen listen,
                         std::optional<ItToolNumericClamp> clamp = std::nullopt);

  // The record of the current tab when it is a tab of this tool and the one loaded, else null.
  ItToolTabState* currentRecord() const;
  std::shared_ptr<ItToolTabState> loadedRecord() const { return loaded_.lock(); }
  void requestSave() const;
  bool loading() const { return loading_; }
  // An edit of a mirrored editor happened (after the record was updated); tools with their
  // own listener rules (regex, time) add them here.
  virtual void edited(QWidget* editor) { Q_UNUSED(editor); }
  // The tool's own shown options from the record, and back to their start values.
  virtual void loadShownOptions(ItToolTabState& record) { Q_UNUSED(record); }
  virtual void resetShownOptions() {}
  // Sets an editor's whole text as loading does (no listener runs, caret at the end).
  void setEditorText(QWidget* editor, const QString& text);
  QString editorText(QWidget* editor) const;

 private:
  struct Binding {
    QPointer<QWidget> editor;
    Field field;
    Listen listen;
    std::optional<ItToolNumericClamp> clamp;
    bool longText = false;
    bool dirty = false;
    QHash<QString, int> caretByTab;
    // A long text's own document per tab (a switch shows it again instead of setting the whole
    // text anew), with the record's text it was last known to hold.
    struct TabDocument {
      QPointer<QTextDocument> document;
      QString synced;
    };
    QHash<QString, TabDocument> documents;
    // The text before the last paste the view took, and the text that paste made: an undo while
    // the view still shows the latter puts the former back.
    QString beforeLargePaste;
    QString largePaste;
    qsizetype caretBeforeLargePaste = 0;
  };
  void showTabDocument(Binding& binding, QPlainTextEdit* editor, const QString& tabId, const QString& text);
  void dropClosedTabDocuments(Binding& binding);
  void onEdited(Binding& binding);
  bool insertLargeText(Binding& binding, const QMimeData& source);
  bool undoLargePaste(Binding& binding);
  static void forgetLargePaste(Binding& binding);
  // Shows text as the editor's whole text by an edit of the user (the listeners run once).
  void replaceEditedText(Binding& binding, QPlainTextEdit* editor, const QString& text, qsizetype caret);
  void rememberCarets();

  ItToolsUiState& tools_;
  QString toolId_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::weak_ptr<ItToolTabState> loaded_;
  QString loadedTabId_;
  bool loading_ = false;
  std::optional<QString> shownError_;
  QString shownResultLabel_ = QStringLiteral("未运行");
};

// The field accessor of a record type's text member.
template <typename State>
std::function<QString&(ItToolTabState&)> itToolField(QString State::*member) {
  return [member](ItToolTabState& record) -> QString& { return static_cast<State&>(record).*member; };
}

using ItToolEditorsFactory = std::function<ItToolEditors*(ItToolsUiState& tools)>;

// A tab tool's folder registers its editors:
// `const ItToolEditorsRegistration editors("tool-dice", [](ItToolsUiState& t) { return new DiceToolEditors(t); });`
struct ItToolEditorsRegistration {
  ItToolEditorsRegistration(const char* toolId, ItToolEditorsFactory factory);
};
const ItToolEditorsFactory* itToolEditorsFactory(const QString& toolId);
