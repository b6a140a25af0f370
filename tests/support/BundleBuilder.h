#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace Quillmarten {

// Writes an application bundle folder for tests:
//   BundleBuilder(u"Tool.app"_s).info(u"CFBundleIdentifier"_s, u"com.example.tool"_s)
//       .executable(u"Tool"_s, machO).receipt().build(tempDir.path());
class BundleBuilder
{
public:
    enum class PlistFormat
    {
        Xml,
        Binary,
    };

    explicit BundleBuilder(QString fileName = QStringLiteral("Sample.app"));

    BundleBuilder &info(const QString &key, const QVariant &value);
    BundleBuilder &plistFormat(PlistFormat format);
    // Writes these bytes as Contents/Info.plist instead of the keys given with info().
    BundleBuilder &infoPlistBytes(const QByteArray &bytes);
    // Writes no Info.plist at all.
    BundleBuilder &withoutInfoPlist();
    // Sets CFBundleExecutable and writes Contents/MacOS/<name>.
    BundleBuilder &executable(const QString &name, const QByteArray &bytes);
    // Writes Contents/_MASReceipt/receipt.
    BundleBuilder &receipt(const QByteArray &bytes = QByteArrayLiteral("receipt"));
    // Creates the folder Contents/Frameworks/<name>.
    BundleBuilder &framework(const QString &name);
    // Writes Contents/Resources/<name>.
    BundleBuilder &resource(const QString &name, const QByteArray &bytes = {});
    // Writes any file, `relativePath` counted from the bundle folder.
    BundleBuilder &file(const QString &relativePath, const QByteArray &bytes);
    // Creates any folder, `relativePath` counted from the bundle folder.
    BundleBuilder &folder(const QString &relativePath);

    // Writes the bundle into `parentFolder` and returns its path; an empty string when a file
    // could not be written.
    QString build(const QString &parentFolder) const;

    // Property-list bytes of `values` (QString, bool, integers, double, QByteArray, QDateTime,
    // QVariantList and QVariantMap, nested at will).
    static QByteArray plist(const QVariantMap &values, PlistFormat format);
    // A binary property list laid out by hand: the encoded objects in table order, the index
    // of the top object, and the size of object references inside containers.
    static QByteArray binaryPlist(const QList<QByteArray> &objects, quint64 topObject, int referenceSize);

private:
    QString m_fileName;
    QVariantMap m_info;
    PlistFormat m_format = PlistFormat::Xml;
    std::optional<QByteArray> m_rawInfoPlist;
    bool m_writeInfoPlist = true;
    QList<QPair<QString, QByteArray>> m_files;
    QStringList m_folders;
};

} // namespace Quillmarten
