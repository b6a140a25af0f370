/*
 * Parses the bodies of HTML form submissions: url-encoded fields into a hash, and
 * multipart/form-data bodies into FormPart entries in their order. multipartBoundary takes the
 * boundary from the Content-Type header, and parseMultipart needs that boundary to split the body.
 * headerParameters reads the name=value parameters of a header value for both of them. All parsing
 * works on raw bytes; only names, filenames and url-encoded fields are decoded as UTF-8.
 */
#include "localbackend/FormData.h"

namespace Quillmarten::LocalBackend {

namespace {

// Parameters of a header value such as: form-data; name="key"; filename="icon.png"
QHash<QByteArray, QByteArray> headerParameters(const QByteArray &value)
{
    QHash<QByteArray, QByteArray> parameters;
    // Parameters start after the first ';', so the leading token such as form-data is never read
    // as a parameter, and a value with no ';' gives an empty hash.
    qsizetype pos = value.indexOf(';');
    while (pos >= 0 && pos < value.size()) {
        while (pos < value.size() && (value.at(pos) == ';' || value.at(pos) == ' ' || value.at(pos) == '\t'))
            ++pos;
        const qsizetype equals = value.indexOf('=', pos);
        // A trailing segment with no '=' ends parsing, and the rest of the value is ignored.
        if (equals < 0)
            break;
        const QByteArray name = value.mid(pos, equals - pos).trimmed().toLower();
        pos = equals + 1;
        QByteArray parameter;
        if (pos < value.size() && value.at(pos) == '"') {
            ++pos;
            while (pos < value.size() && value.at(pos) != '"') {
                // A backslash keeps the next byte as it is, so \" puts a quote inside the value
                // without ending it.
                if (value.at(pos) == '\\' && pos + 1 < value.size())
                    ++pos;
                parameter.append(value.at(pos++));
            }
            // If the closing quote is missing, pos moves past the end and the outer loop stops.
            ++pos; // the closing quote
        } else {
            const qsizetype end = value.indexOf(';', pos);
            // An unquoted value runs to the next ';' and is trimmed. When there is no further ';',
            // it runs to the end of the header value.
            parameter = value.mid(pos, end < 0 ? -1 : end - pos).trimmed();
            pos = end < 0 ? value.size() : end;
        }
        // A repeated parameter name replaces the earlier one.
        parameters.insert(name, parameter);
    }
    return parameters;
}

} // namespace

QHash<QString, QString> parseUrlEncodedForm(const QByteArray &body)
{
    QHash<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // A pair without '=' becomes a field with an empty value. For example, "a&b=1" gives a →
        // "" and b → "1".
        QByteArray name = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // '+' is turned into a space before percent-decoding, so an encoded %2B still comes out as
        // a literal plus.
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

QByteArray multipartBoundary(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    // With no ';', left(-1) gives the whole text, but the semicolon check below still refuses it,
    // because a boundary parameter is required.
    const QByteArray type = contentType.left(semicolon).trimmed().toLower();
    if (type != "multipart/form-data" || semicolon < 0)
        return {};
    // A missing boundary parameter gives an empty array. A quoted boundary comes back without its
    // quotes.
    return headerParameters(contentType).value("boundary");
}

std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    // Every delimiter after the first one must follow a CRLF, and that CRLF belongs to the
    // delimiter, not to the data of the part before it.
    const QByteArray innerDelimiter = "\r\n" + delimiter;

    qsizetype pos = 0;
    if (!body.startsWith(delimiter)) {
        pos = body.indexOf(innerDelimiter); // skips a preamble
        if (pos < 0)
            return std::nullopt;
        // The match points at the CRLF, so +2 puts pos on the "--" of the delimiter, where the
        // loop expects it.
        pos += 2;
    }

    QList<FormPart> parts;
    for (;;) {
        // At the top of each pass, pos sits on the "--" that begins a delimiter.
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // the closing delimiter; an epilogue is ignored
        // Anything other than "--" or CRLF after a delimiter, such as trailing spaces, makes the
        // whole body invalid.
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;

        QByteArray headerBlock;
        qsizetype dataStart = 0;
        // A CRLF right after the delimiter line means a part with no headers. Such a part has no
        // Content-Disposition, so the check below refuses it.
        if (body.mid(pos, 2) == "\r\n") {
            dataStart = pos + 2;
        } else {
            const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
            if (headerEnd < 0)
                return std::nullopt;
            headerBlock = body.mid(pos, headerEnd - pos);
            dataStart = headerEnd + 4;
        }
        // The data may hold any bytes except a CRLF followed by the delimiter. A body with no
        // further delimiter is refused.
        const qsizetype dataEnd = body.indexOf(innerDelimiter, dataStart);
        if (dataEnd < 0)
            return std::nullopt;

        FormPart part;
        bool formData = false;
        // Header lines are split on LF with any trailing CR removed. Names are compared without
        // case, and lines without a colon are skipped.
        for (const QByteArray &line : headerBlock.split('\n')) {
            const QByteArray header = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = header.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                // The disposition type is the text before the first ';', or the whole value when
                // there is none.
                formData = value.left(value.indexOf(';')).trimmed().toLower() == "form-data";
                const auto parameters = headerParameters(value);
                part.name = QString::fromUtf8(parameters.value("name"));
                // filename is set whenever the parameter appears, even as filename="", which keeps
                // file fields apart from plain fields.
                if (parameters.contains("filename"))
                    part.filename = QString::fromUtf8(parameters.value("filename"));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        // One part that is not form-data, or has no name, rejects the whole body rather than just
        // being skipped.
        if (!formData || part.name.isEmpty())
            return std::nullopt;
        part.data = body.mid(dataStart, dataEnd - dataStart);
        parts.append(part);
        // Skips the CRLF so pos lands on the "--" of the next delimiter.
        pos = dataEnd + 2;
    }
}

} // namespace Quillmarten::LocalBackend
