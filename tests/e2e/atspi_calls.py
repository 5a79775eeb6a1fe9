"""atspi_calls.py PID CLIPBOARD-TEXT: raw AT-SPI calls to the program PID, as any peer
on the accessibility bus may send them: every method that takes arguments, on each of the
window's objects, with none, too few, too many and wrong-typed ones (each must get
InvalidArgs), and with offsets, indices and coordinates at 2^31 - 1, -2^31 and -1 (each
must be answered); properties read and set wrongly; then what well-formed calls with
extreme offsets and lengths must do to the input's text, a long text's range extents, and
the screen reader's paste of CLIPBOARD-TEXT (put on the clipboard with xclip). After
every call the program must still run and answer. Prints how many malformed and extreme
calls were made and the slowest answer to them.
Debian's own Python: pyatspi and its GObject bindings are installed for it alone."""
import os
import subprocess
import sys
import time

import atspi_client
from atspi_client import accessibility_bus, application, digest_by_screen_reader, fail, wait_for
from gi.repository import Gio, GLib

atspi_client.NAME = "atspi calls"

INT_MAX, INT_MIN = 2**31 - 1, -2**31
TIMEOUT_MS = 20000  # a call not answered in this time has hung the program
ROOT = "/org/a11y/atspi/accessible/root"
PROPERTIES = "org.freedesktop.DBus.Properties"
INVALID_ARGS = "org.freedesktop.DBus.Error.InvalidArgs"

# AT-SPI's methods that take arguments, with their signatures.
METHODS = {
    "org.a11y.atspi.Accessible": {"GetChildAtIndex": "i"},
    "org.a11y.atspi.Application": {"GetLocale": "u"},
    "org.a11y.atspi.Action": {"GetDescription": "i", "GetName": "i", "GetKeyBinding": "i",
                              "DoAction": "i"},
    "org.a11y.atspi.Component": {
        "Contains": "iiu", "GetAccessibleAtPoint": "iiu", "GetExtents": "u",
        "GetPosition": "u", "SetExtents": "iiiiu", "SetPosition": "iiu", "SetSize": "ii"},
    "org.a11y.atspi.Text": {
        "AddSelection": "ii", "GetAttributeRun": "ib", "GetAttributeValue": "is",
        "GetAttributes": "i", "GetBoundedRanges": "iiiiuuu", "GetCharacterAtOffset": "i",
        "GetCharacterExtents": "iu", "GetOffsetAtPoint": "iiu", "GetRangeExtents": "iiu",
        "GetSelection": "i", "GetStringAtOffset": "iu", "GetText": "ii",
        "GetTextAfterOffset": "iu", "GetTextAtOffset": "iu", "GetTextBeforeOffset": "iu",
        "RemoveSelection": "i", "ScrollSubstringTo": "iiu", "SetCaretOffset": "i",
        "SetSelection": "iii"},
    "org.a11y.atspi.EditableText": {
        "SetTextContents": "s", "InsertText": "isi", "CopyText": "ii", "CutText": "ii",
        "DeleteText": "ii", "PasteText": "i"},
    "org.a11y.atspi.Table": {
        "GetAccessibleAt": "ii", "GetIndexAt": "ii", "GetRowAtIndex": "i",
        "GetColumnAtIndex": "i", "GetRowDescription": "i", "GetColumnDescription": "i",
        "GetRowExtentAt": "ii", "GetColumnExtentAt": "ii", "GetRowHeader": "i",
        "GetColumnHeader": "i", "IsRowSelected": "i", "IsColumnSelected": "i",
        "IsSelected": "ii", "AddRowSelection": "i", "AddColumnSelection": "i",
        "RemoveRowSelection": "i", "RemoveColumnSelection": "i",
        "GetRowColumnExtentsAtIndex": "i"},
    "org.a11y.atspi.Selection": {
        "GetSelectedChild": "i", "SelectChild": "i", "DeselectSelectedChild": "i",
        "IsChildSelected": "i", "DeselectChild": "i"},
}
# A value of each type, and one of another type for each.
SAMPLE = {"i": 0, "u": 0, "s": "x", "b": False}
OTHER = {"i": "s", "u": "s", "s": "i", "b": "s"}

