// Crash reports are files that other programs write into a shared folder. The reader lists the
// program's own report whatever it holds, and keeps no more of it than it was asked to.
#include "Backend/CrashReportReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    static QTemporaryDir folder;
    FuzzedDataProvider input(data, size);
    CrashReportReader reader{folder.path(), 2, input.ConsumeIntegralInRange<qint64>(0, 4096)};
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QString path = folder.filePath(QStringLiteral("Quillmarten-2024-01-01-000000.ips"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(rest.data(), qint64(rest.size())) != qint64(rest.size()))
            return 0;
    }
    const QList<CrashReport> reports = reader.recentReports();
    if (reports.size() != 1 || reports.first().name != QLatin1String("Quillmarten-2024-01-01-000000.ips") ||
        reports.first().contents.size() > qsizetype(rest.size()))
        __builtin_trap();
    return 0;
}
