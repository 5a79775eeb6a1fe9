// The oracle's texts and sequences of steps, and what is compared after each, shared by the input
// field's test against Qt's line edit and its control's test without a widget; and the keys a step
// presses.
#pragma once

#include "words.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// u"..."_s: Qt 6.8 deprecates the older u"..."_qs; both Qt 6.4 and 6.8 have _s.
using namespace Qt::StringLiterals;

struct TOracleText {
  const char *Name;
  QString Text;
};

// One step of a sequence, written as the table writes it:
//   a standard key's name (see StandardKeys), "type:TEXT", "click:X", "shift-click:X",
//   "drag:X1-X2", "dclick:X" (double click), "tclick:X" (triple click),
// X in pixels from the field's left edge, on its middle line; and "path:X,Y;X,Y;...", a
// drag along those points (Y from the field's top edge), which may leave the field.
struct TOracleSequence {
  const char *Name, *Steps;
};

inline const std::vector<TOracleText> &OracleTexts() {
  static const std::vector<TOracleText> Texts = {
      {"ASCII words", u"the quick brown fox jumps over the lazy dog"_s},
      {"ASCII wider than the field",
       u"a sentence of plain words that goes on well past the right edge of the field, "
       "and on"_s},
      {"combining marks", u"cafe\u0301 de\u0301ja\u0300 vu, nai\u0308ve a\u0301\u0300x"_s},
      {"emoji ZWJ sequence", u"we 👩‍👩‍👧 are 👍🏽 here 😀 ok"_s},
      {"Arabic", u"مرحبا بالعالم كيف حالك اليوم"_s},
      {"Hebrew", u"שלום עולם מה שלומך היום"_s},
      {"mixed, left to right first", u"abc מרחב def 123 مرحبا xyz"_s},
      {"mixed, right to left first", u"שלום abc עולם 42 def"_s},
      {"20,000 characters of words", Words(20000)},
      // Short enough to stand at the right edge when they read right to left.
      {"short Hebrew", u"שלום עולם"_s},
      {"short Arabic", u"مرحبا بالعالم"_s},
      {"short mixed, right to left first", u"שלום abc עולם"_s},
      // Words longer than the stretch the field lays out (1,024 characters each side of
      // the cursor): one with boundaries just past the stretch, and one with none at all.
      {"a word past the laid-out stretch",
       u"head "_s + HexDigits(2100) + u" mid-"_s + HexDigits(1100) + u" tail"_s},
      {"one word of 5,000 hex digits", HexDigits(5000)},
      // Letters of two bytes and of two code units: a removed run must come back whole.
      {"one word of 3,000 letters beyond Latin-1", QString(u"жΩ𝐀éß"_s).repeated(500)},
      // Shown, and moved over, as Qt's line edit does: as a space before Qt 6.8. (No text here
      // ends in a word of one character: Qt's line edit (6.4.2 checked) redoes its removal by
      // Ctrl+Backspace into a selection from -1 to 1, which paints the first character as
      // selected.)
      {"object replacement characters", u"an \uFFFC in words, \uFFFC\uFFFC and x\uFFFCyz"_s},
  };
  return Texts;
}

