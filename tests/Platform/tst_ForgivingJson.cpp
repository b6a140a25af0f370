/*
 * Checks readObjectForgiving, which reads a settings object from text that a hand edit may have
 * damaged. It returns a RecoveredObject with the members it could read, the names of members it
 * lost, whether something without a name was lost, where a cut-short text ends, and a list of
 * JsonMistake records. The first table checks members, losses and the early end, and of the
 * mistakes only those about braces and brackets, reduced to BraceAmiss. The second table checks
 * every mistake as Told (kind, line, member, word and loss) and that each mistake's byte offset
 * lies inside the text. Most rows take settingsFileAsWritten, the file laid out as the program
 * writes it, and damage it with replaced, removed or inserted at offsets found with indexOf.
 */
#include "Platform/ForgivingJson.h"
#include "SettingsFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registering the optional offset type lets it serve as the type of the endsEarlyAt column.
Q_DECLARE_METATYPE(std::optional<qsizetype>)

namespace {

// A brace or bracket amiss, as the mender tells it.
struct BraceAmiss
{
    // missingBrace or extraBrace; bracesAmiss keeps no other kind.
    JsonMistake::Kind kind;
    // The brace or bracket character itself: one of '{', '}', '[' or ']' in these rows.
    char brace;
    // A byte offset into the damaged text, where the mark stands or would be written.
    qsizetype at;
    // The setting whose value holds the mistake, or nullopt for the top-level object.
    std::optional<QString> member;

    // The defaulted equality lets QCOMPARE compare lists field by field; toString below gives the
    // text printed when they differ.
    bool operator==(const BraceAmiss &) const = default;
};

// Prints a failed comparison like "missing ] at 60 of sourceDirectories"; a mistake with no member
// prints "(the object)".
char *toString(const BraceAmiss &amiss)
{
    const QString text = (amiss.kind == JsonMistake::Kind::missingBrace ? u"missing "_s : u"extra "_s) +
                         QLatin1Char(amiss.brace) + u" at "_s + QString::number(amiss.at) + u" of "_s +
                         amiss.member.value_or(u"(the object)"_s);
    return QTest::toString(text);
}

// Keeps only the missing and extra brace mistakes, in their order, so rows in the first table need
// not list comma, word or early-end mistakes.
QList<BraceAmiss> bracesAmiss(const QList<JsonMistake> &mistakes)
{
    QList<BraceAmiss> braces;
    for (const JsonMistake &mistake : mistakes) {
        if (mistake.kind == JsonMistake::Kind::missingBrace || mistake.kind == JsonMistake::Kind::extraBrace)
            braces.append({mistake.kind, mistake.brace, mistake.at, mistake.member});
    }
    return braces;
}

// A mistake as the window tells it: what, on which line, in which setting, at what cost.
struct Told
{
    // The kinds of mistake are listed as JsonMistake::Kind, from unknownWord to endsEarly.
    JsonMistake::Kind kind;
    // The line the mistake is reported on, as lineOf counts it in the undamaged file.
    qsizetype line;
    std::optional<QString> member;
    // For unknown or single-quoted words, the text as read. For a mistake inside a setting's
    // object, the inner name (for example "height" under "mainWindowFrame").
    QString word;
    // What reading around the mistake cost: nothing, one list entry, the setting's value, or an
    // unnamed part.
    JsonMistake::Loss loss;

    bool operator==(const Told &) const = default;
};

// Kind and loss print as their enum numbers, since no names for them are at hand here.
char *toString(const Told &told)
{
    const QString text = u"kind "_s + QString::number(int(told.kind)) + u" on line "_s +
                         QString::number(told.line) + u" of "_s + told.member.value_or(u"(the object)"_s) +
                         u" word \u201C"_s + told.word + u"\u201D loss "_s + QString::number(int(told.loss));
    return QTest::toString(text);
}

// Drops each mistake's byte offset, which namesEachMistakeAtItsLine checks only for range; the
// line stands in for position in these rows.
QList<Told> toldOf(const QList<JsonMistake> &mistakes)
{
    QList<Told> told;
    for (const JsonMistake &mistake : mistakes)
        told.append({mistake.kind, mistake.line, mistake.member, mistake.word, mistake.loss});
    return told;
}

// Lets a row state its expected members as a map. The result is parsed back with fromJson, so
// member order does not matter to the comparison.
QByteArray jsonOf(const QVariantMap &members)
{
    return QJsonDocument(QJsonObject::fromVariantMap(members)).toJson();
}

// Takes the map by value, so calls can be nested to drop several members from one copy.
QVariantMap without(QVariantMap members, const QString &name)
{
    members.remove(name);
    return members;
}

// Returns a damaged copy and leaves the undamaged text free for the row's other offsets.
QByteArray removed(QByteArray text, qsizetype at, qsizetype count = 1)
{
    return text.remove(at, count);
}

QByteArray inserted(QByteArray text, qsizetype at, const QByteArray &what)
{
    return text.insert(at, what);
}

// One past the value before `at`: where the program writes a closing brace or bracket.
qsizetype valueEndBefore(const QByteArray &text, qsizetype at)
{
    while (at > 0 && QByteArrayView(" \n,").contains(text.at(at - 1)))
        --at;
    return at;
}

// The expected brace mistakes of one row: a single missing mark.
QList<BraceAmiss> missing(char brace, qsizetype at, const std::optional<QString> &member = std::nullopt)
{
    return {{JsonMistake::Kind::missingBrace, brace, at, member}};
}

// The expected brace mistakes of one row: a single extra mark.
QList<BraceAmiss> extra(char brace, qsizetype at, const std::optional<QString> &member = std::nullopt)
{
    return {{JsonMistake::Kind::extraBrace, brace, at, member}};
}

} // namespace

class ForgivingJsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the damaged text, the members expected as JSON, the names lost, whether an
    // unnamed part was lost, where the text ended early, and the brace mistakes expected.
    void readsWhatAHandEditLeft_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // the members, as a JSON object
        QTest::addColumn<QStringList>("lostNames");
        QTest::addColumn<bool>("lostUnnamed");
        // The byte offset at which the text stopped before the object closed, or nullopt when it
        // did not.
        QTest::addColumn<std::optional<qsizetype>>("endsEarlyAt");
        QTest::addColumn<QList<BraceAmiss>>("braceMistakes");

        // Shared values for rows with no early end and no brace mistake.
        const std::optional<qsizetype> none;
        const QList<BraceAmiss> noMistake;
        const QByteArray folders = R"("sourceDirectories": ["/Volumes/Apps", "/home/me/Mac"])";
        QTest::newRow("no mistake") << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QStringList() << false << none << noMistake;
        // A trailing comma is dropped without costing anything, and it is no brace mistake.
        QTest::newRow("a comma before the closing brace")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false,})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList() << false << none
            << noMistake;
        QTest::newRow("a comma before a closing bracket")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps",], "tableLens": "info"})")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps"], "tableLens": "info"})") << QStringList()
            << false << none << noMistake;
        // Two members on their own lines with no comma between them are both read.
        QTest::newRow("a missing comma between members")
            << QByteArray("{\n  \"tableLens\": \"info\"\n  \"checkAppUpdates\": false\n}")
            << QByteArray(R"({"tableLens": "info", "checkAppUpdates": false})") << QStringList() << false
            << none << noMistake;
        // An unquoted word as a value costs that member alone, which is named in lostNames; the
        // members on either side are kept.
        QTest::newRow("a value that cannot be read")
            << QByteArray("{" + folders + R"(, "tableLens": info, "checkAppUpdates": false})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList{u"tableLens"_s}
            << false << none << noMistake;
        // A brace cannot close a list.
        const QByteArray listLeftOpen =
            "{\"checkAppUpdates\": false, \"sourceDirectories\": [\"/Volumes/Apps\"}";
        // The '}' stands where the list's ']' belongs, so the bracket is reported missing at the
        // brace's offset, in sourceDirectories, and the object still closes.
        QTest::newRow("a list left open")
            << listLeftOpen
            << QByteArray(R"({"checkAppUpdates": false, "sourceDirectories": ["/Volumes/Apps"]})")
            << QStringList() << false << none
            << missing(']', listLeftOpen.indexOf('}'), u"sourceDirectories"_s);
        // The open text swallows the rest of its line, so tableLens is lost by name, while
        // checkAppUpdates on the next line is kept.
        QTest::newRow("a text without its closing quote")
            << QByteArray("{\n\"tableLens\": \"info,\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false << none
            << noMistake;
        // The name runs on into what follows, so what is lost has no name: lostUnnamed is set and
        // lostNames stays empty.
        QTest::newRow("a name without its closing quote")
            << QByteArray("{\n\"tableLens: \"info\",\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true << none << noMistake;
        // Of three focusKey values, the third is an unquoted word, so the second, the last one
        // that reads, is kept. No name is lost because focusKey still has a value.
        QTest::newRow("the last that reads counts")
            << QByteArray(R"({"focusKey": "macos14", "focusKey": "macos15", "focusKey": macos16})")
            << QByteArray(R"({"focusKey": "macos15"})") << QStringList() << false << none << noMistake;
        // The second '}' is at offset 28: the inner object opens at 20 and its "x": 1 ends with
        // '}' at 27. The extra brace is dropped and checkAppUpdates stays in the object.
        QTest::newRow("one brace too many")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}}, "checkAppUpdates": false})")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}, "checkAppUpdates": false})") << QStringList()
            << false << none << extra('}', 28);
        // The cut falls inside a list value, so that member is lost by name and endsEarlyAt is the
        // text's full length.
        const QByteArray cutInAList = "{" + folders + ", \"analytics.reportedOSKeys\": [\"macos14\", \"mac";
        QTest::newRow("cut off inside a member")
            << cutInAList << QByteArray("{" + folders + "}") << QStringList{u"analytics.reportedOSKeys"_s}
            << false << std::optional(cutInAList.size()) << noMistake;
        // Bytes that are not UTF-8 inside one value cost only that member.
        QTest::newRow("bytes that are no text in one value")
            << QByteArray("{\"tableLens\": \"\xff\xfe\", \"checkAppUpdates\": false}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false << none
            << noMistake;
        // The '{' inside the line comment does not count as a brace.
        QTest::newRow("a comment") << QByteArray("{\n// mine {\n\"checkAppUpdates\": false\n}")
                                   << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << false
                                   << none << noMistake;
        // A UTF-8 byte order mark at the start is skipped before the object is read.
        QTest::newRow("a byte order mark")
            << QByteArray("\xEF\xBB\xBF{\"checkAppUpdates\": false,}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << false << none << noMistake;
        // A document whose top level is not an object yields no members, and the loss is counted
        // as unnamed.
        QTest::newRow("a list instead of an object")
            << QByteArray(R"([{"checkAppUpdates": false}])") << QByteArray("{}") << QStringList() << true
            << none << noMistake;
        QTest::newRow("another format") << QByteArray("[General]\ncheckAppUpdates=false\n")
                                        << QByteArray("{}") << QStringList() << true << none << noMistake;
        // The explicit length keeps the NUL byte and the two bytes after it in the text.
        QTest::newRow("bytes that are no text") << QByteArray("\xff\xfe\x00{\x01", 5) << QByteArray("{}")
                                                << QStringList() << true << none << noMistake;
        // Whitespace alone yields an empty object with nothing lost, unlike the rows above where
        // something unreadable stood.
        QTest::newRow("nothing") << QByteArray(" \n") << QByteArray("{}") << QStringList() << false << none
                                 << noMistake;

        // The members are kept, and the trailing words are counted as an unnamed loss.
        QTest::newRow("text after the end")
            << QByteArray(R"({"checkAppUpdates": false} and more)")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true << none << noMistake;

        // A quote too many or too few at a name whose value is an object or a list: what the value
        // holds is no setting of its own.
        const QVariantMap inUse = settingsInUse();
        QByteArray asWritten = settingsFileAsWritten(inUse);
        const QByteArray frame = R"("mainWindowFrame")";
        // A stray or missing quote around a name whose value is an object or list leaves nothing
        // that can be named: that member is dropped as an unnamed loss and the others are read.
        QTest::newRow("a quote doubled before a name that opens an object")
            << replaced(asWritten, frame, "\"" + frame) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none << noMistake;
        QTest::newRow("a quote left out before a name that opens an object")
            << replaced(asWritten, frame, frame.mid(1)) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none << noMistake;
        QTest::newRow("a quote left out after a name that opens an object")
            << replaced(asWritten, frame, frame.chopped(1)) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none << noMistake;
        QTest::newRow("a quote doubled before a name that opens a list")
            << replaced(asWritten, R"("sourceDirectories")", "\"\"sourceDirectories\"")
            << jsonOf(without(inUse, u"sourceDirectories"_s)) << QStringList() << true << none << noMistake;

        // Cut short, as a full disk or a crash leaves a file: every member before the cut is read,
        // and the end is told apart from a mistake.
        const QByteArray installID = asWritten.left(100);
        QVERIFY(installID.endsWith(inUse.value(u"analytics.installID"_s).toString().toUtf8().left(27)));
        QTest::newRow("cut short inside the install id")
            << installID << QByteArray(R"({"analytics.firstLaunchRecorded": true})")
            << QStringList{u"analytics.installID"_s} << false << std::optional<qsizetype>(100) << noMistake;
        // Cut just before "width" inside mainWindowFrame: that member is lost by name. The members
        // after it were never reached, so they are missing from the result but not listed as lost.
        const QByteArray inTheFrame = asWritten.left(asWritten.indexOf(R"("width")"));
        QTest::newRow("cut short inside an object")
            << inTheFrame
            << jsonOf(without(without(without(inUse, u"mainWindowFrame"_s), u"sourceDirectories"_s),
                              u"tableLens"_s))
            << QStringList{u"mainWindowFrame"_s} << false << std::optional(inTheFrame.size()) << noMistake;
        // Cut just before focusKey: the three members before it are read and nothing is lost by
        // name, but the early end is still reported.
        const QByteArray betweenMembers = asWritten.left(asWritten.indexOf(R"("focusKey")"));
        QTest::newRow("cut short between members")
            << betweenMembers
            << jsonOf({{u"analytics.firstLaunchRecorded"_s, true},
                       {u"analytics.installID"_s, inUse.value(u"analytics.installID"_s)},
                       {u"checkAppUpdates"_s, false}})
            << QStringList() << false << std::optional(betweenMembers.size()) << noMistake;
        // Only the object's closing brace is missing when the last member ends its line: the
        // program ends every other member with a comma.
        const QByteArray beforeTheEnd = asWritten.left(asWritten.lastIndexOf('}'));
        QTest::newRow("the closing brace deleted with its line")
            << beforeTheEnd << jsonOf(inUse) << QStringList() << false << none
            << missing('}', valueEndBefore(asWritten, asWritten.lastIndexOf('}')));
        // Keeping the last comma and the byte after it leaves a text that promises another member,
        // so it counts as cut short; tableLens, which followed, is absent.
        const QByteArray beforeTheLastComma = asWritten.left(asWritten.lastIndexOf(',') + 2);
        QTest::newRow("cut short after a member's comma")
            << beforeTheLastComma << jsonOf(without(inUse, u"tableLens"_s)) << QStringList() << false
            << std::optional(beforeTheLastComma.size()) << noMistake;
        const QByteArray afterABraceTooMany = R"({"mainWindowFrame": {"x": 1}}, "checkAppUpdates": false)";
        // A brace too many and an early end are reported together: the extra '}' is still at 28
        // and the end is the text's length.
        QTest::newRow("cut short after a brace too many")
            << afterABraceTooMany << QByteArray(R"({"mainWindowFrame": {"x": 1}, "checkAppUpdates": false})")
            << QStringList() << false << std::optional(afterABraceTooMany.size()) << extra('}', 28);

        // A brace or bracket too few or too many in the file as the program writes it: where the
        // braces leave the members unsure, the lines' indentation tells which value each member
        // belongs to, and the file that runs to its last byte is no file cut short.
        const QVariantMap withDetail = settingsAfterADetailWindow();
        const QByteArray whole = jsonOf(withDetail);
        asWritten = settingsFileAsWritten(withDetail);
        // Adding 4 skips the indentation to the '}' that closes detailWindowFrame, the value just
        // before focusKey.
        const qsizetype detailClose = asWritten.indexOf("    },\n    \"focusKey\"") + 4;
        QTest::newRow("the closing brace of an object left out")
            << removed(asWritten, detailClose) << whole << QStringList() << false << none
            << missing('}', valueEndBefore(asWritten, detailClose), u"detailWindowFrame"_s);
        // Removing 7 bytes from 4 before the brace takes the whole line "    },\n", comma
        // included, and gives the same mistake as removing the brace alone.
        QTest::newRow("the line of an object's closing brace left out")
            << removed(asWritten, detailClose - 4, 7) << whole << QStringList() << false << none
            << missing('}', valueEndBefore(asWritten, detailClose), u"detailWindowFrame"_s);
        // Adding 19 (the 17-character quoted name, then ':' and a space) lands on the frame's '{'.
        const qsizetype frameOpen = asWritten.indexOf(R"("mainWindowFrame": {)") + 19;
        QTest::newRow("the opening brace of an object left out")
            << removed(asWritten, frameOpen) << whole << QStringList() << false << none
            << missing('{', frameOpen, u"mainWindowFrame"_s);
        // Adding 13 (the 8-character quoted name, ": " and "700") lands just after the height
        // value.
        const qsizetype afterHeight = asWritten.indexOf(R"("height": 700)") + 13;
        QTest::newRow("a closing brace too many after a member of an object")
            << inserted(asWritten, afterHeight, "}") << whole << QStringList() << false << none
            << extra('}', afterHeight, u"mainWindowFrame"_s);
        // The inserted line starts 2 bytes after the value, past its comma and newline, so its '}'
        // sits after four spaces, at afterHeight + 6.
        QTest::newRow("a closing brace too many on a line of its own in an object")
            << inserted(asWritten, afterHeight + 2, "    }\n") << whole << QStringList() << false << none
            << extra('}', afterHeight + 6, u"mainWindowFrame"_s);
        // The second '{' right after the frame's own is the extra one, reported at frameOpen + 1.
        QTest::newRow("an opening brace too many in an object")
            << inserted(asWritten, frameOpen + 1, "{") << whole << QStringList() << false << none
            << extra('{', frameOpen + 1, u"mainWindowFrame"_s);
        // Dropping the first byte removes the top-level '{', reported missing at offset 0 with no
        // member.
        QTest::newRow("the object's opening brace left out")
            << asWritten.mid(1) << whole << QStringList() << false << none << missing('{', 0);
        const qsizetype lastBrace = asWritten.lastIndexOf('}');
        QTest::newRow("the object's closing brace left out")
            << removed(asWritten, lastBrace) << whole << QStringList() << false << none
            << missing('}', valueEndBefore(asWritten, lastBrace));
        // Adding 21 (the 10-character quoted name, ": " and the 9-character quoted value) lands
        // after the value. A '}' there falls between top-level members, so no member is named.
        const qsizetype afterFocus = asWritten.indexOf(R"("focusKey": "sequoia")") + 21;
        QTest::newRow("a closing brace too many between members")
            << inserted(asWritten, afterFocus, "}") << whole << QStringList() << false << none
            << extra('}', afterFocus);
        // The '{' is inserted on a line of its own before mainWindowFrame's line, so it stands
        // after four spaces, at frameLine + 4, between members.
        const qsizetype frameLine = asWritten.indexOf(R"(    "mainWindowFrame")");
        QTest::newRow("an opening brace too many on a line of its own")
            << inserted(asWritten, frameLine, "    {\n") << whole << QStringList() << false << none
            << extra('{', frameLine + 4);
        // Adding 4 skips the indentation to the ']' that closes sourceDirectories.
        const qsizetype listClose = asWritten.indexOf("    ],") + 4;
        QTest::newRow("the closing bracket of a list left out")
            << removed(asWritten, listClose) << whole << QStringList() << false << none
            << missing(']', valueEndBefore(asWritten, listClose), u"sourceDirectories"_s);
        // Adding 21 (the 19-character quoted name, then ':' and a space) lands on the list's '['.
        const qsizetype listOpen = asWritten.indexOf(R"("sourceDirectories": [)") + 21;
        QTest::newRow("the opening bracket of a list left out")
            << removed(asWritten, listOpen) << whole << QStringList() << false << none
            << missing('[', listOpen, u"sourceDirectories"_s);
        // The second ']' after the list is extra. It is reported with no member because the list
        // has already closed.
        QTest::newRow("a closing bracket too many")
            << inserted(asWritten, listClose + 1, "]") << whole << QStringList() << false << none
            << extra(']', listClose + 1);
        // Braces that balance are trusted over lines laid out otherwise.
        QTest::newRow("lines laid out otherwise than the braces")
            << QByteArray(
                   "{\n    \"mainWindowFrame\": {\n        \"height\": 700,\n    \"width\": 1100\n    },\n"
                   "    \"tableLens\": \"info\",\n}\n")
            << QByteArray(R"({"mainWindowFrame": {"height": 700, "width": 1100}, "tableLens": "info"})")
            << QStringList() << false << none << noMistake;
    }

    // Compares the recovered members as QJsonObjects, so member order in the text does not matter.
    void readsWhatAHandEditLeft()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, lostNames);
        QFETCH(bool, lostUnnamed);
        QFETCH(std::optional<qsizetype>, endsEarlyAt);
        QFETCH(QList<BraceAmiss>, braceMistakes);

        const RecoveredObject recovered = readObjectForgiving(text);
        QCOMPARE(recovered.members, QJsonDocument::fromJson(expected).object());
        QCOMPARE(recovered.lostNames, lostNames);
        QCOMPARE(recovered.lostUnnamed, lostUnnamed);
        QCOMPARE(recovered.endsEarlyAt, endsEarlyAt);
        QCOMPARE(bracesAmiss(recovered.mistakes), braceMistakes);
    }

    // Each slip of a hand edit is named at its line, with the setting it is in and what reading
    // around it cost; punctuation is put right, and a value that cannot be read costs no more
    // than itself: one entry of a list, or the setting it is the value of.
    void namesEachMistakeAtItsLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // the members, as a JSON object
        QTest::addColumn<QList<Told>>("told");

        using Kind = JsonMistake::Kind;
        using Loss = JsonMistake::Loss;
        // Three folders give sourceDirectories a first, a middle and a last entry to damage.
        QVariantMap settings = settingsAfterADetailWindow();
        settings.insert(u"sourceDirectories"_s,
                        QStringList{u"/Volumes/Mac/Applications"_s, u"/Volumes/Apps"_s, u"/home/me/Mac"_s});
        const QByteArray asWritten = settingsFileAsWritten(settings);
        const QByteArray whole = jsonOf(settings);
        // Lines are looked up in the undamaged file. Rows that shift lines rely on that: a comment
        // inserted above focusKey is reported at focusKey's old line.
        const auto lineOfIn = [&](const QByteArray &needle) { return lineOf(asWritten, needle); };
        const auto withFolders = [&](const QStringList &folders) {
            QVariantMap changed = settings;
            changed.insert(u"sourceDirectories"_s, folders);
            return jsonOf(changed);
        };
        const QString folders = u"sourceDirectories"_s;
        const QByteArray apps = R"("/Volumes/Apps")";

        // True, False and Null leave no doubt what was meant.
        QTest::newRow("a capital letter in true")
            << replaced(asWritten, R"("analytics.firstLaunchRecorded": true)",
                        R"("analytics.firstLaunchRecorded": True)")
            << whole
            << QList<Told>{{Kind::unknownWord, lineOfIn("firstLaunchRecorded"),
                            u"analytics.firstLaunchRecorded"_s, u"True"_s, Loss::nothing}};
        QTest::newRow("a word that is no value")
            << replaced(asWritten, R"("analytics.firstLaunchRecorded": true)",
                        R"("analytics.firstLaunchRecorded": yes)")
            << jsonOf(without(settings, u"analytics.firstLaunchRecorded"_s))
            << QList<Told>{{Kind::unknownWord, lineOfIn("firstLaunchRecorded"),
                            u"analytics.firstLaunchRecorded"_s, u"yes"_s, Loss::value}};
        // A trailing comma after the last setting is reported with no member, because it stands in
        // the top-level object.
        QTest::newRow("a comma after the last setting")
            << replaced(asWritten, R"("tableLens": "info")", R"("tableLens": "info",)") << whole
            << QList<Told>{{Kind::trailingComma, lineOfIn("tableLens"), std::nullopt, {}, Loss::nothing}};
        // Inside the list, the member is the list's setting.
        QTest::newRow("a comma after the last folder")
            << replaced(asWritten, R"("/home/me/Mac")", R"("/home/me/Mac",)") << whole
            << QList<Told>{{Kind::trailingComma, lineOfIn("/home/me/Mac"), folders, {}, Loss::nothing}};
        QTest::newRow("two commas in a row")
            << replaced(asWritten, R"("focusKey": "sequoia",)", R"("focusKey": "sequoia",,)") << whole
            << QList<Told>{{Kind::doubledComma, lineOfIn("focusKey"), std::nullopt, {}, Loss::nothing}};
        // The lone comma on the next line is reported there, one line below focusKey.
        QTest::newRow("a comma on a line of its own")
            << replaced(asWritten, R"("focusKey": "sequoia",)", "\"focusKey\": \"sequoia\",\n    ,") << whole
            << QList<Told>{{Kind::doubledComma, lineOfIn("focusKey") + 1, std::nullopt, {}, Loss::nothing}};
        QTest::newRow("a colon left out")
            << replaced(asWritten, R"("focusKey": )", R"("focusKey" )") << whole
            << QList<Told>{{Kind::missingColon, lineOfIn("focusKey"), u"focusKey"_s, {}, Loss::nothing}};
        QTest::newRow("a colon left out before an object")
            << replaced(asWritten, R"("mainWindowFrame": {)", R"("mainWindowFrame" {)") << whole
            << QList<Told>{{Kind::missingColon,
                            lineOfIn("mainWindowFrame"),
                            u"mainWindowFrame"_s,
                            {},
                            Loss::nothing}};
        // For a mistake inside mainWindowFrame, the member is the outer setting and the word
        // carries the inner name.
        QTest::newRow("a colon left out inside an object")
            << replaced(asWritten, R"("height": 700)", R"("height" 700)") << whole
            << QList<Told>{
                   {Kind::missingColon, lineOfIn("700"), u"mainWindowFrame"_s, u"height"_s, Loss::nothing}};
        QTest::newRow("a name without quotes")
            << replaced(asWritten, R"("focusKey": )", R"(focusKey: )") << whole
            << QList<Told>{{Kind::unquotedName, lineOfIn("focusKey"), u"focusKey"_s, {}, Loss::nothing}};
        // A comma missing at a line's end is a different kind from one missing between two values
        // on the same line.
        QTest::newRow("a comma left out between two folders")
            << replaced(asWritten, apps + ",", apps) << whole
            << QList<Told>{
                   {Kind::missingCommaAtLineEnd, lineOfIn("/Volumes/Apps"), folders, {}, Loss::nothing}};
        QTest::newRow("a comma left out between two folders on one line")
            << replaced(asWritten, apps + ",\n", apps + " ") << whole
            << QList<Told>{{Kind::missingComma, lineOfIn("/Volumes/Apps"), folders, {}, Loss::nothing}};
        QTest::newRow("a comma left out between two settings")
            << replaced(asWritten, R"("focusKey": "sequoia",)", R"("focusKey": "sequoia")") << whole
            << QList<Told>{
                   {Kind::missingCommaAtLineEnd, lineOfIn("focusKey"), std::nullopt, {}, Loss::nothing}};
        // An unquoted folder costs only its entry (Loss::entry), and the word keeps what was read,
        // spaces or a stray trailing quote included.
        QTest::newRow("a folder without quotes")
            << replaced(asWritten, apps, "/Volumes/Apps")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{
                   {Kind::unknownWord, lineOfIn("/Volumes/Apps"), folders, u"/Volumes/Apps"_s, Loss::entry}};
        QTest::newRow("a folder with a space, without quotes")
            << replaced(asWritten, apps, "/Volumes/My Apps")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{{Kind::unknownWord, lineOfIn("/Volumes/Apps"), folders, u"/Volumes/My Apps"_s,
                            Loss::entry}};
        QTest::newRow("a folder without its closing quote")
            << replaced(asWritten, apps, R"("/Volumes/Apps)")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{{Kind::unclosedText, lineOfIn("/Volumes/Apps"), folders, {}, Loss::entry}};
        QTest::newRow("a folder without its opening quote")
            << replaced(asWritten, apps, R"(/Volumes/Apps")")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{{Kind::unknownWord, lineOfIn("/Volumes/Apps"), folders, u"/Volumes/Apps\""_s,
                            Loss::entry}};
        // The last folder, which has no comma after it, is read up to the list's end without
        // swallowing the ']'.
        QTest::newRow("the last folder without quotes and its comma")
            << replaced(asWritten, R"("/home/me/Mac")", "/home/me/Mac")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/Volumes/Apps"_s})
            << QList<Told>{
                   {Kind::unknownWord, lineOfIn("/home/me/Mac"), folders, u"/home/me/Mac"_s, Loss::entry}};
        // With only one folder, an unreadable entry costs the whole setting (Loss::value) rather
        // than an entry.
        const QByteArray oneFolder = settingsFileAsWritten(settingsInUse());
        QTest::newRow("the only folder without quotes")
            << replaced(oneFolder, R"("/Volumes/Mac/Applications")", "/Volumes/Mac/Applications")
            << jsonOf(without(settingsInUse(), folders))
            << QList<Told>{{Kind::unknownWord, lineOf(oneFolder, "/Volumes/Mac/Applications"), folders,
                            u"/Volumes/Mac/Applications"_s, Loss::value}};
        // Single quotes stay on their line: a name in them is read as the name, brackets and all;
        // a text in them is left out on its own, whatever it holds.
        QTest::newRow("a folder in single quotes")
            << replaced(asWritten, apps, "'/Volumes/Apps'")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{{Kind::singleQuotedText, lineOfIn("/Volumes/Apps"), folders, u"/Volumes/Apps"_s,
                            Loss::entry}};
        QTest::newRow("a folder in single quotes that holds a comma and a colon")
            << replaced(asWritten, apps, "'/Volumes/Apps, old: 2'")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{{Kind::singleQuotedText, lineOfIn("/Volumes/Apps"), folders,
                            u"/Volumes/Apps, old: 2"_s, Loss::entry}};
        QTest::newRow("the only folder in single quotes")
            << replaced(oneFolder, R"("/Volumes/Mac/Applications")", "'/Volumes/Mac/Applications'")
            << jsonOf(without(settingsInUse(), folders))
            << QList<Told>{{Kind::singleQuotedText, lineOf(oneFolder, "/Volumes/Mac/Applications"), folders,
                            u"/Volumes/Mac/Applications"_s, Loss::value}};
        // Single-quoted names are read at no cost while the single-quoted text costs its entry,
        // and the three mistakes are reported in the order they stand in the file.
        QTest::newRow("a folder and the names around it in single quotes")
            << replaced(replaced(replaced(asWritten, apps, "'/Volumes/Apps'"), R"("sourceDirectories")",
                                 "'sourceDirectories'"),
                        R"("tableLens")", "'tableLens'")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{
                   {Kind::singleQuotedName, lineOfIn("sourceDirectories"), folders, {}, Loss::nothing},
                   {Kind::singleQuotedText, lineOfIn("/Volumes/Apps"), folders, u"/Volumes/Apps"_s,
                    Loss::entry},
                   {Kind::singleQuotedName, lineOfIn("tableLens"), u"tableLens"_s, {}, Loss::nothing}};
        QTest::newRow("a name inside a setting in single quotes")
            << replaced(asWritten, R"("height": 700)", R"('height': 700)") << whole
            << QList<Told>{{Kind::singleQuotedName, lineOfIn("700"), u"mainWindowFrame"_s, u"height"_s,
                            Loss::nothing}};
        QTest::newRow("a name without quotes before an object")
            << replaced(asWritten, R"("mainWindowFrame": {)", R"(mainWindowFrame: {)") << whole
            << QList<Told>{{Kind::unquotedName,
                            lineOfIn("mainWindowFrame"),
                            u"mainWindowFrame"_s,
                            {},
                            Loss::nothing}};
        // A single quote with no partner is not taken as quoting: the word, quote and all, is
        // unknown and costs its entry.
        QTest::newRow("a single quote that does not pair up")
            << replaced(asWritten, apps, "'/Volumes/Apps")
            << withFolders({u"/Volumes/Mac/Applications"_s, u"/home/me/Mac"_s})
            << QList<Told>{
                   {Kind::unknownWord, lineOfIn("/Volumes/Apps"), folders, u"'/Volumes/Apps"_s, Loss::entry}};
        // Letters in place of digits cost the whole mainWindowFrame value, not just the height.
        QTest::newRow("a number that cannot be read in an object")
            << replaced(asWritten, R"("height": 700)", R"("height": 7OO)")
            << jsonOf(without(settings, u"mainWindowFrame"_s))
            << QList<Told>{{Kind::unknownWord, lineOfIn("700"), u"mainWindowFrame"_s, u"7OO"_s, Loss::value}};
        // A name followed straight by a comma costs that setting.
        QTest::newRow("a setting without a value")
            << replaced(asWritten, R"("focusKey": "sequoia",)", R"("focusKey": ,)")
            << jsonOf(without(settings, u"focusKey"_s))
            << QList<Told>{{Kind::missingValue, lineOfIn("focusKey"), u"focusKey"_s, {}, Loss::value}};
        QTest::newRow("a comment on a line of its own")
            << replaced(asWritten, R"(    "focusKey")", "    // the release I care about\n    \"focusKey\"")
            << whole << QList<Told>{{Kind::comment, lineOfIn("focusKey"), std::nullopt, {}, Loss::nothing}};
        // Without its closing brace, the object is reported missing it at tableLens's line, the
        // last member's.
        QTest::newRow("the closing brace deleted with its line")
            << asWritten.left(asWritten.lastIndexOf('}')) << whole
            << QList<Told>{{Kind::missingBrace, lineOfIn("tableLens"), std::nullopt, {}, Loss::nothing}};
        // An early end costs an unnamed part and is reported at the line where the next member
        // would have started.
        const QByteArray cut = asWritten.left(asWritten.indexOf(R"("focusKey")"));
        QTest::newRow("cut short")
            << cut
            << jsonOf(
                   without(without(without(without(settings, u"focusKey"_s), u"mainWindowFrame"_s), folders),
                           u"tableLens"_s))
            << QList<Told>{{Kind::endsEarly, lineOfIn("focusKey"), std::nullopt, {}, Loss::unnamedPart}};
        QTest::newRow("several slips")
            << replaced(
                   replaced(replaced(asWritten, R"("checkAppUpdates": false)", R"("checkAppUpdates": False)"),
                            apps + ",", apps),
                   R"("tableLens": "info")", R"("tableLens": "info",)")
            << whole
            << QList<Told>{
                   {Kind::unknownWord, lineOfIn("checkAppUpdates"), u"checkAppUpdates"_s, u"False"_s,
                    Loss::nothing},
                   {Kind::missingCommaAtLineEnd, lineOfIn("/Volumes/Apps"), folders, {}, Loss::nothing},
                   {Kind::trailingComma, lineOfIn("tableLens"), std::nullopt, {}, Loss::nothing}};
    }

    void namesEachMistakeAtItsLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QFETCH(QList<Told>, told);

        const RecoveredObject recovered = readObjectForgiving(text);
        QCOMPARE(recovered.members, QJsonDocument::fromJson(expected).object());
        QCOMPARE(toldOf(recovered.mistakes), told);
        // Each mistake's byte offset must point inside the damaged text, never at or past its end.
        for (const JsonMistake &mistake : recovered.mistakes)
            QVERIFY2(mistake.at >= 0 && mistake.at < text.size(), qPrintable(QString::number(mistake.at)));
    }
};

QTEST_GUILESS_MAIN(ForgivingJsonTest)
#include "tst_ForgivingJson.moc"
