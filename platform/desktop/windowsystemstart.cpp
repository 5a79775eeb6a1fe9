#include "platform/desktop/windowsystemstart.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct THeld {
  QtMsgType Type;
  QByteArray Category;
  QString Text;
  // Asked for by us, not by the user's logging rules: never passed on.
  bool Ours = false;
};

QtMessageHandler Previous = nullptr;
QLoggingCategory::CategoryFilter PreviousFilter = nullptr;
std::mutex Mutex;
std::vector<THeld> Held;
// Whether the user's own rules show the library loader's debug messages.
bool LoaderShown = false;

// Qt's library loader says why a plugin's file would not load (a library it needs is
// missing, say) only as a debug message; a plugin that fails so is otherwise reported
// as "found" and nothing more. (Qt 6.4.2.)
constexpr char LoaderCategory[] = "qt.core.library";

const QString NoDisplay =
    QStringLiteral("no display (DISPLAY/WAYLAND_DISPLAY unset or unreachable)");

QString OneLine(const QString &Text) {
  return Text.simplified();
}

// What each platform plugin Qt tried made of it, read from its messages in order: a
// plugin's own complaints come before Qt's line saying it failed. The wording matched
// below is Qt 6.4.2's; e2e.start-errors fails for each case whose words stop matching.
struct TAttempt {
  QString Plugin;
  bool Found = true;
  QStringList Said;
};

struct TStartLog {
  std::vector<TAttempt> Attempts;
  // What was said after the last attempt: the platform's last words before a fatal error.
  QStringList Pending;
};

TStartLog Read(const std::vector<THeld> &Messages) {
  static const QRegularExpression NotFound(
      QString::fromLatin1(R"re(^Could not find the Qt platform plugin "([^"]*)")re"));
  static const QRegularExpression NotLoaded(QString::fromLatin1(
      R"re(^Could not load the Qt platform plugin "([^"]*)".*even though it was found)re"));
  static const QRegularExpression CannotLoad(QString::fromLatin1(R"re( cannot load: (.*)$)re"));
  TStartLog Log;
  for (const THeld &Message : Messages) {
    if (const auto Match = NotFound.match(Message.Text); Match.hasMatch()) {
      Log.Attempts.push_back({Match.captured(1), false, {}});
      Log.Pending.clear();
    } else if (const auto Match = NotLoaded.match(Message.Text); Match.hasMatch()) {
      Log.Attempts.push_back({Match.captured(1), true, Log.Pending});
      Log.Pending.clear();
    } else if (Message.Category == LoaderCategory) {
      if (const auto Match = CannotLoad.match(Message.Text); Match.hasMatch())
        Log.Pending.push_back(OneLine(Match.captured(1)));
    } else if (Message.Type != QtDebugMsg && Message.Type != QtInfoMsg) {
      Log.Pending.push_back(OneLine(Message.Text));
    }
  }
  return Log;
}

// A plugin that reached no display server: libxcb's or libwayland's connection failed.
bool FoundNoDisplay(const TAttempt &Attempt) {
  return std::any_of(Attempt.Said.begin(), Attempt.Said.end(), [](const QString &Line) {
    return Line.startsWith(u"could not connect to display") ||
           Line.startsWith(u"Failed to create wl_display");
  });
}

QString Quoted(const QStringList &Names) {
  QStringList Each;
  for (const QString &Name : Names)
    Each.push_back(QLatin1Char('"') + Name + QLatin1Char('"'));
  return Each.join(u" or ");
}

// Why no window can be opened, from what Qt said on its way to giving up and its last,
// fatal word (which lists the plugins there are when none could start).
QString Diagnose(const std::vector<THeld> &Messages, const QString &Fatal) {
  const TStartLog Log = Read(Messages);
  QStringList Missing;
  for (const TAttempt &Attempt : Log.Attempts)
    if (!Attempt.Found)
      Missing.push_back(Attempt.Plugin);
  // A plugin asked for that is not installed is the fault to fix, whatever else failed.
  if (!Missing.isEmpty()) {
    static const QRegularExpression Available(
        QString::fromLatin1(R"re(Available platform plugins are: (.*)\.)re"));
    const auto Match = Available.match(OneLine(Fatal));
    return QStringLiteral("no Qt platform plugin %1 (%2)")
        .arg(Quoted(Missing), Match.hasMatch() ? QStringLiteral("available: ") + Match.captured(1)
                                               : QStringLiteral("none available"));
  }
  if (!Log.Attempts.empty() &&
      std::all_of(Log.Attempts.begin(), Log.Attempts.end(), FoundNoDisplay))
    return NoDisplay;
  for (const TAttempt &Attempt : Log.Attempts)
    if (!FoundNoDisplay(Attempt))
      return QStringLiteral("the Qt platform plugin \"%1\" failed").arg(Attempt.Plugin) +
             (Attempt.Said.isEmpty() ? QString() : QStringLiteral(": ") + Attempt.Said.join(u"; "));
  // The platform plugin itself gave up: its words, and the last one.
  QStringList Said = Log.Pending;
  Said.push_back(OneLine(Fatal));
  return Said.join(u"; ");
}

[[noreturn]] void Fail(const QString &Why) {
  std::fprintf(stderr, "cannot open a window: %s\n", qUtf8Printable(Why));
  std::_Exit(EXIT_FAILURE);
}

void Pass(const THeld &Message) {
  if (Message.Ours)
    return;
  const QMessageLogContext Context(nullptr, 0, nullptr, Message.Category.constData());
  Previous(Message.Type, Context, Message.Text);
}

} // namespace

TWindowSystemStart::TWindowSystemStart() {
  Previous = qInstallMessageHandler(Hold);
  PreviousFilter = QLoggingCategory::installFilter(Filter);
}

TWindowSystemStart::~TWindowSystemStart() {
  QLoggingCategory::installFilter(PreviousFilter);
  qInstallMessageHandler(Previous);
  const std::lock_guard<std::mutex> Lock(Mutex);
  for (const THeld &Message : Held)
    Pass(Message);
  Held.clear();
}

void TWindowSystemStart::Filter(QLoggingCategory *Category) {
  if (PreviousFilter != nullptr)
    PreviousFilter(Category);
  if (qstrcmp(Category->categoryName(), LoaderCategory) == 0) {
    LoaderShown = Category->isDebugEnabled();
    Category->setEnabled(QtDebugMsg, true);
  }
}

void TWindowSystemStart::Hold(QtMsgType Type, const QMessageLogContext &Context,
                              const QString &Text) {
  const std::lock_guard<std::mutex> Lock(Mutex);
  const QByteArray Category(Context.category != nullptr ? Context.category : "default");
  if (Type == QtFatalMsg)
    Fail(Diagnose(Held, Text));
  // Qt's Wayland plugin (6.4.2) ends the process itself, right after saying this, when
  // the socket it connected to is no compositor or hangs up: say it while we can.
  if (Text.startsWith(u"The Wayland connection broke") ||
      Text.startsWith(u"The Wayland connection experienced a fatal error"))
    Fail(OneLine(Text));
  const bool Ours = Category == LoaderCategory && Type == QtDebugMsg && !LoaderShown;
  if (Ours && !Text.contains(u" cannot load: "))
    return;
  Held.push_back({Type, Category, Text, Ours});
}

} // namespace platform
