#include "platform/desktop/screenreaderwatch.h"

#include "platform/desktop/atspiguard.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Qt's hooks for tools that follow every object (qhooks_p.h): a version, the table's size,
// Qt's version, then the callbacks for an object added and removed.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace platform {
namespace {

enum : int { HookDataSize = 1, AddQObject = 3, RemoveQObject = 4 };

// The objects this thread creates while Qt starts its accessibility, kept only for that
// moment. Qt's D-Bus thread may delete some of them at any time, even during the search,
// and creates objects of its own, which are not recorded: the one looked for is made on
// the thread that starts accessibility. The hooks stay installed once the search is over,
// doing nothing: a thread that read a hook just before it was put back could otherwise call
// the null one put back.
std::mutex CreatedLock;
std::vector<QObject *> Created;
std::atomic<bool> Recording = false;
std::thread::id Starter;
quintptr PreviousAdd = 0, PreviousRemove = 0;

void Added(QObject *Object) {
  if (Recording && std::this_thread::get_id() == Starter) {
    const std::lock_guard Lock(CreatedLock);
    Created.push_back(Object);
  }
  if (PreviousAdd != 0)
    reinterpret_cast<void (*)(QObject *)>(PreviousAdd)(Object);
}

// Called near the end of ~QObject, before the memory goes: an object deleted during the
// search waits here until the search has read it.
void Removed(QObject *Object) {
  if (Recording) {
    const std::lock_guard Lock(CreatedLock);
    Created.erase(std::remove(Created.begin(), Created.end(), Object), Created.end());
  }
  if (PreviousRemove != 0)
    reinterpret_cast<void (*)(QObject *)>(PreviousRemove)(Object);
}

// Qt 6.4's AT-SPI bridge reads org.a11y.Status when the accessibility bus appears and
// never again (its D-Bus layer had no property-change notification then): a screen
// reader that starts later, and sets IsEnabled, is not heard. The object that reads the
// status (class DBusConnection, slot serviceRegistered(), checked on Qt 6.4.2) is private
// and has no parent, so it is found among the objects created while Qt starts its
// accessibility. Later Qt versions subscribe to the status themselves.
constexpr const char *ReadStatus = "serviceRegistered()";

// The accessibility bus's properties as a proxy whose D-Bus signal is a Qt signal, so it
// can be connected by function pointer. No service named: naming org.a11y.Bus would make
// Qt ask the bus for its owner now, a round trip at every start; any sender is heard.
class TBusProperties : public QDBusAbstractInterface {
  Q_OBJECT
public:
  explicit TBusProperties(QObject *Parent)
      : QDBusAbstractInterface(QString(), QStringLiteral("/org/a11y/bus"),
                               "org.freedesktop.DBus.Properties", QDBusConnection::sessionBus(),
                               Parent) {}
signals:
  void PropertiesChanged(const QString &Interface, const QVariantMap &Changed,
                         const QStringList &Invalidated);
};

void TellReader(QObject *Reader) {
  if (Reader != nullptr)
    QMetaObject::invokeMethod(Reader, "serviceRegistered");
}

// Kept for the process's life: ending it would have Qt's D-Bus thread tell the bus to
// drop the subscription, a round trip at every close that the bus makes anyway when the
// connection goes with the process.
class TStatusWatch : public QObject {
public:
  explicit TStatusWatch(QObject *Reader) : Reader(Reader) {
    connect(new TBusProperties(this), &TBusProperties::PropertiesChanged, this,
            [this](const QString &Interface) {
              if (Interface == u"org.a11y.Status")
                TellReader(this->Reader);
            });
    // The status as it is now, read after the subscription and without waiting for it: a
    // screen reader that turned it on between Qt's own reading at start and the
    // subscription is heard too. Qt reads it again, and acts, only where it is on.
    QDBusMessage Get = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    Get << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
    // Where the accessibility bus is not running, no screen reader has turned it on, and
    // asking must not start it: Qt's bridge would then come up on a bus nobody asked for.
    Get.setAutoStartService(false);
    auto *Reply = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(Get), this);
    connect(Reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *Call) {
      const QDBusPendingReply<QDBusVariant> Status = *Call;
      if (Status.isValid() && Status.value().variant().toBool() && !QAccessible::isActive())
        TellReader(this->Reader);
      Call->deleteLater();
    });
  }

