// Sends a key press and release to a widget, and waits for it to be painted: a keystroke
// as the benchmarks time it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void Key(QWidget *Target, int Key, Qt::KeyboardModifiers Modifiers,
                const QString &Chars = {}) {
  QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Chars);
  QApplication::sendEvent(Target, &Press);
  QKeyEvent Release(QEvent::KeyRelease, Key, Modifiers, Chars);
  QApplication::sendEvent(Target, &Release);
  Target->repaint();
}
