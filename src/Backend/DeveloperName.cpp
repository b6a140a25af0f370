#include "Backend/DeveloperName.h"

#include "Models/InstalledApp.h"
#include "Platform/CodeSigning.h"

#include <QSet>

#include <array>

namespace Quillmarten {

namespace {

// Tried in this order, each against what the one before left.
const std::array certificatePrefixes{
    QStringLiteral("Developer ID Application: "),
    QStringLiteral("Apple Distribution: "),
    QStringLiteral("3rd Party Mac Developer Application: "),
    QStringLiteral("Mac Developer: "),
};

const QSet<QString> &platformSigningNames()
{
    static const QSet<QString> names{
        QStringLiteral("Apple Mac OS Application Signing"),
        QStringLiteral("Software Signing"),
        QStringLiteral("Apple iPhone OS Application Signing"),
    };
    return names;
}

// Spaces of every kind and tabs; a line break is not trimmed.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

std::optional<QString> cleanCertificateName(const QString &commonName)
{
    QString name = commonName;
    for (const QString &prefix : certificatePrefixes) {
        if (name.startsWith(prefix))
            name.remove(0, prefix.size());
    }
    // The team identifier stands in parentheses at the end; only the last such pair is cut, so
    // a developer name may hold parentheses of its own.
    const qsizetype teamStart = name.lastIndexOf(QStringLiteral(" ("));
    if (teamStart >= 0)
        name.truncate(teamStart);
    name = trimmedBlanks(name);
    if (name.isEmpty() || platformSigningNames().contains(name))
        return std::nullopt;
    return name;
}

std::optional<QString> signingDeveloperName(const QUrl &bundleURL)
{
    const auto commonName = CodeSigning::signingCommonName(bundlePathText(bundleURL));
    if (!commonName)
        return std::nullopt;
    return cleanCertificateName(*commonName);
}

} // namespace Quillmarten
