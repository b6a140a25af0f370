#include "ViewModels/FailureMessage.h"

#include "Platform/Error.h"

namespace Quillmarten {

QString failureMessage(const std::exception_ptr &failure)
{
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error &error) {
            if (!error.message().isEmpty())
                return error.message();
        } catch (...) {
            // Anything else says nothing a user could act on.
        }
    }
    return genericFailureMessage.toString();
}

} // namespace Quillmarten
