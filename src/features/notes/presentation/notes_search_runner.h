#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "features/notes/domain/notes_search.h"

// Runs the notes search on a worker thread of its own, over an index it keeps in line with
// the notes (built in the background once the notes are read, then updated per changed
// note). A newer run cancels the older one; only the newest run's matches are reported.
class NotesSearchRunner : public QObject {
  Q_OBJECT
 public:
  explicit NotesSearchRunner(QObject* parent = nullptr);
  ~NotesSearchRunner() override;

  // Brings the index up to date with these lists in the background, unless a run is asked
  // for first (a run updates the index itself).
  void prepare(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes, NotesTreeSortMode mode);
  // Starts a run for the normalised query and answers its number; finished() reports it.
  quint64 search(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes, NotesTreeSortMode mode,
                 const QString& query);
  // Drops the run in flight, if any: its matches are never reported.
  void cancel();
  // A run was asked for and has not been reported yet.
  bool running() const { return running_; }
  // The number of the newest run asked for.
  quint64 latest() const { return latest_; }

 Q_SIGNALS:
  void finished(quint64 run, NotesSearchMatches matches);

 private:
  struct Shared;
  void start(const SharedList<NoteFolder>& folders, const SharedList<NoteEntry>& notes, NotesTreeSortMode mode,
             const QString& query, bool report);
  void deliver(quint64 run, NotesSearchMatches matches);

  std::shared_ptr<Shared> shared_;
  quint64 latest_ = 0;
  bool running_ = false;
};
