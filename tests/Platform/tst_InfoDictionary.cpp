/*
 * Tests InfoDictionary::fromBytes and the two direct property-list readers against XML and binary
 * documents, some built by BundleBuilder and some put together byte by byte here. typedValues asks
 * each typed accessor through lookUp and expects a null QVariant when a key is missing or holds
 * another type. unreadableBytes expects fromBytes to refuse damaged, cyclic, too deep or exploding
 * input. commonFormsReadAsTheLibraryDoes states for each row whether the direct reader takes the
 * document and, when it does, compares its result with PropertyList::parseWithLibrary through
 * spelledOut, so types and null strings must agree as well as values. The hand-built binary
 * helpers number objects from 0, with the root dictionary first and its key second.
 */
#include "BundleBuilder.h"

#include "Platform/InfoDictionary.h"
#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <QtEndian>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Selects which typed accessor lookUp calls; it is stored in a test data column, hence the
// metatype declaration after the namespace.
enum class Kind
{
    String,
    Boolean,
    Integer,
    Array,
    Dictionary,
};

// Built once, with one value of each property-list type; real, data and date have no accessor of
// their own, so they serve only the wrong-type rows. "Large" is 2^40, beyond 32 bits, and "Empty"
// is a null QString.
const QVariantMap &sampleValues()
{
    static const QVariantMap values{
        {QStringLiteral("CFBundleName"), QStringLiteral("Grüße Tool")},
        {QStringLiteral("Empty"), QString()},
        {QStringLiteral("LSRequiresNativeExecution"), true},
        {QStringLiteral("Count"), qint64(42)},
        {QStringLiteral("Negative"), qint64(-5)},
        {QStringLiteral("Large"), qint64(1) << 40},
        {QStringLiteral("Ratio"), 1.5},
        {QStringLiteral("Blob"), QByteArray("\x00\x01\x02", 3)},
        {QStringLiteral("Stamp"), QDateTime(QDate(2024, 5, 17), QTime(8, 30), QTimeZone::utc())},
        {QStringLiteral("CFBundleURLTypes"), QVariantList{QStringLiteral("a"), qint64(1)}},
        {QStringLiteral("NSAppTransportSecurity"), QVariantMap{{QStringLiteral("x"), false}}},
    };
    return values;
}

// Prepends the three-byte UTF-8 byte-order mark; the readers must skip it before an XML or a
// binary document alike.
QByteArray withBom(const QByteArray &bytes)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + bytes;
}

// Gives the accessor's value wrapped in a QVariant, or a null QVariant when the accessor returns
// nothing, so one QCOMPARE against a null expected value covers both missing keys and wrong types.
QVariant lookUp(const InfoDictionary &info, Kind kind, const QString &key)
{
    switch (kind) {
    case Kind::String:
        if (const auto v = info.string(key))
            return *v;
        break;
    case Kind::Boolean:
        if (const auto v = info.boolean(key))
            return *v;
        break;
    case Kind::Integer:
        if (const auto v = info.integer(key))
            return *v;
        break;
    case Kind::Array:
        if (const auto v = info.array(key))
            return *v;
        break;
    case Kind::Dictionary:
        if (const auto v = info.dictionary(key))
            return *v;
        break;
    }
    return {};
}

// A binary property list whose only key has its character `target` replaced by NUL; the
// library cannot write such a key itself.
QByteArray binaryWithNulInKey(const QString &key, QByteArrayView target)
{
    QByteArray bytes =
        BundleBuilder::plist({{key, QStringLiteral("value")}}, BundleBuilder::PlistFormat::Binary);
    // If the target bytes aren't found, the document comes back unchanged and still readable. A
    // non-ASCII key is stored as UTF-16 big-endian, so "ß" appears as 00 DF and becomes a NUL
    // character.
    const qsizetype at = bytes.indexOf(target);
    if (at >= 0)
        bytes.replace(at, target.size(), QByteArray(target.size(), '\0'));
    return bytes;
}