private:
  QPointer<QObject> Reader;
};

bool QtFollowsStatus = false;
bool Watching = false;
QPointer<QObject> StatusReader;

void StartStatusWatch();

// The subscription waits for the first window to be shown, so that it costs the start
// nothing (a signal match added through Qt's D-Bus thread, which the main thread waits
// for); where no window is shown on screen, it is made a minute after the start.
class TFirstExpose : public QObject {
public:
  bool eventFilter(QObject *Watched, QEvent *Event) override {
    if (Event->type() == QEvent::Expose && !Seen && Watched->isWindowType() &&
        static_cast<QWindow *>(Watched)->isExposed()) {
      Seen = true;
      QTimer::singleShot(0, qApp, StartStatusWatch);
    }
    return false;
  }

private:
  bool Seen = false;
};
TFirstExpose *WaitingForExpose = nullptr;

void StartStatusWatch() {
  delete WaitingForExpose;
  WaitingForExpose = nullptr;
  static TStatusWatch *Watch = nullptr;
  if (Watch == nullptr && StatusReader)
    Watch = new TStatusWatch(StatusReader);
}

// A screen reader that starts after the program may have looked for the active window
// before Qt's bridge answered, and would then hear nothing until the next key. Once the
// bridge is up, it is told where the focus is (telling it again changes nothing for it).
class TFocusTeller : public QAccessible::ActivationObserver {
public:
  void accessibilityActiveChanged(bool Active) override {
    if (Active)
      QTimer::singleShot(0, qApp, [] {
        if (QWidget *Focus = QApplication::focusWidget(); Focus && QAccessible::isActive()) {
          QAccessibleEvent Event(Focus, QAccessible::Focus);
          QAccessible::updateAccessibility(&Event);
        }
      });
  }
};

} // namespace

void WatchForScreenReader() {
  if (qtHookData[HookDataSize] <= RemoveQObject || qtHookData[AddQObject] == quintptr(&Added))
    return;
  Starter = std::this_thread::get_id();
  PreviousAdd = qtHookData[AddQObject];
  PreviousRemove = qtHookData[RemoveQObject];
  Recording = true;
  qtHookData[AddQObject] = reinterpret_cast<quintptr>(&Added);
  qtHookData[RemoveQObject] = reinterpret_cast<quintptr>(&Removed);
  QAccessible::isActive(); // makes Qt create its accessibility bridge, once

  QObject *Reader = nullptr;
  // Qt's bridge, and its connection object that tells it when to register its AT-SPI
  // object (both Qt 6.4.2 and 6.8.2), for the checker that goes in front of that object.
  QObject *Bridge = nullptr, *Link = nullptr;
  {
    const std::lock_guard Lock(CreatedLock);
    for (QObject *Object : Created) {
      const QMetaObject *Meta = Object->metaObject();
      if (Meta->indexOfMethod(ReadStatus) >= 0)
        Reader = Object;
      else if (Meta->indexOfMethod("checkEnabledState()") >= 0)
        QtFollowsStatus = true; // as Qt 6.8.2 does: it subscribes to the status itself
      if (Meta->indexOfSignal("enabledChanged(bool)") >= 0)
        Link = Object;
      else if (Meta->indexOfSlot("enabledChanged(bool)") >= 0)
        Bridge = Object;
    }
    Created.clear();
    Recording = false;
  }
  GuardAtSpiCalls(Bridge, Link);
  if (Reader != nullptr) {
    StatusReader = Reader;
    Watching = true;
    WaitingForExpose = new TFirstExpose;
    qApp->installEventFilter(WaitingForExpose);
    QTimer::singleShot(60'000, qApp, StartStatusWatch);
  }
  static TFocusTeller FocusTeller;
  QAccessible::installActivationObserver(&FocusTeller);
}

bool ScreenReaderCanStartLater() {
  return Watching || QtFollowsStatus;
}

} // namespace platform

#include "screenreaderwatch.moc"
