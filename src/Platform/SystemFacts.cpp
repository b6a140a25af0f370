/*
 * Answers questions about the running machine from uname, small system files on Linux and sysctl
 * on macOS, with the source chosen per platform at compile time. The static parsers take the raw
 * input as arguments, so the live getters only fetch bytes or strings and hand them on, and tests
 * can call the parsers directly. LiveSystemFacts holds only the two file paths it reads; each call
 * asks the system afresh.
 */
#include "Platform/SystemFacts.h"

#include <QFile>
#include <QOperatingSystemVersion>
#include <QSysInfo>

#include <sys/utsname.h>

#if defined(Q_OS_MACOS)
#include <sys/sysctl.h>
#endif

namespace Quillmarten {

namespace {

struct Uname
{
    QString release;
    QString machine;
};

Uname readUname()
{
    utsname names{};
    // A failed uname leaves both fields empty, so osVersion parses an empty release to 0.0.0 and
    // cpuArchitecture reports an empty name.
    if (uname(&names) != 0)
        return {};
    return {QString::fromUtf8(names.release), QString::fromUtf8(names.machine)};
}

// At most this much of a settings file of the system is read: they are a few lines long.
constexpr qint64 systemFileLimit = 64 * 1024;

[[maybe_unused]] std::optional<QByteArray> readSystemFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most systemFileLimit bytes are read; a longer file is cut there, not refused.
    return file.read(systemFileLimit);
}

// A shell-style value: quotes group and are dropped, a backslash takes the next character as it
// is (inside single quotes it is an ordinary character).
QString shellValue(QStringView value)
{
    QString result;
    QChar quote;
    // The open quote character is tracked; example: 'it''s' gives its, and "a\"b" gives a"b,
    // because a backslash inside double quotes still escapes.
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value[index];
        if (quote.isNull() && (character == u'"' || character == u'\'')) {
            quote = character;
        } else if (!quote.isNull() && character == quote) {
            quote = QChar();
        } else if (character == u'\\' && quote != u'\'' && index + 1 < value.size()) {
            result += value[++index];
        } else {
            result += character;
        }
    }
    return result;
}

// The last assignment of `key` wins, as when the file is read by a shell.
std::optional<QString> assignedValue(const QByteArray &bytes, QStringView key)
{
    std::optional<QString> found;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        // Only the first '=' splits the line, so a value may itself hold '='; a line without '='
        // or with nothing before it, such as "=x", is ignored.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            found = shellValue(line.mid(equals + 1).trimmed());
    }
    return found;
}

#if defined(Q_OS_MACOS)
std::optional<QByteArray> sysctlBytes(const char *name)
{
    size_t size = 0;
    // The first call passes no buffer, so it only reports the size into `size`, which starts at 0;
    // a size still below 1 gives none.
    sysctlbyname(name, nullptr, &size, nullptr, 0);
    if (size < 1)
        return std::nullopt;
    QByteArray buffer(qsizetype(size), '\0');
    sysctlbyname(name, buffer.data(), &size, nullptr, 0);
    return buffer;
}
#endif

} // namespace

SystemFacts::~SystemFacts() = default;

const SystemFacts &SystemFacts::live()
{
    static const LiveSystemFacts facts;
    return facts;
}

LiveSystemFacts::LiveSystemFacts(QString modelFile, QString machineInfoFile)
    : m_modelFile(std::move(modelFile))
    , m_machineInfoFile(std::move(machineInfoFile))
{}

QString LiveSystemFacts::defaultModelFile()
{
    return QStringLiteral("/sys/class/dmi/id/product_name");
}

QString LiveSystemFacts::defaultMachineInfoFile()
{
    return QStringLiteral("/etc/machine-info");
}

OSVersion LiveSystemFacts::osVersion() const
{
#if defined(Q_OS_MACOS)
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    // qMax clamps a negative minor or micro part to 0, so no field of the result is ever negative.
    return {current.majorVersion(), qMax(0, current.minorVersion()), qMax(0, current.microVersion())};
#else
    return parseKernelRelease(readUname().release);
#endif
}

