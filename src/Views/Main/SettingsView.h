#pragma once

#include "Views/Main/FolderChooser.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Quillmarten {

class SourceDirectoryStore;
class SourceFolderRow;
class UserDefaults;

// The settings window's content: the folders to scan, kept by the source-folder store, and the
// switch for update checks of installed applications, kept in the user defaults. It holds no
// state of its own; every change is written at once, and it follows changes made elsewhere.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    // `store` and `defaults` must outlive the view. `chooseFolders` answers the add button.
    SettingsView(SourceDirectoryStore &store, UserDefaults &defaults,
                 FolderChooser chooseFolders = &Quillmarten::chooseFolders, QWidget *parent = nullptr);

    QList<SourceFolderRow *> folderRows() const { return m_rows; }
    QLabel *emptyHint() const { return m_emptyHint; }
    QPushButton *addButton() const { return m_addButton; }
    QCheckBox *updatesToggle() const { return m_updatesToggle; }

protected:
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget *makeFoldersContent();
    QWidget *makeUpdatesContent();
    void addChosenFolders();
    void showFolders();
    void showUpdatesSetting();
    void applyPalette();

    SourceDirectoryStore &m_store;
    UserDefaults &m_defaults;
    FolderChooser m_chooseFolders;

    QLabel *m_emptyHint = nullptr;
    QVBoxLayout *m_rowStack = nullptr;
    QList<SourceFolderRow *> m_rows;
    QPushButton *m_addButton = nullptr;
    QCheckBox *m_updatesToggle = nullptr;
    QLabel *m_updatesNote = nullptr;
};

} // namespace Quillmarten
