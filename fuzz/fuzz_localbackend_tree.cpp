// The local backend's database tree takes seeds and multi-path updates from its clients. The
// first line of the input is the tree, the rest one update at the root. Queries choose only
// children that are there, no more than asked for.
#include "localbackend/DatabaseTree.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Any JSON value, also a bare text or number; undefined when the bytes are not JSON.
QJsonValue jsonValue(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']');
    return document.array().size() == 1 ? document.array().at(0) : QJsonValue(QJsonValue::Undefined);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten::LocalBackend;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QJsonValue seed = jsonValue(newline < 0 ? input : input.left(newline));
    const QJsonValue update =
        newline < 0 ? QJsonValue(QJsonValue::Undefined) : jsonValue(input.mid(newline + 1));

    DatabaseTree tree;
    if (seed.isUndefined() || tree.reset(seed))
        return 0;
    (void)tree.read({}, true);
    if (update.isObject()) {
        auto prepared = tree.prepareUpdate({}, update.toObject());
        if (auto *writes = std::get_if<DatabaseTree::Writes>(&prepared))
            tree.apply(std::move(*writes));
    }

    const QJsonValue root = tree.read({});
    const QJsonObject children = root.toObject();
    for (const QString &orderBy : {QStringLiteral("$priority"), QStringLiteral("$key"),
                                   QStringLiteral("$value"), QStringLiteral("a"), QStringLiteral("a/b")}) {
        DatabaseTree::Query query;
        query.orderBy = orderBy;
        query.limitToLast = 2;
        const QJsonObject chosen = tree.query({}, query);
        if (chosen.size() > 2)
            __builtin_trap();
        for (auto it = chosen.begin(); it != chosen.end(); ++it) {
            if (!children.contains(it.key()) && !root.isArray())
                __builtin_trap();
        }
    }
    return 0;
}