# Properties' methods called wrongly, and the error each must get.
PROPERTY_CALLS = [
    ("Get", "", (), INVALID_ARGS),
    ("Get", "s", ("org.a11y.atspi.Application",), INVALID_ARGS),
    ("Get", "ii", (0, 0), INVALID_ARGS),
    ("Get", "sss", ("org.a11y.atspi.Text", "CaretOffset", "x"), INVALID_ARGS),
    # A method's name as a property's: Qt's bridge would call the method, short of its
    # arguments.
    ("Get", "ss", ("org.a11y.atspi.Text", "RangeExtents"),
     "org.freedesktop.DBus.Error.UnknownMethod"),
    ("Get", "ss", ("org.a11y.atspi.NoSuch", "Name"),
     "org.freedesktop.DBus.Error.UnknownInterface"),
    ("Set", "ss", ("org.a11y.atspi.Application", "Id"), INVALID_ARGS),
    ("Set", "ssv", ("org.a11y.atspi.Text", "CaretOffset", GLib.Variant("i", 0)),
     "org.freedesktop.DBus.Error.PropertyReadOnly"),
    ("Set", "ssv", ("org.a11y.atspi.Value", "CurrentValue", GLib.Variant("s", "x")),
     INVALID_ARGS),
    ("Set", "ssv", ("org.a11y.atspi.Application", "Id", GLib.Variant("s", "x")), INVALID_ARGS),
    ("GetAll", "", (), INVALID_ARGS),
    ("GetAll", "s", ("org.a11y.atspi.Text",), "org.freedesktop.DBus.Error.NotSupported"),
]


def described(interface, member, signature, values):
    """A call as the messages name it, a long string by its length."""
    shown = [f"<{len(value)} characters>" if isinstance(value, str) and len(value) > 40
             else repr(value) for value in values]
    return f"{interface}.{member}({signature}) ({', '.join(shown)})"


class Program:
    """The program on the accessibility bus, called directly."""

    def __init__(self, pid, name, bus):
        self.pid, self.name, self.bus = pid, name, bus
        self.calls, self.slowest = 0, (0.0, "")
        self.probe_path = None

    def call(self, path, interface, member, signature, values):
        """(reply values, None) or (None, D-Bus error name); fails if no answer comes."""
        body = GLib.Variant(f"({signature})", tuple(values)) if signature else None
        start = time.monotonic()
        try:
            reply = self.bus.call_sync(self.name, path, interface, member, body, None,
                                       Gio.DBusCallFlags.NO_AUTO_START, TIMEOUT_MS, None)
            result = (reply.unpack(), None)
        except GLib.Error as error:
            remote = Gio.DBusError.get_remote_error(error)
            if remote is None:  # no reply: a timeout, or the program has gone
                fail(f"{described(interface, member, signature, values)} at {path}: "
                     f"{error.message}")
            result = (None, remote)
        took = time.monotonic() - start
        self.calls += 1
        if took > self.slowest[0]:
            self.slowest = (took, described(interface, member, signature, values))
        return result

    def alive(self, after):
        """Fails unless the program still runs and answers a well-formed call."""
        try:
            os.kill(self.pid, 0)
        except ProcessLookupError:
            fail(f"the program died after {after}")
        _, error = self.call(self.probe_path, PROPERTIES, "Get", "ss",
                             ("org.a11y.atspi.Text", "CharacterCount"))
        if error is not None:
            fail(f"after {after} the program answers a well-formed call with {error}")

    def expect_error(self, path, interface, member, signature, values, expected):
        _, error = self.call(path, interface, member, signature, values)
        what = f"{described(interface, member, signature, values)} at {path}"
        if error != expected:
            fail(f"{what}: expected {expected}, got {error or 'a reply'}")
        self.alive(what)

    def expect_answer(self, path, interface, member, signature, values):
        """Any answer, a reply or an error, will do: the program lives and answers."""
        self.call(path, interface, member, signature, values)
        self.alive(f"{described(interface, member, signature, values)} at {path}")

    def text(self, path, method, signature, *values):
        reply, error = self.call(path, "org.a11y.atspi.Text", method, signature, values)
        if error is not None:
            fail(f"{described('Text', method, signature, values)}: {error}")
        return reply

    def edit(self, path, method, signature, *values):
        _, error = self.call(path, "org.a11y.atspi.EditableText", method, signature, values)
        if error is not None:
            fail(f"{described('EditableText', method, signature, values)}: {error}")


