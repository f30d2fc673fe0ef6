#include <optional>

#include <QComboBox>
#include <QtTest>

#include "WindowSweep.h"
#include "controls/NumberText.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

// The windows of the box sweep (WindowSweep.h), walked for two more kinds of
// control. Every drop-down list of numbers (months, years, days, closing days,
// with 月末 or なし beside them) is typed into by keys, as a user types into a
// list that has the focus, and left with Tab: a number no item holds must
// leave the list on its item and say why, naming what was typed, and change
// nothing of the book; a number an item holds must choose it. Every window
// with a 新規 or 追加 button is given its new row and left by 取消, Escape
// twice, 閉じる and its ×: nothing may be stored, and nothing be said or
// asked about a row given up by 取消 or Escape. A list or a button a window
// gains is swept without a test of its own.
class TestListSweep : public QObject, private WindowSweeper
{
    Q_OBJECT

    int m_lists = 0;
    int m_adders = 0;

    // The number an item's text is ("12"), when it is one (月末 is none).
    static std::optional<int> numberOf(const QString &text)
    {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    static QList<int> numbersOf(const QComboBox *c)
    {
        QList<int> numbers;
        for (int i = 0; i < c->count(); ++i)
            if (const std::optional<int> n = numberOf(c->itemText(i)))
                numbers << *n;
        return numbers;
    }

    // A list the user picks a number from: no line to type into, its items
    // numbers but for a word or two.
    static bool isNumberList(QWidget *w, QWidget *root)
    {
        auto *c = qobject_cast<QComboBox *>(w);
        return c && !c->isEditable() && c->isVisible() && c->isEnabled() && !partOfAnotherBox(c, root)
               && numbersOf(c).size() >= 2 && numbersOf(c).size() * 2 > c->count();
    }
    static QList<QComboBox *> numberLists(QWidget *root)
    {
        QList<QComboBox *> lists;
        for (QWidget *w : root->findChildren<QWidget *>())
            if (isNumberList(w, root))
                lists << static_cast<QComboBox *>(w);
        return lists;
    }
    static QString listName(QComboBox *c, int index)
    {
        const QString caption = BoxCaption(c);
        return boxName(c, index) + (caption.isEmpty() ? QString() : u" 「%1」"_s.arg(caption));
    }

    // The numbers typed that no item of the list holds: the table's rows
    // past a month, a day or a year of the book, and one past each end of
    // the list's own numbers.
    static QStringList refusedRows(const QComboBox *c)
    {
        const QList<int> numbers = numbersOf(c);
        const auto [least, most] = std::minmax_element(numbers.cbegin(), numbers.cend());
        QStringList rows{u"13"_s, u"32"_s, u"0"_s, u"-1"_s, u"1979"_s, u"2100"_s, QString::number(*most + 1),
                         QString::number(*least - 1)};
        rows.removeDuplicates();
        rows.removeIf([&numbers](const QString &r) { return numbers.contains(r.toInt()); });
        return rows;
    }
    // A number the list holds, not the one it shows: the one in its middle.
    static QString takenRow(const QComboBox *c)
    {
        for (int step = 0; step < c->count(); ++step) {
            const int i = (c->count() / 2 + step) % c->count();
            if (i != c->currentIndex() && numberOf(c->itemText(i)))
                return QString::number(*numberOf(c->itemText(i)));
        }
        return QString();
    }

    // Types the digits into the list that has the focus and leaves it with
    // Tab, as a user does; or (opened) into the list opened by a click, and
    // presses Enter there.
    static void typeInto(QComboBox *list, const QString &digits, bool opened)
    {
        // The keys of a number come as one run however slowly the machine
        // runs the test; Tab or Enter ends it.
        const int interval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000);
        const auto restore = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
        QApplication::setActiveWindow(list->window());
        list->setFocus(Qt::TabFocusReason);
        QWidget *target = list;
        if (opened) {
            list->showPopup();
            if (!QTest::qWaitFor([list] { return list->view()->isVisible(); }, 2000))
                return;
            target = list->view();
        }
        for (const QChar c : digits)
            QTest::keyClick(target, c.toLatin1());
        if (opened)
            QTest::keyClick(target, Qt::Key_Return);
        else if (QWidget *f = QApplication::focusWidget())
            QTest::keyClick(f, Qt::Key_Tab);
        QTest::qWait(20);
        if (list->view()->isVisible())
            list->hidePopup();
    }