inline const std::vector<TOracleSequence> &OracleSequences() {
  static const std::vector<TOracleSequence> Sequences = {
      {"moves by character", "Left Left Left Right Home Right Right Right Left End Left"},
      {"moves by word", "WordLeft WordLeft WordRight Home WordRight WordRight WordLeft End"},
      {"selection by character",
       "ShiftLeft ShiftLeft ShiftLeft ShiftRight Left Home ShiftRight ShiftRight Right"},
      {"selection by word",
       "ShiftWordLeft ShiftWordLeft ShiftWordRight Home ShiftWordRight ShiftWordRight WordLeft"},
      {"selection to the ends", "Left Left ShiftHome ShiftEnd ShiftHome Right ShiftEnd Left"},
      {"backspace",
       "Backspace Backspace Left Left Backspace Home Right Right Right Right Backspace Backspace"},
      {"delete", "Home Delete Delete Right Right Right Delete Delete End Left Left Delete"},
      {"backspace and delete over clusters",
       "Home Right Right Right Right Right Backspace Right Delete Left Left Backspace Delete"},
      {"deleting a selection", "ShiftWordLeft Backspace Home ShiftRight ShiftRight Delete"},
      {"deleting by word",
       "CtrlBackspace Left Left CtrlBackspace Home CtrlDelete Right CtrlDelete WordRight "
       "CtrlBackspace"},
      {"deleting by word with a selection",
       "ShiftLeft ShiftLeft ShiftLeft CtrlBackspace Home ShiftRight ShiftRight CtrlDelete "
       "ShiftWordRight CtrlBackspace End ShiftWordLeft CtrlDelete WordLeft ShiftRight "
       "CtrlBackspace"},
      {"select all and type over it", "SelectAll type:new SelectAll Backspace type:x"},
      {"typing", "type:abc Home type:xy Right Right type:Q End type:_z9"},
      {"typing beyond ASCII", "Home type:é type:ש type:ب Right type:👍 Left Backspace"},
      {"undo and redo typing in groups",
       "type:abc Left type:de Undo Undo Redo Redo Undo type:f Redo Undo Undo Undo Redo"},
      {"undo and redo deletions",
       "Backspace Backspace WordLeft CtrlBackspace Undo Undo Redo Home Delete Undo Redo"},
      {"redo by its other binding", "type:ab Undo Redo2 Undo Redo"},
      {"undo a selection typed over", "Home ShiftWordRight type:X Undo Redo"},
      {"cut and paste back", "ShiftWordLeft Cut Home Paste Undo Redo"},
      {"copy and paste over a selection", "Home ShiftWordRight Copy End ShiftLeft ShiftLeft Paste"},
      {"cut everything and paste twice", "SelectAll Cut Paste Paste Undo Undo"},
      // Removing most of the text keeps its array for undo: with the edit point before the
      // removed run, then inside it, and with typing after the removal.
      {"removing most of the text, undone and redone",
       "Home Right Right type:ж ShiftEnd ShiftLeft Backspace type:x Undo Undo Redo Redo Undo "
       "Undo type:y"},
      {"removing most of the text around an edit",
       "Home click:130 type:ж Home Right ShiftEnd ShiftLeft Delete Undo Redo Undo End "
       "CtrlBackspace Undo Redo Undo"},
      {"clicks", "click:5 click:60 click:130 click:250 click:262"},
      // Past both ends and between every few pixels of a short text at either edge.
      {"clicks across the field",
       "click:-3 click:2 click:40 click:150 click:200 click:210 click:220 click:230 click:240 "
       "click:250 click:258 click:264 click:270 click:225 type:X click:245 type:Y"},
      {"shift-clicks", "click:60 shift-click:200 shift-click:20 shift-click:120"},
      {"drags", "drag:30-150 drag:200-10 drag:100-100"},
      // Qt's line edit selects to an end once the mouse is more than a few pixels above or
      // below where it was pressed; the field is 21 pixels high.
      {"drags leaving above and below",
       "path:80,10;80,-20 Home path:80,10;85,40 End path:150,10;150,18 Home "
       "path:150,10;60,-30;60,8"},
      {"drags leaving at the sides",
       "path:200,10;100,12;-30,10 Home path:20,10;150,10;320,12 End path:5,10;150,15;300,40 "
       "type:Z"},
      {"double click on a word", "dclick:120 dclick:30 ShiftRight dclick:240"},
      {"triple click", "tclick:120 Right tclick:20"},
      {"click, type and undo", "click:100 type:zz Backspace Undo Undo"},
      {"click and select by key", "click:90 ShiftWordRight ShiftRight Cut click:20 Paste"},
  };
  return Sequences;
}