def malformed(program, paths):
    """Every method with arguments called with none, too few, too many and wrong-typed ones
    on every object: InvalidArgs each time, the program alive."""
    for path in paths:
        for interface, methods in METHODS.items():
            for member, signature in methods.items():
                values = [SAMPLE[kind] for kind in signature]
                wrong = {"": [], signature[:-1]: values[:-1], signature + "i": values + [0]}
                for index, kind in enumerate(signature):
                    other = OTHER[kind]
                    wrong[signature[:index] + other + signature[index + 1:]] = (
                        values[:index] + [SAMPLE[other]] + values[index + 1:])
                for bad_signature, bad_values in wrong.items():
                    program.expect_error(path, interface, member, bad_signature, bad_values,
                                         INVALID_ARGS)
        for member, signature, values, expected in PROPERTY_CALLS:
            program.expect_error(path, PROPERTIES, member, signature, values, expected)


def extreme(program, paths):
    """Every method's integers, one at a time, at the ends of their range and -1: an
    answer each time, the program alive. Strings are empty, so that nothing is inserted."""
    for path in paths:
        for interface, methods in METHODS.items():
            for member, signature in methods.items():
                if member == "DoAction":  # pressing the button or the field: below
                    continue
                base = [SAMPLE[kind] if kind != "s" else "" for kind in signature]
                for index, kind in enumerate(signature):
                    extremes = {"i": (INT_MAX, INT_MIN, -1), "u": (2**32 - 1,)}.get(kind, ())
                    for value in extremes:
                        values = base[:index] + [value] + base[index + 1:]
                        program.expect_answer(path, interface, member, signature, values)
        for index in (INT_MAX, INT_MIN, -1):
            program.expect_answer(path, "org.a11y.atspi.Action", "DoAction", "i", [index])


def clamped(program, edit):
    """What well-formed calls with offsets and lengths past the text do to it."""
    def reset():
        program.edit(edit, "SetTextContents", "s", "abcdef")

    def expect_text(expected, what):
        got = program.text(edit, "GetText", "ii", 0, -1)[0]
        if got != expected:
            fail(f"{what}: the input holds {got!r}, not {expected!r}")

    insertions = [
        ((2, "xyz", 8), "abxyzcdef"),
        ((0, "x", INT_MAX), "xabcdef"),
        ((INT_MAX, "!", -1), "abcdef!"),
        ((INT_MIN, "<", 1), "<abcdef"),
        ((3, "xyz", 0), "abcdef"),
        ((3, "xyz", INT_MIN), "abcxyzdef"),
        # A length that would cut a pair of UTF-16 units in two stops before it.
        ((3, "é\U0001F600", 2), "abcédef"),
    ]
    for values, expected in insertions:
        reset()
        program.edit(edit, "InsertText", "isi", *values)
        expect_text(expected, f"InsertText{values!r} into 'abcdef'")

    reset()
    readings = [
        ((0, INT_MAX), "abcdef"), ((INT_MIN, INT_MAX), "abcdef"), ((2, -1), "cdef"),
        ((INT_MIN, 2), "ab"), ((4, 2), ""),
    ]
    for values, expected in readings:
        got = program.text(edit, "GetText", "ii", *values)[0]
        if got != expected:
            fail(f"GetText{values!r} of 'abcdef' gave {got!r}, not {expected!r}")

    whole = program.text(edit, "GetRangeExtents", "iiu", 0, -1, 0)
    start = time.monotonic()
    wide = program.text(edit, "GetRangeExtents", "iiu", 0, INT_MAX, 0)
    took = time.monotonic() - start
    if wide != whole:
        fail(f"GetRangeExtents(0, 2^31 - 1) gave {wide}, GetRangeExtents(0, -1) {whole}")
    print(f"atspi calls: GetRangeExtents(0, 2^31 - 1) answered in {took * 1000:.1f} ms")
    if program.text(edit, "GetCharacterAtOffset", "i", INT_MAX)[0] != 0:
        fail("GetCharacterAtOffset(2^31 - 1) of 'abcdef' named a character")

    program.text(edit, "SetCaretOffset", "i", INT_MAX)
    caret = program.call(edit, PROPERTIES, "Get", "ss", ("org.a11y.atspi.Text", "CaretOffset"))
    if caret[0] != (6,):
        fail(f"SetCaretOffset(2^31 - 1) put the caret at {caret}")
    program.text(edit, "SetSelection", "iii", 0, INT_MIN, INT_MAX)
    if program.text(edit, "GetSelection", "i", 0) != (0, 6):
        fail("SetSelection(0, -2^31, 2^31 - 1) did not select the whole text")

    program.edit(edit, "DeleteText", "ii", 4, INT_MAX)
    expect_text("abcd", "DeleteText(4, 2^31 - 1) in 'abcdef'")


