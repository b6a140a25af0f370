#pragma once

#include <QString>

#include <exception>

namespace Quillmarten {

// Base of every typed failure the program throws. `code()` is a stable machine-readable
// identifier; `message()` is the human sentence a view model shows.
class Error : public std::exception
{
public:
    Error(QString code, QString message, int httpStatus = 0);

    const QString &code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    // The HTTP status of the answer that failed; 0 when no answer arrived, or none is known.
    int httpStatus() const noexcept { return m_httpStatus; }
    // "code: message (HTTP 503)", as a log line quotes a failure: the status told once, also when
    // the message tells it already.
    const char *what() const noexcept override { return m_what.constData(); }

    // Whether the failure needs no more logging: it was logged where it happened, or it is one
    // (a missing connection) that is not logged at all. The callers it passes through on its way
    // to the user then do not log it.
    bool isLogged() const noexcept { return m_logged; }
    void setLogged() noexcept { m_logged = true; }

private:
    QString m_code;
    QString m_message;
    int m_httpStatus;
    QByteArray m_what;
    bool m_logged = false;
};

// A transport failure or an HTTP status the caller did not accept.
class NetworkError : public Error
{
public:
    NetworkError(QString code, QString message, int httpStatus = 0);
};

} // namespace Quillmarten
