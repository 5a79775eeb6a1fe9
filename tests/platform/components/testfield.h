// The input field as the component tests make it: at the designed size, with its glyphs
// fully hinted, and the window's font.
#pragma once

#include "platform/components/edit.h"

#include <QFont>
#include <QString>
#include <QWidget>

// Long enough that laying out the whole text on every change would show.
inline constexpr qsizetype LongText = 10000;

// An input field at the designed size, with a text and the cursor where given. Fully
// hinted glyphs have whole-pixel advances, so a stretch of text looks the same wherever
// its layout starts.
struct TField : platform::TEdit {
  explicit TField(const QString &Text = {}, int Cursor = -1) {
    resize(265, 21);
    QFont Hinted = font();
    Hinted.setHintingPreference(QFont::PreferFullHinting);
    setFont(Hinted);
    setText(Text);
    if (Cursor >= 0)
      setCursorPosition(Cursor);
  }
};

// The window's font: 11 pixels of Liberation Sans, which lacks many symbols that a
// taller fallback font then draws.
inline void WindowFont(QWidget &Field) {
  QFont Font(QStringLiteral("Liberation Sans"));
  Font.setPixelSize(11);
  Font.setHintingPreference(QFont::PreferFullHinting);
  Field.setFont(Font);
}
