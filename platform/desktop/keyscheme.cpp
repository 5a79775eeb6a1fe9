#include "platform/desktop/keyscheme.h"

#include <QKeySequence>
#include <QList>

namespace platform {

// Qt keeps the scheme in its platform theme, which has no public interface; the Windows
// scheme is the one that binds no Emacs chord such as Ctrl+U for DeleteCompleteLine.
// Checked on Qt 6.4.2.
bool ArrowsLeaveSelectionAtItsEdge() {
  static const bool Edge = !QKeySequence::keyBindings(QKeySequence::DeleteCompleteLine).isEmpty();
  return Edge;
}

} // namespace platform