// Binary object encodings (one-byte references).
QByteArray arrayObject(const QList<quint8> &references)
{
    // The high nibble 0xA marks an array and the low nibble holds the count, so at most 14
    // references fit; each reference is one byte naming an object index.
    QByteArray object(1, char(0xA0 | references.size()));
    for (quint8 reference : references)
        object += char(reference);
    return object;
}

QByteArray asciiObject(const QByteArray &text)
{
    // The high nibble 0x5 marks an ASCII string with its length in the low nibble, so the text
    // must stay under 15 bytes.
    return char(0x50 | text.size()) + text;
}

// { "k": object 2 } as objects 0 (the dictionary) and 1 (the key); the caller's objects follow.
QByteArray binaryUnderKey(const QList<QByteArray> &objects)
{
    // 0xD1 is a dictionary of one entry whose key is object 1 and whose value is object 2, so the
    // caller's first object becomes the value of "k".
    QList<QByteArray> all{QByteArray("\xD1\x01\x02", 3), asciiObject("k")};
    all += objects;
    return BundleBuilder::binaryPlist(all, 0, 1);
}

// Every level holds the next level twice: a small file that expands to 2^levels nodes when
// references are followed anew.
QByteArray sharedContainers(int levels)
{
    QList<QByteArray> objects;
    for (int level = 0; level < levels; ++level)
        objects.append(arrayObject({quint8(3 + level), quint8(3 + level)}));
    objects.append(asciiObject("leaf"));
    return binaryUnderKey(objects);
}

// Arrays nested `depth` deep in the binary form (four-byte references).
QByteArray nestedBinaryArrays(int depth)
{
    QList<QByteArray> objects;
    // Root dictionary whose key reference 1 and value reference 2 are each written as a four-byte
    // big-endian index.
    objects.append(QByteArray("\xD1\x00\x00\x00\x01\x00\x00\x00\x02", 9));
    objects.append(asciiObject("k"));
    for (int level = 0; level < depth; ++level) {
        // 0xA1 is a one-element array; the four bytes after the marker hold the next level's
        // index, 3 + level.
        QByteArray array("\xA1");
        array.resize(5);
        qToBigEndian(quint32(3 + level), array.data() + 1);
        objects.append(array);
    }
    // An empty array ends the chain, so depth levels plus this one put depth + 1 arrays under "k":
    // depth 128 gives 129, the same count as nestedArrays(129).
    objects.append(QByteArray("\xA0"));
    return BundleBuilder::binaryPlist(objects, 0, 4);
}

QByteArray nestedArrays(int depth)
{
    // Unlike xmlDocument this has no document type, and the depth arrays open straight under the
    // root dictionary's only key, "k".
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>k</key>";
    xml += QByteArray("<array>").repeated(depth);
    xml += QByteArray("</array>").repeated(depth);
    xml += "</dict></plist>";
    return xml;
}

// An XML property list around `body`, the root's content, as writers lay it out.
QByteArray xmlDocument(const QByteArray &body, const QByteArray &root = "dict")
{
    // The body gets its own lines between the root's start and end tags; with root "array" it
    // lists bare values instead of key and value pairs.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<" +
           root + ">\n" + body + "\n</" + root + ">\n</plist>\n";
}

// A value spelled out with its types, a null text told from an empty one.
QString spelledOut(const QVariant &value)
{
    // The type name leads each part, so an integer and a string with the same text, or a list and
    // a map, compare unequal.
    const QString type = QString::fromLatin1(value.metaType().name());
    if (value.metaType() == QMetaType::fromType<QString>()) {
        const QString text = value.toString();
        // A null QString spells out as its type name, " null ", then the quoted text, while an
        // empty one leaves out "null", so QCOMPARE tells the two apart.
        return type + (text.isNull() ? u" null "_s : u" "_s) + u'"' + text + u'"';
    }
    QStringList parts;
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so equal maps spell out the same whatever order a
        // reader inserted their keys in.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts.append(spelledOut(it.key()) + u": "_s + spelledOut(*it));
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant &item : value.toList())
            parts.append(spelledOut(item));
    } else {
        // Scalars rely on QVariant::toString; a bool false becomes "false" inside the type's
        // parentheses.
        parts.append(value.toString());
    }
    return type + u'(' + parts.join(u", "_s) + u')';
}

} // namespace

