#include "Platform/SystemFacts.h"

#include <QFile>
#include <QOperatingSystemVersion>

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
    if (uname(&names) != 0)
        return {};
    return {QString::fromUtf8(names.release), QString::fromUtf8(names.machine)};
}

#if defined(Q_OS_MACOS)
std::optional<QByteArray> sysctlBytes(const char *name)
{
    size_t size = 0;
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

LiveSystemFacts::LiveSystemFacts(QString modelFile)
    : m_modelFile(std::move(modelFile))
{}

QString LiveSystemFacts::defaultModelFile()
{
    return QStringLiteral("/sys/class/dmi/id/product_name");
}

OSVersion LiveSystemFacts::osVersion() const
{
#if defined(Q_OS_MACOS)
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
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

QString LiveSystemFacts::hardwareModel() const
{
#if defined(Q_OS_MACOS)
    return modelFromRawValue(sysctlBytes("hw.model"));
#else
    QFile file(m_modelFile);
    if (!file.open(QIODevice::ReadOnly))
        return modelFromRawValue(std::nullopt);
    // DMI values are short; the bound keeps a misbehaving file from being read whole.
    return modelFromRawValue(file.read(4096));
#endif
}

bool LiveSystemFacts::isArm64() const
{
#if defined(Q_OS_MACOS)
    int value = 0;
    size_t size = sizeof(value);
    return sysctlbyname("hw.optional.arm64", &value, &size, nullptr, 0) == 0 && value == 1;
#else
    const QString machine = cpuArchitecture();
    return machine == u"aarch64" || machine == u"arm64";
#endif
}

QString LiveSystemFacts::cpuArchitecture() const
{
    return readUname().machine;
}

OSVersion LiveSystemFacts::parseKernelRelease(QStringView release)
{
    int parts[3] = {0, 0, 0};
    int index = 0;
    qsizetype position = 0;
    while (index < 3 && position < release.size() && release[position].isDigit()) {
        qsizetype end = position;
        while (end < release.size() && release[end].isDigit())
            ++end;
        bool ok = false;
        const int value = release.mid(position, end - position).toInt(&ok);
        parts[index++] = ok ? value : 0;
        if (end >= release.size() || release[end] != u'.')
            break;
        position = end + 1;
    }
    return {parts[0], parts[1], parts[2]};
}

QString LiveSystemFacts::modelFromRawValue(const std::optional<QByteArray> &raw)
{
    if (!raw || raw->isEmpty())
        return QStringLiteral("Mac");
    QByteArray bytes = *raw;
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // An empty model would leave an empty segment in the paths built from it.
    if (bytes.isEmpty())
        return QStringLiteral("Mac");
    return QString::fromUtf8(bytes);
}

} // namespace Quillmarten
