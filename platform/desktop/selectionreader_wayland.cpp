// Wayland: the compositor's offer as Qt's own data device (or primary-selection device)
// holds it, received into a pipe of ours that a socket notifier reads, so the event loop
// goes on while the owner writes, and the transfer's limits hold.
//
// Why Qt's device and not one of our own: a compositor keeps one data device per client
// for its events. mutter (since 40.1) sends the selection and drag-and-drop only to the
// device a client made last, so a device of ours would leave Qt's with no selection and
// no drops ever again (seen under mutter 43: Qt's clipboard lists nothing once a second
// device exists). Qt's device stays the one, and its offer is what is read
// here: Qt keeps the offer's types from the compositor's events, so the types and whether
// there is an owner cost no round trip; only the bytes come through our pipe.
#include "platform/desktop/selectionreader_p.h"
#include "platform/desktop/selectionreader_wayland_p.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <utility>

namespace platform::detail {

namespace {

// The mime data Qt's clipboard gives for an offer of another client's is a
// QtWaylandClient::QWaylandMimeData, whose first member, right after QMimeData's own, is
// its offer as a QtWaylandClient::QWaylandAbstractDataOffer. That interface's table, the
// same from Qt 6.4 to 6.8 and on: startReceiving(const QString &mimeType, int fd), which
// asks the compositor to have the owner write the type into the descriptor and flushes,
// then mimeData(), then the destructor. The calls go by the Itanium C++ ABI through that
// table (the object first), as frame.cpp calls Qt's window: a class of ours declared
// alike would be called as one the object is not, which the undefined-behaviour
// sanitizer stops. Each step is checked first, by the dynamic types' names (the table's
// type information is the whole object's) and by the offer's mimeData() giving back the
// same mime data; where any differs, the read is left to Qt.
constexpr std::size_t OfferOffset = sizeof(QMimeData);
constexpr const char *QtsMimeData = "N15QtWaylandClient16QWaylandMimeDataE";
constexpr std::array<const char *, 2> QtsOffers = {
    "N15QtWaylandClient17QWaylandDataOfferE",
    "N15QtWaylandClient31QWaylandPrimarySelectionOfferV1E",
};
using TStartReceiving = void (*)(void *Offer, const QString &MimeType, int Fd);
using TMimeDataOf = QMimeData *(*)(void *Offer);

struct TQtOffer {
  void *Object;
  TStartReceiving StartReceiving;
};

std::optional<TQtOffer> QtsOfferOf(const QMimeData *Data) {
  if (Data == nullptr || std::strcmp(typeid(*Data).name(), QtsMimeData) != 0)
    return std::nullopt;
  void *Offer = nullptr;
  std::memcpy(&Offer, reinterpret_cast<const char *>(Data) + OfferOffset, sizeof Offer);
  if (Offer == nullptr)
    return std::nullopt;
  void *const *Table = nullptr;
  std::memcpy(&Table, Offer, sizeof Table);
  const auto *Type = static_cast<const std::type_info *>(Table[-1]);
  bool Known = false;
  for (const char *Candidate : QtsOffers)
    Known = Known || std::strcmp(Type->name(), Candidate) == 0;
  if (!Known || reinterpret_cast<TMimeDataOf>(Table[1])(Offer) != Data)
    return std::nullopt;
  return TQtOffer{Offer, reinterpret_cast<TStartReceiving>(Table[0])};
}

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(u"wayland");
}

struct TTextType {
  QString MimeType;
  TSelectionTransfer::TEncoding Encoding;
};

// The best text type offered: UTF-8 first (what Wayland's programs write under
// text/plain too), then the X11 names XWayland's programs offer, STRING and TEXT taken as
// Latin-1.
std::optional<TTextType> BestTextType(const QStringList &Types) {
  using TEncoding = TSelectionTransfer::TEncoding;
  static const std::array<std::pair<QLatin1StringView, TEncoding>, 5> Preferred = {{
      {QLatin1StringView("text/plain;charset=utf-8"), TEncoding::Utf8},
      {QLatin1StringView("UTF8_STRING"), TEncoding::Utf8},
      {QLatin1StringView("text/plain"), TEncoding::Utf8},
      {QLatin1StringView("STRING"), TEncoding::Latin1},
      {QLatin1StringView("TEXT"), TEncoding::Latin1},
  }};
  for (const auto &[Wanted, Encoding] : Preferred)
    for (const QString &Type : Types)
      if (QString(Type).remove(u' ').compare(Wanted, Qt::CaseInsensitive) == 0)
        return TTextType{Type, Encoding};
  return std::nullopt;
}

// One transfer: the pipe's read end, watched; the limits, by a timer. A child of the
// caller's context, so it ends, unheard, with it.
class TPipeRead : public QObject {
public:
  TPipeRead(int Fd, TSelectionTransfer::TEncoding Encoding, QObject *Context, TSelectionDone Done)
      : QObject(Context), HasContext(Context != nullptr), Fd(Fd), Done(std::move(Done)),
        Notifier(Fd, QSocketNotifier::Read), Transfer(Encoding, TSelectionTransfer::TClock::now()) {
    connect(&Notifier, &QSocketNotifier::activated, this, &TPipeRead::Readable);
    Limit.setSingleShot(true);
    Limit.setTimerType(Qt::PreciseTimer);
    connect(&Limit, &QTimer::timeout, this, &TPipeRead::LimitReached);
    ArmLimit(TSelectionTransfer::TClock::now());
  }
  ~TPipeRead() override { CloseFd(); }
  TPipeRead(const TPipeRead &) = delete;
  TPipeRead &operator=(const TPipeRead &) = delete;

private:
  // What one wake-up reads at most before the event loop has its turn again: a fast
  // owner of a long text never holds the window for longer than that takes.
  static constexpr qsizetype ReadPerWake = 4 * 1024 * 1024;
  // And what a turn decodes at most once the text is whole (a few milliseconds).
  static constexpr qsizetype DecodePerTurn = 4 * 1024 * 1024;

