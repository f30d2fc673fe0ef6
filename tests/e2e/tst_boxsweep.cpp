#include <QAbstractButton>
#include <QSet>
#include <QtTest>

#include "WindowSweep.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

// Every editable box of every page and of the dialogs the program opens from
// them, found by walking each window's widget tree, is typed into with one
// table of inputs and left as a user leaves it. Each input is either kept as
// typed (the box shows it again, a dialog's when opened again) or refused
// with a reason in Japanese while nothing of the book changes. A box a window
// gains is swept without a test of its own; a window the program gains needs
// one row in the table of windows (WindowSweep.h).
class TestBoxSweep : public QObject, private WindowSweeper
{
    Q_OBJECT

    // A value the box takes: a day in the book's years for a date box, a
    // small number otherwise.
    static QString takenValue(QWidget *box)
    {
        if (qobject_cast<QDateTimeEdit *>(box) || readDate(boxText(box)).isValid())
            return boxText(box).size() > 8 ? u"2026/01/07"_s : u"26/01/07"_s;
        return u"7"_s;
    }

    int m_boxes = 0;

    // The faults the sweep still finds, each by its box and input (a paste
    // marked as such), as the README's "Not there yet" says: the run fails on
    // a fault not listed here, and on one listed that no longer comes, so a
    // mend takes its rows out and nothing new slips in.
    static const QSet<QString> &knownFaults()
    {
        static const QSet<QString> known{
        };
        return known;
    }
    static QString faultKey(const QString &fault)
    {
        const QString key = fault.section(u": "_s, 0, 0);
        return fault.contains(u"empty paste"_s) ? key + u" (empty paste)"_s : key;
    }


    // The verdict on one input: refused with a Japanese reason and nothing
    // stored, or kept as typed.
    // The boxes that took a plain number (the table's year 2100), each by
    // its window and place: full-width digits are digits there too, and a
    // refusal of them is one with a wrong reason.
    QSet<QString> m_takesNumbers;

    void judge(const QString &where, const QString &typed, const QList<Shown> &shown, bool stored,
               const QString &readBack, bool abandoned)
    {
        const QString box = where.left(where.lastIndexOf(u", "_s));
        QList<Shown> refusals;
        for (const Shown &s : shown) {
            if (s.kind == u"message"_s)
                refusals << s;
            if (s.kind == u"dialog"_s)
                fault(where, u"a window came up: "_s + s.title);
        }
        if (!refusals.isEmpty()) {
            for (const Shown &s : refusals)
                if (s.text.trimmed().isEmpty() || !isJapanese(s.text))
                    fault(where, u"refused without a reason: 「%1」"_s.arg(s.text));
                else if (inForeignWords(s.text))
                    fault(where, u"refused in words not the program's: 「%1」"_s.arg(s.text));
            if (stored)
                fault(where, u"refused (「%1」) but the book changed"_s.arg(refusals.first().text));
            if (m_takesNumbers.contains(box) && typed.normalized(QString::NormalizationForm_KC) != typed
                && typed.normalized(QString::NormalizationForm_KC).toInt() > 0)
                fault(where, u"refused full-width digits, which it takes typed plain: 「%1」"_s.arg(refusals.first().text));
            return;
        }
        if (abandoned) {
            if (stored)
                fault(where, u"given up with Escape, but the book changed"_s);
            return;
        }
        if (!sameValue(typed, readBack))
            fault(where, u"typed 「%1」, kept 「%2」 without a word"_s.arg(typed, readBack));
        else if (typed == u"2100"_s)
            m_takesNumbers << box;
    }

    // The boxes that choose what a window shows (a year to show) rather than
    // store a value: read where they are once Enter took them.
    // So are the boxes of a window that hands what was typed on and keeps
    // nothing for its next opening (a password, a purchase handed to the
    // page's slip by its 登録): every box of a window named without one.
    static bool readInPlace(const QString &window, const QString &box)
    {
        static const QList<QPair<QString, QString>> boxes = {
            {u"カレンダー設定"_s, u"#0 QComboBox"_s},
            {u"パスワードの設定"_s, QString()},
            {u"金券購入"_s, QString()},
        };
        return boxes.contains({window, box}) || boxes.contains({window, QString()});
    }