// A text with steps of its own, for what the sequences above, run on every text, do not
// reach: the program's calls and an input method's events among keys and the mouse. Beside
// the steps above, a step may be
//   "cursor:N" setCursorPosition(N), "select:S,L" setSelection(S, L), "clear", "undo",
//   "paste", "read-only" (setReadOnly(true)): the program's calls;
//   "compose:TEXT" an input method composing TEXT, its cursor at TEXT's end; "commit:TEXT"
//   its commit of TEXT, ending the composition; "replace:F,L,TEXT" its commit of TEXT in
//   place of L characters F from the cursor;
//   "press:X" and "release:X" the left button alone; "middle-click:X", "right-click:X".
// Each is the smallest sequence found to show a difference from Qt's line edit, or a
// gesture beside one.
struct TOracleCase {
  const char *Name;
  QString Text;
  const char *Steps;
};

inline const std::vector<TOracleCase> &OracleCases() {
  // A composition in the middle of a short text, and at its end; the field's text starts a
  // few pixels from its left edge, so that the composition "nihaonihao" lies over about
  // 18 to 84 pixels (in the offscreen platform's font), and " end" after it up to about 105.
  const QString Middle = u"ab end"_s;
  static const std::vector<TOracleCase> Cases = {
      // Undo brings back a whole text removed with the cursor inside, selected, the cursor
      // where it was: it anchors the selection, as a cursor beside a selection does.
      {"undo of clear() with the cursor inside", u"hello world foo"_s,
       "cursor:6 clear undo CtrlDelete"},
      {"undo of clear(), then a selection by key", u"hello world foo"_s,
       "cursor:6 clear undo ShiftRight ShiftRight"},
      {"undo of clear(), then backwards", u"hello world foo"_s,
       "cursor:6 clear undo ShiftWordLeft"},
      {"undo of select all and typing", u"hello world foo"_s,
       "cursor:6 SelectAll type:x Undo ShiftLeft"},
      // A refused setSelection leaves the composition as it was.
      {"an invalid setSelection while composing", u"say "_s, "compose:nihao select:9,1 commit:x"},
      {"a valid setSelection while composing", u"say "_s, "compose:nihao select:1,2"},
      // Every gesture on a composition is the input method's; the composition stays.
      {"a click on a composition", Middle, "cursor:2 compose:nihaonihao click:40 click:60"},
      {"a press and a release on a composition", Middle,
       "cursor:2 compose:nihaonihao press:40 release:70 commit:x"},
      {"a shift-click on a composition", Middle, "cursor:2 compose:nihaonihao shift-click:50"},
      {"a middle click on a composition", Middle, "cursor:2 compose:nihaonihao middle-click:50"},
      {"a right click on a composition", Middle, "cursor:2 compose:nihaonihao right-click:50"},
      // A double click ends it: the input method here commits nothing, so no word is
      // selected; a third click selects everything.
      {"a double click on a composition", Middle, "cursor:2 compose:nihaonihao dclick:50"},
      {"a triple click on a composition", Middle, "cursor:2 compose:nihaonihao tclick:50"},
      // A drag from it ends it once the mouse is over another position.
      {"a drag on a composition at the end", u"say "_s, "compose:nihaonihao drag:60-80"},
      {"a drag from a composition leftwards", u"say "_s, "compose:nihaonihao drag:60-8"},
      // Leaving the line above or below selects to an end, ending the composition first.
      {"a drag from a composition leaving below", Middle,
       "cursor:2 compose:nihaonihao path:50,10;50,40"},
      {"a drag from a composition leaving above", Middle,
       "cursor:2 compose:nihaonihao path:50,10;50,-20"},
      {"a drag within one position of a composition", u"say "_s,
       "compose:nihaonihao drag:60-61 commit:x"},
      // Before it, the gestures end it as any move does.
      {"a click before a composition", Middle, "cursor:2 compose:nihaonihao click:8"},
      {"a double click before a composition", Middle, "cursor:2 compose:nihaonihao dclick:8"},
  };
  return Cases;
}

