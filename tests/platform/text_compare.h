// Texts in failures: a QString shown as its length and its start, readable, instead of a
// list of two-byte objects; and two texts compared by where they first differ, which a
// long text's start does not show.
#pragma once

#include <QString>
#include <QStringView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

// Found by argument-dependent lookup, hence the global namespace, where Qt's strings are.
inline void PrintTo(QStringView Chars, std::ostream *Out) {
  constexpr qsizetype Shown = 40;
  *Out << Chars.size() << " units \"";
  for (const QChar Char : Chars.first(std::min(Chars.size(), Shown))) {
    if (Char.unicode() >= 0x20 && Char.unicode() < 0x7F) {
      *Out << char(Char.unicode());
    } else {
      char Escaped[8];
      std::snprintf(Escaped, sizeof Escaped, "\\u%04X", unsigned(Char.unicode()));
      *Out << Escaped;
    }
  }
  *Out << (Chars.size() > Shown ? "\"..." : "\"");
}

inline void PrintTo(const QString &Chars, std::ostream *Out) {
  PrintTo(QStringView(Chars), Out);
}

// EXPECT_TRUE(SameText(Got, Wanted)).
inline testing::AssertionResult SameText(QStringView Got, QStringView Wanted) {
  if (Got == Wanted)
    return testing::AssertionSuccess();
  qsizetype At = 0;
  while (At < Got.size() && At < Wanted.size() && Got[At] == Wanted[At])
    ++At;
  const qsizetype From = std::max<qsizetype>(0, At - 8);
  std::ostringstream Out;
  Out << "the texts differ from unit " << At << " on; from unit " << From << ",\n  got    ";
  PrintTo(Got.mid(From), &Out);
  Out << "\n  wanted ";
  PrintTo(Wanted.mid(From), &Out);
  return testing::AssertionFailure() << Out.str();
}
