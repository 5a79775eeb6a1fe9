// What a long text whose direction comes from outside the stretch laid out costs the
// field: texts of MEBIBYTES Mi characters of words, numbers or Hebrew words, after
// nothing, an RLO, an Arabic letter mark, a Hebrew letter or a Latin one, each shown
// whole as the field shows a pasted text: setText and the paint after it, a keystroke at
// the end (median of 21), and Home, a keystroke and End, each until painted.
//
// Usage: bidi_bench MEBIBYTES
#include "keys.h"
#include "platform/components/edit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

double Milliseconds(const QElapsedTimer &Clock) {
  return double(Clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MEBIBYTES\n", argv[0]);
    return 2;
  }
  const qsizetype Size = qsizetype(std::atof(argv[1]) * (1 << 20));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication App(argc, argv);
  platform::TEdit Edit;
  Edit.resize(265, 21);
  Edit.show();
  const struct {
    const char *Name;
    QString Head;
  } Heads[] = {{"nothing", {}},
               {"an RLO", u"\u202E"_s},
               {"a and an Arabic letter mark", u"a\u061C"_s},
               {"a Hebrew letter", u"\u05D0"_s},
               {"a Latin letter", u"a"_s}};
  const struct {
    const char *Name;
    QString Body;
  } Bodies[] = {{"words", u"abc "_s}, {"numbers", u"12 "_s}, {"Hebrew words", u"אבג "_s}};
  std::printf("%s Mi characters, each until painted (ms):\n", argv[1]);
  for (const auto &Head : Heads)
    for (const auto &Body : Bodies) {
      const QString Text = Head.Head + Body.Body.repeated(Size / Body.Body.size());
      QElapsedTimer Clock;
      Clock.start();
      Edit.setText(Text);
      Edit.repaint();
      const double Shown = Milliseconds(Clock);
      std::vector<double> Keys;
      for (int I = 0; I < 21; ++I) {
        Clock.restart();
        Key(&Edit, Qt::Key_X, {}, u"x"_s);
        Keys.push_back(Milliseconds(Clock));
      }
      std::nth_element(Keys.begin(), Keys.begin() + 10, Keys.end());
      Clock.restart();
      Key(&Edit, Qt::Key_Home, {});
      Key(&Edit, Qt::Key_Y, {}, u"y"_s);
      Key(&Edit, Qt::Key_End, {});
      const double Far = Milliseconds(Clock);
      std::printf("  %-28s + %-13s set and painted %6.1f, a keystroke at the end %5.2f, "
                  "Home, a keystroke, End %5.1f\n",
                  Head.Name, Body.Name, Shown, Keys[10], Far);
    }
  return 0;
}