// Where Qt's line edit is at fault, and the field does otherwise: a case, the state the
// field ends in, and the state Qt's line edit (6.4.2 here, 6.8.2 in Debian 13) ends in.
struct TOracleFault {
  const char *Name;
  QString Text;
  const char *Steps;
  // The text, cursor, selection's start (-1 without one) and length.
  QString OursText;
  qsizetype OursCursor, OursStart, OursLength;
  QString QtText;
  qsizetype QtCursor, QtStart, QtLength;
};

inline const std::vector<TOracleFault> &OracleFaults() {
  const QString Middle = u"ab end"_s;
  static const std::vector<TOracleFault> Faults = {
      // Its documentation says paste() does nothing in a read-only field; it pastes.
      {"paste() into a read-only field", u"abc"_s, "read-only paste", u"abc"_s, 3, -1, 0,
       u"abcclip"_s, 7, -1, 0},
      // A click after a composition: Qt's line edit moves the cursor to the position as laid
      // out with the composition, the composition's length too far once it is dropped:
      // past the end here.
      {"a click after a composition", Middle, "cursor:2 compose:nihaonihao click:95", Middle, 4, -1,
       0, Middle, 14, -1, 0},
      // A drag from a composition dropped on the way: Qt's line edit selects from where the
      // press was as laid out with it, text the mouse never went over. (An input method
      // that commits the composition as shown lands both where the field does.)
      {"a drag from a composition over the text after it", Middle,
       "cursor:2 compose:nihaonihao drag:40-95", Middle, 6, 2, 4, Middle, 6, 5, 1},
      {"a drag within a composition", Middle, "cursor:2 compose:nihaonihao drag:40-20", Middle, 2,
       -1, 0, Middle, 2, 2, 3},
      // An input method's replacement reaching past the end: Qt's line edit keeps a
      // selection past the text, and a commit there pads the text with a space.
      {"a replacement past the end", u"abc"_s, "replace:1,5,", u"abc"_s, 3, -1, 0, u"abc"_s, 3, 4,
       5},
      {"a commit in place of characters past the end", u"abc"_s, "replace:1,5,x", u"abcx"_s, 4, -1,
       0, u"abc x"_s, 5, 4, 5},
  };
  return Faults;
}

// What a person can tell apart after each step.
struct TOracleState {
  QString Text;
  qsizetype Cursor, SelectionStart, SelectionLength;
  QString Clipboard;

  template <class TField> static TOracleState Of(const TField &Field) {
    // The length only of a selection: without one, what selectionLength() says is checked
    // once, on its own, below.
    return {Field.text(), qsizetype(Field.cursorPosition()), qsizetype(Field.selectionStart()),
            Field.hasSelectedText() ? qsizetype(Field.selectionLength()) : 0,
            QGuiApplication::clipboard()->text()};
  }
  bool operator==(const TOracleState &) const = default;
};

inline std::string Shown(const QString &Text) {
  return Text.size() <= 60
             ? '"' + Text.toStdString() + '"'
             : '"' + Text.left(25).toStdString() + "..." + Text.right(25).toStdString() + "\" (" +
                   std::to_string(Text.size()) + " characters)";
}

inline std::ostream &operator<<(std::ostream &Out, const TOracleState &State) {
  return Out << "text " << Shown(State.Text) << ", cursor " << State.Cursor << ", selection "
             << State.SelectionStart << " + " << State.SelectionLength << ", clipboard "
             << Shown(State.Clipboard);
}

