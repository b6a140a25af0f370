#pragma once

#include "Updates/AppcastItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <optional>

namespace Quillmarten {

// Reads the version facts of an appcast feed in one streaming pass. Names are compared as
// written, prefix included ("sparkle:version"); namespaces are not resolved.
class AppcastXMLParser
{
public:
    // The items finished before the end of the document or before its first error: malformed
    // XML (an undeclared entity such as "&nbsp;" too) gives a partial list and no failure, and
    // bytes that are not XML give none. Where the document's type declaration lets the reader go
    // on past an undeclared entity, the item that uses one is skipped as malformed. Nothing
    // outside the bytes is ever loaded.
    static QList<AppcastItem> parse(const QByteArray &data);

    // One event each of the stream; public so that the event rules can be driven directly.
    void startElement(QStringView name, const QXmlStreamAttributes &attributes);
    void characters(QStringView text);
    void endElement(QStringView name);
    // A reference to an entity that cannot be resolved: the open item is dropped.
    void unresolvedEntity();

    const QList<AppcastItem> &items() const { return m_items; }

private:
    // Versions inside the delta updates describe patches, and those inside an informational
    // update name the releases it is shown to; neither is the item's own.
    bool describesOwnRelease() const { return m_deltaDepth == 0 && m_informationalDepth == 0; }

    QList<AppcastItem> m_items;
    std::optional<AppcastItem> m_current;
    // Character data since the most recent start tag of any element.
    QString m_text;
    int m_deltaDepth = 0;
    int m_informationalDepth = 0;
};

} // namespace Quillmarten
