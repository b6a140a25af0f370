#pragma once

#include <QString>
#include <QStringView>

#include <exception>

namespace Quillmarten {

// Shown for a failure that carries no sentence of its own.
inline constexpr QStringView genericFailureMessage = u"Something went wrong. Please try again.";

// The sentence a form shows for a failure: the message of a Quillmarten::Error, else the generic
// sentence. Never empty, so an error line is never blank. Where the server's words were withheld
// (see standsInForServerWords()), the error's kind and HTTP status follow:
// "The server's answer quoted a secret, so it was left out. (auth.refused, HTTP 400)".
QString failureMessage(const std::exception_ptr &failure);

} // namespace Quillmarten