    // Every number list of root, typed into with every row; find gives root
    // again (a page shown anew).
    void sweepLists(const QString &name, const std::function<QWidget *()> &find)
    {
        QWidget *root = find();
        if (!root)
            return fault(name, u"the window was not there"_s);
        QStringList signature;
        const QList<QComboBox *> found = numberLists(root);
        for (int i = 0; i < found.size(); ++i)
            signature << listName(found[i], i);
        m_lists += int(signature.size());
        qInfo("%s: %d lists%s%s", qPrintable(name), int(signature.size()), signature.isEmpty() ? "" : ": ",
              qPrintable(signature.join(u", "_s)));
        for (int i = 0; i < signature.size(); ++i) {
            const auto listNow = [&]() -> QComboBox * {
                QWidget *r = find();
                const QList<QComboBox *> lists = r ? numberLists(r) : QList<QComboBox *>();
                return i < lists.size() && listName(lists[i], i) == signature[i] ? lists[i] : nullptr;
            };
            QComboBox *list = listNow();
            if (!list) {
                fault(u"%1 %2"_s.arg(name, signature[i]), u"the list was not there to type into"_s);
                continue;
            }
            QStringList rows = refusedRows(list);
            const int refused = int(rows.size());
            // Each number typed into the list, then into the list opened.
            rows += rows;
            rows << takenRow(list);
            for (int r = 0; r < rows.size(); ++r) {
                const bool taken = r == rows.size() - 1;
                const bool opened = r >= refused && !taken;
                const QString typed = rows[r];
                const QString where =
                    u"%1 %2, %3%4"_s.arg(name, signature[i], typed, opened ? u" in the open list"_s : QString());
                list = listNow();
                if (!list) {
                    fault(where, u"the list was not there to type into"_s);
                    continue;
                }
                const QString shownBefore = list->currentText();
                const QByteArray before = bookState();
                WindowCatcher catcher;
                catcher.underTest = list->window();
                typeInto(list, typed, opened);
                const QString shownAfter = list ? list->currentText() : QString();
                judgeList(where, typed, taken, catcher.shown, shownBefore, shownAfter, bookState() != before);
            }
        }
    }

    void judgeList(const QString &where, const QString &typed, bool taken, const QList<Shown> &shown,
                   const QString &before, const QString &after, bool stored)
    {
        QList<Shown> refusals;
        for (const Shown &s : shown) {
            if (s.kind == u"dialog"_s)
                fault(where, u"a window came up: "_s + s.title);
            else if (s.kind == u"message"_s && !s.choice)
                refusals << s;
            else if (!taken)
                fault(where, u"asked 「%1」 over a number the list does not hold"_s.arg(s.text));
        }
        if (taken) {
            if (!refusals.isEmpty())
                fault(where, u"refused 「%1」, which the list holds: 「%2」"_s.arg(typed, refusals.first().text));
            else if (numberOf(after) != numberOf(typed))
                fault(where, u"typed 「%1」, the list shows 「%2」"_s.arg(typed, after));
            return;
        }
        if (after != before)
            fault(where, u"typed 「%1」, the list shows 「%2」 for 「%3」"_s.arg(typed, after, before));
        if (refusals.isEmpty())
            fault(where, u"typed 「%1」 and not a word"_s.arg(typed));
        for (const Shown &s : refusals)
            if (!isJapanese(s.text) || !s.text.contains(typed))
                fault(where, u"refused without naming 「%1」: 「%2」"_s.arg(typed, s.text));
        if (refusals.size() > 1)
            fault(where, u"refused %1 times"_s.arg(refusals.size()));
        if (stored)
            fault(where, u"typed 「%1」 and the book changed"_s.arg(typed));
    }

    static QList<QPair<QString, Opener>> windows() { return WindowSweeper::dialogs(); }
    static QList<QPair<QString, Place>> places() { return WindowSweeper::pages(); }

    // ---- the windows that add a row ----------------------------------------

    enum class Way { Cancel, EscapeTwice, Close, Cross };
    static QString wayName(Way way)
    {
        switch (way) {
        case Way::Cancel: return u"取消"_s;
        case Way::EscapeTwice: return u"Escape twice"_s;
        case Way::Close: return u"閉じる"_s;
        case Way::Cross: return u"the window's ×"_s;
        }
        return QString();
    }

