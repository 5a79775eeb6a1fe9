#include "platform/desktop/announcement.h"

#include <QAccessible>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {
namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Before Qt 6.8 there is no announcement to send; a screen reader speaks a notification
// that appears instead (Orca 43 reads its role and name: "notification" and the
// message). Each field that announces has one such notification beside it, with nothing
// on the screen; it belongs to the field's accessible object and goes with the field.
class TNotificationAccessible : public QAccessibleInterface {
public:
  explicit TNotificationAccessible(QWidget *Source) : Owner(new QObject(Source)), Source(Source) {}

  bool isValid() const override { return !Source.isNull(); }
  QObject *object() const override { return Owner; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QAccessibleInterface *parent() const override {
    return Source ? QAccessible::queryAccessibleInterface(Source) : nullptr;
  }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QString text(QAccessible::Text Kind) const override {
    return Kind == QAccessible::Name ? Message : QString();
  }
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override { return {}; }

  // Shows Message: a screen reader speaks a notification when it becomes showing.
  void Show(const QString &Text) {
    Message = Text;
    QAccessibleEvent Event(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&Event);
  }

private:
  QObject *Owner; // identifies the notification to Qt, deleted with the field
  QPointer<QWidget> Source;
  QString Message;
};
#endif

} // namespace

void Announce(QWidget *Source, const QString &Message) {
  if (!QAccessible::isActive() || Message.isEmpty())
    return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent Event(Source, Message);
  QAccessible::updateAccessibility(&Event);
#else
  constexpr const char *Key = "md5text.notification";
  auto *Owner = Source->property(Key).value<QObject *>();
  auto *Notification = static_cast<TNotificationAccessible *>(
      Owner ? QAccessible::queryAccessibleInterface(Owner) : nullptr);
  if (Notification == nullptr) {
    Notification = new TNotificationAccessible(Source);
    QAccessible::registerAccessibleInterface(Notification);
    Source->setProperty(Key, QVariant::fromValue(Notification->object()));
  }
  Notification->Show(Message);
#endif
}

} // namespace platform
