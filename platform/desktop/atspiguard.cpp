#include "platform/desktop/atspiguard.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaMethod>
#include <QMetaType>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <cstring>

// Qt's AT-SPI bridge (atspiadaptor.cpp, checked on Qt 6.4.2 and 6.8.2) is one object for
// every accessible, a QDBusVirtualObject at /org/a11y/atspi/accessible and all below it on
// the accessibility bus's connection, which Qt names "a11y". It reads each call's
// arguments by position without counting them (a call short of arguments crashes the
// program), sizes InsertText's string to the length named, and loops from one offset to
// the other in GetRangeExtents (2^31 never ends). A libdbus filter cannot come before it:
// Qt adds its own filter when it opens the connection, and that filter takes every method
// call. So the checker here is a virtual object of its own registered at that path, and
// Qt's, which can then no longer register there, gets the calls the checker passes on.
//
// The checker must be there before any call can reach Qt's object: Qt's D-Bus thread
// picks the object for a call when the call arrives, so one that arrived while Qt's
// object stood alone would go to it even after the checker replaced it. Qt registers its
// object in its bridge's slot enabledChanged(bool), called from its connection object's
// signal of that name once the connection is open, or (Qt 6.8) from a timer set when the
// connection was opened while Qt started. The checker's own slot is connected to that
// signal ahead of the bridge's, and it registers at once where the connection is open
// already: either way before the bridge's slot runs.

namespace platform {
namespace {

// A range of text as Text.GetBoundedRanges answers it: start, end, text, attributes.
struct TTextRange {
  int Start = 0, End = 0;
  QString Text;
  QDBusVariant Attributes;
};

QDBusArgument &operator<<(QDBusArgument &Argument, const TTextRange &Range) {
  Argument.beginStructure();
  Argument << Range.Start << Range.End << Range.Text << Range.Attributes;
  Argument.endStructure();
  return Argument;
}

const QDBusArgument &operator>>(const QDBusArgument &Argument, TTextRange &Range) {
  Argument.beginStructure();
  Argument >> Range.Start >> Range.End >> Range.Text >> Range.Attributes;
  Argument.endStructure();
  return Argument;
}

} // namespace
} // namespace platform

Q_DECLARE_METATYPE(platform::TTextRange)

