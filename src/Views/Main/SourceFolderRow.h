#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Quillmarten {

class ElidedLabel;

// One folder of the settings window's list: the folder symbol and its path, shortened with a
// tilde inside the home folder and cut in the middle when it does not fit, the full path as its
// help text, and a borderless button that asks to remove the folder.
class SourceFolderRow : public QWidget
{
    Q_OBJECT

public:
    explicit SourceFolderRow(const QUrl &folder, QWidget *parent = nullptr);

    QUrl folder() const { return m_folder; }
    ElidedLabel *pathLabel() const { return m_path; }
    QToolButton *removeButton() const { return m_remove; }

    // `path` with the home folder written as "~"; any other path as it is.
    static QString abbreviatedPath(const QString &path);

Q_SIGNALS:
    void removeRequested(const QUrl &folder);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showSymbols();

    QUrl m_folder;
    QLabel *m_symbol;
    ElidedLabel *m_path;
    QToolButton *m_remove;
};

} // namespace Quillmarten
