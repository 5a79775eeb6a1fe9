#include "platform/components/edithistory.h"

#include <algorithm>
#include <utility>

namespace platform {

void TEditHistory::Clear() {
  Records.clear();
  Done = 0;
  SeparatorPending = false;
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
  TRecord *Last = Open(Before);
  if (Last != nullptr && Last->Type == Remove && Last->Pos == At + Text.size() &&
      Last->Text.isCopy()) {
    Last->Pos = At;
    Last->Text.prepend(Text);
    Last->Length = Last->Text.size();
    return;
  }
  PushRun(Remove, At, Text.size(), TTaken(Text));
}

void TEditHistory::Deleted(qsizetype At, const QString &Text, const TState &Before) {
  TRecord *Last = Open(Before);
  if (Last != nullptr && Last->Type == Delete && Last->Pos == At && Last->Text.isCopy()) {
    Last->Text.append(Text);
    Last->Length = Last->Text.size();
    return;
  }
  PushRun(Delete, At, Text.size(), TTaken(Text));
}

void TEditHistory::SelectionRemoved(TGapBuffer &Chars, qsizetype At, qsizetype Length,
                                    bool CursorAtStart, const TState &Before) {
  Open(Before);
  // Qt's line edit tells the two apart by where the cursor was; undo groups them alike.
  PushRun(CursorAtStart ? DeleteSelection : RemoveSelection, At, Length, Chars.take(At, Length));
}

void TEditHistory::Undo(TGapBuffer &Chars, TState &State, const TChanged &Changed) {
  State.SelStart = State.SelEnd = 0;
  while (Done > 0) {
    TRecord &Step = Records[--Done];
    switch (Step.Type) {
    case Insert:
      Changed(Step.Pos, Step.Length, false);
      Step.Text = Chars.take(Step.Pos, Step.Length);
      State.Cursor = Step.Pos;
      break;
    case SetSelection:
      State = Step.State;
      break;
    case Remove:
    case RemoveSelection:
    case Delete:
    case DeleteSelection:
      Chars.put(Step.Pos, Step.Text);
      Changed(Step.Pos, Step.Length, true);
      State.Cursor = Step.Pos;
      // Backspacing ends behind what it took back, deleting in front of it.
      if (Step.Type == Remove || Step.Type == RemoveSelection)
        State.Cursor += Step.Length;
      break;
    case Separator:
      continue;
    }
    if (Done > 0) {
      const TType Next = Records[Done - 1].Type;
      if (Next != Step.Type && Next < RemoveSelection &&
          (Step.Type < RemoveSelection || Next == Separator))
        break;
    }
  }
}

void TEditHistory::Redo(TGapBuffer &Chars, TState &State, const TChanged &Changed) {
  State.SelStart = State.SelEnd = 0;
  while (Done < Records.size()) {
    TRecord &Step = Records[Done++];
    switch (Step.Type) {
    case Insert:
      Chars.put(Step.Pos, Step.Text); // the text holds it again, the record nothing
      Changed(Step.Pos, Step.Length, true);
      State.Cursor = Step.Pos + Step.Length;
      break;
    case SetSelection:
    case Separator:
      State = Step.State;
      break;
    case Remove:
    case Delete:
    case RemoveSelection:
    case DeleteSelection:
      Changed(Step.Pos, Step.Length, false);
      Step.Text = Chars.take(Step.Pos, Step.Length);
      State.SelStart = State.SelEnd = 0;
      State.Cursor = Step.Pos;
      break;
    }
    if (Done < Records.size()) {
      const TType Next = Records[Done].Type;
      if (Next != Step.Type && Step.Type < RemoveSelection && Next != Separator &&
          (Next < RemoveSelection || Step.Type == Separator))
        break;
    }
  }
  // A marker holds the cursor as the next step saw it: typing at the end records the one
  // after its first character, past the end of the text redone up to there.
  State.Cursor = std::min(State.Cursor, Chars.size());
}

} // namespace platform
