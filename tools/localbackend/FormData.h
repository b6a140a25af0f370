#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten::LocalBackend {

// One part of a multipart/form-data body.
struct FormPart
{
    QString name;
    std::optional<QString> filename;
    QByteArray contentType;
    QByteArray data;

    bool operator==(const FormPart &) const = default;
};

// The fields of an application/x-www-form-urlencoded body ("+" is a space); a later field wins.
QHash<QString, QString> parseUrlEncodedForm(const QByteArray &body);

// The boundary parameter of a multipart/form-data content type, or empty.
QByteArray multipartBoundary(const QByteArray &contentType);

// The parts of a multipart body in their order; none when the body is not well-formed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary);

} // namespace Quillmarten::LocalBackend
