// Texts the input field's tests and benchmarks paste.
#pragma once

#include <QString>

// Words of varied length separated by spaces: text a person might paste, and one whose
// every position looks different from its neighbours', so a view or a hit one character
// off shows.
inline QString Words(qsizetype Size) {
  static const char *const Vocabulary[] = {"lorem", "ipsum",       "dolor",      "sit", "amet",
                                           "elit",  "consectetur", "adipiscing", "sed", "do"};
  QString Text;
  Text.reserve(Size + 16);
  for (unsigned I = 0; Text.size() < Size; I = I * 1103515245u + 12345u)
    Text += QLatin1String(Vocabulary[(I >> 16) % 10]) + u' ';
  Text.truncate(Size);
  return Text;
}

// One word of hex digits with no boundary in it, as a pasted dump or blob is.
inline QString HexDigits(qsizetype Size) {
  QString Text(Size, Qt::Uninitialized);
  for (qsizetype I = 0; I < Size; ++I)
    Text[I] = QLatin1Char("0123456789abcdef"[(I * 7 + I / 16) % 16]);
  return Text;
}