  void Readable() {
    std::array<char, 64 * 1024> Buffer;
    qsizetype ThisWake = 0;
    while (ThisWake < ReadPerWake) {
      const ssize_t Got = ::read(Fd, Buffer.data(), Buffer.size());
      if (Got > 0) {
        ThisWake += Got;
        if (!Transfer.Append(QByteArrayView(Buffer.data(), Got), TSelectionTransfer::TClock::now()))
          return End(Transfer.Finish());
        continue;
      }
      if (Got == 0)
        return Decode(); // the owner closed its end: the text is whole
      if (errno == EINTR)
        continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        return;
      return End({TSelectionText::TEnd::NoText, QString()});
    }
  }

  // The text decoded a part a turn of the event loop, as it was read: 64 MiB takes some
  // 60 ms to decode, which in one piece, with the field's insertion after it in the same
  // turn, held the window for 150 ms (and over 400 ms on a loaded machine).
  void Decode() {
    Notifier.setEnabled(false);
    Limit.stop();
    CloseFd();
    if (std::optional<TSelectionText> Read = Transfer.FinishSome(DecodePerTurn))
      return End(std::move(*Read));
    QTimer::singleShot(0, this, &TPipeRead::Decode);
  }

  void LimitReached() {
    const auto Now = TSelectionTransfer::TClock::now();
    if (Transfer.Expired(Now))
      return End({TSelectionText::TEnd::TimedOut, QString()});
    ArmLimit(Now);
  }

  // The timer is set for the deadline as it stands; progress since only moves it later,
  // which the timeout finds and sets again.
  void ArmLimit(TSelectionTransfer::TClock::time_point Now) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Transfer.Deadline() - Now);
    Limit.start(std::max(Left, std::chrono::milliseconds(0)));
  }

  // Done, once; it may destroy the context (and so this), so nothing is touched after.
  void End(TSelectionText Read) {
    Notifier.setEnabled(false);
    Limit.stop();
    CloseFd();
    TSelectionDone Call = std::move(Done);
    const QPointer<QObject> Context = parent();
    setParent(nullptr);
    deleteLater();
    if ((Context != nullptr || !HasContext) && Call)
      Call(std::move(Read));
  }

  void CloseFd() {
    if (Fd >= 0)
      ::close(Fd);
    Fd = -1;
  }

  bool HasContext;
  int Fd;
  TSelectionDone Done;
  QSocketNotifier Notifier;
  QTimer Limit;
  TSelectionTransfer Transfer;
};