    // Types one input into a box and leaves it; inDialog closes the window
    // the way the row says (its OK, 保存 or 閉じる after Enter).
    void drive(QWidget *window, QWidget *box, const Input &input, bool inDialog, const WindowCatcher &catcher,
               const std::function<void()> &entered = {})
    {
        const QString text = input.text.isEmpty() ? takenValue(box) : input.text;
        clickInto(box);
        typeKeys(box, text);
        // What a box says about the typing comes before the next key.
        QTest::qWait(20);
        QPointer<QWidget> w = window;
        switch (input.leave) {
        case Leave::Enter:
            // What the box shows as Enter is pressed, for a window that goes
            // with its Enter.
            if (entered)
                entered();
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, Qt::Key_Return);
            QTest::qWait(20);
            if (entered)
                entered();
            // Refused: the user gives the typing up before the window closes.
            if (!catcher.refusals().isEmpty()) {
                if (QWidget *f = QApplication::focusWidget())
                    QTest::keyClick(f, Qt::Key_Escape);
                break;
            }
            if (inDialog && w && w->isVisible()) {
                for (const QString &caption : {u"OK"_s, u"保存"_s, u"閉じる"_s})
                    if (QAbstractButton *b = buttonOf(w, caption); b && b->isEnabled() && w->isVisible())
                        QTest::mouseClick(b, Qt::LeftButton);
            }
            break;
        case Leave::TabEscape:
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, Qt::Key_Tab);
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, Qt::Key_Escape);
            if (inDialog && w && w->isVisible())
                if (QWidget *f = QApplication::focusWidget())
                    QTest::keyClick(f, Qt::Key_Escape);
            break;
        case Leave::Cross:
            if (w)
                w->close();
            break;
        }
        if (inDialog && w && w->isVisible())
            w->close();
    }

    void sweepDialog(const QString &name, const Opener &opener, const QList<Input> &rows)
    {
        m_where = name;
        if (opener.prepare)
            (this->*opener.prepare)();
        // Opened and closed once untouched, so that what its opening stores
        // (a first year's holidays) is not counted against a box.
        QList<QString> signature;
        QVERIFY2(withWindow(opener, [&signature](QWidget *w) {
                     const QList<QWidget *> boxes = editableBoxes(w);
                     for (int i = 0; i < boxes.size(); ++i)
                         signature << boxName(boxes[i], i);
                 }),
                 qPrintable(name + u" did not open"_s));
        m_boxes += int(signature.size());
        qInfo("%s: %d boxes", qPrintable(name), int(signature.size()));
        for (int i = 0; i < signature.size(); ++i) {
            for (const Input &input : rows) {
                const QString where = u"%1 %2, %3"_s.arg(name, signature[i], QString::fromUtf8(input.name));
                if (qEnvironmentVariableIsSet("POMU_SWEEP_TRACE"))
                    qInfo("%s", qPrintable(where));
                m_where = where;
                if (opener.again)
                    (this->*opener.again)();
                // A program started for the window is held from the window's
                // coming, past what its start stores.
                QByteArray before = opener.open ? QByteArray() : bookState();
                const auto state = [this, &opener] { return opener.open ? startState() : bookState(); };
                QString typed, shownBefore, shownAfter;
                bool cancels = false;
                WindowCatcher catcher;
                const bool opened = withWindow(opener, [&](QWidget *w) {
                    if (opener.open)
                        before = state();
                    catcher.underTest = w;
                    const QList<QWidget *> boxes = editableBoxes(w);
                    if (i >= boxes.size() || boxName(boxes[i], i) != signature[i])
                        return;
                    shownBefore = inWorld(opener, boxText(boxes[i]));
                    typed = input.text.isEmpty() ? takenValue(boxes[i]) : input.text;
                    cancels = buttonOf(w, u"キャンセル"_s);
                    QPointer<QWidget> box = boxes[i];
                    drive(w, boxes[i], input, true, catcher, [&] {
                        if (box)
                            shownAfter = boxText(box);
                    });
                    // The window's next step (the password asked again) is
                    // answered as any other window, not taken for the window.
                    if (!opener.nextStep.isEmpty() || !opener.askedAgain.isEmpty())
                        catcher.underTest = mainWindow();
                });
                if (!opened || typed.isEmpty()) {
                    fault(where, u"the box was not there to type into"_s);
                    continue;
                }
                if (stuck)
                    fault(where, u"the window would not close, even after Escape"_s);
                QList<Shown> shown = catcher.shown;
                shown.removeIf([&opener](const Shown &s) {
                    return (s.kind == u"dialog"_s && !opener.nextStep.isEmpty() && s.title == opener.nextStep)
                        || (s.kind == u"message"_s && !opener.doneNote.isEmpty() && s.text.contains(opener.doneNote));
                });
                for (Shown &s : shown)
                    if (s.kind == u"dialog"_s && !opener.askedAgain.isEmpty() && s.title == opener.askedAgain)
                        s.kind = u"message"_s;
                const bool stored = state() != before;
                QString readBack = opener.made && stored ? (this->*opener.made)(i) : QString();
                if (readBack.isEmpty()) {
                    WindowCatcher quiet;
                    withWindow(opener, [&](QWidget *w) {
                        quiet.underTest = w;
                        const QList<QWidget *> boxes = editableBoxes(w);
                        if (i < boxes.size())
                            readBack = inWorld(opener, boxText(boxes[i]));
                    });
                }
                // A box that moves the window rather than storing shows what
                // it took where it is, once Enter took it; left another way,
                // it is read as the window opens again.
                if (readInPlace(name, signature[i]) && input.leave == Leave::Enter)
                    readBack = shownAfter;
                // The × of a window with キャンセル is キャンセル.
                const bool givenUp = input.leave == Leave::TabEscape || (input.leave == Leave::Cross && cancels);
                judge(where, typed, shown, stored, readBack, givenUp);
                if (!opener.takes.isEmpty() && input.leave == Leave::Enter && sameValue(typed, opener.takes) && !stored)
                    fault(where, u"typed 「%1」, which the window must take, and it was not taken"_s.arg(typed));
                if (input.leave == Leave::TabEscape && !sameValue(shownBefore, readBack))
                    fault(where, u"given up with Escape, but shows 「%1」 again"_s.arg(readBack));
            }
        }
    }

    void sweepPage(const QString &name, const Place &place, const QList<Input> &rows)
    {
        QWidget *page = placeOf(place);
        QVERIFY2(page, qPrintable(name));
        QList<QString> signature;
        int swept = 0;
        {
            const QList<QWidget *> boxes = editableBoxes(page);
            for (int i = 0; i < boxes.size(); ++i) {
                signature << boxName(boxes[i], i);
                swept += place.only.isEmpty() || place.only.contains(boxes[i]->objectName());
            }
        }
        m_boxes += swept;
        qInfo("%s: %d boxes", qPrintable(name), swept);
        for (int i = 0; i < signature.size(); ++i) {
            if (!place.only.isEmpty() && !place.only.contains(signature[i].section(u' ', 2)))
                continue;
            for (const Input &input : rows) {
                if (input.leave == Leave::Cross)
                    continue; // the page's window is the program's: its × ends the program
                const QString where = u"%1 %2, %3"_s.arg(name, signature[i], QString::fromUtf8(input.name));
                page = placeOf(place);
                if (!page)
                    break;
                const QList<QWidget *> boxes = editableBoxes(page);
                if (i >= boxes.size() || boxName(boxes[i], i) != signature[i]) {
                    fault(where, u"the box was not there to type into"_s);
                    continue;
                }
                QPointer<QWidget> box = boxes[i];
                const QString typed = input.text.isEmpty() ? takenValue(box) : input.text;
                const QByteArray before = bookState();
                WindowCatcher catcher;
                catcher.underTest = window.get();
                drive(window.get(), box, input, false, catcher);
                QApplication::processEvents();
                // Leaving the box for another page is what makes a page take it.
                if (input.leave == Leave::Enter && box && box->hasFocus())
                    QTest::keyClick(box, Qt::Key_Tab);
                QTest::qWait(20);
                const QString readBack = !box ? QString() : place.made ? (this->*place.made)(box) : boxText(box);
                judge(where, typed, catcher.shown, bookState() != before, readBack, false);
            }
        }
    }

    // A paste from an empty clipboard into every box of a window: nothing
    // changes and nothing is said. Kept apart from the table above, so that
    // a box that falls over on it does not take the other inputs' verdicts
    // with it.
    void pasteInto(const QString &where, QWidget *box)
    {
        QApplication::clipboard()->clear();
        const QString before = boxText(box);
        QTest::mouseClick(keyTarget(box), Qt::LeftButton, {}, QPoint(4, keyTarget(box)->height() / 2));
        keyTarget(box)->setFocus();
        QTest::keyClick(keyTarget(box), Qt::Key_End);
        QTest::keyClick(keyTarget(box), Qt::Key_V, Qt::ControlModifier);
        // Ctrl let go, as the keyboard says it: the program's next clicks
        // are no Ctrl-clicks.
        QTest::keyRelease(keyTarget(box), Qt::Key_Control);
        if (boxText(box) != before)
            fault(where, u"an empty paste changed 「%1」 to 「%2」"_s.arg(before, boxText(box)));
    }

    // An empty paste into every box of root, the window under test answered.
    // The caller holds the book to what it was: a window may have it closed
    // while it is up (the password asked).
    void pasteAll(const QString &name, QWidget *root, QWidget *underTest)
    {
        WindowCatcher catcher;
        catcher.underTest = underTest;
        const QList<QWidget *> boxes = editableBoxes(root);
        m_boxes += int(boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            pasteInto(name + u' ' + boxName(boxes[i], i), boxes[i]);
        for (const Shown &s : catcher.shown)
            fault(name, u"an empty paste was answered: 「%1」"_s.arg(s.text));
    }

    void bookUnchanged(const QString &name, const QByteArray &before)
    {
        if (bookState() != before)
            fault(name, u"an empty paste changed the book"_s);
    }

    void report(const char *what, bool pastes)
    {
        qInfo("%s: %d boxes swept, %d faults", what, m_boxes, int(m_faults.size()));
        const QString prefix = QString::fromUtf8(what) + u" #"_s;
        judgeAgainstKnown(m_faults, knownFaults(), &faultKey, [&](const QString &k) {
            return k.startsWith(prefix) && k.endsWith(u" (empty paste)"_s) == pastes;
        });
    }

private slots:
    void init()
    {
        m_boxes = 0;
        beginCase();
    }
    void cleanup() { endCase(); }

    void dialogBoxes_data() { addRowsOf(dialogs()); }
    void dialogBoxes()
    {
        QFETCH(int, row);
        const auto [name, opener] = dialogs().at(row);
        sweepDialog(name, opener, inputs());
        report(qPrintable(name), false);
    }

    void pageBoxes_data() { addRowsOf(pages()); }
    void pageBoxes()
    {
        QFETCH(int, row);
        const auto [name, place] = pages().at(row);
        sweepPage(name, place, inputs());
        report(qPrintable(name), false);
    }

    // Last: a box that falls over on an empty paste ends the run here.
    void emptyPasteInDialogs_data() { dialogBoxes_data(); }
    void emptyPasteInDialogs()
    {
        QFETCH(int, row);
        const auto dialog = dialogs().at(row);
        const QString &name = dialog.first;
        const auto &opener = dialog.second;
        if (opener.prepare)
            (this->*opener.prepare)();
        QVERIFY(withWindow(opener, [&](QWidget *w) {
            // Held from the window's opening, past what its opening stores;
            // a book closed while the window is up (the password asked) is
            // held as its folder holds it.
            const QByteArray before = bookState();
            pasteAll(name, w, w);
            bookUnchanged(name, before);
        }));
        report(qPrintable(name), true);
    }

    void emptyPasteInPages_data() { pageBoxes_data(); }
    void emptyPasteInPages()
    {
        QFETCH(int, row);
        const auto [name, place] = pages().at(row);
        QWidget *page = placeOf(place);
        QVERIFY(page);
        const QByteArray before = bookState();
        pasteAll(name, page, window.get());
        bookUnchanged(name, before);
        report(qPrintable(name), true);
    }
};

QTEST_MAIN(TestBoxSweep)
#include "tst_boxsweep.moc"
