#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace Quillmarten {

// The detail windows, one per bundle path: asked for a path's window again, it brings the open
// one to the front instead of making a second. A window lives until it is closed; then the next
// request makes a new one. Main thread only.
class DetailWindowRegistry : public QObject
{
    Q_OBJECT

public:
    // Makes the top-level window of a bundle path, ready to be shown; null makes none.
    using Factory = std::function<QWidget *(const QString &bundlePath)>;

    explicit DetailWindowRegistry(Factory factory, QObject *parent = nullptr);
    // Closes the windows still open.
    ~DetailWindowRegistry() override;

    // The path's window, shown, raised and activated: the open one, else a new one. Null for an
    // empty path or when the factory made none.
    QWidget *open(const QString &bundlePath);
    // The path's open window, or null.
    QWidget *window(const QString &bundlePath) const;

private:
    Factory m_factory;
    QHash<QString, QPointer<QWidget>> m_windows;
};

} // namespace Quillmarten
