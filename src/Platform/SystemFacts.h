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
    // The hardware model identifier; "Mac" when it cannot be read.
    virtual QString hardwareModel() const = 0;
    virtual bool isArm64() const = 0;
    // The machine's architecture name as the kernel reports it (x86_64, aarch64, arm64).
    virtual QString cpuArchitecture() const = 0;

    // The process-wide live facts.
    static const SystemFacts &live();
};

class LiveSystemFacts : public SystemFacts
{
public:
    // `modelFile` holds the model name on Linux; tests point it at a fixture.
    explicit LiveSystemFacts(QString modelFile = defaultModelFile());

    OSVersion osVersion() const override;
    std::optional<int> runningMacOSMajorVersion() const override;
    QString hardwareModel() const override;
    bool isArm64() const override;
    QString cpuArchitecture() const override;

    static QString defaultModelFile();

    // "6.1.0-18-amd64" -> 6.1.0; missing parts are 0.
    static OSVersion parseKernelRelease(QStringView release);
    // The model from the raw bytes the system gave, or none when it gave nothing: the text before
    // the first zero byte (without the trailing line feed of a file), with invalid UTF-8
    // replaced; "Mac" when that leaves nothing.
    static QString modelFromRawValue(const std::optional<QByteArray> &raw);

private:
    QString m_modelFile;
};

} // namespace Quillmarten