// The keys by the platform's standard bindings, as the sequences name them. Redo2 is
// Redo's second binding where there is one (Ctrl+Y beside Ctrl+Shift+Z on X11).
// Backspace is the key itself: its standard binding exists only on macOS.
inline const std::map<std::string, std::pair<QKeySequence::StandardKey, int>> &StandardKeys() {
  using K = QKeySequence;
  static const std::map<std::string, std::pair<K::StandardKey, int>> Keys = {
      {"Right", {K::MoveToNextChar, 0}},
      {"Left", {K::MoveToPreviousChar, 0}},
      {"WordRight", {K::MoveToNextWord, 0}},
      {"WordLeft", {K::MoveToPreviousWord, 0}},
      {"Home", {K::MoveToStartOfLine, 0}},
      {"End", {K::MoveToEndOfLine, 0}},
      {"ShiftRight", {K::SelectNextChar, 0}},
      {"ShiftLeft", {K::SelectPreviousChar, 0}},
      {"ShiftWordRight", {K::SelectNextWord, 0}},
      {"ShiftWordLeft", {K::SelectPreviousWord, 0}},
      {"ShiftHome", {K::SelectStartOfLine, 0}},
      {"ShiftEnd", {K::SelectEndOfLine, 0}},
      {"Delete", {K::Delete, 0}},
      {"CtrlBackspace", {K::DeleteStartOfWord, 0}},
      {"CtrlDelete", {K::DeleteEndOfWord, 0}},
      {"SelectAll", {K::SelectAll, 0}},
      {"Undo", {K::Undo, 0}},
      {"Redo", {K::Redo, 0}},
      {"Redo2", {K::Redo, 1}},
      {"Cut", {K::Cut, 0}},
      {"Copy", {K::Copy, 0}},
      {"Paste", {K::Paste, 0}},
  };
  return Keys;
}

inline std::vector<std::string> Split(const char *Steps) {
  std::istringstream In(Steps);
  std::vector<std::string> Out;
  for (std::string Step; In >> Step;)
    Out.push_back(Step);
  return Out;
}

// A key as a step presses it: the key and modifiers, and the text it types.
struct TStepKey {
  QKeyCombination Key;
  QString Text;
};

// The keys a step presses, in order; or that it is a mouse gesture, names a second binding
// the platform lacks (X11 without a desktop's key scheme: every field skips the step), or
// a key the platform does not bind at all (an error).
struct TStepKeys {
  enum { Keys, Mouse, Skipped, Unbound } Kind = Keys;
  std::vector<TStepKey> Presses;
};

// Typed text, one key per code point, as a keyboard sends it: the key of an ASCII
// letter, digit or space, else the character's own code.
inline std::vector<TStepKey> TypedKeys(const QString &Text) {
  std::vector<TStepKey> Presses;
  for (qsizetype I = 0; I < Text.size(); ++I) {
    const qsizetype Length = Text[I].isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
    const QString Char = Text.mid(I, Length);
    const char32_t Code = Char.toUcs4().value(0);
    Qt::Key Key = Qt::Key_unknown;
    if (Code < 0x80 && QChar(Code).isLetterOrNumber())
      Key = Qt::Key(QChar(Code).toUpper().unicode());
    else if (Code == u' ')
      Key = Qt::Key_Space;
    else if (Code < 0x10000)
      Key = Qt::Key(QChar(Code).toUpper().unicode());
    Presses.push_back({Key, Char});
    I += Length - 1;
  }
  return Presses;
}

inline TStepKeys StepKeys(const std::string &Step) {
  const auto Colon = Step.find(':');
  const std::string Verb = Step.substr(0, Colon);
  if (Verb == "Backspace")
    return {TStepKeys::Keys, {{Qt::Key_Backspace, {}}}};
  if (Verb == "type")
    return {TStepKeys::Keys, TypedKeys(QString::fromStdString(Step.substr(Colon + 1)))};
  const auto Key = StandardKeys().find(Verb);
  if (Key == StandardKeys().end())
    return {TStepKeys::Mouse, {}};
  const QList<QKeySequence> Bindings = QKeySequence::keyBindings(Key->second.first);
  if (Bindings.size() <= Key->second.second)
    return {Key->second.second > 0 ? TStepKeys::Skipped : TStepKeys::Unbound, {}};
  return {TStepKeys::Keys, {{Bindings[Key->second.second][0], {}}}};
}

// Texts the field lays out only a stretch of, whose look depends on what lies outside that
// stretch (the paragraph's direction, direction controls and marks whose scope reaches into
// it), and compositions: after each step of Steps (as a sequence writes them, and
// "compose:TEXT", an input method's composition of TEXT with its cursor at its end), the
// field must look as Qt's line edit looks, its cursor's rectangle where Qt's is.
struct TOracleLook {
  const char *Name;
  QString Text;
  const char *Steps;
};

