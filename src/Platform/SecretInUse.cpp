#include "Platform/SecretInUse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <list>
#include <mutex>

namespace Quillmarten {

namespace {

constexpr QChar cut(0x2026);
// Shorter secrets (a test's API key) would cut ordinary words out of the program's own lines.
constexpr qsizetype shortestSecretInEveryLine = 8;

struct Entry
{
    // The secret as it is, percent-encoded (an echoed address) and escaped inside a JSON text (an
    // echoed body).
    QStringList forms;
    SecretInUse::Reach reach;
};

struct Registry
{
    std::mutex lock;
    std::list<Entry> entries;
};

// Never destroyed: a secret may be let go by a static object at exit.
Registry &registry()
{
    static Registry *const shared = new Registry;
    return *shared;
}

QStringList formsOf(const QString &secret)
{
    QStringList forms{secret};
    forms.append(QString::fromLatin1(QUrl::toPercentEncoding(secret)));
    const QByteArray list = QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact);
    forms.append(QString::fromUtf8(list.mid(2, list.size() - 4)));
    forms.removeDuplicates();
    return forms;
}

QStringList formsToCut(TextOrigin origin)
{
    QStringList forms;
    Registry &shared = registry();
    {
        const std::lock_guard lock(shared.lock);
        for (const Entry &entry : shared.entries) {
            if (origin == TextOrigin::server) {
                forms.append(entry.forms);
            } else if (entry.reach == SecretInUse::Reach::everyLine) {
                for (const QString &form : entry.forms) {
                    if (form.size() >= shortestSecretInEveryLine)
                        forms.append(form);
                }
            }
        }
    }
    // A secret that holds another is cut whole.
    std::sort(forms.begin(), forms.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

// Each thread its own: a pattern is matched from whichever thread logs.
template<QRegularExpression (*make)()> const QRegularExpression &pattern()
{
    thread_local const QRegularExpression expression = make();
    return expression;
}

QRegularExpression addressUser()
{
    return QRegularExpression(QStringLiteral(R"((\bhttps?://)[^/\s?#@]+@)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// The query runs to the next space, quote or angle bracket, or to a fragment.
QRegularExpression addressQuery()
{
    return QRegularExpression(QStringLiteral(R"((\bhttps?://[^\s?#]*\?)[^\s#"'<>]+)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// "?auth=…", "&key=…" wherever they stand, also in a path quoted without its host.
QRegularExpression queryItems()
{
    return QRegularExpression(QStringLiteral(R"(([?&])[\w.~%\-\[\]]+=[^\s"'<>]*)"));
}

QRegularExpression emailAddress()
{
    return QRegularExpression(QStringLiteral(R"([\w.!#$%&'*+/=?^`{|}~\-]+(?:@|%40)[\w\-]+(?:\.[\w\-]+)+)"),
                              QRegularExpression::UseUnicodePropertiesOption);
}

QRegularExpression tokenLike()
{
    return QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*|)"
                                             R"([A-Za-z0-9_\-]{40,})"));
}

} // namespace

struct SecretInUse::Registration
{
    explicit Registration(std::list<Entry>::iterator position)
        : entry(position)
    {}
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

    ~Registration()
    {
        Registry &shared = registry();
        const std::lock_guard lock(shared.lock);
        shared.entries.erase(entry);
    }

    std::list<Entry>::iterator entry;
};

SecretInUse::SecretInUse(const QString &secret, Reach reach)
{
    if (secret.isEmpty())
        return;
    Entry entry{formsOf(secret), reach};
    Registry &shared = registry();
    const std::lock_guard lock(shared.lock);
    m_registration =
        std::make_shared<const Registration>(shared.entries.insert(shared.entries.end(), std::move(entry)));
}

QString withoutSecrets(QString text, TextOrigin origin)
{
    if (text.isEmpty())
        return text;
    for (const QString &form : formsToCut(origin))
        text.replace(form, cut, Qt::CaseInsensitive);
    if (text.contains(u"://")) {
        text.replace(pattern<addressUser>(), u"\\1" + QString(cut) + u'@');
        text.replace(pattern<addressQuery>(), u"\\1" + QString(cut));
    }
    if (origin == TextOrigin::server) {
        text.replace(pattern<queryItems>(), u"\\1" + QString(cut));
        text.replace(pattern<emailAddress>(), QString(cut));
        text.replace(pattern<tokenLike>(), QString(cut));
    }
    return text;
}

} // namespace Quillmarten
