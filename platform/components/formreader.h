// Builds a form from its definition, a Qt Designer .ui file compiled into the program
// as the resource ":/forms/<CLASS NAME IN UPPER CASE>".
#pragma once

#include <QString>

class QIODevice;

namespace platform {

class TForm;

// Creates the controls the definition names, applies its properties, binds each
// control to the form's field of the same name and each OnClick to the form's slot of
// that name. Throws EFormError, naming the place, for anything it cannot honour.
void ReadForm(TForm &Form);
// The same from a given definition; Source names it in messages.
void ReadForm(TForm &Form, QIODevice &Definition, const QString &Source);

} // namespace platform
