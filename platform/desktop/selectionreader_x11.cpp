// The X11 transport: reads on the xcb connection Qt holds, each read with a requestor
// window of its own, so that Qt's clipboard, which waits for events addressed to its own
// window, never takes ours; the events come through a native event filter, on the event
// loop, while the window goes on.
#include "platform/desktop/selectionreader_x11_p.h"

#include "platform/desktop/selectionreader_p.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace platform::detail {

// --- the state machine -------------------------------------------------------------------

using TEncoding = TSelectionTransfer::TEncoding;

TX11SelectionRead::TX11SelectionRead(TX11Wire &Wire, const TX11Atoms &Atoms,
                                     TClock::time_point Start)
    : Wire(Wire), Atoms(Atoms), Started(Start), Transfer(TEncoding::Utf8, Start) {}

void TX11SelectionRead::Start() {
  Step = TStep::First;
  Wire.Convert(Atoms.Utf8String);
}

void TX11SelectionRead::Ask(uint32_t Target, TEncoding Encoding, TClock::time_point Now) {
  Transfer = TSelectionTransfer(Encoding, Started);
  Transfer.Answered(Now);
  Wire.Convert(Target);
}

void TX11SelectionRead::Notified(uint32_t Property, TClock::time_point Now) {
  if (Finished() || Step == TStep::Incremental)
    return;
  Transfer.Answered(Now);
  if (Property == 0) {
    Refused(Now);
    return;
  }
  const TX11Wire::TValue Value = Wire.Take();
  if (!Value.Exists) {
    Refused(Now);
  } else if (Step == TStep::Targets) {
    Choose(Value, Now);
  } else if (Value.Type == Atoms.Incr) {
    // The owner sends the text in pieces, the first once the announcement is deleted (it
    // is, as it was read). Its size is a lower bound: room for that much at once.
    uint32_t Announced = 0;
    if (Value.Format == 32 && Value.Bytes.size() >= qsizetype(sizeof Announced))
      std::memcpy(&Announced, Value.Bytes.data(), sizeof Announced);
    Step = TStep::Incremental;
    if (!Transfer.Reserve(qsizetype(Announced)))
      EndWithText(); // out of memory
  } else {
    Text(Value, Now);
  }
}

void TX11SelectionRead::Refused(TClock::time_point Now) {
  switch (Step) {
  case TStep::First:
    Step = TStep::Targets;
    Ask(Atoms.Targets, TEncoding::Utf8, Now);
    break;
  case TStep::Chosen:
    if (Next < Listed) {
      const TCandidate Candidate = Candidates[Next++];
      Ask(Candidate.Target, Candidate.Encoding, Now);
      break;
    }
    [[fallthrough]];
  default:
    End(TSelectionText::TEnd::NoText);
  }
}

void TX11SelectionRead::Choose(const TX11Wire::TValue &Offered, TClock::time_point Now) {
  const auto Lists = [&](uint32_t Atom) {
    if (Offered.Format != 32)
      return false;
    const qsizetype Count = Offered.Bytes.size() / 4;
    for (qsizetype I = 0; I < Count; ++I) {
      uint32_t Item;
      std::memcpy(&Item, Offered.Bytes.data() + 4 * I, sizeof Item);
      if (Item == Atom)
        return true;
    }
    return false;
  };
  // UTF8_STRING was refused already.
  const TCandidate Best[] = {{Atoms.TextPlainUtf8, TEncoding::Utf8},
                             {Atoms.TextPlain, TEncoding::Utf8},
                             {Atoms.String, TEncoding::Latin1}};
  Listed = Next = 0;
  for (const TCandidate &Candidate : Best)
    if (Lists(Candidate.Target))
      Candidates[Listed++] = Candidate;
  Step = TStep::Chosen;
  Refused(Now); // asks the first listed, or ends with no text
}

void TX11SelectionRead::Text(const TX11Wire::TValue &Value, TClock::time_point Now) {
  if (Value.Format != 8) {
    End(TSelectionText::TEnd::NoText);
    return;
  }
  Typed(Value.Type);
  Transfer.Append(Value.Bytes, Now);
  EndWithText(); // the text, or out of memory
}