namespace platform {
namespace {

constexpr const char *ObjectPath = "/org/a11y/atspi/accessible";
constexpr const char *RootPath = "/org/a11y/atspi/accessible/root";
constexpr const char *PropertiesInterface = "org.freedesktop.DBus.Properties";

// What an argument is, as a letter in a method's kinds (one for each in its signature):
//   - as it is; o an offset into the text; e a range's end offset, where a negative one
//   means the end of the text; n the number of characters of the string before it to
//   insert (negative: all of it); c a coordinate.
struct TMethod {
  const char *Member;
  const char *Signature;
  const char *Kinds;
};

// A property, read through Properties.Get; Type is the D-Bus type Properties.Set takes
// for it, where Qt's bridge sets it.
struct TProperty {
  const char *Name;
  const char *Type;
};

struct TInterface {
  const char *Name;
  std::initializer_list<TMethod> Methods;
  std::initializer_list<TProperty> Properties;
};

// Every method and property Qt's bridge answers (6.4 and 6.8: 6.8 adds Selection,
// TableCell, GetStringAtOffset, ScrollSubstringTo, HelpText and AccessibleId; a call one
// Qt does not answer gets its error from it), with AT-SPI's signatures.
const TInterface Interfaces[] = {
    {"org.a11y.atspi.Accessible",
     {{"GetChildAtIndex", "i", "-"},
      {"GetChildren", "", ""},
      {"GetIndexInParent", "", ""},
      {"GetRelationSet", "", ""},
      {"GetRole", "", ""},
      {"GetRoleName", "", ""},
      {"GetLocalizedRoleName", "", ""},
      {"GetState", "", ""},
      {"GetAttributes", "", ""},
      {"GetApplication", "", ""},
      {"GetInterfaces", "", ""}},
     {{"Name", nullptr},
      {"Description", nullptr},
      {"Parent", nullptr},
      {"ChildCount", nullptr},
      {"HelpText", nullptr},
      {"AccessibleId", nullptr}}},
    {"org.a11y.atspi.Application",
     {{"GetLocale", "u", "-"}},
     {{"ToolkitName", nullptr}, {"Version", nullptr}, {"Id", "i"}}},
    {"org.a11y.atspi.Component",
     {{"Contains", "iiu", "cc-"},
      {"GetAccessibleAtPoint", "iiu", "cc-"},
      {"GetExtents", "u", "-"},
      {"GetPosition", "u", "-"},
      {"GetSize", "", ""},
      {"GetLayer", "", ""},
      {"GetMDIZOrder", "", ""},
      {"GrabFocus", "", ""},
      {"GetAlpha", "", ""},
      {"SetExtents", "iiiiu", "cccc-"},
      {"SetPosition", "iiu", "cc-"},
      {"SetSize", "ii", "cc"}},
     {}},
    {"org.a11y.atspi.Action",
     {{"GetDescription", "i", "-"},
      {"GetName", "i", "-"},
      {"GetKeyBinding", "i", "-"},
      {"GetActions", "", ""},
      {"DoAction", "i", "-"}},
     {{"NActions", nullptr}}},
    {"org.a11y.atspi.Text",
     {{"AddSelection", "ii", "oe"},
      {"GetAttributeRun", "ib", "o-"},
      {"GetAttributeValue", "is", "o-"},
      {"GetAttributes", "i", "o"},
      {"GetBoundedRanges", "iiiiuuu", "cccc---"},
      {"GetCharacterAtOffset", "i", "o"},
      {"GetCharacterExtents", "iu", "o-"},
      {"GetDefaultAttributeSet", "", ""},
      {"GetDefaultAttributes", "", ""},
      {"GetNSelections", "", ""},
      {"GetOffsetAtPoint", "iiu", "cc-"},
      {"GetRangeExtents", "iiu", "oe-"},
      {"GetSelection", "i", "-"},
      {"GetStringAtOffset", "iu", "o-"},
      {"GetText", "ii", "oe"},
      {"GetTextAfterOffset", "iu", "o-"},
      {"GetTextAtOffset", "iu", "o-"},
      {"GetTextBeforeOffset", "iu", "o-"},
      {"RemoveSelection", "i", "-"},
      {"ScrollSubstringTo", "iiu", "oe-"},
      {"SetCaretOffset", "i", "o"},
      {"SetSelection", "iii", "-oe"}},
     {{"CaretOffset", nullptr}, {"CharacterCount", nullptr}}},
    {"org.a11y.atspi.EditableText",
     {{"SetTextContents", "s", "-"},
      {"InsertText", "isi", "o-n"},
      {"CopyText", "ii", "oe"},
      {"CutText", "ii", "oe"},
      {"DeleteText", "ii", "oe"},
      {"PasteText", "i", "o"}},
     {}},
    {"org.a11y.atspi.Value",
     {},
     {{"CurrentValue", "d"},
      {"MaximumValue", nullptr},
      {"MinimumIncrement", nullptr},
      {"MinimumValue", nullptr}}},
    {"org.a11y.atspi.Table",
     {{"GetAccessibleAt", "ii", "--"},     {"GetIndexAt", "ii", "--"},
      {"GetRowAtIndex", "i", "-"},         {"GetColumnAtIndex", "i", "-"},
      {"GetRowDescription", "i", "-"},     {"GetColumnDescription", "i", "-"},
      {"GetRowExtentAt", "ii", "--"},      {"GetColumnExtentAt", "ii", "--"},
      {"GetRowHeader", "i", "-"},          {"GetColumnHeader", "i", "-"},
      {"GetSelectedRows", "", ""},         {"GetSelectedColumns", "", ""},
      {"IsRowSelected", "i", "-"},         {"IsColumnSelected", "i", "-"},
      {"IsSelected", "ii", "--"},          {"AddRowSelection", "i", "-"},
      {"AddColumnSelection", "i", "-"},    {"RemoveRowSelection", "i", "-"},
      {"RemoveColumnSelection", "i", "-"}, {"GetRowColumnExtentsAtIndex", "i", "-"}},
     {{"NRows", nullptr},
      {"NColumns", nullptr},
      {"Caption", nullptr},
      {"Summary", nullptr},
      {"NSelectedRows", nullptr},
      {"NSelectedColumns", nullptr}}},
    {"org.a11y.atspi.TableCell",
     {{"GetRowHeaderCells", "", ""},
      {"GetColumnHeaderCells", "", ""},
      {"GetRowColumnSpan", "", ""}},
     {{"ColumnSpan", nullptr}, {"Position", nullptr}, {"RowSpan", nullptr}, {"Table", nullptr}}},
    {"org.a11y.atspi.Selection",
     {{"GetSelectedChild", "i", "-"},
      {"SelectChild", "i", "-"},
      {"DeselectSelectedChild", "i", "-"},
      {"IsChildSelected", "i", "-"},
      {"SelectAll", "", ""},
      {"ClearSelection", "", ""},
      {"DeselectChild", "i", "-"}},
     {{"NSelectedChildren", nullptr}}},
};

const TInterface *InterfaceNamed(const QString &Name) {
  for (const TInterface &Interface : Interfaces)
    if (Name == QLatin1StringView(Interface.Name))
      return &Interface;
  return nullptr;
}

// No window is anywhere near 2^30 pixels; adding a window's position to such a
// coordinate cannot overflow.
constexpr int CoordinateLimit = 1 << 30;

// The string's first Count UTF-16 units, without the first half of a pair cut in two.
int LengthWithin(const QString &Text, int Count) {
  if (Count < 0 || Count >= Text.size())
    return int(std::min<qsizetype>(Text.size(), INT_MAX));
  if (Count > 0 && Text.at(Count - 1).isHighSurrogate() && Text.at(Count).isLowSurrogate())
    --Count;
  return Count;
}

void Clamp(const char *Kinds, QVariantList &Arguments, const std::function<int()> &TextLength) {
  std::optional<int> Length;
  const auto Text = [&] {
    if (!Length)
      Length = std::max(TextLength(), 0);
    return *Length;
  };
  for (qsizetype Index = 0; Kinds[Index] != '\0'; ++Index) {
    QVariant &Argument = Arguments[Index];
    const int Value = Argument.toInt();
    switch (Kinds[Index]) {
    case 'o':
      Argument = std::clamp(Value, 0, Text());
      break;
    case 'e':
      Argument = Value < 0 ? Text() : std::min(Value, Text());
      break;
    case 'n':
      Argument = LengthWithin(Arguments[Index - 1].toString(), Value);
      break;
    case 'c':
      Argument = std::clamp(Value, -CoordinateLimit, CoordinateLimit);
      break;
    default:
      break;
    }
  }
}

// GetRangeExtents(Start, End) within the text: Qt's bridge unites the rectangles of the
// characters Start to End, End's too, starting from Start's. Only the laid-out ones,
// [first, end), have a rectangle, so the same union comes of one character before them
// (which has none, where Start is before them) to their end; where none of the range is
// laid out, of Start and the character after it, neither laid out. A range that Qt's
// bridge answers as empty (End at or before Start) is left as it is.
void NarrowToLaidOut(QVariantList &Arguments,
                     const std::function<std::optional<std::pair<int, int>>()> &LaidOut) {
  const int Start = Arguments[0].toInt(), End = Arguments[1].toInt();
  if (End <= Start)
    return;
  const std::optional<std::pair<int, int>> Shown = LaidOut();
  if (!Shown)
    return;
  const int From = std::max(Start, Shown->first - 1), To = std::min(End, Shown->second);
  const bool Meets = From < To;
  Arguments[0] = Meets ? From : Start;
  Arguments[1] = Meets ? To : Start + 1;
}

// Properties.Get(interface, name), Set(interface, name, value), GetAll(interface).
TAtSpiVerdict CheckProperty(const QString &Member, const QString &Signature,
                            const QVariantList &Arguments) {
  const bool Get = Member == u"Get", Set = Member == u"Set";
  if (Member == u"GetAll")
    return Signature == u"s" ? TAtSpiVerdict::NotSupported : TAtSpiVerdict::InvalidArgs;
  if (!Get && !Set)
    return TAtSpiVerdict::UnknownMethod;
  if (Signature != (Get ? u"ss" : u"ssv"))
    return TAtSpiVerdict::InvalidArgs;
  const TInterface *Interface = InterfaceNamed(Arguments[0].toString());
  if (Interface == nullptr)
    return TAtSpiVerdict::UnknownInterface;
  const QString Name = Arguments[1].toString();
  const auto Property =
      std::find_if(Interface->Properties.begin(), Interface->Properties.end(),
                   [&](const TProperty &Each) { return Name == QLatin1StringView(Each.Name); });
  if (Property == Interface->Properties.end())
    return TAtSpiVerdict::UnknownMethod;
  if (Get)
    return TAtSpiVerdict::Forward;
  if (Property->Type == nullptr)
    return TAtSpiVerdict::ReadOnly;
  const QVariant Value = qvariant_cast<QDBusVariant>(Arguments[2]).variant();
  const char *Type = QDBusMetaType::typeToSignature(Value.metaType());
  return Type != nullptr && std::strcmp(Type, Property->Type) == 0 ? TAtSpiVerdict::Forward
                                                                   : TAtSpiVerdict::InvalidArgs;
}

TAccessiblePaste AccessiblePaste;
TAccessibleLaidOut AccessibleLaidOut;

// The accessible a path names, as Qt's bridge finds it.
QAccessibleInterface *AccessibleAt(const QString &Path) {
  if (Path == QLatin1StringView(RootPath))
    return QAccessible::queryAccessibleInterface(qApp);
  const QLatin1StringView Prefix(ObjectPath);
  if (!Path.startsWith(Prefix) || Path.size() <= Prefix.size() + 1 || Path[Prefix.size()] != u'/')
    return nullptr;
  bool Number = false;
  const QAccessible::Id Id = Path.mid(Prefix.size() + 1).toUInt(&Number);
  return Number ? QAccessible::accessibleInterface(Id) : nullptr;
}

int TextLengthOf(QAccessibleInterface &Accessible) {
  if (QAccessibleTextInterface *Text = Accessible.textInterface())
    return Text->characterCount();
  // Qt's bridge edits an object without a text interface through its value.
  return int(std::min<qsizetype>(Accessible.text(QAccessible::Value).size(), INT_MAX));
}

class TAtSpiGuard : public QDBusVirtualObject {
  Q_OBJECT
public:
  explicit TAtSpiGuard(QObject *Bridge) : QDBusVirtualObject(qApp), Bridge(Bridge) {}

