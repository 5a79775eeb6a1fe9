// TEditHistory: the undo and redo of a single-line field, step for step as Qt's line edit
// groups them: typing is one step until the cursor moves, a run of Backspaces or of
// Deletes is one, a removed selection and what replaced it are one, a paste is one.
// Where Qt's line edit keeps a record of 20 bytes a character, a record here holds a
// run, and the text of an insertion is kept only while it is undone: a 16 MiB paste
// costs its undo nothing. A run that was most of the text keeps the text's own array
// (TGapBuffer::take), so removing a pasted word of megabytes, and undoing that, copies
// only what stays.
#pragma once

#include "platform/lineedit/gapbuffer.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

class TEditHistory {
public:
  // The cursor and the selection [SelStart, SelEnd).
  struct TState {
    qsizetype Cursor = 0, SelStart = 0, SelEnd = 0;
  };
  // Told of each change undo or redo makes to the text: Length characters inserted or
  // removed at At; after an insertion and before a removal, so that they are in the text.
  using TChanged = std::function<void(qsizetype At, qsizetype Length, bool Inserted)>;

  void Clear();
  // Room for the records of the edit about to be made, had before it changes anything:
  // recording it then needs no memory but for the text a run of Backspaces or Deletes
  // joins, which Backspaced and Deleted have before they change anything.
  void Reserve() {
    if (Records.capacity() < Done + 8) // an edit adds at most 8; room for a second edit too
      Records.reserve(Done + 16);
  }
  // Ends the step being recorded: the next change starts a new one.
  void Separate() { SeparatorPending = true; }

  // The selection as it was before a change that removes or replaces it.
  void Selection(const TState &State);
  void Inserted(qsizetype At, qsizetype Length, const TState &Before);
  // Characters removed before the cursor (Backspace) or after it (Delete); Text is what
  // was removed from At.
  void Backspaced(qsizetype At, const QString &Text, const TState &Before);
  void Deleted(qsizetype At, const QString &Text, const TState &Before);
  // Removes the selection, Length characters from At, from Chars and records them.
  void SelectionRemoved(TGapBuffer &Chars, qsizetype At, qsizetype Length, bool CursorAtStart,
                        const TState &Before);
  // The same with the removal prepared (TGapBuffer::prepareTake), which cannot fail.
  void SelectionRemoved(TGapBuffer &Chars, qsizetype At, TTaken Prepared, bool CursorAtStart,
                        const TState &Before);

  bool CanUndo() const { return Done > 0; }
  bool CanRedo() const { return Done < Records.size(); }
  // Undoes or redoes one step on Chars, leaving the cursor and selection in State. A step
  // that cannot have the memory it needs is taken back whole, Chars told again of what
  // it had been told, and the exception goes on: text and history as they were.
  void Undo(TGapBuffer &Chars, TState &State, const TChanged &Changed);
  void Redo(TGapBuffer &Chars, TState &State, const TChanged &Changed);

private:
  // In the order of Qt's line edit, whose grouping rules compare them.
  enum TType { Separator, Insert, Remove, Delete, RemoveSelection, DeleteSelection, SetSelection };
  struct TRecord {
    TType Type = Separator;
    qsizetype Pos = 0;    // where the run starts
    qsizetype Length = 0; // the run's length
    TTaken Text;          // the removed characters; an insertion's while it is undone
    TState State;         // what a marker (Separator, SetSelection) restores
  };

  // A record of characters, not a marker.
  static bool IsRun(const TRecord &Record) {
    return Record.Type != Separator && Record.Type != SetSelection;
  }
  // Whether undo and redo stop between two records next to each other, Earlier and Later,
  // as Qt's line edit groups them: records of a kind are one step; a selection's records
  // (its removal, the marker of it) are one step with the record after them, and with
  // the record before them unless that is a separator; a separator is the last record of
  // the step before it.
  static bool StepsApart(TType Earlier, TType Later) {
    return Earlier != Later && Earlier < RemoveSelection && Later != Separator &&
           (Later < RemoveSelection || Earlier == Separator);
  }
  // Drops what could be redone and ends a step if one is due; returns the record a new
  // run may extend. Extendable tells which that will be, changing nothing.
  TRecord *Open(const TState &Before);
  TRecord *Extendable();
  // Brings record Step's change into the text (Forward) or takes it out; Undone, its
  // taking back, cannot fail.
  void Apply(TRecord &Step, bool Forward, TGapBuffer &Chars, const TChanged &Changed);
  void Unapply(TRecord &Step, bool Forward, TGapBuffer &Chars, const TChanged &Changed) noexcept;
  void Push(TRecord Record);
  // A run of Length characters inserted at Pos, or removed from there (Text).
  void PushRun(TType Type, qsizetype Pos, qsizetype Length, TTaken Text);

  std::vector<TRecord> Records;
  std::size_t Done = 0; // the records before this one are in effect
  bool SeparatorPending = false;
};

} // namespace platform
