#include "platform/lineedit/gapbuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void TGapBuffer::TFree::operator()(char16_t *Chars) const {
  if (Owns)
    std::free(Chars);
}

// A long text's array in huge pages where the system offers them: a fresh page costs a
// fault, and 4 KiB pages made the faults of a 16 MiB paste cost more than copying it.
std::unique_ptr<char16_t[], TGapBuffer::TFree> TGapBuffer::Allocate(qsizetype Capacity) {
  std::size_t Bytes = sizeof(char16_t) * std::size_t(Capacity);
  constexpr std::size_t Huge = std::size_t(2) << 20;
  const bool Large = Bytes >= 2 * Huge;
  if (Large)
    Bytes = (Bytes + Huge - 1) / Huge * Huge;
  void *Memory = Large ? std::aligned_alloc(Huge, Bytes) : std::malloc(Bytes);
  if (Memory == nullptr)
    throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (Large)
    madvise(Memory, Bytes, MADV_HUGEPAGE); // advice only: without it, small pages
#endif
  return std::unique_ptr<char16_t[], TFree>(static_cast<char16_t *>(Memory));
}

void TGapBuffer::copy(qsizetype From, qsizetype Length, char16_t *To) const {
  if (Length <= 0) // an empty buffer has no array at all
    return;
  const qsizetype Before = std::clamp<qsizetype>(GapStart - From, 0, Length);
  std::memcpy(To, Data.get() + From, sizeof(char16_t) * std::size_t(Before));
  std::memcpy(To + Before, Data.get() + From + Before + Gap(),
              sizeof(char16_t) * std::size_t(Length - Before));
}

QString TGapBuffer::mid(qsizetype From, qsizetype Length) const {
  From = std::clamp<qsizetype>(From, 0, Size);
  Length = std::clamp<qsizetype>(Length, 0, Size - From);
  QString Chars(Length, Qt::Uninitialized);
  copy(From, Length, reinterpret_cast<char16_t *>(Chars.data()));
  return Chars;
}

QStringView TGapBuffer::piece(qsizetype At) const {
  if (At >= Size)
    return {};
  return At < GapStart ? QStringView(Data.get() + At, GapStart - At)
                       : QStringView(Data.get() + At + Gap(), Size - At);
}

QStringView TGapBuffer::pieceBefore(qsizetype At) const {
  if (At <= 0)
    return {};
  return At <= GapStart ? QStringView(Data.get(), At)
                        : QStringView(Data.get() + GapStart + Gap(), At - GapStart);
}

void TGapBuffer::Open(qsizetype At, qsizetype Room) {
  if (Gap() < Room || Shared()) {
    // An eighth more than needed: typing after a paste does not reallocate, and the
    // spare room stays small beside the text.
    const qsizetype Needed = Size + Room;
    const qsizetype NewCapacity = Needed + std::max<qsizetype>(64, Needed / 8);
    if (Adopted.isNull() || Shared()) {
      auto NewData = Allocate(NewCapacity);
      copy(0, At, NewData.get());
      copy(At, Size - At, NewData.get() + NewCapacity - (Size - At));
      Data = std::move(NewData);
      Adopted = QString();
      Capacity = NewCapacity;
      GapStart = At;
      return;
    }
    // A taken-over text's array grows where it is (a large one is remapped, not copied)
    // and keeps its characters; those after the gap move to its new end.
    Adopted.reserve(NewCapacity);
    Adopted.resize(NewCapacity);
    char16_t *Grown = reinterpret_cast<char16_t *>(Adopted.data());
    const qsizetype After = Size - GapStart;
    std::memmove(Grown + NewCapacity - After, Grown + Capacity - After,
                 sizeof(char16_t) * std::size_t(After));
    Data.reset(Grown); // Data owns no taken-over array: nothing is freed
    Capacity = NewCapacity;
  }
  char16_t *Base = Data.get();
  if (At < GapStart)
    std::memmove(Base + At + Gap(), Base + At, sizeof(char16_t) * std::size_t(GapStart - At));
  else if (At > GapStart)
    std::memmove(Base + GapStart, Base + GapStart + Gap(),
                 sizeof(char16_t) * std::size_t(At - GapStart));
  GapStart = At;
}