// Lets QTest::addColumn<Kind> and QFETCH(Kind, ...) store the enum in a test row.
Q_DECLARE_METATYPE(Kind)

class TestInfoDictionary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedValues_data();
    void typedValues();
    void unreadableBytes_data();
    void unreadableBytes();
    void keyPresenceIgnoresType();
    void acceptsSharedValuesAndModerateNesting_data();
    void acceptsSharedValuesAndModerateNesting();
    void commonFormsReadAsTheLibraryDoes_data();
    void commonFormsReadAsTheLibraryDoes();
};

void TestInfoDictionary::typedValues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected"); // null: absent

    const QByteArray xml = BundleBuilder::plist(sampleValues(), BundleBuilder::PlistFormat::Xml);
    const QByteArray binary = BundleBuilder::plist(sampleValues(), BundleBuilder::PlistFormat::Binary);
    // Each of the four forms gets the same 17 rows, named "form: what", 68 rows in all; the BOM
    // forms check that the prefix is skipped for both encodings.
    const QList<std::pair<const char *, QByteArray>> forms{{"xml", xml},
                                                           {"binary", binary},
                                                           {"xml with BOM", withBom(xml)},
                                                           {"binary with BOM", withBom(binary)}};
    for (const auto &[form, bytes] : forms) {
        // A copy for the lambda: clang 14 cannot capture a structured binding.
        const char *const formName = form;
        // Returning the QTestData reference lets each row's columns be chained with <<.
        const auto row = [formName](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", formName, what);
        };
        row("string") << bytes << Kind::String << QStringLiteral("CFBundleName")
                      << QVariant(QStringLiteral("Grüße Tool"));
        row("empty string") << bytes << Kind::String << QStringLiteral("Empty") << QVariant(QString());
        row("boolean") << bytes << Kind::Boolean << QStringLiteral("LSRequiresNativeExecution")
                       << QVariant(true);
        row("integer") << bytes << Kind::Integer << QStringLiteral("Count") << QVariant(qint64(42));
        row("negative integer") << bytes << Kind::Integer << QStringLiteral("Negative")
                                << QVariant(qint64(-5));
        row("large integer") << bytes << Kind::Integer << QStringLiteral("Large")
                             << QVariant(qint64(1) << 40);
        row("array") << bytes << Kind::Array << QStringLiteral("CFBundleURLTypes")
                     << QVariant(QVariantList{QStringLiteral("a"), qint64(1)});
        row("dictionary") << bytes << Kind::Dictionary << QStringLiteral("NSAppTransportSecurity")
                          << QVariant(QVariantMap{{QStringLiteral("x"), false}});
        row("missing key") << bytes << Kind::String << QStringLiteral("CFBundleShortVersionString")
                           << QVariant();
        // Wrong-type rows: the accessor must refuse a value of another type rather than convert
        // it, so the expected value is null.
        row("integer is not a string") << bytes << Kind::String << QStringLiteral("Count") << QVariant();
        row("string is not an integer")
            << bytes << Kind::Integer << QStringLiteral("CFBundleName") << QVariant();
        row("boolean is not an integer")
            << bytes << Kind::Integer << QStringLiteral("LSRequiresNativeExecution") << QVariant();
        row("integer is not a boolean") << bytes << Kind::Boolean << QStringLiteral("Count") << QVariant();
        row("real is not an integer") << bytes << Kind::Integer << QStringLiteral("Ratio") << QVariant();
        row("data is not a string") << bytes << Kind::String << QStringLiteral("Blob") << QVariant();
        row("date is not a string") << bytes << Kind::String << QStringLiteral("Stamp") << QVariant();
        row("array is not a dictionary")
            << bytes << Kind::Dictionary << QStringLiteral("CFBundleURLTypes") << QVariant();
    }
}

