// The text of a single-line field as a gap buffer: the characters before the cursor at
// the start of one array, those after it at its end, and the free space between them.
// Typing and deleting at the cursor touch only the characters typed or deleted; moving
// the edit point far away moves the characters between the two points once.
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

class TTaken;

class TGapBuffer {
public:
  TGapBuffer() = default;
  // A buffer moved from is empty.
  TGapBuffer(TGapBuffer &&Other) noexcept { *this = std::move(Other); }
  TGapBuffer &operator=(TGapBuffer &&Other) noexcept {
    Data = std::move(Other.Data);
    Adopted = std::exchange(Other.Adopted, QString());
    Size = std::exchange(Other.Size, 0);
    Capacity = std::exchange(Other.Capacity, 0);
    GapStart = std::exchange(Other.GapStart, 0);
    return *this;
  }

  qsizetype size() const { return Size; }
  bool isEmpty() const { return Size == 0; }
  QChar at(qsizetype At) const { return QChar(Data[At < GapStart ? At : At + Gap()]); }

  // Copies of a stretch, and of the whole, as one contiguous text.
  QString mid(qsizetype From, qsizetype Length) const;
  QString text() const { return mid(0, Size); }
  // Copies Length characters from From into To.
  void copy(qsizetype From, qsizetype Length, char16_t *To) const;

  // The characters from At on, up to the gap or the end, and those before At, back to the
  // gap or the start: what lies contiguous in memory, to read a long stretch without a copy.
  QStringView piece(qsizetype At) const;
  QStringView pieceBefore(qsizetype At) const;

  void insert(qsizetype At, QStringView Chars);
  // Inserts Text's first Length characters. An empty buffer takes Text's array over
  // instead of copying it, where what follows them is little enough to be room to type:
  // a pasted text is then held once, and the gap opens by growing the array in place. An
  // array Text shares with others is shared until the buffer first writes.
  void insert(qsizetype At, QString &&Text, qsizetype Length);
  // Whether an empty buffer takes Text's array over for its first Length characters, and
  // so inserts them without memory of its own.
  static bool adopts(const QString &Text, qsizetype Length) {
    return Length > 0 && Text.size() - Length <= std::max<qsizetype>(64, Length / 8);
  }
  void remove(qsizetype From, qsizetype Length);
  // Makes room for Room more characters where the gap is, so that inserting as many
  // cannot fail: the memory an edit needs, had before it changes anything.
  void reserve(qsizetype Room) { Open(GapStart, Room); }
  // Removes Length characters from From and keeps them, to be put back by put(). A removal
  // of most of the text keeps the whole array and copies what stays instead, so either
  // costs the smaller part: Ctrl+Backspace on a pasted word of megabytes copies nothing.
  TTaken take(qsizetype From, qsizetype Length);
  // take() in two halves: the first has all the memory the removal needs (and room for
  // Room characters to be inserted after it) and changes nothing; the second cannot fail.
  TTaken prepareTake(qsizetype From, qsizetype Length, qsizetype Room = 0) const;
  void take(TTaken &Prepared) noexcept;
  // Puts back at At what take() removed from there; the text must be as take() left it.
  void put(qsizetype At, TTaken &Taken);
  // put() that keeps what unput() needs to take it out again without memory; Taken holds
  // nothing of use after it but for unput().
  void restore(qsizetype At, TTaken &Taken);
  void unput(qsizetype At, TTaken &Taken) noexcept;
  // Replaces everything, taking no more room than the text needs.
  void assign(QStringView Chars);

private:
  qsizetype Gap() const { return Capacity - Size; }
  // Moves the gap to At, and makes it at least Room characters wide.
  void Open(qsizetype At, qsizetype Room);
  // Whether the array is a taken-over text's that others still hold: not to be written.
  bool Shared() const { return !Adopted.isNull() && !Adopted.isDetached(); }

  struct TFree {
    TFree() : Owns(true) {}
    explicit TFree(bool Owns) : Owns(Owns) {}
    void operator()(char16_t *Chars) const;
    bool Owns; // else the array is Adopted's
  };
  static std::unique_ptr<char16_t[], TFree> Allocate(qsizetype Capacity);

  std::unique_ptr<char16_t[], TFree> Data;
  // The text whose array Data is, when the buffer took one over; its size is Capacity.
  QString Adopted;
  qsizetype Size = 0, Capacity = 0, GapStart = 0;
};

// Characters that TGapBuffer::take removed: a copy of them, or the array of the whole
// text they were removed from, as it was.
class TTaken {
public:
  TTaken() = default;
  explicit TTaken(QString Chars) : Copy(std::move(Chars)), Length(Copy.size()) {}

  qsizetype size() const { return Length; }
  // A copy can grow by a neighbouring run; a whole text cannot.
  bool isCopy() const { return Whole.isEmpty(); }
  void prepend(QStringView Chars);
  void append(QStringView Chars);
  // A copy of the characters, for whoever must be told them.
  QString text() const;

private:
  friend class TGapBuffer;
  QString Copy;
  TGapBuffer Whole; // the text before the removal, which began at From
  qsizetype From = 0, Length = 0;
  // Whole holds the text as it is to be without the characters (prepareTake), or as it
  // was without them (restore), to be swapped in.
  bool Swap = false;
};

} // namespace platform