void TGapBuffer::insert(qsizetype At, QStringView Chars) {
  if (Chars.isEmpty())
    return;
  Open(At, Chars.size());
  std::memcpy(Data.get() + At, Chars.utf16(), sizeof(char16_t) * std::size_t(Chars.size()));
  GapStart += Chars.size();
  Size += Chars.size();
}

void TGapBuffer::insert(qsizetype At, QString &&Text, qsizetype Length) {
  if (Size > 0 || !adopts(Text, Length)) {
    insert(At, QStringView(Text).first(std::max<qsizetype>(Length, 0)));
    return;
  }
  // Read through constData: a shared array is not copied until the buffer writes.
  auto *Chars = const_cast<char16_t *>(reinterpret_cast<const char16_t *>(Text.constData()));
  Data = std::unique_ptr<char16_t[], TFree>(Chars, TFree(false));
  Adopted = std::move(Text);
  Capacity = Adopted.size();
  Size = GapStart = Length;
}

void TGapBuffer::remove(qsizetype From, qsizetype Length) {
  if (Length <= 0)
    return;
  if (From + Length == GapStart)
    GapStart = From; // the characters just before the gap join it where they are
  else
    Open(From, 0);
  Size -= Length; // else they join the gap moved before them
}

TTaken TGapBuffer::take(qsizetype From, qsizetype Length) {
  TTaken Taken = prepareTake(From, Length);
  take(Taken);
  return Taken;
}

TTaken TGapBuffer::prepareTake(qsizetype From, qsizetype Length, qsizetype Room) const {
  TTaken Taken;
  if (Length <= 0)
    return Taken;
  Taken.From = From;
  Taken.Length = Length;
  const qsizetype Stays = Size - Length;
  if (Stays >= Length && Gap() + Length >= Room) {
    Taken.Copy = mid(From, Length);
    return Taken;
  }
  // The gap at From, where the next edit most likely is, with room to type.
  TGapBuffer &Rest = Taken.Whole;
  Taken.Swap = true;
  if (Stays > 0 || Room > 0) {
    Rest.Capacity = Stays + std::max<qsizetype>(64, Stays / 8) + Room;
    Rest.Data = Allocate(Rest.Capacity);
    copy(0, From, Rest.Data.get());
    copy(From + Length, Stays - From, Rest.Data.get() + Rest.Capacity - (Stays - From));
    Rest.Size = Stays;
    Rest.GapStart = From;
  }
  return Taken;
}

void TGapBuffer::take(TTaken &Prepared) noexcept {
  if (Prepared.Length <= 0)
    return;
  if (Prepared.Swap) {
    std::swap(*this, Prepared.Whole); // the text as it was is kept, whole
    Prepared.Swap = false;
  } else {
    remove(Prepared.From, Prepared.Length); // moves the gap only: no memory
  }
}

void TGapBuffer::put(qsizetype At, TTaken &Taken) {
  restore(At, Taken);
  Taken = TTaken();
}

void TGapBuffer::restore(qsizetype At, TTaken &Taken) {
  if (!Taken.isCopy() && At == Taken.From && Size + Taken.Length == Taken.Whole.Size) {
    std::swap(*this, Taken.Whole); // it holds this text with the characters in place
    Taken.Swap = true;
  } else {
    insert(At, Taken.text());
  }
}

void TGapBuffer::unput(qsizetype At, TTaken &Taken) noexcept {
  if (Taken.Swap) {
    std::swap(*this, Taken.Whole);
    Taken.Swap = false;
  } else {
    remove(At, Taken.Length);
  }
}

void TTaken::prepend(QStringView Chars) {
  Copy.prepend(Chars);
  Length = Copy.size();
}

void TTaken::append(QStringView Chars) {
  Copy.append(Chars);
  Length = Copy.size();
}

QString TTaken::text() const {
  return isCopy() ? Copy : Whole.mid(From, Length);
}

void TGapBuffer::assign(QStringView Chars) {
  TGapBuffer New; // the old text stays until the new one has its memory
  New.insert(0, Chars);
  *this = std::move(New);
}

} // namespace platform
