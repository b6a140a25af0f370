/*
 * Builds the message shown when the diagnostics report could not be written. The wording depends
 * on which stage failed.
 */
#include "ViewModels/DiagnosticsFailureText.h"

#include <QCoreApplication>

namespace Quillmarten {

QString diagnosticsFailureMessage(const DiagnosticsFailure &failure)
{
    // The path on a line of its own, so that it can be copied.
    const char *text =
        failure.stage == DiagnosticsFailure::Stage::temporaryFile
            ? QT_TRANSLATE_NOOP("DiagnosticsFailureText",
                                "Couldn't write the diagnostics report to the temporary folder "
                                "(%1):\n%2\n\nChoose another place to save it.")
            : QT_TRANSLATE_NOOP("DiagnosticsFailureText",
                                "Couldn't save the diagnostics report (%1):\n%2\n\nA file that was "
                                "already there is left as it was.");
    // The reason fills %1 and the path fills %2. Both are substituted in one multi-argument call,
    // so a "%" inside the reason is not replaced again by the path.
    return QCoreApplication::translate("DiagnosticsFailureText", text).arg(failure.reason, failure.path);
}

} // namespace Quillmarten
