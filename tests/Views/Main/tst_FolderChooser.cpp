/*
 * Checks the folder-choosing helpers against a scratch tree built once in initTestCase: two
 * top-level folders, a folder with a nested one, a file, and links to a folder, to a link, to a
 * folder again, to the file and to a path that does not exist. The data-driven cases name entries
 * relative to that tree, and urls turns those names into file URLs under the canonical root so
 * expected and actual lists compare exactly. One test never shows the dialog and checks where a
 * freshly prepared dialog opens after earlier choices. Another shows it, clicks entries and a
 * button with the mouse, then reads chosenFolders; resolvedFolders is tested on plain URL lists.
 */
#include "Views/Main/FolderChooser.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestFolderChooser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every expected URL is built from this, so initTestCase must set it before any other test
    // runs.
    QString m_root; // the temporary folder with its own links followed

    // Keeps the order of the names, which may hold slashes or dot segments, and gives an empty
    // list for none; for example "Tools/Utilities" becomes the file URL of m_root +
    // "/Tools/Utilities".
    QList<QUrl> urls(const QStringList &names) const
    {
        QList<QUrl> list;
        for (const QString &name : names)
            list.append(QUrl::fromLocalFile(m_root + u'/' + name));
        return list;
    }

    // The dialog's file view the user sees (list or details, by the dialog's view mode).
    static QAbstractItemView *fileView(const QFileDialog &dialog)
    {
        // QFileDialog's own widgets include both a list and a details view under these object
        // names, and only the visible one is the one being clicked; null comes back if no child
        // matches.
        for (QAbstractItemView *view : dialog.findChildren<QAbstractItemView *>()) {
            if ((view->objectName() == u"listView" || view->objectName() == u"treeView") && view->isVisible())
                return view;
        }
        return nullptr;
    }

    static QModelIndex entry(const QAbstractItemView &view, const QString &name)
    {
        const QAbstractItemModel *model = view.model();
        // Looks only at top-level rows under the view's root and compares column 0's display text.
        // The invalid index returned on no match is used both to wait for the listing to fill and
        // to prove an entry is absent.
        for (int row = 0; row < model->rowCount(view.rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view.rootIndex());
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Canonicalising means that if the temporary location itself lies under a link, the
        // expected paths already match resolved ones.
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        QDir root(m_root);
        for (const QString &folder : {u"Apps"_s, u"Games"_s, u"Tools/Utilities"_s})
            QVERIFY(root.mkpath(folder));
        QFile notes(root.filePath(u"notes.txt"_s));
        // Opening for writing creates the empty file, which is closed when notes goes out of
        // scope.
        QVERIFY(notes.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(root.filePath(u"Apps"_s), root.filePath(u"AppsLink"_s)));
        // LinkToLink reaches Apps only through AppsLink, so resolving it takes two steps.
        QVERIFY(QFile::link(root.filePath(u"AppsLink"_s), root.filePath(u"LinkToLink"_s)));
        QVERIFY(QFile::link(root.filePath(u"Tools"_s), root.filePath(u"ToolsLink"_s)));
        QVERIFY(QFile::link(root.filePath(u"notes.txt"_s), root.filePath(u"NotesLink"_s)));
        // Gone is never created, so Dangling leads nowhere.
        QVERIFY(QFile::link(root.filePath(u"Gone"_s), root.filePath(u"Dangling"_s)));
    }

    // Not wherever the program was started from: at the home folder, then where the folder chosen
    // last stands, however it was chosen, while that folder is there. A cancelled dialog changes
    // nothing.
    void opensAtHomeThenWhereTheLastChosenFolderIs()
    {
        // Each call builds a fresh dialog, so whatever remembers the last folder has to outlive
        // the dialog object.
        const auto opensAt = [] {
            QFileDialog dialog;
            prepareFolderDialog(dialog);
            return dialog.directory().absolutePath();
        };
        // Closed with `folder` shown and nothing picked: the shown folder is the one chosen.
        const auto close = [](const QString &folder, bool add) {
            QFileDialog dialog;
            prepareFolderDialog(dialog);
            dialog.setDirectory(folder);
            // The cast reaches the public QDialog::done; the virtual call still ends in the file
            // dialog's own handling, closing it without it ever being shown.
            static_cast<QDialog &>(dialog).done(add ? QDialog::Accepted : QDialog::Rejected);
            return chosenFolders(dialog);
        };
        // As if the program was started from a folder of no meaning to the user.
        const QString startedFrom = QDir::currentPath();
        // The guard restores the working folder even when a failed check returns from the test
        // early.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(startedFrom); });
        QVERIFY(QDir::setCurrent(m_root + u"/Apps"_s));
        QCOMPARE(opensAt(), QDir::homePath());

        const QString utilities = m_root + u"/Tools/Utilities"_s;
        QCOMPARE(close(utilities, true), QList<QUrl>{QUrl::fromLocalFile(utilities)});
        // Choosing Tools/Utilities makes the next dialog open at its parent, Tools, not inside it.
        QCOMPARE(opensAt(), m_root + u"/Tools"_s);
        // A rejected dialog yields no folders and leaves the remembered place at Tools.
        QVERIFY(close(m_root + u"/Games"_s, false).isEmpty());
        QCOMPARE(opensAt(), m_root + u"/Tools"_s);

        // A second temporary folder, removed partway through, shows that a remembered place which
        // no longer exists falls back to home.
        QTemporaryDir gone;
        const QString goneFolder = QFileInfo(gone.path()).canonicalFilePath();
        QVERIFY(QDir(goneFolder).mkdir(u"Inner"_s));
        QCOMPARE(close(goneFolder + u"/Inner"_s, true).size(), 1);
        QCOMPARE(opensAt(), goneFolder);
        QVERIFY(gone.remove());
        QCOMPARE(opensAt(), QDir::homePath());
    }

    // Both columns name paths relative to m_root; "resolved" is where each chosen path should end
    // after links and dot segments are followed.
    void resolvesEachFolderToItsTarget_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("resolved");

        QTest::newRow("folder") << QStringList{u"Apps"_s} << QStringList{u"Apps"_s};
        QTest::newRow("link to a folder") << QStringList{u"AppsLink"_s} << QStringList{u"Apps"_s};
        QTest::newRow("link to a link") << QStringList{u"LinkToLink"_s} << QStringList{u"Apps"_s};
        QTest::newRow("folder inside a linked folder")
            << QStringList{u"ToolsLink/Utilities"_s} << QStringList{u"Tools/Utilities"_s};
        QTest::newRow("dot segments") << QStringList{u"Tools/../Games/."_s} << QStringList{u"Games"_s};
        QTest::newRow("several keep their order") << QStringList{u"Games"_s, u"AppsLink"_s, u"Tools"_s}
                                                  << QStringList{u"Games"_s, u"Apps"_s, u"Tools"_s};
        // The file, the link to the file, the missing path and the dangling link are all dropped,
        // leaving only Games.
        QTest::newRow("only what leads to a folder")
            << QStringList{u"notes.txt"_s, u"NotesLink"_s, u"Missing"_s, u"Dangling"_s, u"Games"_s}
            << QStringList{u"Games"_s};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }

    void resolvesEachFolderToItsTarget()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, resolved);
        QCOMPARE(resolvedFolders(urls(chosen)), urls(resolved));
    }

    void dialogGivesTheChosenFolders_data()
    {
        QTest::addColumn<QStringList>("clicked"); // the first plainly, the others with Ctrl
        QTest::addColumn<bool>("add");            // else Cancel
        QTest::addColumn<QStringList>("chosen");

        QTest::newRow("one folder") << QStringList{u"Games"_s} << true << QStringList{u"Games"_s};
        QTest::newRow("several folders") << QStringList{u"Tools"_s, u"Apps"_s, u"Games"_s} << true
                                         << QStringList{u"Tools"_s, u"Apps"_s, u"Games"_s};
        QTest::newRow("a link among them")
            << QStringList{u"Games"_s, u"AppsLink"_s} << true << QStringList{u"Games"_s, u"Apps"_s};
        // Cancelling after a selection has been made must still give no folders.
        QTest::newRow("cancelled") << QStringList{u"Games"_s, u"Apps"_s} << false << QStringList{};
    }

    void dialogGivesTheChosenFolders()
    {
        QFETCH(QStringList, clicked);
        QFETCH(bool, add);
        QFETCH(QStringList, chosen);

        QFileDialog dialog;
        prepareFolderDialog(dialog);
        // Modality and title are checked on the prepared dialog before it is shown.
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.windowTitle(), u"Choose folders to scan for installed apps"_s);
        dialog.setDirectory(m_root);
        dialog.show();
        // Waiting for the window to be exposed lets the view lay out, so visualRect gives real
        // click positions.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QAbstractItemView *view = fileView(dialog);
        QVERIFY(view);
        for (const QString &name : clicked) {
            // QTRY_VERIFY polls while the dialog's model fills the listing in after the window
            // appears.
            QTRY_VERIFY(entry(*view, name).isValid());
            const QRect cell = view->visualRect(entry(*view, name));
            // The plain first click replaces any earlier selection, and Ctrl on the rest adds to
            // it.
            const Qt::KeyboardModifiers modifiers =
                name == clicked.first() ? Qt::NoModifier : Qt::ControlModifier;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, cell.center());
        }
        // Files are not offered at all.
        QVERIFY(!entry(*view, u"notes.txt"_s).isValid());

        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QAbstractButton *close = nullptr;
        // The button is found by role rather than by text, so the same loop serves both outcomes;
        // the Add label is checked separately.
        for (QAbstractButton *button : buttons->buttons()) {
            const QDialogButtonBox::ButtonRole role = buttons->buttonRole(button);
            if (add ? role == QDialogButtonBox::AcceptRole : role == QDialogButtonBox::RejectRole)
                close = button;
        }
        QVERIFY(close);
        if (add)
            QCOMPARE(close->text(), u"Add"_s);
        // A disabled button here would mean the clicks did not produce a selection the dialog
        // accepts.
        QVERIFY(close->isEnabled());
        QTest::mouseClick(close, Qt::LeftButton);

        // Closing can take a turn of the event loop, so visibility is polled.
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), add ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(chosenFolders(dialog), urls(chosen));
    }
};

QTEST_MAIN(TestFolderChooser)
#include "tst_FolderChooser.moc"
