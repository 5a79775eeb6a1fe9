// The X11 read of a selection as a state machine, apart from the connection it runs on, so
// that the tests drive it with a connection of their own. One read asks its owner on a
// window and property of its own: UTF8_STRING first (what owners offer today, one round
// trip); refused, the owner's TARGETS, and of them the best text: text/plain;charset=utf-8,
// text/plain (taken as UTF-8), STRING (Latin-1). A reply of type INCR comes in pieces, each
// asked for by deleting the last (the ICCCM's incremental transfer).
#pragma once

#include "platform/desktop/selectionreader.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace platform::detail {

// The atoms a read names, as the server has them.
struct TX11Atoms {
  uint32_t Targets = 0, Utf8String = 0, TextPlainUtf8 = 0, TextPlain = 0, String = 0, Incr = 0;
};

// What a read asks of the X server, for its requestor window and property.
class TX11Wire {
public:
  struct TValue {
    bool Exists = false; // false where the property is missing, or the server refused
    uint32_t Type = 0;
    uint8_t Format = 0;   // 8, 16 or 32 bits an item
    QByteArrayView Bytes; // valid until the next Take
  };
  virtual ~TX11Wire() = default;
  // Asks the owner to put the selection's Target into the property.
  virtual void Convert(uint32_t Target) = 0;
  // The property's value, deleted from the window as it is read: in an incremental
  // transfer, the deletion asks the owner for the next piece.
  virtual TValue Take() = 0;
};

class TX11SelectionRead {
public:
  using TClock = TSelectionTransfer::TClock;

  TX11SelectionRead(TX11Wire &Wire, const TX11Atoms &Atoms, TClock::time_point Start);

  // Asks for the text.
  void Start();
  // The owner's SelectionNotify: Property 0 where it refused the target.
  void Notified(uint32_t Property, TClock::time_point Now);
  // A new value of the read's property (PropertyNotify, NewValue).
  void NewValue(TClock::time_point Now);
  // Gives the read up once its deadline has passed.
  void Tick(TClock::time_point Now);

  TClock::time_point Deadline() const { return Transfer.Deadline(); }
  bool Finished() const { return Result.has_value(); }
  // How the read ended, once Finished.
  TSelectionText TakeResult() { return std::move(*Result); }

private:
  enum class TStep { First, Targets, Chosen, Incremental };

  // Asks Target, read in Encoding.
  void Ask(uint32_t Target, TSelectionTransfer::TEncoding Encoding, TClock::time_point Now);
  void Refused(TClock::time_point Now);
  void Choose(const TX11Wire::TValue &Listed, TClock::time_point Now);
  void Text(const TX11Wire::TValue &Value, TClock::time_point Now);
  void Typed(uint32_t Type);
  void End(TSelectionText::TEnd How) { Result = TSelectionText{How, QString()}; }
  void EndWithText() { Result = Transfer.Finish(); }

  TX11Wire &Wire;
  const TX11Atoms Atoms;
  const TClock::time_point Started;
  TSelectionTransfer Transfer;
  TStep Step = TStep::First;
  // After TARGETS: the texts listed, best first; those from Next on not yet asked.
  struct TCandidate {
    uint32_t Target;
    TSelectionTransfer::TEncoding Encoding;
  } Candidates[3] = {};
  int Listed = 0, Next = 0;
  std::optional<TSelectionText> Result;
};

} // namespace platform::detail