void TestInfoDictionary::typedValues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Kind, kind);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);

    // The document must parse in every row, the missing-key and wrong-type ones included; only the
    // lookup may come back empty.
    const auto info = InfoDictionary::fromBytes(bytes);
    QVERIFY(info.has_value());
    QCOMPARE(lookUp(*info, kind, key), expected);
}

void TestInfoDictionary::unreadableBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray xml = BundleBuilder::plist(sampleValues(), BundleBuilder::PlistFormat::Xml);
    const QByteArray binary = BundleBuilder::plist(sampleValues(), BundleBuilder::PlistFormat::Binary);
    // fromBytes must refuse each of these documents as a whole.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("BOM only") << withBom({});
    QTest::newRow("not a plist") << QByteArray("just some text");
    QTest::newRow("xml cut in half") << xml.left(xml.size() / 2);
    QTest::newRow("xml with unclosed element")
        << QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</dict></plist>");
    // Dropping the last ten bytes damages the 32-byte trailer that ends a binary property list.
    QTest::newRow("binary cut short") << binary.left(binary.size() - 10);
    QTest::newRow("binary magic only") << QByteArray("bplist00");
    // Replacing "<dict/>" in the empty map's XML with "<array/>" gives a well-formed document
    // whose root is not a dictionary.
    QTest::newRow("root is an array")
        << BundleBuilder::plist({}, BundleBuilder::PlistFormat::Xml).replace("<dict/>", "<array/>");
    QTest::newRow("root is a string")
        << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>x</string></plist>");
    QTest::newRow("xml nested far beyond any real Info.plist") << nestedArrays(300000);
    // 129 arrays under the root dictionary, where the 100 in acceptsSharedValuesAndModerateNesting
    // are taken.
    QTest::newRow("xml nested just beyond the limit") << nestedArrays(129);
    // A comment takes the document off the quick path; the full reader must still see the depth.
    QTest::newRow("xml nested far beyond the limit behind a comment")
        << nestedArrays(300000).replace("<dict>", "<!-- <dict> --><dict>");
    // replace changes both "<array>" tags, leaving start tags that are never closed.
    QTest::newRow("xml with a tag inside a tag") << nestedArrays(2).replace("<array>", "<array <array>");
    QTest::newRow("xml with a stray end tag") << nestedArrays(2).replace("</dict>", "</array></dict>");
    QTest::newRow("binary nested far beyond any real Info.plist") << nestedBinaryArrays(100000);
    QTest::newRow("binary nested just beyond the limit") << nestedBinaryArrays(128);
    // Twenty levels reach the leaf 2^20 times although the file holds only 23 objects.
    QTest::newRow("binary containers shared between levels") << sharedContainers(20);
    // Object 2 is an array whose only reference is object 2 itself.
    QTest::newRow("binary array holding itself") << binaryUnderKey({arrayObject({2})});
    // Reference 9, while only objects 0 to 2 exist.
    QTest::newRow("binary reference beyond the objects") << binaryUnderKey({arrayObject({9})});
    QTest::newRow("binary key holding NUL")
        << binaryWithNulInKey(QStringLiteral("Größe"), QByteArrayView("\x00\xdf", 2));
}

void TestInfoDictionary::unreadableBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!InfoDictionary::fromBytes(bytes).has_value());
}