    // The buttons of root that start a new row.
    static QStringList addCaptions(QWidget *root)
    {
        QStringList captions;
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
            const QString text = b->text().remove(u'&');
            if (b->isVisible() && b->isEnabled() && (text.startsWith(u"新規"_s) || text == u"追加"_s))
                captions << text;
        }
        captions.removeDuplicates();
        return captions;
    }

    // Each add button of the opener's window pressed, then left each way:
    // the book as the window found it.
    void sweepAdders(const QString &name, const Opener &opener)
    {
        QStringList captions;
        withWindow(opener, [&captions](QWidget *w) { captions = addCaptions(w); });
        m_adders += int(captions.size());
        qInfo("%s: %s", qPrintable(name),
              captions.isEmpty() ? "no button that adds a row" : qPrintable(captions.join(u", "_s)));
        for (const QString &caption : std::as_const(captions)) {
            for (Way way : {Way::Cancel, Way::EscapeTwice, Way::Close, Way::Cross}) {
                const QString where = u"%1 %2, %3"_s.arg(name, caption, wayName(way));
                m_where = where;
                if (opener.again)
                    (this->*opener.again)();
                QByteArray before;
                bool left = false;
                WindowCatcher catcher;
                catcher.answerNo = true;
                withWindow(opener, [&](QWidget *w) {
                    catcher.underTest = w;
                    before = bookState();
                    QAbstractButton *add = buttonOf(w, caption);
                    if (!add)
                        return fault(where, u"the button was not there"_s);
                    QTest::mouseClick(add, Qt::LeftButton);
                    QTest::qWait(20);
                    left = leave(w, way);
                    QTest::qWait(20);
                    if (left && w->isVisible())
                        fault(where, u"the window stayed open"_s);
                });
                if (!left)
                    continue;
                if (bookState() != before)
                    fault(where, u"the book changed"_s);
                for (const Shown &s : catcher.shown) {
                    const bool gaveUp = way == Way::Cancel || way == Way::EscapeTwice;
                    if (s.kind == u"dialog"_s)
                        fault(where, u"a window came up: "_s + s.title);
                    else if (!(s.choice || s.kind == u"question"_s) || gaveUp)
                        fault(where, u"said 「%1」 over a row given up"_s.arg(s.text));
                }
            }
        }
    }

    // The same on a page (or the data operations' window over it): its new
    // row given up by 取消 or by Escape twice, then the page left for
    // another, as a user leaves it; the book as the page found it.
    void sweepPageAdders(const QString &name, const Place &place)
    {
        QWidget *root = placeOf(place);
        const QStringList captions = root ? addCaptions(root) : QStringList();
        m_adders += int(captions.size());
        qInfo("%s: %s", qPrintable(name),
              captions.isEmpty() ? "no button that adds a row" : qPrintable(captions.join(u", "_s)));
        for (const QString &caption : captions) {
            for (Way way : {Way::Cancel, Way::EscapeTwice}) {
                const QString where = u"%1 %2, %3"_s.arg(name, caption, wayName(way));
                // Left once as it is, so that what leaving stores of itself (a
                // window's place) is no part of the way.
                placeOf(place);
                leavePlace(place);
                root = placeOf(place);
                QAbstractButton *add = root ? buttonOf(root, caption) : nullptr;
                if (!add) {
                    fault(where, u"the button was not there"_s);
                    continue;
                }
                const QByteArray before = bookState();
                // A window the button opens for the new row is shown as to a
                // user, and closed by its × (a way of giving the row up).
                ModalForms::clear();
                ModalForms::push(&showModally);
                WindowCatcher catcher;
                catcher.answerNo = true;
                catcher.underTest = root->window();
                // What the running program would show in its error box.
                try {
                    QTest::mouseClick(add, Qt::LeftButton);
                    QTest::qWait(20);
                    if (way == Way::Cancel) {
                        QAbstractButton *cancel = buttonOf(root, u"取消"_s);
                        if (!cancel)
                            continue;
                        QTest::mouseClick(cancel, Qt::LeftButton);
                    } else {
                        // The keys go to the window the button is in, as the user's do.
                        QApplication::setActiveWindow(root->window());
                        (void)QTest::qWaitForWindowActive(root->window());
                        for (int i = 0; i < 2; ++i) {
                            QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget()
                                                                     : root->window()->focusWidget();
                            QTest::keyClick(f ? f : root->window(), Qt::Key_Escape);
                        }
                    }
                    QTest::qWait(20);
                    leavePlace(place);
                } catch (const std::exception &e) {
                    fault(where, u"failed: "_s + QString::fromUtf8(e.what()));
                }
                ModalForms::clear();
                if (bookState() != before)
                    fault(where, u"the book changed"_s);
                for (const Shown &s : catcher.shown)
                    if (s.kind != u"dialog"_s)
                        fault(where, u"said 「%1」 over a row given up"_s.arg(s.text));
            }
        }
    }

    // The page left for another (a page of the data operations for another
    // of theirs).
    void leavePlace(const Place &place)
    {
        if (place.operation.isEmpty())
            pageOf(place.page == TPageNo::Kanri ? TPageNo::Iri : TPageNo::Kanri);
        else
            operationPage(place.operation == u"家計簿データ編集"_s ? u"品名テーブル編集"_s : u"家計簿データ編集"_s);
    }

    // Leaves the window the way given, after its new row; false when the
    // window has no such way.
    bool leave(QWidget *w, Way way)
    {
        const auto escape = [w] {
            QWidget *f = QApplication::focusWidget();
            QTest::keyClick(f && w->isAncestorOf(f) ? f : w, Qt::Key_Escape);
        };
        switch (way) {
        case Way::Cancel: {
            QAbstractButton *cancel = buttonOf(w, u"取消"_s);
            if (!cancel)
                return false;
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTest::qWait(20);
            // Then the window is closed, as the user closes it.
            w->close();
            return true;
        }
        case Way::EscapeTwice:
            escape();
            QTest::qWait(20);
            if (w->isVisible())
                escape();
            return true;
        case Way::Close: {
            QAbstractButton *close = buttonOf(w, u"閉じる"_s);
            if (!close)
                return false;
            QTest::mouseClick(close, Qt::LeftButton);
            return true;
        }
        case Way::Cross: w->close(); return true;
        }
        return false;
    }

    // The faults the sweep still finds, each by its window, control and
    // input or way: the run fails on one not listed here, and on one listed
    // that no longer comes, so a mend takes its row out.
    static const QSet<QString> &knownFaults()
    {
        static const QSet<QString> known{
        };
        return known;
    }

    void report(const QString &name)
    {
        qInfo("%s: %d lists and %d buttons that add swept, %d faults", qPrintable(name), m_lists, m_adders,
              int(m_faults.size()));
        judgeAgainstKnown(m_faults, knownFaults(), [](const QString &f) { return f.section(u": "_s, 0, 0); },
                          [&](const QString &k) { return k.startsWith(name + u' '); });
    }

