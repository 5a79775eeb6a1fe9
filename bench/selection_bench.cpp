// What the X11 primary selection costs the input with a long text selected, each figure
// beside the copy of the selection that Qt's line edit makes at every selection:
//  - Ctrl+A (which offers the selection) until painted, and the RSS it adds;
//  - End (the highlight goes, the offer stays), then a keystroke inside the offered text
//    and a Backspace there, each until painted, against the same with nothing offered;
//  - what another program's paste costs: the offered text read as the X server would
//    ask for it, checked against the text selected.
// Needs an X display (the offscreen platform has no selection): xvfb-run -a.
//
// Usage: selection_bench MEBIBYTES
#include "keys.h"
#include "platform/components/edit.h"
#include "resident.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

double Milliseconds(const QElapsedTimer &Clock) {
  return double(Clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  QApplication App(argc, argv);
  const qsizetype Size = (argc > 1 ? std::atoll(argv[1]) : 16) * 1024 * 1024;
  if (!QGuiApplication::clipboard()->supportsSelection()) {
    std::fprintf(stderr, "selection_bench: this platform has no X selection\n");
    return 1;
  }
  QString Text(Size, u'a');
  for (qsizetype I = 7; I < Size; I += 8)
    Text[I] = u' ';
  platform::TEdit Edit;
  Edit.resize(265, 21);
  Edit.show();
  Edit.setText(Text);
  Edit.setFocus();
  QApplication::processEvents();

  // The same keys in the middle of the text with nothing offered, the gap of the text's
  // buffer moved there first.
  QElapsedTimer Clock;
  Edit.setCursorPosition(Size / 2);
  Key(&Edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  Key(&Edit, Qt::Key_Backspace, Qt::NoModifier);
  Clock.start();
  Key(&Edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  const double TypedAlone = Milliseconds(Clock);
  Clock.start();
  Key(&Edit, Qt::Key_Backspace, Qt::NoModifier);
  const double ErasedAlone = Milliseconds(Clock);

  double Rss = RssBytes();
  Clock.start();
  Key(&Edit, Qt::Key_A, Qt::ControlModifier);
  const double Select = Milliseconds(Clock), SelectRss = RssBytes() - Rss;
  Clock.start();
  const QString QtsCopy = Edit.selectedText(); // what Qt's line edit copies here
  const double Copy = Milliseconds(Clock);

  Clock.start();
  Key(&Edit, Qt::Key_End, Qt::NoModifier);
  const double Deselect = Milliseconds(Clock);
  Edit.setCursorPosition(Size / 2);
  Rss = RssBytes();
  Clock.start();
  Key(&Edit, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  const double Typed = Milliseconds(Clock);
  Clock.start();
  Key(&Edit, Qt::Key_Backspace, Qt::NoModifier);
  Key(&Edit, Qt::Key_Backspace, Qt::NoModifier);
  const double Erased = Milliseconds(Clock) / 2;
  const double EditRss = RssBytes() - Rss;

  Clock.start();
  const QByteArray Pasted =
      QGuiApplication::clipboard()->mimeData(QClipboard::Selection)->data(u"text/plain"_s);
  const double Paste = Milliseconds(Clock);
  const bool Same = Pasted == Text.toUtf8();

  std::printf("selection_bench: %lld MiB selected\n", static_cast<long long>(Size >> 20));
  std::printf("  Ctrl+A, offered, until painted: %.2f ms, RSS +%.1f MiB; Qt's line edit "
              "copies the selection there: %.2f ms more (%.0f MiB)\n",
              Select, SelectRss / 1048576, Copy, double(QtsCopy.size()) * 2 / 1048576);
  std::printf("  End (highlight gone, offer kept): %.2f ms\n", Deselect);
  std::printf("  a key typed inside the offered text: %.2f ms, a Backspace: %.2f ms, "
              "RSS +%.1f MiB; the same with nothing offered: %.2f ms, %.2f ms\n",
              Typed, Erased, EditRss / 1048576, TypedAlone, ErasedAlone);
  std::printf("  a paste elsewhere reads it: %.0f ms; the text selected: %s\n", Paste,
              Same ? "yes" : "NO");
  return Same ? 0 : 1;
}
