#include "platform/lineedit/edithistory.h"

#include <algorithm>
#include <utility>

namespace platform {

void TEditHistory::Clear() {
  Records.clear();
  Done = 0;
  SeparatorPending = false;
}

TEditHistory::TRecord *TEditHistory::Extendable() {
  if (SeparatorPending && Done > 0 && Records[Done - 1].Type != Separator)
    return nullptr;
  return Done > 0 ? &Records[Done - 1] : nullptr;
}

TEditHistory::TRecord *TEditHistory::Open(const TState &Before) {
  Records.resize(Done);
  const bool EndStep = SeparatorPending && Done > 0 && Records[Done - 1].Type != Separator;
  SeparatorPending = false;
  if (EndStep) {
    TRecord Marker;
    Marker.State = Before;
    Push(std::move(Marker));
    return nullptr;
  }
  return Done > 0 ? &Records[Done - 1] : nullptr;
}

void TEditHistory::Push(TRecord Record) {
  Records.push_back(std::move(Record));
  Done = Records.size();
}

void TEditHistory::PushRun(TType Type, qsizetype Pos, qsizetype Length, TTaken Text) {
  TRecord Run;
  Run.Type = Type;
  Run.Pos = Pos;
  Run.Length = Length;
  Run.Text = std::move(Text);
  Push(std::move(Run));
}

void TEditHistory::Selection(const TState &State) {
  Open(State);
  TRecord Marker;
  Marker.Type = SetSelection;
  Marker.State = State;
  Push(std::move(Marker));
}

void TEditHistory::Inserted(qsizetype At, qsizetype Length, const TState &Before) {
  TRecord *Last = Open(Before);
  if (Last != nullptr && Last->Type == Insert && Last->Pos + Last->Length == At) {
    Last->Length += Length;
    return;
  }
  PushRun(Insert, At, Length, {});
}

// A run joins the one before it when it can; else it is a record of its own, which undo
// and redo take in the same step all the same.
void TEditHistory::Backspaced(qsizetype At, const QString &Text, const TState &Before) {
  TRecord *Last = Extendable();
  if (Last != nullptr && Last->Type == Remove && Last->Pos == At + Text.size() &&
      Last->Text.isCopy()) {
    TTaken Joined(Text + Last->Text.text()); // before anything changes
    Open(Before);
    Last->Pos = At;
    Last->Text = std::move(Joined);
    Last->Length = Last->Text.size();
    return;
  }
  Open(Before);
  PushRun(Remove, At, Text.size(), TTaken(Text));
}

void TEditHistory::Deleted(qsizetype At, const QString &Text, const TState &Before) {
  TRecord *Last = Extendable();
  if (Last != nullptr && Last->Type == Delete && Last->Pos == At && Last->Text.isCopy()) {
    TTaken Joined(Last->Text.text() + Text);
    Open(Before);
    Last->Text = std::move(Joined);
    Last->Length = Last->Text.size();
    return;
  }
  Open(Before);
  PushRun(Delete, At, Text.size(), TTaken(Text));
}

void TEditHistory::SelectionRemoved(TGapBuffer &Chars, qsizetype At, qsizetype Length,
                                    bool CursorAtStart, const TState &Before) {
  Open(Before);
  // Qt's line edit tells the two apart by where the cursor was; undo groups them alike.
  PushRun(CursorAtStart ? DeleteSelection : RemoveSelection, At, Length, Chars.take(At, Length));
}

void TEditHistory::SelectionRemoved(TGapBuffer &Chars, qsizetype At, TTaken Prepared,
                                    bool CursorAtStart, const TState &Before) {
  Open(Before);
  const qsizetype Length = Prepared.size();
  Chars.take(Prepared);
  PushRun(CursorAtStart ? DeleteSelection : RemoveSelection, At, Length, std::move(Prepared));
}

// In: the record's characters go into the text (an insertion redone, a removal undone);
// else out of it. Each half has its memory before it changes the text or tells of it.
void TEditHistory::Apply(TRecord &Step, bool In, TGapBuffer &Chars, const TChanged &Changed) {
  if (In) {
    Chars.restore(Step.Pos, Step.Text);
    Changed(Step.Pos, Step.Length, true);
    return;
  }
  TTaken Taken = Chars.prepareTake(Step.Pos, Step.Length);
  Changed(Step.Pos, Step.Length, false);
  Chars.take(Taken);
  Step.Text = std::move(Taken);
}

// Apply taken back: the characters it put in go out without memory, and those it took
// out go back into the room they left.
void TEditHistory::Unapply(TRecord &Step, bool In, TGapBuffer &Chars,
                           const TChanged &Changed) noexcept {
  if (In) {
    Changed(Step.Pos, Step.Length, false);
    Chars.unput(Step.Pos, Step.Text);
    return;
  }
  Chars.put(Step.Pos, Step.Text);
  Changed(Step.Pos, Step.Length, true);
}

void TEditHistory::Undo(TGapBuffer &Chars, TState &State, const TChanged &Changed) {
  const std::size_t Start = Done;
  TState Now = State;
  Now.SelStart = Now.SelEnd = 0;
  try {
    while (Done > 0) {
      TRecord &Step = Records[Done - 1];
      switch (Step.Type) {
      case Insert:
        Apply(Step, false, Chars, Changed);
        Now.Cursor = Step.Pos;
        break;
      case SetSelection:
        Now = Step.State;
        break;
      case Remove:
      case RemoveSelection:
      case Delete:
      case DeleteSelection:
        Apply(Step, true, Chars, Changed);
        Now.Cursor = Step.Pos;
        // Backspacing ends behind what it took back, deleting in front of it.
        if (Step.Type == Remove || Step.Type == RemoveSelection)
          Now.Cursor += Step.Length;
        break;
      case Separator:
        --Done;
        continue;
      }
      --Done;
      if (Done > 0 && StepsApart(Records[Done - 1].Type, Step.Type))
        break;
    }
  } catch (...) {
    for (std::size_t I = Done; I < Start; ++I) // the applied records, the last first
      if (IsRun(Records[I]))
        Unapply(Records[I], Records[I].Type != Insert, Chars, Changed);
    Done = Start;
    throw;
  }
  for (std::size_t I = Done; I < Start; ++I) // a removal put back is held by the text
    if (IsRun(Records[I]) && Records[I].Type != Insert)
      Records[I].Text = TTaken();
  State = Now;
}

void TEditHistory::Redo(TGapBuffer &Chars, TState &State, const TChanged &Changed) {
  const std::size_t Start = Done;
  TState Now = State;
  Now.SelStart = Now.SelEnd = 0;
  try {
    while (Done < Records.size()) {
      TRecord &Step = Records[Done];
      switch (Step.Type) {
      case Insert:
        Apply(Step, true, Chars, Changed);
        Now.Cursor = Step.Pos + Step.Length;
        break;
      case SetSelection:
      case Separator:
        Now = Step.State;
        break;
      case Remove:
      case Delete:
      case RemoveSelection:
      case DeleteSelection:
        Apply(Step, false, Chars, Changed);
        Now.SelStart = Now.SelEnd = 0;
        Now.Cursor = Step.Pos;
        break;
      }
      ++Done;
      if (Done < Records.size() && StepsApart(Step.Type, Records[Done].Type))
        break;
    }
  } catch (...) {
    for (std::size_t I = Done; I-- > Start;)
      if (IsRun(Records[I]))
        Unapply(Records[I], Records[I].Type == Insert, Chars, Changed);
    Done = Start;
    throw;
  }
  for (std::size_t I = Start; I < Done;
       ++I) // the text holds an insertion again, the record nothing
    if (Records[I].Type == Insert)
      Records[I].Text = TTaken();
  // A marker holds the cursor as the next step saw it: typing at the end records the one
  // after its first character, past the end of the text redone up to there.
  Now.Cursor = std::min(Now.Cursor, Chars.size());
  State = Now;
}

} // namespace platform