// Size Hebrew letters and spaces in no repeating order, so that a stretch drawn in another
// one's place shows.
inline QString HebrewLetters(qsizetype Size) {
  QString Text(Size, u' ');
  for (qsizetype I = 0; I < Size; ++I)
    if (I % 6 != 5)
      Text[I] = QChar(0x05D0 + int((I * 7 + I / 27 + I / 701) % 27));
  return Text;
}

inline const std::vector<TOracleLook> &OracleLooks() {
  static const std::vector<TOracleLook> Looks = {
      // The paragraph's direction from outside the stretch, and runs of the other direction
      // that turn at the cursor, a stretch's length away from their other end.
      {"Hebrew, then 1,024 a", u"\u05D0"_s + QString(1024, u'a'), ""},
      {"a, then 1,030 Hebrew", u"a"_s + QString(1030, u'\u05D0'), ""},
      {"2,000 Hebrew, then 1,000 a", QString(2000, u'\u05D0') + QString(1000, u'a'), "Home End"},
      {"2,000 a, then 1,000 Hebrew", QString(2000, u'a') + QString(1000, u'\u05D0'), "Home End"},
      // Every embedding, override and isolate whose scope reaches into the stretch, and
      // the closing of one; marks whose direction does.
      {"RLO, then abc 260 times", u"\u202E"_s + u"abc "_s.repeated(260), "click:100"},
      {"LRE, then abc 260 times", u"\u202A"_s + u"abc "_s.repeated(260), "click:100"},
      {"RLE, then abc 260 times", u"\u202B"_s + u"abc "_s.repeated(260), "click:100"},
      {"LRO, then Hebrew 260 times", u"\u202D"_s + u"אבג "_s.repeated(260), "click:100"},
      {"LRI, then Hebrew 260 times", u"\u2066"_s + u"אבג "_s.repeated(260), "click:100"},
      {"RLI, then abc 260 times", u"\u2067"_s + u"abc "_s.repeated(260), "click:100"},
      {"FSI, then Hebrew 260 times", u"x\u2068"_s + u"אבג "_s.repeated(260), "click:100"},
      {"RLO closed by PDF", u"\u202E"_s + u"abc "_s.repeated(260) + u"\u202Cdef"_s, "click:100"},
      {"RLI closed by PDI", u"\u2067"_s + u"abc "_s.repeated(260) + u"\u2069def"_s, "click:100"},
      {"an Arabic letter mark before digits", u"a\u061C"_s + u"12 "_s.repeated(400), "click:100"},
      {"a right-to-left mark before digits", u"a\u200F"_s + u"12 "_s.repeated(400), "click:100"},
      {"an Arabic letter, then a composition", u"aaaaa\u0641"_s, "compose:にほ"},
      {"2,000 a and an Arabic letter, then a composition", QString(2000, u'a') + u"\u0641"_s,
       "compose:に compose:にほ Home compose:ab"},
      // Qt lays the line out in the direction of the text with the composition in it.
      {"Hebrew, then a composition before it", u"שלום עולם"_s, "Home Right Right compose:ab"},
      {"digits, then a Hebrew composition before them", u"123 abc"_s, "Home compose:של"},
      {"Hebrew, then a composition inside it", u"שלום עולם"_s, "Home Left Left compose:ab"},
      {"empty, then a Hebrew composition", u""_s, "compose:שלום"},
      {"a long Hebrew text, then a composition at its start", HebrewLetters(3000),
       "Home compose:ab compose:abc"},
      // Qt draws the cursor with a flag of its direction where it lays the line out as
      // bidirectional: beside a character of the right-to-left or Arabic number classes
      // anywhere in it, not beside other characters past Latin.
      {"2,000 a, then a kana", QString(2000, u'a') + u"\u306B"_s, "Home"},
      {"2,000 a, then an e acute", QString(2000, u'a') + u"\u00E9"_s, "Home"},
      {"2,000 a, then an Arabic digit", QString(2000, u'a') + u"\u0661"_s, "Home"},
      // A short text: its layout is the whole line's, with nothing added.
      {"a digit and a right-to-left mark", u"2\u200F"_s, "Home"},
      // Where the stretch lay in one piece of the line, a composition or an edit keeps the
      // line's pixels scrolled as they were, however the text's end moves on the line.
      {"Hebrew, then scopes around a long run of abc, then a composition",
       u"בג"_s + u"אבג "_s.repeated(129) +
           u"\u2069abc   ש\u2066\u200f\u061c\u202b\u200f\u2067\u202b"_s + u"abc "_s.repeated(123),
       "compose:ab"},
      // A character typed before a text's first strong one that turns the text the other
      // way: the line's pixels hold, not the character that was at the left edge.
      {"Hebrew typed before a left-to-right text with scopes and marks",
       u"zxy"_s.repeated(115) + u"z\u2069\u202C\u05D0\u05D1\u05D2 \u202C\u061C"_s +
           u"xyz"_s.repeated(223) + u"\u061C2 12"_s + u" 12 "_s.repeated(2) +
           u"12 "_s.repeated(81) + u"2 "_s,
       "Home type:ש"},
      // Typed where the stretch's start moves on to the next character at the paragraph's
      // level.
      {"typed into an override of digits after words",
       u"bc a"_s.repeated(64) + u"bc"_s + u"abc "_s.repeated(145) +
           u"\u061C\u0641\u202E\u202B\u202Exyz"_s + u"12 "_s.repeated(145),
       "WordLeft WordLeft type:ש"},
      // Runs of the other direction, scopes and marks that began further back than the
      // stretch could be widened: the text before the run is laid out with it, beside the
      // run's far end, and the run's own start.
      {"abc, then 20,000 Hebrew", u"abc "_s + HebrewLetters(20000), "Home End Left Left"},
      {"Hebrew, then abc 5,000 times", u"אבג "_s + QString(u"abc "_s).repeated(5000), ""},
      {"RLO, then abc 5,000 times", u"\u202E"_s + u"abc "_s.repeated(5000), ""},
      {"an Arabic letter mark before 7,000 numbers", u"a\u061C"_s + u"12 "_s.repeated(7000), ""},
      {"a soft hyphen at the end of a scrolled text", QString(43, u'a') + u"\u00AD"_s, ""},
  };
  return Looks;
}