// Asks Qt's offer behind Data for Type into a pipe of ours, read from the event loop;
// false where the offer is not found (the read is then Qt's).
bool Receive(const QMimeData *Data, const TTextType &Type, QObject *Context, TSelectionDone &Done) {
  const std::optional<TQtOffer> Offer = QtsOfferOf(Data);
  if (!Offer) {
    // Qt's offer is not where it was: Qt's own read, which waits, and a line that says so.
    static bool Said = false;
    if (!std::exchange(Said, true))
      qWarning(
          "md5text: Qt's Wayland clipboard offer was not found; the clipboard and drops are read "
          "through Qt, which stops the window while the owner writes");
    return false;
  }
  int Fds[2];
  // Only our end reads without blocking: the owner's end shares the flags of the same
  // open file, and an owner that writes as a blocking descriptor allows must get one.
  if (::pipe2(Fds, O_CLOEXEC) != 0) {
    Done({TSelectionText::TEnd::NoText, QString()});
    return true;
  }
  if (::fcntl(Fds[0], F_SETFL, O_NONBLOCK) != 0) {
    ::close(Fds[0]);
    ::close(Fds[1]);
    Done({TSelectionText::TEnd::NoText, QString()});
    return true;
  }
  // A larger pipe (where the system allows it) wakes the window less often for a long
  // text; the default's 64 KiB still works.
  static_cast<void>(::fcntl(Fds[0], F_SETPIPE_SZ, 1024 * 1024));
  Offer->StartReceiving(Offer->Object, Type.MimeType, Fds[1]);
  ::close(Fds[1]); // the request carries a copy: the owner's is the only writer left
  ReadPipe(Fds[0], Type.Encoding, Context, std::move(Done));
  return true;
}

} // namespace

void ReadPipe(int Fd, TSelectionTransfer::TEncoding Encoding, QObject *Context,
              TSelectionDone Done) {
  new TPipeRead(Fd, Encoding, Context, std::move(Done));
}

bool ReadSelectionWayland(QClipboard::Mode Mode, QObject *Context, TSelectionDone &Done) {
  if (!OnWayland() || Mode == QClipboard::FindBuffer)
    return false;
  QClipboard *Clipboard = QGuiApplication::clipboard();
  // This program's own text: Qt answers from the process, with no round trip.
  if (Mode == QClipboard::Clipboard ? Clipboard->ownsClipboard() : Clipboard->ownsSelection())
    return false;
  const QMimeData *Data = Clipboard->mimeData(Mode);
  const auto Type = Data != nullptr ? BestTextType(Data->formats()) : std::nullopt;
  if (!Type) {
    Done({TSelectionText::TEnd::NoText, QString()});
    return true;
  }
  return Receive(Data, *Type, Context, Done);
}

bool ReadDroppedWayland(const QMimeData &Data, QObject *Context, TSelectionDone &Done) {
  if (!OnWayland())
    return false;
  const auto Type = BestTextType(Data.formats());
  if (!Type) {
    Done({TSelectionText::TEnd::NoText, QString()});
    return true;
  }
  return Receive(&Data, *Type, Context, Done);
}

std::optional<bool> SelectionHasOwnerWayland(QClipboard::Mode Mode) {
  if (!OnWayland())
    return std::nullopt;
  QClipboard *Clipboard = QGuiApplication::clipboard();
  if (Mode == QClipboard::Clipboard ? Clipboard->ownsClipboard() : Clipboard->ownsSelection())
    return true;
  // Qt holds the current offer's types from the compositor's events: no transfer.
  const QMimeData *Data = Clipboard->mimeData(Mode);
  return Data != nullptr && !Data->formats().isEmpty();
}

} // namespace platform::detail
