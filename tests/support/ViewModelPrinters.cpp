/*
 * Prints the view models' submit states, focus field and optional values for QTest failure
 * reports. Each is a short label, followed by the message in quotes when one is set.
 */
#include "ViewModelPrinters.h"

#include <QTest>

namespace Quillmarten {

namespace {

char *withMessage(const char *kind, const QString &message)
{
    // An empty message prints the bare kind, such as idle; otherwise the result looks like error
    // "text".
    const QString text = message.isEmpty()
                             ? QString::fromLatin1(kind)
                             : QString::fromLatin1(kind) + QStringLiteral(" \"") + message + QLatin1Char('"');
    return QTest::toString(text);
}

} // namespace

char *toString(const LoginViewModel::SubmitState &state)
{
    using Kind = LoginViewModel::SubmitState::Kind;
    switch (state.kind) {
    case Kind::idle:
        return withMessage("idle", state.message);
    case Kind::submitting:
        return withMessage("submitting", state.message);
    case Kind::error:
        // error breaks out of the switch, so the return after it also covers any value outside the
        // listed kinds.
        break;
    }
    return withMessage("error", state.message);
}

char *toString(const LoginViewModel::FocusField &focus)
{
    using Field = LoginViewModel::FocusField::Field;
    const char *field = "none";
    if (focus.field == Field::email)
        field = "email";
    else if (focus.field == Field::password)
        field = "password";
    // qstrdup returns a new[] copy, which QTest deletes just as it deletes QTest::toString
    // results; for example "password, text chosen".
    return qstrdup(QByteArray(field).append(focus.selectsText ? ", text chosen" : "").constData());
}

char *toString(const ReportViewModel::SubmitState &state)
{
    using Kind = ReportViewModel::SubmitState::Kind;
    switch (state.kind) {
    case Kind::idle:
        return withMessage("idle", state.message);
    case Kind::submitting:
        return withMessage("submitting", state.message);
    case Kind::success:
        return withMessage("success", state.message);
    case Kind::error:
        break;
    }
    return withMessage("error", state.message);
}

char *toString(const std::optional<CompatibilityStatus> &status)
{
    return QTest::toString(status ? rawValue(*status) : QStringLiteral("none"));
}

} // namespace Quillmarten

char *toString(const std::optional<QString> &text)
{
    // The quotes keep an empty text, printed "", apart from an unset one, printed none.
    return QTest::toString(text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("none"));
}