// An integer 0 and a false both count as present, so contains depends on neither the type nor the
// value.
void TestInfoDictionary::keyPresenceIgnoresType()
{
    // A key that names a main nib counts whatever its value is.
    const auto info = InfoDictionary::fromBytes(BundleBuilder::plist(
        {{QStringLiteral("NSMainNibFile"), qint64(0)}, {QStringLiteral("NSMainStoryboardFile"), false}},
        BundleBuilder::PlistFormat::Binary));
    QVERIFY(info.has_value());
    QVERIFY(info->contains(QStringLiteral("NSMainNibFile")));
    QVERIFY(info->contains(QStringLiteral("NSMainStoryboardFile")));
    QVERIFY(!info->contains(QStringLiteral("NSPrincipalClass")));
}

void TestInfoDictionary::acceptsSharedValuesAndModerateNesting_data()
{
    // Each row must parse and hold an array under "k". The first row shares only a leaf string,
    // unlike sharedContainers, so sharing by itself must not be refused as a cycle or an
    // expansion.
    QTest::addColumn<QByteArray>("bytes");
    // Writers store equal strings once and refer to them from every place they occur.
    QTest::newRow("binary string referenced twice")
        << binaryUnderKey({arrayObject({3, 3}), asciiObject("same")});
    QTest::newRow("xml nested 100 deep") << nestedArrays(100);
    QTest::newRow("xml nested 100 deep with a comment")
        << nestedArrays(100).replace("<dict>", "<!-- <dict> --><dict>");
    // Starting at "<plist" drops the XML declaration.
    QTest::newRow("xml nested 100 deep without declaration")
        << nestedArrays(100).mid(nestedArrays(100).indexOf("<plist"));
    // The quoted '>' in the version attribute must not end the plist tag; the same text makes the
    // direct reader decline in commonFormsReadAsTheLibraryDoes.
    QTest::newRow("xml with the standard document type and attributes holding '>'")
        << nestedArrays(3).replace("<plist version=\"1.0\">",
                                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                   "<plist version=\"1>0\">");
    QTest::newRow("binary nested 100 deep") << nestedBinaryArrays(100);
}

void TestInfoDictionary::acceptsSharedValuesAndModerateNesting()
{
    QFETCH(QByteArray, bytes);
    const auto info = InfoDictionary::fromBytes(bytes);
    QVERIFY(info.has_value());
    // The hand-built binary rows hold object 2 under "k", and the XML rows hold their outermost
    // nested array there.
    QVERIFY(info->array(QStringLiteral("k")).has_value());
}

