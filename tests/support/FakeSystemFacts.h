/*
 * Hands the test's chosen machine facts to code that asks for them, with each query returning one
 * public field.
 */
#pragma once

#include "Platform/SystemFacts.h"

namespace Quillmarten {

// Machine facts chosen by the test.
class FakeSystemFacts : public SystemFacts
{
public:
    // The defaults describe one consistent Apple silicon machine on 14.6.1, but the fields are
    // independent. Setting version to 13 leaves macOSMajor at 14 and the name at Sonoma unless the
    // test changes them too.
    OSVersion version{14, 6, 1};
    std::optional<int> macOSMajor = 14;
    std::optional<QString> model = QStringLiteral("MacBookPro18,3");
    bool arm64 = true;
    QString architecture = QStringLiteral("arm64");
    std::optional<QString> computer = QStringLiteral("Studio Mac");
    QString name = QStringLiteral("macOS Sonoma (14.6)");

    OSVersion osVersion() const override { return version; }
    std::optional<int> runningMacOSMajorVersion() const override { return macOSMajor; }
    std::optional<QString> hardwareModel() const override { return model; }
    bool isArm64() const override { return arm64; }
    QString cpuArchitecture() const override { return architecture; }
    std::optional<QString> computerName() const override { return computer; }
    QString systemName() const override { return name; }
};

} // namespace Quillmarten
