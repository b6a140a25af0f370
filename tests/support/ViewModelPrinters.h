#pragma once

// Readable QCOMPARE failure output for the view models' values (found by argument-dependent
// lookup).

#include "CatalogPrinters.h" // also declares the metatype of an optional text
#include "Models/CompatibilityStatus.h"
#include "ViewModels/LoginViewModel.h"
#include "ViewModels/ReportViewModel.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace Quillmarten {

char *toString(const LoginViewModel::SubmitState &state);
char *toString(const LoginViewModel::FocusField &focus);
char *toString(const ReportViewModel::SubmitState &state);
char *toString(const std::optional<CompatibilityStatus> &status);

} // namespace Quillmarten

// Global, where lookup finds it for a standard optional of a text.
char *toString(const std::optional<QString> &text);

Q_DECLARE_METATYPE(std::optional<Quillmarten::CompatibilityStatus>)
Q_DECLARE_METATYPE(Quillmarten::LoginViewModel::SubmitState)
Q_DECLARE_METATYPE(Quillmarten::LoginViewModel::FocusField)
Q_DECLARE_METATYPE(Quillmarten::ReportViewModel::SubmitState)
