#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quillmarten {

struct OSVersion
{
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    bool operator==(const OSVersion &) const = default;
};

// What the program asks of the machine it runs on.
class SystemFacts
{
public:
    virtual ~SystemFacts();

    virtual OSVersion osVersion() const = 0;
    // The major version of the running macOS; none on other systems.
    virtual std::optional<int> runningMacOSMajorVersion() const = 0;
    // The hardware model as the machine names it (a Mac's model identifier, a PC's DMI product
    // name); none where the system exposes none.
    virtual std::optional<QString> hardwareModel() const = 0;
    virtual bool isArm64() const = 0;
    // The machine's architecture name as the kernel reports it (x86_64, aarch64, arm64).
    virtual QString cpuArchitecture() const = 0;
    // The name people know this computer by ("Jane's Laptop"); none when it has none.
    virtual std::optional<QString> computerName() const = 0;
    // The running system as it names itself to people, with its release ("Debian GNU/Linux 12
    // (bookworm)").
    virtual QString systemName() const = 0;

    // The process-wide live facts.
    static const SystemFacts &live();
};

class LiveSystemFacts : public SystemFacts
{
public:
    // `modelFile` holds the model name and `machineInfoFile` the computer's chosen name on
    // Linux; tests point them at fixtures.
    explicit LiveSystemFacts(QString modelFile = defaultModelFile(),
                             QString machineInfoFile = defaultMachineInfoFile());

    OSVersion osVersion() const override;
    std::optional<int> runningMacOSMajorVersion() const override;
    std::optional<QString> hardwareModel() const override;
    bool isArm64() const override;
    QString cpuArchitecture() const override;
    std::optional<QString> computerName() const override;
    QString systemName() const override;

    static QString defaultModelFile();
    static QString defaultMachineInfoFile();

    // "6.1.0-18-amd64" -> 6.1.0; missing parts are 0.
    static OSVersion parseKernelRelease(QStringView release);
    // The model from the raw bytes the system gave: the text before the first zero byte (without
    // the trailing line feed of a file), with invalid UTF-8 replaced; none when the system gave
    // nothing or that leaves only blanks.
    static std::optional<QString> modelFromRawValue(const std::optional<QByteArray> &raw);
    // The "PRETTY_HOSTNAME" of a machine-info file (shell-style assignments, quotes and
    // backslash escapes allowed) when it names the computer, else `hostName`; none when both are
    // blank.
    static std::optional<QString> computerNameFrom(const std::optional<QByteArray> &machineInfo,
                                                   const QString &hostName);

private:
    QString m_modelFile;
    QString m_machineInfoFile;
};

} // namespace Quillmarten