  QString introspect(const QString &Path) const override {
    QDBusVirtualObject *Qts = Target();
    return Qts != nullptr ? Qts->introspect(Path) : QString();
  }

  bool handleMessage(const QDBusMessage &Message, const QDBusConnection &Connection) override {
    QDBusVirtualObject *Qts = Target();
    QAccessibleInterface *Accessible = AccessibleAt(Message.path());
    // What Qt's bridge does not find, it does not answer, and the D-Bus layer says so.
    if (Qts == nullptr || Accessible == nullptr || !Accessible->isValid())
      return false;
    QVariantList Arguments = Message.arguments();
    const TAtSpiObject Object{[&] { return TextLengthOf(*Accessible); },
                              [&]() -> std::optional<std::pair<int, int>> {
                                if (AccessibleLaidOut)
                                  return AccessibleLaidOut(*Accessible);
                                return std::nullopt;
                              }};
    const TAtSpiVerdict Verdict = CheckAtSpiCall(Message.interface(), Message.member(),
                                                 Message.signature(), Arguments, Object);
    switch (Verdict) {
    case TAtSpiVerdict::NoRanges: {
      // Qt's bridge has no ranges to give, and its reply's type (6.4.2 and 6.8.2) is not
      // one its D-Bus layer can send: the caller would wait for its timeout.
      static const bool Registered = [] {
        qDBusRegisterMetaType<TTextRange>();
        qDBusRegisterMetaType<QList<TTextRange>>();
        return true;
      }();
      static_cast<void>(Registered);
      Connection.send(Message.createReply(QVariant::fromValue(QList<TTextRange>())));
      return true;
    }
    case TAtSpiVerdict::Paste:
      if (AccessiblePaste)
        if (const std::optional<bool> Pasted = AccessiblePaste(*Accessible, Arguments[0].toInt())) {
          Connection.send(Message.createReply(*Pasted));
          return true;
        }
      [[fallthrough]];
    case TAtSpiVerdict::Forward: {
      // A copy shares the message's data, so this changes it for the D-Bus layer too; it
      // reads only the message's sender and serial from here on, to reply.
      QDBusMessage Clamped = Message;
      Clamped.setArguments(Arguments);
      return Qts->handleMessage(Clamped, Connection);
    }
    case TAtSpiVerdict::PassOn:
      return false;
    case TAtSpiVerdict::InvalidArgs:
      return Refuse(Message, Connection, QDBusError::InvalidArgs,
                    QStringLiteral("%1.%2 does not take (%3)")
                        .arg(Message.interface(), Message.member(), Message.signature()));
    case TAtSpiVerdict::UnknownInterface:
      return Refuse(Message, Connection, QDBusError::UnknownInterface,
                    QStringLiteral("No such interface"));
    case TAtSpiVerdict::UnknownMethod:
      return Refuse(Message, Connection, QDBusError::UnknownMethod,
                    QStringLiteral("No such method or property"));
    case TAtSpiVerdict::ReadOnly:
      return Refuse(Message, Connection, QDBusError::PropertyReadOnly,
                    QStringLiteral("The property is read-only"));
    case TAtSpiVerdict::NotSupported:
      return Refuse(Message, Connection, QDBusError::NotSupported,
                    QStringLiteral("Properties are read one at a time"));
    }
    return false;
  }

public slots:
  // Registers the checker on the accessibility bus's connection, where it is open.
  void Register() {
    QDBusConnection Bus(QStringLiteral("a11y"));
    if (!Bus.isConnected())
      return;
    const QString Path = QLatin1StringView(ObjectPath);
    QObject *There = Bus.objectRegisteredAt(Path);
    if (There == this)
      return;
    if (There != nullptr) // Qt's, registered before the checker could go first
      Bus.unregisterObject(Path);
    Bus.registerVirtualObject(Path, this, QDBusConnection::SubPath);
  }

private:
  static bool Refuse(const QDBusMessage &Message, const QDBusConnection &Connection,
                     QDBusError::ErrorType Error, const QString &Text) {
    Connection.send(Message.createErrorReply(Error, Text));
    return true;
  }

