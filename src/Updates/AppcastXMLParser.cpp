#include "Updates/AppcastXMLParser.h"

#include <QXmlStreamReader>

namespace Quillmarten {

namespace {

// Leaves every undeclared entity unresolved, as the reader would on its own, but notes that one
// was met: in an attribute value the reader keeps the reference as literal text and reports
// nothing else.
class UndeclaredEntityWatch : public QXmlStreamEntityResolver
{
public:
    QString resolveUndeclaredEntity(const QString &) override
    {
        m_met = true;
        return QString();
    }

    bool takeMet() { return std::exchange(m_met, false); }

private:
    bool m_met = false;
};

const QString itemElement = QStringLiteral("item");
const QString deltasElement = QStringLiteral("sparkle:deltas");
const QString informationalElement = QStringLiteral("sparkle:informationalUpdate");
const QString enclosureElement = QStringLiteral("enclosure");
const QString versionName = QStringLiteral("sparkle:version");
const QString shortVersionName = QStringLiteral("sparkle:shortVersionString");
const QString osName = QStringLiteral("sparkle:os");
const QString channelElement = QStringLiteral("sparkle:channel");
const QString minimumSystemElement = QStringLiteral("sparkle:minimumSystemVersion");
const QString maximumSystemElement = QStringLiteral("sparkle:maximumSystemVersion");
const QString hardwareElement = QStringLiteral("sparkle:hardwareRequirements");
const QString linkElement = QStringLiteral("link");

std::optional<QString> attribute(const QXmlStreamAttributes &attributes, const QString &qualifiedName)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == qualifiedName)
            return attribute.value().toString();
    }
    return std::nullopt;
}

} // namespace

QList<AppcastItem> AppcastXMLParser::parse(const QByteArray &data)
{
    AppcastXMLParser parser;
    UndeclaredEntityWatch undeclaredEntities;
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    reader.setEntityResolver(&undeclaredEntities);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            parser.startElement(reader.qualifiedName(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            parser.endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            // A value given only as a CDATA section counts as empty.
            if (!reader.isCDATA())
                parser.characters(reader.text());
            break;
        default:
            // Unresolved entity references (the watch has seen them), comments, processing
            // instructions, DTDs.
            break;
        }
        // Checked after the event, so that a reference in the attributes of an "item" start tag
        // drops that item.
        if (undeclaredEntities.takeMet())
            parser.unresolvedEntity();
    }
    return parser.items();
}

void AppcastXMLParser::startElement(QStringView name, const QXmlStreamAttributes &attributes)
{
    m_text.clear();
    if (name == itemElement) {
        // An item that was still open is dropped.
        m_current = AppcastItem();
    } else if (name == deltasElement) {
        ++m_deltaDepth;
    } else if (name == informationalElement) {
        ++m_informationalDepth;
    } else if (name == enclosureElement && m_current && describesOwnRelease()) {
        // Taken exactly as they stand: an empty attribute is stored too.
        if (std::optional<QString> version = attribute(attributes, versionName))
            m_current->version = std::move(version);
        if (std::optional<QString> shortVersion = attribute(attributes, shortVersionName))
            m_current->shortVersionString = std::move(shortVersion);
        if (std::optional<QString> os = attribute(attributes, osName))
            m_current->os = std::move(os);
    }
}

void AppcastXMLParser::unresolvedEntity()
{
    // Reading on without the entity's text would piece together a value the feed never held
    // ("9&foo;1." as "91.").
    m_current.reset();
}

void AppcastXMLParser::characters(QStringView text)
{
    m_text += text;
}

void AppcastXMLParser::endElement(QStringView name)
{
    const QString value = m_text.trimmed();
    if (name == itemElement) {
        if (m_current)
            m_items.append(*std::exchange(m_current, std::nullopt));
        return;
    }
    if (name == deltasElement) {
        m_deltaDepth = qMax(0, m_deltaDepth - 1);
        return;
    }
    if (name == informationalElement) {
        m_informationalDepth = qMax(0, m_informationalDepth - 1);
        return;
    }
    if (!m_current || value.isEmpty())
        return;
    if (name == versionName && describesOwnRelease())
        m_current->version = value;
    else if (name == shortVersionName && describesOwnRelease())
        m_current->shortVersionString = value;
    else if (name == channelElement)
        m_current->channel = value;
    else if (name == minimumSystemElement)
        m_current->minimumSystemVersion = value;
    else if (name == maximumSystemElement)
        m_current->maximumSystemVersion = value;
    else if (name == hardwareElement)
        m_current->hardwareRequirements = value;
    else if (name == linkElement && m_deltaDepth == 0)
        m_current->link = value;
}

} // namespace Quillmarten
