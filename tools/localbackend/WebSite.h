#pragma once

#include "localbackend/DatabaseTree.h"
#include "localbackend/HttpReply.h"

#include <QString>

#include <optional>

namespace Quillmarten::LocalBackend {

// The pages of the catalog's web site that the program links to, so that a link followed in a
// local run leads to a page that says where it stands: the home page ("/"), an application's
// catalog page ("/app/<slug>", with its name and verdicts from the catalog in `tree`), account
// registration and password reset, contact, and help ("/help/..."). Texts from the catalog are
// escaped. None for any other path; an application that the catalog lacks gets a 404 page.
std::optional<HttpReply> webSitePage(const QString &path, const DatabaseTree &tree);

} // namespace Quillmarten::LocalBackend
