#pragma once

#include "Platform/SaveDialog.h"

#include <QStringList>

namespace Quillmarten {

// Answers every request with the path the test chose (none: the user cancelled).
class FakeSaveDialog : public SaveDialog
{
public:
    std::optional<QString> answer;
    QStringList suggestedNames;

    std::optional<QString> chooseSaveLocation(const QString &suggestedName) override
    {
        suggestedNames.append(suggestedName);
        return answer;
    }
};

} // namespace Quillmarten
