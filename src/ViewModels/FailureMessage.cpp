#include "ViewModels/FailureMessage.h"

#include "Platform/Error.h"
#include "Platform/SecretInUse.h"

#include <QCoreApplication>

namespace Quillmarten {

namespace {

// The error's message; where a fixed sentence stands in for the server's words, with the error's
// kind and status beside it, all that is left to tell one refusal from another.
QString shownMessage(const Error &error)
{
    if (!standsInForServerWords(error.message()))
        return error.message();
    if (error.httpStatus() == 0)
        return QCoreApplication::translate("FailureMessage", "%1 (%2)").arg(error.message(), error.code());
    return QCoreApplication::translate("FailureMessage", "%1 (%2, HTTP %3)")
        .arg(error.message(), error.code(), QString::number(error.httpStatus()));
}

} // namespace

QString failureMessage(const std::exception_ptr &failure)
{
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error &error) {
            if (!error.message().isEmpty())
                return shownMessage(error);
        } catch (...) {
            // Anything else says nothing a user could act on.
        }
    }
    return genericFailureMessage.toString();
}

} // namespace Quillmarten
