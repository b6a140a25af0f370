/*
 * Tests XdgEmailComposer: when canCompose accepts a helper program and attachment, and how compose
 * passes the recipient, subject and attachment to the helper. A shell script stands in for the
 * helper and records each argument it receives on its own line. Comparing that record with the
 * list built by arguments shows every value arrives as exactly one argument. Shell metacharacters
 * in the subject and file name are not expanded.
 */
#include "Platform/MailComposer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

// Owner read and write only; adding owner execute turns a script into a runnable helper.
const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions executable = readWrite | QFile::ExeOwner;

// A stand-in helper that writes each argument it receives on a line of its own.
QString recordingHelper(const QTemporaryDir &dir)
{
    const QString script = dir.filePath(u"xdg-email"_s);
    const QByteArray output = dir.filePath(u"arguments.txt"_s).toUtf8();
    // The script writes to a .part file and renames it when done, so once arguments.txt exists it
    // already holds every line.
    writeFile(script,
              "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > '" + output +
                  ".part'\nmv '" + output + ".part' '" + output + "'\n",
              executable);
    return script;
}

} // namespace

class MailComposerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void canCompose_data()
    {
        QTest::addColumn<QString>("program"); // "helper", "plain file" or "none"
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<bool>("expected");

        QTest::newRow("helper and file") << u"helper"_s << u"report.txt"_s << true;
        QTest::newRow("no helper installed") << u"none"_s << u"report.txt"_s << false;
        QTest::newRow("helper is not executable") << u"plain file"_s << u"report.txt"_s << false;
        QTest::newRow("no such attachment") << u"helper"_s << u"missing.txt"_s << false;
        QTest::newRow("a folder is no attachment") << u"helper"_s << u"folder"_s << false;
        // A bare file name is passed instead of a full path; the row name gives the reason it must
        // be refused.
        QTest::newRow("a relative path could pass for an option") << u"helper"_s << u"relative"_s << false;
    }

    void canCompose()
    {
        QFETCH(QString, program);
        QFETCH(QString, attachment);
        QFETCH(bool, expected);

        QTemporaryDir dir;
        writeFile(dir.filePath(u"report.txt"_s), "report", readWrite);
        writeFile(dir.filePath(u"plain"_s), "#!/bin/sh\n", readWrite);
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        // "helper" gives a working recording script, "plain file" a script without execute
        // permission, and "none" an empty path.
        const QString programPath = program == u"helper"       ? recordingHelper(dir)
                                    : program == u"plain file" ? dir.filePath(u"plain"_s)
                                                               : QString();
        const QString attachmentPath = attachment == u"relative" ? u"report.txt"_s : dir.filePath(attachment);

        QCOMPARE(XdgEmailComposer(programPath).canCompose(attachmentPath), expected);
    }

    void passesEachValueAsOneArgument()
    {
        QTemporaryDir dir;
        // The quotes, $( ) and spaces in the name would be expanded or split if anything passed it
        // through a shell.
        const QString attachment = dir.filePath(u"Quillmarten-Diagnostics $(x) 'quoted'.txt"_s);
        writeFile(attachment, "report", readWrite);
        const QString subject = u"Quillmarten diagnostics (v1.4; echo \"hi\" `id` | tee)"_s;
        // Expected order: the UTF-8 flag, subject, attachment, then the recipient last.
        const QStringList expected{u"--utf8"_s,   u"--subject"_s, subject,
                                   u"--attach"_s, attachment,     u"support@quillmarten.example"_s};
        QCOMPARE(XdgEmailComposer::arguments({u"support@quillmarten.example"_s}, subject, attachment),
                 expected);

        XdgEmailComposer composer(recordingHelper(dir));
        QVERIFY(composer.compose({u"support@quillmarten.example"_s}, subject, attachment));

        QFile recorded(dir.filePath(u"arguments.txt"_s));
        // The helper may still be running when compose returns, so the test polls for up to 10
        // seconds until the record appears.
        QTRY_VERIFY_WITH_TIMEOUT(recorded.exists(), 10'000);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        // One line per argument shows no value was split or merged.
        QCOMPARE(QString::fromUtf8(recorded.readAll()), expected.join(u'\n') + u'\n');
    }

    void composeWithoutHelperFails()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(u"report.txt"_s), "report", readWrite);
        // With an empty helper path compose must report failure even though the attachment exists.
        QVERIFY(
            !XdgEmailComposer(QString()).compose({u"a@b.example"_s}, u"s"_s, dir.filePath(u"report.txt"_s)));
    }
};

QTEST_GUILESS_MAIN(MailComposerTest)
#include "tst_MailComposer.moc"
