#pragma once

#include "localbackend/DatabaseTree.h"
#include "localbackend/HttpReply.h"

#include <QJsonArray>
#include <QString>

#include <functional>

#include <optional>

namespace Quillmarten::LocalBackend {

// The store lookup's results for a bundle identifier, asked for any country.
using StoreLookup = std::function<QJsonArray(const QString &bundleId)>;

// The pages of the catalog's web site that the program links to, so that a link followed in a
// local run leads to a page that says where it stands: the home page ("/"), an application's
// catalog page ("/app/<slug>", with its name and verdicts from the catalog in `tree`), account
// registration and password reset, contact, and help ("/help/..."). Beside them stand the pages
// that catalog and lookup data name: a developer's statements on an application
// ("/statement/<slug>", from its catalog record) and an application's store page
// ("/store/<bundle id>", from the first result `lookup` gives). Outside texts are escaped. None
// for any other path; an application that the catalog, its developer or the store lacks gets a
// 404 page.
std::optional<HttpReply> webSitePage(const QString &path, const DatabaseTree &tree,
                                     const StoreLookup &lookup);

} // namespace Quillmarten::LocalBackend