void TestInfoDictionary::commonFormsReadAsTheLibraryDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("direct"); // whether the direct reader takes the document

    // Real, data and date values are removed because the direct reader declines them (see the
    // "real", "date", "data" and "binary real" rows), and the sample is the base of rows that
    // expect it to accept.
    QVariantMap written = sampleValues();
    for (const char *key : {"Ratio", "Blob", "Stamp"})
        written.remove(QString::fromLatin1(key));
    const QByteArray sample = BundleBuilder::plist(written, BundleBuilder::PlistFormat::Xml);
    QTest::newRow("as the library writes it") << sample << true;
    QTest::newRow("with a byte-order mark") << withBom(sample) << true;
    // Starting at "<plist" drops the declaration and the document type.
    QTest::newRow("without declarations") << sample.mid(sample.indexOf("<plist")) << true;
    QTest::newRow("entities")
        << xmlDocument(
               "<key>a&amp;b</key><string>x &amp; y &lt;z&gt; &quot;q&quot; &apos;s&apos;&amp;</string>")
        << true;
    QTest::newRow("empty key and texts")
        << xmlDocument("<key></key><string></string><key>s</key><string/>") << true;
    // The direct reader must settle the repeated key "k" the same way the library does.
    QTest::newRow("a key given twice") << xmlDocument("<key>k</key><string>1</string><key>j</key><true/>"
                                                      "<key>k</key><string>2</string>")
                                       << true;
    // 9223372036854775808 is 2^63, one above the qint64 maximum, and 18446744073709551615 is 2^64
    // − 1; both must read as the library reads them, while 2^64 itself is among the declined
    // spellings below.
    QTest::newRow("integers at the edges")
        << xmlDocument("<integer>0</integer><integer>-0</integer><integer>-9223372036854775808</integer>"
                       "<integer>9223372036854775808</integer><integer>18446744073709551615</integer>"
                       "<integer>-18446744073709551615</integer>",
                       "array")
        << true;
    QTest::newRow("blanks and line ends kept in text")
        << xmlDocument("<key> k </key><string>  a\r\n b\t</string>") << true;
    // \xff\xfe is not valid UTF-8; the direct reader must handle it exactly as the library does.
    QTest::newRow("non-ASCII and broken UTF-8 in a value")
        << xmlDocument("<key>k</key><string>Gr\xc3\xbc\xc3\x9f"
                       "e \xff\xfe end</string>")
        << true;
    QTest::newRow("empty and nested containers")
        << xmlDocument("<dict/><array/><array><dict><key>k</key><array><false/></array></dict></array>",
                       "array")
        << true;

    const QByteArray binary = BundleBuilder::plist(written, BundleBuilder::PlistFormat::Binary);
    QTest::newRow("binary as the library writes it") << binary << true;
    QTest::newRow("binary with a byte-order mark") << withBom(binary) << true;
    // In the binary format these values take one, two, four and eight bytes; a negative value is
    // stored in eight, and "f" holds a null string.
    QTest::newRow("binary with every width of integer")
        << BundleBuilder::plist({{u"a"_s, qint64(200)},
                                 {u"b"_s, qint64(40000)},
                                 {u"c"_s, qint64(3'000'000'000)},
                                 {u"d"_s, qint64(1) << 40},
                                 {u"e"_s, qint64(-1)},
                                 {u"f"_s, QString()}},
                                BundleBuilder::PlistFormat::Binary)
        << true;
    QTest::newRow("binary text referenced twice")
        << binaryUnderKey({arrayObject({3, 3}), asciiObject("same")}) << true;
    QTest::newRow("binary nested 20 deep") << nestedBinaryArrays(20) << true;

    // From here on, the direct reader must decline; only has_value is checked, and the library is
    // not consulted.
    QTest::newRow("binary real") << BundleBuilder::plist({{u"k"_s, 1.5}}, BundleBuilder::PlistFormat::Binary)
                                 << false;
    // A character beyond the basic plane needs a UTF-16 surrogate pair.
    QTest::newRow("binary text beyond the basic plane")
        << BundleBuilder::plist({{u"k"_s, u"note \U0001F3B5"_s}}, BundleBuilder::PlistFormat::Binary)
        << false;
    QTest::newRow("binary non-ASCII key")
        << BundleBuilder::plist({{u"Größe"_s, true}}, BundleBuilder::PlistFormat::Binary) << false;
    // 0x60 is a UTF-16 string of length zero; the 0x00 on the next row is the null object.
    QTest::newRow("binary empty UTF-16 text") << binaryUnderKey({QByteArray("\x60", 1)}) << false;
    QTest::newRow("binary null") << binaryUnderKey({QByteArray("\x00", 1)}) << false;
    // 0x14 is an integer of 2^4 = 16 bytes.
    QTest::newRow("binary 16-byte integer")
        << binaryUnderKey({QByteArray(1, '\x14') + QByteArray(16, '\1')}) << false;
    // Two levels: an array that holds the same array twice.
    QTest::newRow("binary container shared") << sharedContainers(2) << false;
    // 41 arrays under "k", while "binary nested 20 deep" gives 21 and is taken.
    QTest::newRow("binary nested 40 deep") << nestedBinaryArrays(40) << false;

    QTest::newRow("comment") << xmlDocument("<!-- note --><key>k</key><true/>") << false;
    QTest::newRow("CDATA") << xmlDocument("<key>k</key><string><![CDATA[a<b]]></string>") << false;
    QTest::newRow("character reference") << xmlDocument("<key>k</key><string>&#169;</string>") << false;
    QTest::newRow("other entity") << xmlDocument("<key>k</key><string>&nbsp;</string>") << false;
    QTest::newRow("lone ampersand") << xmlDocument("<key>k</key><string>a & b</string>") << false;
    QTest::newRow("real") << xmlDocument("<key>k</key><real>1.5</real>") << false;
    QTest::newRow("date") << xmlDocument("<key>k</key><date>2024-05-17T08:30:00Z</date>") << false;
    QTest::newRow("data") << xmlDocument("<key>k</key><data>AAEC</data>") << false;
    QTest::newRow("attribute on a dictionary") << xmlDocument("<key>k</key><dict a=\"1\"></dict>") << false;
    QTest::newRow("blank in an end tag") << xmlDocument("<key>k</key><string>v</string >") << false;
    QTest::newRow("boolean with an end tag") << xmlDocument("<key>k</key><true></true>") << false;
    QTest::newRow("key after key") << xmlDocument("<key>k</key><key>j</key><true/>") << false;
    QTest::newRow("value without key") << xmlDocument("<true/>") << false;
    QTest::newRow("key without value") << xmlDocument("<key>k</key>") << false;
    QTest::newRow("non-ASCII key") << xmlDocument("<key>Gr\xc3\xb6\xc3\x9f"
                                                  "e</key><true/>")
                                   << false;
    // Spellings with a leading zero, a plus sign, a hex prefix, blanks, no digits, the value 2^64
    // or an exponent.
    for (const char *number : {"007", "+5", "0x10", " 5", "5 ", "", "-", "18446744073709551616", "1e3"}) {
        QTest::addRow("integer '%s'", number)
            << xmlDocument("<key>k</key><integer>" + QByteArray(number) + "</integer>") << false;
    }
    // The sample ends after "</plist>", so this text follows the document's end.
    QTest::newRow("text after the end") << sample + "trailing" << false;
    QTest::newRow("no end of plist") << sample.left(sample.lastIndexOf("</plist>")) << false;
    QTest::newRow("no plist element") << QByteArray("<dict><key>k</key><true/></dict>") << false;
    QTest::newRow("scalar root") << QByteArray("<plist><string>x</string></plist>") << false;
    QTest::newRow("'>' quoted in the plist tag")
        << QByteArray(sample).replace("<plist version=\"1.0\">", "<plist version=\"1>0\">") << false;
    QTest::newRow("'?>' quoted in the declaration")
        << QByteArray("<?xml version=\"?>\"?><plist><dict/></plist>") << false;
    QTest::newRow("nested 40 deep") << nestedArrays(40) << false;
    // The explicit length of 32 keeps the NUL and the bytes after it, where a C-string constructor
    // would stop at the NUL.
    QTest::newRow("NUL byte") << xmlDocument(QByteArray("<key>k</key><string>a\0b</string>", 32)) << false;
}

void TestInfoDictionary::commonFormsReadAsTheLibraryDoes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, direct);

    // Any document holding "bplist00" goes to the binary reader, so the BOM-prefixed binary rows
    // reach it too.
    const std::optional<QVariant> common = bytes.contains("bplist00") ? PropertyList::readCommonBinary(bytes)
                                                                      : PropertyList::readCommonXml(bytes);
    QCOMPARE(common.has_value(), direct);
    if (direct) {
        const std::optional<QVariant> library = PropertyList::parseWithLibrary(bytes);
        QVERIFY(library.has_value());
        // Comparing the spelled-out forms rather than the QVariants makes type names and
        // null-versus-empty strings count as well as values.
        QCOMPARE(spelledOut(*common), spelledOut(*library));
    }
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestInfoDictionary)
#include "tst_InfoDictionary.moc"