def long_range(program, edit):
    """A long text's range extents: what Qt's bridge would find by asking for every
    character's rectangle comes at once."""
    size = 8 * 1024 * 1024
    program.edit(edit, "SetTextContents", "s", "a" * size)
    count = program.call(edit, PROPERTIES, "Get", "ss", ("org.a11y.atspi.Text", "CharacterCount"))
    if count[0] != (size,):
        fail(f"the input holds {count} characters, not {size}")
    start = time.monotonic()
    whole = program.text(edit, "GetRangeExtents", "iiu", 0, INT_MAX, 0)
    took = time.monotonic() - start
    if whole != program.text(edit, "GetRangeExtents", "iiu", 0, -1, 0) or whole[2] <= 0:
        fail(f"GetRangeExtents(0, 2^31 - 1) of {size} characters gave {whole}")
    print(f"atspi calls: GetRangeExtents(0, 2^31 - 1) of {size} characters answered in "
          f"{took * 1000:.1f} ms")


def pasted(program, edit, output, clipboard):
    """The screen reader's paste: the clipboard's first line, at the offset named, through
    the field's own paste, which a read-only field refuses (Qt's bridge answered true and
    read the clipboard). xclip owns the clipboard from here on, until the display ends."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=clipboard.encode(),
                   check=True)
    program.edit(edit, "SetTextContents", "s", "abcdef")
    program.edit(edit, "PasteText", "i", 3)
    got = wait_for("the paste to arrive",
                   lambda: (lambda text: text if text != "abcdef" else None)(
                       program.text(edit, "GetText", "ii", 0, -1)[0]))
    expected = "abc" + clipboard.split("\n")[0] + "def"
    if got != expected:
        fail(f"PasteText(3) with {clipboard!r} on the clipboard gave {got!r}, "
             f"not {expected!r}")
    before = program.text(output, "GetText", "ii", 0, -1)
    reply, error = program.call(output, "org.a11y.atspi.EditableText", "PasteText", "i", (0,))
    if reply != (False,) or program.text(output, "GetText", "ii", 0, -1) != before:
        fail(f"PasteText(0) into the read-only output answered {reply or error}")


def main():
    if len(sys.argv) != 3:
        fail("usage: atspi_calls.py PID CLIPBOARD-TEXT")
    pid, clipboard = int(sys.argv[1]), sys.argv[2]
    app = wait_for(f"process {pid} on the accessibility bus", lambda: application(pid))
    window = wait_for("its window", lambda: app.getChildAtIndex(0))
    wait_for("its three controls", lambda: window.childCount == 3)
    button, edit1, edit2 = (window.getChildAtIndex(index) for index in range(3))
    program = Program(pid, app.app.bus_name, accessibility_bus())
    program.probe_path = edit1.path
    paths = [ROOT, window.path, button.path, edit1.path, edit2.path]

    malformed(program, paths)
    extreme(program, paths)
    calls, (took, what) = program.calls, program.slowest
    clamped(program, edit1.path)
    long_range(program, edit1.path)
    pasted(program, edit1.path, edit2.path, clipboard)
    # And the window still works as a screen reader works it.
    digest_by_screen_reader(button, edit1, edit2, "after all that")
    print(f"atspi calls: {calls} malformed and extreme calls and probes on {len(paths)} "
          f"objects, each answered, the program alive after each; the slowest answer "
          f"{took * 1000:.1f} ms ({what})")


if __name__ == "__main__":
    main()