// Some owners send what they have whatever was asked (xclip with one target: STRING for
// UTF8_STRING); the reply's type says what it is.
void TX11SelectionRead::Typed(uint32_t Type) {
  if (Type == Atoms.String)
    Transfer.SetEncoding(TEncoding::Latin1);
  else if (Type == Atoms.Utf8String || Type == Atoms.TextPlainUtf8)
    Transfer.SetEncoding(TEncoding::Utf8);
}

void TX11SelectionRead::NewValue(TClock::time_point Now) {
  if (Finished() || Step != TStep::Incremental)
    return;
  const TX11Wire::TValue Piece = Wire.Take();
  if (!Piece.Exists)
    return;                    // a value already taken
  if (Piece.Bytes.isEmpty()) { // the end
    EndWithText();
    return;
  }
  if (Transfer.Received() == 0)
    Typed(Piece.Type);
  if (!Transfer.Append(Piece.Bytes, Now))
    EndWithText(); // out of memory
}

void TX11SelectionRead::Tick(TClock::time_point Now) {
  if (!Finished() && Transfer.Expired(Now))
    End(TSelectionText::TEnd::TimedOut);
}

namespace {

// --- the connection -------------------------------------------------------------------------

xcb_connection_t *Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    return nullptr;
  auto *X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return X11 != nullptr ? X11->connection() : nullptr;
}

// The atoms every read names, interned once (one round trip for all).
struct TAtoms : TX11Atoms {
  uint32_t Clipboard = 0, Property = 0, XdndSelection = 0, XdndDrop = 0;
};

const TAtoms *Atoms(xcb_connection_t *C) {
  static xcb_connection_t *Interned = nullptr;
  static TAtoms Known;
  if (Interned == C)
    return &Known;
  const char *const Names[] = {
      "TARGETS", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
      "INCR",    "CLIPBOARD",   "_MD5TEXT_SELECTION",       "XdndSelection",
      "XdndDrop"};
  uint32_t *const Into[] = {&Known.Targets,   &Known.Utf8String,    &Known.TextPlainUtf8,
                            &Known.TextPlain, &Known.Incr,          &Known.Clipboard,
                            &Known.Property,  &Known.XdndSelection, &Known.XdndDrop};
  xcb_intern_atom_cookie_t Cookies[std::size(Names)];
  for (size_t I = 0; I < std::size(Names); ++I)
    Cookies[I] = xcb_intern_atom(C, 0, uint16_t(std::strlen(Names[I])), Names[I]);
  bool All = true;
  for (size_t I = 0; I < std::size(Names); ++I) {
    xcb_intern_atom_reply_t *Reply = xcb_intern_atom_reply(C, Cookies[I], nullptr);
    *Into[I] = Reply != nullptr ? Reply->atom : uint32_t(XCB_ATOM_NONE);
    All = All && Reply != nullptr;
    std::free(Reply);
  }
  Known.String = XCB_ATOM_STRING;
  if (!All)
    return nullptr;
  Interned = C;
  return &Known;
}

// A requestor window of its own: never mapped, told of its properties' changes.
class TRequestor : public TX11Wire {
public:
  TRequestor(xcb_connection_t *C, uint32_t Selection, uint32_t Property, xcb_timestamp_t Time)
      : C(C), Selection(Selection), Property(Property), Time(Time), Window(xcb_generate_id(C)) {
    const xcb_screen_t *Screen = xcb_setup_roots_iterator(xcb_get_setup(C)).data;
    const uint32_t Events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(C, XCB_COPY_FROM_PARENT, Window, Screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &Events);
  }
  ~TRequestor() override {
    xcb_destroy_window(C, Window);
    xcb_flush(C);
  }
  xcb_window_t Id() const { return Window; }
  uint32_t PropertyAtom() const { return Property; }

  void Convert(uint32_t Target) override {
    xcb_convert_selection(C, Window, Selection, Target, Property, Time);
    xcb_flush(C);
  }

