#include "platform/lineedit/linetext.h"

#include <QLibraryInfo>
#include <QVersionNumber>

#include <cstdint>

namespace platform {
namespace {

// CR, LF, U+2028 or U+2029; without branches, so that a loop over a text's characters
// becomes vector code.
bool IsLineBreak(char16_t C) {
  return (C == u'\r') | (C == u'\n') | ((C | 1) == QChar::ParagraphSeparator);
}

} // namespace

QString FirstLine(const QString &Text) {
  return Text.left(FirstLineLength(Text)); // the text itself, shared, when it has no break
}

qsizetype FirstLineLength(QStringView Text) {
  // A pasted text of megabytes mostly has no break at all: the search reads a block at
  // a time, a loop of vector instructions, and looks closer only at a block with one.
  constexpr qsizetype Block = 64;
  const char16_t *Chars = Text.utf16();
  const qsizetype Size = Text.size();
  qsizetype At = 0;
  for (; At + Block <= Size; At += Block) {
    std::uint16_t Breaks = 0; // as wide as a character: the compiler's vectors hold 16 bits
    for (qsizetype I = 0; I < Block; ++I)
      Breaks |= std::uint16_t(IsLineBreak(Chars[At + I]));
    if (Breaks != 0)
      break;
  }
  while (At < Size && !IsLineBreak(Chars[At]))
    ++At;
  return At;
}

QString Displayed(QString Text) {
  // Qt's line edit shows U+FFFC as a space in Qt 6.4 (6.4.2 checked) and as itself in Qt
  // 6.8 (6.8.2 checked): the Qt the program runs with decides.
  static const bool ObjectAsSpace = QLibraryInfo::version() < QVersionNumber(6, 8);
  const QChar Object = ObjectAsSpace ? QChar(QChar::ObjectReplacementCharacter) : QChar(u' ');
  for (QChar &C : Text)
    if ((C.unicode() < 0x20 && C != u'\t') || C == QChar::LineSeparator ||
        C == QChar::ParagraphSeparator || C == Object)
      C = u' ';
  return Text;
}

} // namespace platform
