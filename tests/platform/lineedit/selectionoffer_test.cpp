// The X primary selection a field offers (TSelectionOffer), through the field's edits.
#include "components/testfield.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using platform::TEdit;
using namespace Qt::StringLiterals;

namespace {

// The X primary selection goes on offering the text last selected after the highlight
// has gone and through every later edit of the field, until a newer selection replaces
// it, as Qt's line edit offers it. Needs an X server: skipped on the offscreen platform,
// run on Xvfb as SelectionOffer.under-X.
TEST(SelectionOffer, OffersTheLastSelectedTextThroughLaterEdits) {
  if (!QGuiApplication::clipboard()->supportsSelection())
    GTEST_SKIP() << "no X selection on this platform";
  const QString Selected = u"world foo"_s; // [6, 15) of the text
  const struct {
    const char *Name;
    std::function<void(TEdit &)> After;
  } Cases[] = {
      {"the highlight gone", [](TEdit &E) { E.deselect(); }},
      {"typed before and after it",
       [](TEdit &E) {
         E.setCursorPosition(1);
         E.insert(u"XY"_s);
         E.setCursorPosition(E.length());
         E.insert(u"Z"_s);
       }},
      {"typed inside it",
       [](TEdit &E) {
         E.setCursorPosition(8);
         E.insert(u"XY"_s);
         E.insert(u"Z"_s);
         E.setCursorPosition(13);
         E.insert(u"W"_s);
       }},
      {"Backspaces from inside it across its start",
       [](TEdit &E) {
         E.setCursorPosition(9);
         for (int I = 0; I < 5; ++I)
           E.backspace();
       }},
      {"a deletion across its end",
       [](TEdit &E) {
         E.setSelection(12, 6);
         E.del();
       }},
      {"typed over", [](TEdit &E) { E.insert(u"new"_s); }},
      {"cut, undone, redone and undone",
       [](TEdit &E) {
         E.cut();
         E.undo();
         E.redo();
         E.undo();
         E.setCursorPosition(10);
         E.insert(u"X"_s);
       }},
      {"everything deleted", [](TEdit &E) { E.clear(); }},
      {"the text set anew", [](TEdit &E) { E.setText(u"other"_s); }},
  };
  for (const auto &Case : Cases) {
    TField Edit(u"hello world foo bar baz"_s);
    Edit.setSelection(6, 9);
    QTest::keyClick(&Edit, Qt::Key_C, Qt::ControlModifier); // a handled key offers it
    const auto Offered = [] {
      return QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
    };
    ASSERT_EQ(Offered(), Selected.toStdString());
    Case.After(Edit);
    EXPECT_EQ(Offered(), Selected.toStdString()) << Case.Name;
    if (Edit.length() >= 5) {
      Edit.setSelection(0, 5);
      QTest::keyClick(&Edit, Qt::Key_C, Qt::ControlModifier);
      EXPECT_EQ(Offered(), Edit.mid(0, 5).toStdString()) << Case.Name << ": a newer selection";
    }
  }
}

} // namespace