  TValue Take() override {
    // All of it at once (the server caps it at what there is); 2^29 items of 32 bits.
    const xcb_get_property_cookie_t Cookie =
        xcb_get_property(C, 1, Window, Property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff);
    Reply.reset(xcb_get_property_reply(C, Cookie, nullptr));
    TValue Value;
    if (!Reply || Reply->type == XCB_ATOM_NONE)
      return Value;
    Value.Exists = true;
    Value.Type = Reply->type;
    Value.Format = Reply->format;
    Value.Bytes = QByteArrayView(static_cast<const char *>(xcb_get_property_value(Reply.get())),
                                 xcb_get_property_value_length(Reply.get()));
    return Value;
  }

private:
  struct TFree {
    void operator()(void *Memory) const { std::free(Memory); }
  };
  xcb_connection_t *const C;
  const uint32_t Selection, Property;
  const xcb_timestamp_t Time;
  const xcb_window_t Window;
  std::unique_ptr<xcb_get_property_reply_t, TFree> Reply;
};

// One read under way: a child of its context, so gone with it; its events taken from Qt's
// stream before Qt sees them.
class TX11Read : public QObject, public QAbstractNativeEventFilter {
public:
  TX11Read(QObject *Context, xcb_connection_t *C, const TAtoms &Known, uint32_t Selection,
           xcb_timestamp_t Time, TSelectionDone Done)
      : QObject(Context), Requestor(C, Selection, Known.Property, Time),
        Read(Requestor, Known, TSelectionTransfer::TClock::now()), Done(std::move(Done)) {
    Limit.setSingleShot(true);
    connect(&Limit, &QTimer::timeout, this, [this] {
      Read.Tick(TSelectionTransfer::TClock::now());
      Settle();
    });
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~TX11Read() override { Stop(); }

  void Begin() {
    Read.Start();
    Settle();
  }

  bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override {
    if (Type != "xcb_generic_event_t" || Stopped)
      return false;
    const auto *Event = static_cast<const xcb_generic_event_t *>(Message);
    const auto Now = TSelectionTransfer::TClock::now();
    switch (Event->response_type & 0x7f) {
    case XCB_SELECTION_NOTIFY: {
      const auto *Notify = reinterpret_cast<const xcb_selection_notify_event_t *>(Event);
      if (Notify->requestor != Requestor.Id())
        return false;
      Guarded([&] { Read.Notified(Notify->property, Now); });
      return true;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto *Notify = reinterpret_cast<const xcb_property_notify_event_t *>(Event);
      if (Notify->window != Requestor.Id())
        return false;
      if (Notify->state == XCB_PROPERTY_NEW_VALUE && Notify->atom == Requestor.PropertyAtom())
        Guarded([&] { Read.NewValue(Now); });
      return true;
    }
    default:
      return false;
    }
  }

private:
  // No exception leaves for Qt's event dispatch: one means no memory for the text.
  template <class TStep> void Guarded(TStep Step) {
    try {
      Step();
    } catch (const std::bad_alloc &) {
      Failed = true;
    }
    Settle();
  }

  // After each step: on to the deadline, or the end told.
  void Settle() {
    if (!Read.Finished() && !Failed) {
      const auto Left = Read.Deadline() - TSelectionTransfer::TClock::now();
      Limit.start(
          std::max<int>(0, int(std::chrono::ceil<std::chrono::milliseconds>(Left).count())));
      return;
    }
    if (Stopped)
      return;
    TSelectionText Result =
        Failed ? TSelectionText{TSelectionText::TEnd::OutOfMemory, QString()} : Read.TakeResult();
    Stop();
    // Done may end the context, and this with it: nothing here is touched after it.
    const TSelectionDone Tell = std::move(Done);
    QPointer<TX11Read> Self(this);
    Tell(std::move(Result));
    if (Self)
      Self->deleteLater();
  }

  void Stop() {
    if (Stopped)
      return;
    Stopped = true;
    Limit.stop();
    if (QCoreApplication *App = QCoreApplication::instance())
      App->removeNativeEventFilter(this);
  }

  TRequestor Requestor;
  TX11SelectionRead Read;
  TSelectionDone Done;
  QTimer Limit;
  bool Stopped = false, Failed = false;
};

// Drops from other programs, held back from Qt until their text is read. Qt handles the
// source's XdndDrop by delivering the drop, during which the field's read of the data
// waits on the source with the event loop stopped, and then tells the source it is
// finished. Here the XdndDrop is taken from Qt's stream, XdndSelection read as a paste is
// read, and the same event sent again to the same window, which Qt then handles as it came:
// the source hears that the drop is finished only after its data was read, or given up.
// (A drag from within the program never reaches the server: Qt delivers it directly.)
class TDropHold : public QObject, public QAbstractNativeEventFilter {
public:
  static TDropHold &Instance() {
    static TDropHold *Hold = new TDropHold(qApp); // goes with the application
    return *Hold;
  }
  std::optional<TSelectionText> Take() { return std::exchange(Dropped, std::nullopt); }

