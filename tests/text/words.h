// Text for the input field's tests.
#pragma once

#include <QString>

// Words of varied length separated by spaces: a text whose every position looks different
// from its neighbours', so a view or a hit one character off shows.
inline QString Words(qsizetype Size) {
  static const char *const Vocabulary[] = {"lorem", "ipsum",       "dolor",      "sit", "amet",
                                           "elit",  "consectetur", "adipiscing", "sed", "do"};
  QString Text;
  for (unsigned I = 0; Text.size() < Size; I = I * 1103515245u + 12345u)
    Text += QLatin1String(Vocabulary[(I >> 16) % 10]) + u' ';
  Text.truncate(Size);
  return Text;
}

// One word of hex digits with no boundary in it, as a pasted dump or blob is.
inline QString HexDigits(qsizetype Size) {
  QString Text;
  for (qsizetype I = 0; I < Size; ++I)
    Text += QLatin1Char("0123456789abcdef"[(I * 7 + I / 16) % 16]);
  return Text;
}