std::optional<int> LiveSystemFacts::runningMacOSMajorVersion() const
{
#if defined(Q_OS_MACOS)
    return QOperatingSystemVersion::current().majorVersion();
#else
    return std::nullopt;
#endif
}

std::optional<QString> LiveSystemFacts::hardwareModel() const
{
#if defined(Q_OS_MACOS)
    return modelFromRawValue(sysctlBytes("hw.model"));
#else
    return modelFromRawValue(readSystemFile(m_modelFile));
#endif
}

bool LiveSystemFacts::isArm64() const
{
#if defined(Q_OS_MACOS)
    int value = 0;
    size_t size = sizeof(value);
    // True only when the query succeeds and yields 1; a failed query gives false.
    return sysctlbyname("hw.optional.arm64", &value, &size, nullptr, 0) == 0 && value == 1;
#else
    const QString machine = cpuArchitecture();
    // Kernels spell the same architecture either way, so both names count.
    return machine == u"aarch64" || machine == u"arm64";
#endif
}

QString LiveSystemFacts::cpuArchitecture() const
{
    return readUname().machine;
}

std::optional<QString> LiveSystemFacts::computerName() const
{
#if defined(Q_OS_LINUX)
    // The name chosen in the desktop's settings, kept apart from the network host name.
    return computerNameFrom(readSystemFile(m_machineInfoFile), QSysInfo::machineHostName());
#else
    // Outside Linux no machine-info file is read, so only the host name is consulted.
    return computerNameFrom(std::nullopt, QSysInfo::machineHostName());
#endif
}

QString LiveSystemFacts::systemName() const
{
    return QSysInfo::prettyProductName();
}

OSVersion LiveSystemFacts::parseKernelRelease(QStringView release)
{
    int parts[3] = {0, 0, 0};
    int index = 0;
    qsizetype position = 0;
    // Reads up to three dot-separated digit runs from the start and stops at the first other
    // character; example: "6.1.0-18-amd64" reads 6, 1, 0 and stops at '-', "5.15" leaves the patch
    // at 0, and "abc" gives 0.0.0.
    while (index < 3 && position < release.size() && release[position].isDigit()) {
        qsizetype end = position;
        while (end < release.size() && release[end].isDigit())
            ++end;
        bool ok = false;
        const int value = release.mid(position, end - position).toInt(&ok);
        // A run too long for an int fails toInt and becomes 0.
        parts[index++] = ok ? value : 0;
        if (end >= release.size() || release[end] != u'.')
            break;
        position = end + 1;
    }
    return {parts[0], parts[1], parts[2]};
}

std::optional<QString> LiveSystemFacts::modelFromRawValue(const std::optional<QByteArray> &raw)
{
    if (!raw)
        return std::nullopt;
    QByteArray bytes = *raw;
    // A string from sysctl ends in a zero byte; truncating at the first zero drops it along with
    // anything after an embedded zero.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // Only one trailing line feed is removed; the text that is returned is not trimmed, so leading
    // or inner spaces stay.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // Blank as the user would read it: a no-break space or an ideographic space is as empty as a
    // plain one.
    QString model = QString::fromUtf8(bytes);
    if (model.trimmed().isEmpty())
        return std::nullopt;
    return model;
}

std::optional<QString> LiveSystemFacts::computerNameFrom(const std::optional<QByteArray> &machineInfo,
                                                         const QString &hostName)
{
    // Blank means empty after trimming whitespace, so a name made only of spaces counts as none.
    const auto blank = [](const QString &name) { return name.trimmed().isEmpty(); };
    if (machineInfo) {
        // A missing or blank PRETTY_HOSTNAME falls through to the host name; example:
        // PRETTY_HOSTNAME="  " with host "box" gives "box".
        if (std::optional<QString> chosen = assignedValue(*machineInfo, u"PRETTY_HOSTNAME");
            chosen && !blank(*chosen))
            return chosen;
    }
    if (blank(hostName))
        return std::nullopt;
    return hostName;
}

} // namespace Quillmarten
