/*
 * Collects Info.plist keys, files and folders in memory through chained setters, and writes
 * nothing until build(). build() creates Contents, then Info.plist, then the folders, then the
 * files in the order they were added, and stops at the first failure. Property lists come from
 * QVariant values through libplist, or are laid out byte by byte with binaryPlist() for hand-made
 * encodings.
 */
#include "BundleBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>

#include <plist/plist.h>

namespace Quillmarten {

namespace {

// Returns a new libplist node that the caller owns; containers recurse and take the nodes appended
// to them. Types without a case, QString among them, become strings through QVariant::toString.
plist_t toPlist(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        // Property-list dates count from 2001-01-01 UTC and are split into whole seconds and
        // microseconds, so 1500 ms after that epoch gives 1 and 500000.
        const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        const qint64 msecs = epoch.msecsTo(value.toDateTime());
        return plist_new_date(static_cast<int32_t>(msecs / 1000),
                              static_cast<int32_t>((msecs % 1000) * 1000));
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            plist_array_append_item(array, toPlist(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), toPlist(it.value()));
        return dict;
    }
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created first, so file() paths may lead into folders never passed
    // to folder().
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

BundleBuilder::BundleBuilder(QString fileName)
    : m_fileName(std::move(fileName))
{}

BundleBuilder &BundleBuilder::info(const QString &key, const QVariant &value)
{
    m_info.insert(key, value);
    return *this;
}

BundleBuilder &BundleBuilder::plistFormat(PlistFormat format)
{
    m_format = format;
    return *this;
}

BundleBuilder &BundleBuilder::infoPlistBytes(const QByteArray &bytes)
{
    // In build() these bytes win over any info() keys, and setting them also undoes an earlier
    // withoutInfoPlist().
    m_rawInfoPlist = bytes;
    m_writeInfoPlist = true;
    return *this;
}

BundleBuilder &BundleBuilder::withoutInfoPlist()
{
    m_writeInfoPlist = false;
    return *this;
}

BundleBuilder &BundleBuilder::executable(const QString &name, const QByteArray &bytes)
{
    // The key is set even when infoPlistBytes() replaces the plist, and in that case it is not
    // written.
    info(QStringLiteral("CFBundleExecutable"), name);
    return file(QStringLiteral("Contents/MacOS/") + name, bytes);
}

BundleBuilder &BundleBuilder::receipt(const QByteArray &bytes)
{
    return file(QStringLiteral("Contents/_MASReceipt/receipt"), bytes);
}

BundleBuilder &BundleBuilder::framework(const QString &name)
{
    return folder(QStringLiteral("Contents/Frameworks/") + name);
}

BundleBuilder &BundleBuilder::resource(const QString &name, const QByteArray &bytes)
{
    return file(QStringLiteral("Contents/Resources/") + name, bytes);
}

BundleBuilder &BundleBuilder::file(const QString &relativePath, const QByteArray &bytes)
{
    m_files.append({relativePath, bytes});
    return *this;
}

BundleBuilder &BundleBuilder::folder(const QString &relativePath)
{
    m_folders.append(relativePath);
    return *this;
}

QString BundleBuilder::build(const QString &parentFolder) const
{
    const QString root = parentFolder + u'/' + m_fileName;
    // Contents is created even when nothing else is written; any failure returns an empty string
    // and leaves what was already written on disk.
    if (!QDir().mkpath(root + QStringLiteral("/Contents")))
        return {};
    if (m_writeInfoPlist) {
        const QByteArray bytes = m_rawInfoPlist ? *m_rawInfoPlist : plist(m_info, m_format);
        if (!writeFile(root + QStringLiteral("/Contents/Info.plist"), bytes))
            return {};
    }
    for (const QString &folder : m_folders) {
        if (!QDir().mkpath(root + u'/' + folder))
            return {};
    }
    // Files go out in the order added, so a later entry with the same path overwrites an earlier
    // one.
    for (const auto &[path, bytes] : m_files) {
        if (!writeFile(root + u'/' + path, bytes))
            return {};
    }
    return root;
}

QByteArray BundleBuilder::plist(const QVariantMap &values, PlistFormat format)
{
    plist_t root = toPlist(QVariant(values));
    char *bytes = nullptr;
    uint32_t length = 0;
    QByteArray result;
    // Each branch copies libplist's buffer into the QByteArray before releasing it with the
    // matching free function.
    if (format == PlistFormat::Binary) {
        plist_to_bin(root, &bytes, &length);
        result = QByteArray(bytes, static_cast<qsizetype>(length));
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml(root, &bytes, &length);
        result = QByteArray(bytes, static_cast<qsizetype>(length));
        plist_to_xml_free(bytes);
    }
    plist_free(root);
    return result;
}

QByteArray BundleBuilder::binaryPlist(const QList<QByteArray> &objects, quint64 topObject, int referenceSize)
{
    // Each object's offset counts from the start of the output, header included: a first object of
    // 3 bytes sits at 8 and the table then starts at 11.
    QByteArray bytes("bplist00");
    QByteArray table;
    for (const QByteArray &object : objects) {
        char offset[4];
        qToBigEndian(quint32(bytes.size()), offset);
        table.append(offset, 4);
        bytes += object;
    }
    const quint64 tableOffset = quint64(bytes.size());
    bytes += table;
    QByteArray trailer(32, '\0');
    // The 32-byte trailer holds the size of table offsets at byte 6 (4, matching the entries
    // written above), the reference size at 7, then the object count, top object index and table
    // offset as big-endian 8-byte values at 8, 16 and 24.
    trailer[6] = 4;
    trailer[7] = char(referenceSize);
    qToBigEndian(quint64(objects.size()), trailer.data() + 8);
    qToBigEndian(topObject, trailer.data() + 16);
    qToBigEndian(tableOffset, trailer.data() + 24);
    return bytes + trailer;
}

} // namespace Quillmarten