// Whether a step is a gesture of the mouse, which only a field with its view can take.
inline bool IsMouseStep(const std::string &Step) {
  const std::string Verb = Step.substr(0, Step.find(':'));
  for (const char *Gesture : {"click", "shift-click", "drag", "path", "dclick", "tclick", "press",
                              "release", "middle-click", "right-click"})
    if (Verb == Gesture)
      return true;
  return false;
}

// The input method's event a step sends ("compose:", "commit:" or "replace:"); the
// composition underlined, its cursor at its end.
inline std::unique_ptr<QInputMethodEvent> InputMethodStep(const std::string &Verb,
                                                          const std::string &Argument) {
  using TAttribute = QInputMethodEvent::Attribute;
  QString Preedit, Commit;
  int From = 0, Length = 0;
  if (Verb == "compose") {
    Preedit = QString::fromStdString(Argument);
  } else if (Verb == "commit") {
    Commit = QString::fromStdString(Argument);
  } else {
    std::istringstream In(Argument);
    char Comma = 0;
    std::string Text;
    In >> From >> Comma >> Length >> Comma >> Text;
    Commit = QString::fromStdString(Text);
  }
  QList<TAttribute> Attributes;
  if (!Preedit.isEmpty()) {
    QTextCharFormat Underlined;
    Underlined.setFontUnderline(true);
    Attributes = {TAttribute(QInputMethodEvent::TextFormat, 0, int(Preedit.size()), Underlined),
                  TAttribute(QInputMethodEvent::Cursor, int(Preedit.size()), 1, {})};
  }
  auto Event = std::make_unique<QInputMethodEvent>(Preedit, Attributes);
  Event->setCommitString(Commit, From, Length);
  return Event;
}