private slots:
    void init()
    {
        m_lists = 0;
        m_adders = 0;
        beginCase();
    }
    void cleanup() { endCase(); }

    void inDialogs_data() { addRowsOf(windows()); }
    void inDialogs()
    {
        QFETCH(int, row);
        const auto dialog = windows().at(row);
        const QString &name = dialog.first;
        const Opener &opener = dialog.second;
        m_where = name;
        if (opener.prepare)
            (this->*opener.prepare)();
        if (opener.again)
            (this->*opener.again)();
        // Opened once for every list: a refused number changes nothing, and
        // a number taken is each list's last.
        QVERIFY2(withWindow(opener, [&](QWidget *w) { sweepLists(name, [w] { return w; }); }),
                 qPrintable(name + u" did not open"_s));
        sweepAdders(name, opener);
        report(name);
    }

    void inPages_data() { addRowsOf(places()); }
    void inPages()
    {
        QFETCH(int, row);
        const auto page = places().at(row);
        const QString &name = page.first;
        const Place place = page.second;
        sweepLists(name, [this, place] { return placeOf(place); });
        sweepPageAdders(name, place);
        report(name);
    }

    // Last, over what the cases above opened: every window class of the
    // program's sources is one a row swept, or one the table of windows
    // says why no row opens; a class in neither fails, so that a window
    // the program gains cannot be left out unseen.
    void everyWindowClassSwept()
    {
        if (reached().isEmpty())
            QSKIP("run with the sweep's cases, whose windows it counts");
        const QStringList program = programWindowClasses();
        QVERIFY2(program.size() > 20, qPrintable(u"window classes found in the sources: "_s + program.join(u' ')));
        QStringList unknown, stale;
        for (const QString &cls : program)
            if (!reached().contains(cls) && !notSwept().contains(cls))
                unknown << cls;
        for (auto c = notSwept().cbegin(); c != notSwept().cend(); ++c)
            if (reached().contains(c.key()) || !program.contains(c.key()))
                stale << c.key();
        qInfo("%d window classes: %d swept (%s), %d not", int(program.size()), int(reached().size()),
              qPrintable(QStringList(reached().values()).join(u", "_s)), int(notSwept().size()));
        for (auto c = notSwept().cbegin(); c != notSwept().cend(); ++c)
            qInfo("  not swept: %s, %s", qPrintable(c.key()), qPrintable(c.value()));
        QVERIFY2(unknown.isEmpty(), qPrintable(u"window classes no row sweeps and the table does not name: "_s
                                               + unknown.join(u", "_s)));
        QVERIFY2(stale.isEmpty(), qPrintable(u"named as not swept, but swept or gone: "_s + stale.join(u", "_s)));
    }
};

QTEST_MAIN(TestListSweep)
#include "tst_listsweep.moc"
