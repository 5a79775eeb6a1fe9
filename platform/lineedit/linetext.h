// What a single-line field makes of a text it is given, and of the text it shows: the
// first line of a pasted or dropped text, and the characters that are drawn as spaces.
#pragma once

#include <QString>
#include <QStringView>

namespace platform {

// The text a single-line field keeps of a pasted or dropped text: everything before the
// first line break (CR, LF, CRLF, U+2028 or U+2029), so what the field shows is what
// it holds; and how long that is.
QString FirstLine(const QString &Text);
qsizetype FirstLineLength(QStringView Text);

// The text as a field shows it: control characters, the line and paragraph separators
// and, where Qt's line edit does so (before Qt 6.8), the object replacement character
// (U+FFFC) as spaces, as Qt's line edit shows them, so that a font without glyphs for
// them draws no boxes. Word moves are judged on it too.
QString Displayed(QString Text);

} // namespace platform