  bool nativeEventFilter(const QByteArray &Type, void *Message, qintptr *) override {
    if (Type != "xcb_generic_event_t")
      return false;
    const auto *Event = static_cast<const xcb_generic_event_t *>(Message);
    if ((Event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
      return false;
    const auto *Drop = reinterpret_cast<const xcb_client_message_event_t *>(Event);
    xcb_connection_t *C = Connection();
    const TAtoms *Known = C != nullptr ? Atoms(C) : nullptr;
    if (Known == nullptr || Drop->type != Known->XdndDrop || Drop->format != 32)
      return false;
    if (Passing) { // the drop sent again, its text read: Qt's now
      Passing = false;
      return false;
    }
    if (Reading != nullptr)
      return false; // one drop at a time
    Held = *Drop;
    Dropped.reset();
    Reading = new QObject(this);
    auto *Read = new TX11Read(Reading, C, *Known, Known->XdndSelection, Drop->data.data32[2],
                              [this, C](TSelectionText Text) {
                                Dropped = std::move(Text);
                                Reading->deleteLater();
                                Reading = nullptr;
                                Passing = true;
                                xcb_send_event(C, 0, Held.window, XCB_EVENT_MASK_NO_EVENT,
                                               reinterpret_cast<const char *>(&Held));
                                xcb_flush(C);
                              });
    Read->Begin();
    return true;
  }

private:
  explicit TDropHold(QObject *Parent) : QObject(Parent) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  xcb_client_message_event_t Held{};
  QObject *Reading = nullptr;
  bool Passing = false;
  std::optional<TSelectionText> Dropped;
};

uint32_t SelectionAtom(const TAtoms &Known, QClipboard::Mode Mode) {
  return Mode == QClipboard::Selection ? uint32_t(XCB_ATOM_PRIMARY) : Known.Clipboard;
}

} // namespace

bool ReadSelectionX11(QClipboard::Mode Mode, QObject *Context, TSelectionDone &Done) {
  if (Mode != QClipboard::Clipboard && Mode != QClipboard::Selection)
    return false;
  xcb_connection_t *C = Connection();
  const TAtoms *Known = C != nullptr ? Atoms(C) : nullptr;
  if (Known == nullptr)
    return false;
  auto *Read = new TX11Read(Context, C, *Known, SelectionAtom(*Known, Mode), XCB_CURRENT_TIME,
                            std::move(Done));
  Read->Begin();
  return true;
}

void ExpectDropsX11() {
  xcb_connection_t *C = Connection();
  if (C != nullptr && Atoms(C) != nullptr)
    TDropHold::Instance();
}

std::optional<TSelectionText> TakeDroppedX11() {
  xcb_connection_t *C = Connection();
  if (C == nullptr || Atoms(C) == nullptr)
    return std::nullopt;
  return TDropHold::Instance().Take();
}

std::optional<bool> SelectionHasOwnerX11(QClipboard::Mode Mode) {
  if (Mode != QClipboard::Clipboard && Mode != QClipboard::Selection)
    return std::nullopt;
  xcb_connection_t *C = Connection();
  const TAtoms *Known = C != nullptr ? Atoms(C) : nullptr;
  if (Known == nullptr)
    return std::nullopt;
  xcb_get_selection_owner_reply_t *Reply = xcb_get_selection_owner_reply(
      C, xcb_get_selection_owner(C, SelectionAtom(*Known, Mode)), nullptr);
  const bool Owned = Reply != nullptr && Reply->owner != XCB_NONE;
  std::free(Reply);
  return Owned;
}

} // namespace platform::detail