  // Qt's object, which its bridge creates as its child after the checker is registered.
  QDBusVirtualObject *Target() const {
    if (Found.isNull() && !Bridge.isNull())
      for (QObject *Child : Bridge->children())
        if (auto *Object = qobject_cast<QDBusVirtualObject *>(Child); Object && Object != this)
          Found = Object;
    return Found.data();
  }

  QPointer<QObject> Bridge;
  mutable QPointer<QDBusVirtualObject> Found;
};

TAtSpiGuard *Guard = nullptr;
bool First = false;

} // namespace

TAtSpiVerdict CheckAtSpiCall(const QString &Interface, const QString &Member,
                             const QString &Signature, QVariantList &Arguments,
                             const TAtSpiObject &Object) {
  if (Interface.isEmpty() || Interface == u"org.freedesktop.DBus.Introspectable")
    return Member == u"Introspect" && Signature.isEmpty() ? TAtSpiVerdict::PassOn
                                                          : TAtSpiVerdict::UnknownMethod;
  if (Interface == QLatin1StringView(PropertiesInterface))
    return CheckProperty(Member, Signature, Arguments);
  const TInterface *Named = InterfaceNamed(Interface);
  if (Named == nullptr)
    return TAtSpiVerdict::UnknownInterface;
  const auto Method =
      std::find_if(Named->Methods.begin(), Named->Methods.end(),
                   [&](const TMethod &Each) { return Member == QLatin1StringView(Each.Member); });
  if (Method == Named->Methods.end())
    return TAtSpiVerdict::UnknownMethod;
  if (Signature != QLatin1StringView(Method->Signature))
    return TAtSpiVerdict::InvalidArgs;
  Clamp(Method->Kinds, Arguments, Object.TextLength);
  if (Member == u"GetRangeExtents" && Object.LaidOut)
    NarrowToLaidOut(Arguments, Object.LaidOut);
  if (Member == u"PasteText")
    return TAtSpiVerdict::Paste;
  return Member == u"GetBoundedRanges" ? TAtSpiVerdict::NoRanges : TAtSpiVerdict::Forward;
}

bool GuardAtSpiCalls(QObject *Bridge, QObject *Link) {
  if (Guard != nullptr || Bridge == nullptr || Link == nullptr)
    return First;
  Guard = new TAtSpiGuard(Bridge);
  // Qt's two objects are private, so their signal and slot are known by their meta-data
  // only (as WatchForScreenReader found them); the checker's slot is its own.
  const auto MethodOf = [](const QMetaObject &Meta, int Index) {
    return Index >= 0 ? Meta.method(Index) : QMetaMethod();
  };
  const QMetaMethod Enabled =
      MethodOf(*Link->metaObject(), Link->metaObject()->indexOfSignal("enabledChanged(bool)"));
  const QMetaMethod Registers =
      MethodOf(*Bridge->metaObject(), Bridge->metaObject()->indexOfSlot("enabledChanged(bool)"));
  const QMetaMethod Ours = MethodOf(TAtSpiGuard::staticMetaObject,
                                    TAtSpiGuard::staticMetaObject.indexOfSlot("Register()"));
  // The checker's slot goes before the bridge's: slots run in the order connected.
  First = Enabled.isValid() && Registers.isValid() &&
          QObject::disconnect(Link, Enabled, Bridge, Registers);
  if (Enabled.isValid())
    QObject::connect(Link, Enabled, Guard, Ours);
  if (First)
    QObject::connect(Link, Enabled, Bridge, Registers);
  Guard->Register();
  return First;
}

bool AtSpiCallsGuarded() {
  return First;
}

void SetAccessiblePaste(TAccessiblePaste Paste) {
  AccessiblePaste = std::move(Paste);
}

void SetAccessibleLaidOut(TAccessibleLaidOut LaidOut) {
  AccessibleLaidOut = std::move(LaidOut);
}

} // namespace platform

#include "atspiguard.moc"
