#pragma once

#include <QString>
#include <QStringList>

// How one run of a generator or security tool (JWT, hash, password generator, UUID, random
// numbers, dice) ended, before the card writes it into the tab's record and editors.
struct GeneratorToolOutcome {
  enum class Kind {
    invalid,    // a validation failure: the message, "未运行", no toast, output kept
    failed,     // a failure inside the work: the message and the failure label, no run
    succeeded,  // the output, the label as toast, one run record
  };
  Kind kind = Kind::invalid;
  QString message;      // invalid, failed
  QString resultLabel;  // failed, succeeded
  QString output;       // succeeded
  QString runResult;    // succeeded: the run record's result and detail
  QString runDetail;

  static GeneratorToolOutcome invalidInput(QString message) {
    return {Kind::invalid, std::move(message), QStringLiteral("未运行"), {}, {}, {}};
  }
  static GeneratorToolOutcome failure(QString message, QString label) {
    return {Kind::failed, std::move(message), std::move(label), {}, {}, {}};
  }
  static GeneratorToolOutcome success(QString output, QString label, QString runResult, QString runDetail) {
    return {Kind::succeeded, {}, std::move(label), std::move(output), std::move(runResult), std::move(runDetail)};
  }
  bool succeeded() const { return kind == Kind::succeeded; }
};

// The output entries of the list cards: the text split at line breaks, each trimmed, blank
// ones dropped.
QStringList generatorToolOutputEntries(const QString& output);
