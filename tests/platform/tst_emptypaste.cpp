#include <memory>

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>

#include "platform/ui/Application.h"
#include "platform/ui/EmptyPaste.h"

using namespace Qt::StringLiterals;

// A clipboard that holds nothing, as the desktop's is right after logging in
// or after the program that copied has closed: data in no format at all. Qt's
// text editors read the first format of it and the program died.
static void emptyTheClipboard()
{
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
}

// Each road a paste takes into each kind of text editor, under the program's
// own application object as the start-up makes it.
class TestEmptyPaste : public QObject
{
    Q_OBJECT

    enum class Road { CtrlV, ShiftInsert, PasteButton, ContextMenu };

    static std::unique_ptr<QWidget> makeEditor(const QString &kind)
    {
        if (kind == u"plain"_s) {
            auto plain = std::make_unique<QPlainTextEdit>(u"日記の本文"_s);
            plain->moveCursor(QTextCursor::End);
            return plain;
        }
        auto rich = std::make_unique<QTextEdit>(u"日記の本文"_s);
        rich->moveCursor(QTextCursor::End);
        return rich;
    }

    static QString textOf(QWidget *editor)
    {
        if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
            return plain->toPlainText();
        return qobject_cast<QTextEdit *>(editor)->toPlainText();
    }

    static void paste(QWidget *editor, Road road)
    {
        switch (road) {
        case Road::CtrlV: QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier); break;
        case Road::ShiftInsert: QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier); break;
        case Road::PasteButton:
            if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
                PasteInto(plain);
            else
                PasteInto(qobject_cast<QTextEdit *>(editor));
            break;
        case Road::ContextMenu: {
            std::unique_ptr<QMenu> menu(qobject_cast<QPlainTextEdit *>(editor)
                                            ? qobject_cast<QPlainTextEdit *>(editor)->createStandardContextMenu()
                                            : qobject_cast<QTextEdit *>(editor)->createStandardContextMenu());
            for (QAction *a : menu->actions())
                if (a->objectName() == u"edit-paste"_s)
                    a->trigger();
            break;
        }
        }
    }

private slots:
    void pasteRoads_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("road");
        for (const QString &kind : {u"plain"_s, u"rich"_s}) {
            QTest::addRow("%s Ctrl+V", qPrintable(kind)) << kind << int(Road::CtrlV);
            QTest::addRow("%s Shift+Insert", qPrintable(kind)) << kind << int(Road::ShiftInsert);
            QTest::addRow("%s paste button", qPrintable(kind)) << kind << int(Road::PasteButton);
            QTest::addRow("%s context menu", qPrintable(kind)) << kind << int(Road::ContextMenu);
        }
    }

    // Nothing to paste: the program lives on and the typed text stays as it
    // was. Something to paste: it is pasted, so the guard keeps no paste out.
    void pasteRoads()
    {
        QFETCH(QString, kind);
        QFETCH(int, road);
        std::unique_ptr<QWidget> editor = makeEditor(kind);
        editor->show();
        editor->activateWindow();
        editor->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));

        emptyTheClipboard();
        QVERIFY(!ClipboardHasData());
        paste(editor.get(), Road(road));
        QCOMPARE(textOf(editor.get()), u"日記の本文"_s);

        QGuiApplication::clipboard()->setText(u"と貼った文"_s);
        QVERIFY(ClipboardHasData());
        paste(editor.get(), Road(road));
        QCOMPARE(textOf(editor.get()), u"日記の本文と貼った文"_s);
    }

    // The middle click pastes the selection where the desktop has one.
    void middleClickWithEmptySelection()
    {
        if (!QGuiApplication::clipboard()->supportsSelection())
            QSKIP("this platform has no selection to paste");
        QPlainTextEdit editor(u"日記"_s);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Selection);
        QTest::mouseClick(editor.viewport(), Qt::MiddleButton);
        QCOMPARE(editor.toPlainText(), u"日記"_s);
    }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestEmptyPaste test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_emptypaste.moc"
