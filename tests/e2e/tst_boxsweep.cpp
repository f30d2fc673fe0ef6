#include <QAbstractButton>
#include <QSet>
#include <QtTest>

#include "BoxSweep.h"
#include "ReservePageDriver.h"
#include "NextModal.h"
#include "dialogs/ModalForm.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

// Every editable box of every page and of the dialogs the program opens from
// them, found by walking each window's widget tree, is typed into with one
// table of inputs and left as a user leaves it. Each input is either kept as
// typed (the box shows it again, a dialog's when opened again) or refused
// with a reason in Japanese while nothing of the book changes. A box a window
// gains is swept without a test of its own; a window the program gains needs
// one row below.
class TestBoxSweep : public QObject, private ReservePageDriver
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

    // A window opened by a button of a page, after what the button needs.
    struct Opener
    {
        TPageNo page;
        QString button;
        void (TestBoxSweep::*prepare)() = nullptr;
        // The dialog's own page chosen from its list of pages, when not the first.
        int innerPage = 0;
    };

    // The inner page of a dialog that lists them in its first combo box.
    static void showInnerPage(QWidget *w, int page)
    {
        if (page == 0)
            return;
        if (auto *pages = w->findChild<QComboBox *>()) {
            pages->setCurrentIndex(page);
            emit pages->activated(page);
        }
    }

    // A saved card on the 予約 page, for its 月額設定.
    void savedCard() { QVERIFY(openSavedCard(u"電気代"_s, u"1000"_s, 10)); }

    QStringList m_faults;
    int m_boxes = 0;
    // The last window opened would not close, even after Escape.
    bool stuck = false;

    // The book as its tables and the settings files beside it hold it.
    QByteArray bookState() { return BoxSweep::bookState(dm->bookData().MainDatabase, env->path(QString())); }

    // The faults the sweep still finds, each by its box and input (a paste
    // marked as such), as the README's "Not there yet" says: the run fails on
    // a fault not listed here, and on one listed that no longer comes, so a
    // mend takes its rows out and nothing new slips in.
    static const QSet<QString> &knownFaults()
    {
        static const QSet<QString> known{
        u"カレンダー設定 #0 QComboBox, 21 characters"_s,
        u"カレンダー設定 #0 QComboBox, 30 February"_s,
        u"カレンダー設定 #0 QComboBox, 41 characters"_s,
        u"カレンダー設定 #0 QComboBox, Tab then Escape"_s,
        u"カレンダー設定 #0 QComboBox, day of 1979"_s,
        u"カレンダー設定 #0 QComboBox, full-width digits"_s,
        u"カレンダー設定 #0 QComboBox, letters"_s,
        u"カレンダー設定 #0 QComboBox, minus"_s,
        u"カレンダー設定 #0 QComboBox, month 13"_s,
        u"カレンダー設定 #0 QComboBox, the window's ×"_s,
        u"グラフ #0 QComboBox CmbYear, 21 characters"_s,
        u"グラフ #0 QComboBox CmbYear, 30 February"_s,
        u"グラフ #0 QComboBox CmbYear, 41 characters"_s,
        u"グラフ #0 QComboBox CmbYear, Tab then Escape"_s,
        u"グラフ #0 QComboBox CmbYear, day of 1979"_s,
        u"グラフ #0 QComboBox CmbYear, full-width digits"_s,
        u"グラフ #0 QComboBox CmbYear, letters"_s,
        u"グラフ #0 QComboBox CmbYear, minus"_s,
        u"グラフ #0 QComboBox CmbYear, month 13"_s,
        u"予算 #0 QLineEdit, 21 characters"_s,
        u"予算 #0 QLineEdit, 30 February"_s,
        u"予算 #0 QLineEdit, 41 characters"_s,
        u"予算 #0 QLineEdit, day of 1979"_s,
        u"予算 #0 QLineEdit, full-width digits"_s,
        u"予算 #0 QLineEdit, letters"_s,
        u"予算 #0 QLineEdit, minus"_s,
        u"予算 #1 QLineEdit, 21 characters"_s,
        u"予算 #1 QLineEdit, 30 February"_s,
        u"予算 #1 QLineEdit, 41 characters"_s,
        u"予算 #1 QLineEdit, day of 1979"_s,
        u"予算 #1 QLineEdit, full-width digits"_s,
        u"予算 #1 QLineEdit, letters"_s,
        u"予算 #1 QLineEdit, minus"_s,
        u"予算 #1 QLineEdit, month 13"_s,
        u"予算 #1 QLineEdit, year 1979"_s,
        u"予算 #1 QLineEdit, year 2100"_s,
        u"予算 #2 QLineEdit, 21 characters"_s,
        u"予算 #2 QLineEdit, 30 February"_s,
        u"予算 #2 QLineEdit, 41 characters"_s,
        u"予算 #2 QLineEdit, day of 1979"_s,
        u"予算 #2 QLineEdit, full-width digits"_s,
        u"予算 #2 QLineEdit, letters"_s,
        u"予算 #2 QLineEdit, minus"_s,
        u"予算 #2 QLineEdit, month 13"_s,
        u"予算 #3 QLineEdit, 21 characters"_s,
        u"予算 #3 QLineEdit, 30 February"_s,
        u"予算 #3 QLineEdit, 41 characters"_s,
        u"予算 #3 QLineEdit, day of 1979"_s,
        u"予算 #3 QLineEdit, full-width digits"_s,
        u"予算 #3 QLineEdit, letters"_s,
        u"予算 #3 QLineEdit, minus"_s,
        u"予算 #3 QLineEdit, month 13"_s,
        u"予算 #3 QLineEdit, year 1979"_s,
        u"予算 #3 QLineEdit, year 2100"_s,
        u"予約 #2 QLineEdit DBEditHinmei, 41 characters"_s,
        u"予約 #3 QLineEdit DBEditShop, 41 characters"_s,
        u"予約 #4 QLineEdit DBEditPerson, 21 characters"_s,
        u"予約 #4 QLineEdit DBEditPerson, 41 characters"_s,
        u"予約 #5 QLineEdit DBEditKingaku, 21 characters"_s,
        u"予約 #5 QLineEdit DBEditKingaku, 30 February"_s,
        u"予約 #5 QLineEdit DBEditKingaku, 41 characters"_s,
        u"予約 #5 QLineEdit DBEditKingaku, day of 1979"_s,
        u"予約 #5 QLineEdit DBEditKingaku, full-width digits"_s,
        u"予約 #5 QLineEdit DBEditKingaku, letters"_s,
        u"予約 #5 QLineEdit DBEditKingaku, month 13"_s,
        u"予約 #6 QLineEdit DBEditCardName, 21 characters"_s,
        u"予約 #6 QLineEdit DBEditCardName, 41 characters"_s,
        u"収入 #0 TDayEdit Calender (empty paste)"_s,
        u"収入 #0 TDayEdit Calender, 21 characters"_s,
        u"収入 #0 TDayEdit Calender, 30 February"_s,
        u"収入 #0 TDayEdit Calender, 41 characters"_s,
        u"収入 #0 TDayEdit Calender, full-width digits"_s,
        u"収入 #0 TDayEdit Calender, letters"_s,
        u"収入 #0 TDayEdit Calender, year 1979"_s,
        u"口座 #0 TDayEdit Calender (empty paste)"_s,
        u"口座 #0 TDayEdit Calender, 21 characters"_s,
        u"口座 #0 TDayEdit Calender, 30 February"_s,
        u"口座 #0 TDayEdit Calender, 41 characters"_s,
        u"口座 #0 TDayEdit Calender, full-width digits"_s,
        u"口座 #0 TDayEdit Calender, letters"_s,
        u"口座 #0 TDayEdit Calender, year 1979"_s,
        u"抽出 #0 TDayEdit (empty paste)"_s,
        u"抽出 #0 TDayEdit, 21 characters"_s,
        u"抽出 #0 TDayEdit, 30 February"_s,
        u"抽出 #0 TDayEdit, 41 characters"_s,
        u"抽出 #0 TDayEdit, full-width digits"_s,
        u"抽出 #0 TDayEdit, letters"_s,
        u"抽出 #0 TDayEdit, minus"_s,
        u"抽出 #0 TDayEdit, year 1979"_s,
        u"抽出 #0 TDayEdit, year 2100"_s,
        u"抽出 #1 TDayEdit (empty paste)"_s,
        u"抽出 #1 TDayEdit, 21 characters"_s,
        u"抽出 #1 TDayEdit, 30 February"_s,
        u"抽出 #1 TDayEdit, 41 characters"_s,
        u"抽出 #1 TDayEdit, full-width digits"_s,
        u"抽出 #1 TDayEdit, letters"_s,
        u"抽出 #1 TDayEdit, minus"_s,
        u"抽出 #1 TDayEdit, year 1979"_s,
        u"抽出 #1 TDayEdit, year 2100"_s,
        u"支出 #0 TDayEdit Calender (empty paste)"_s,
        u"支出 #0 TDayEdit Calender, 21 characters"_s,
        u"支出 #0 TDayEdit Calender, 30 February"_s,
        u"支出 #0 TDayEdit Calender, 41 characters"_s,
        u"支出 #0 TDayEdit Calender, full-width digits"_s,
        u"支出 #0 TDayEdit Calender, letters"_s,
        u"支出 #0 TDayEdit Calender, year 1979"_s,
        u"日記 #0 TDayEdit DTPicker (empty paste)"_s,
        u"日記 #0 TDayEdit DTPicker, 21 characters"_s,
        u"日記 #0 TDayEdit DTPicker, 30 February"_s,
        u"日記 #0 TDayEdit DTPicker, 41 characters"_s,
        u"日記 #0 TDayEdit DTPicker, full-width digits"_s,
        u"日記 #0 TDayEdit DTPicker, letters"_s,
        u"日記 #0 TDayEdit DTPicker, minus"_s,
        u"日記 #0 TDayEdit DTPicker, year 1979"_s,
        u"日記 #0 TDayEdit DTPicker, year 2100"_s,
        u"消費税の設定 #0 TDayEdit (empty paste)"_s,
        u"消費税の設定 #0 TDayEdit, 21 characters"_s,
        u"消費税の設定 #0 TDayEdit, 30 February"_s,
        u"消費税の設定 #0 TDayEdit, 41 characters"_s,
        u"消費税の設定 #0 TDayEdit, full-width digits"_s,
        u"消費税の設定 #0 TDayEdit, letters"_s,
        u"消費税の設定 #0 TDayEdit, minus"_s,
        u"消費税の設定 #0 TDayEdit, the window's ×"_s,
        u"消費税の設定 #0 TDayEdit, year 1979"_s,
        u"消費税の設定 #0 TDayEdit, year 2100"_s,
        u"費目・口座の設定 口座 #1 QLineEdit DBEditSyokizan, minus"_s,
        u"通帳 #0 QDateEdit (empty paste)"_s,
        u"通帳 #0 QDateEdit, 21 characters"_s,
        u"通帳 #0 QDateEdit, 30 February"_s,
        u"通帳 #0 QDateEdit, 41 characters"_s,
        u"通帳 #0 QDateEdit, Tab then Escape"_s,
        u"通帳 #0 QDateEdit, day of 1979"_s,
        u"通帳 #0 QDateEdit, full-width digits"_s,
        u"通帳 #0 QDateEdit, letters"_s,
        u"通帳 #0 QDateEdit, minus"_s,
        u"通帳 #0 QDateEdit, month 13"_s,
        u"通帳 #0 QDateEdit, year 1979"_s,
        u"通帳 #0 QDateEdit, year 2100"_s,
        };
        return known;
    }
    static QString faultKey(const QString &fault)
    {
        const QString key = fault.section(u": "_s, 0, 0);
        return fault.contains(u"empty paste"_s) ? key + u" (empty paste)"_s : key;
    }

    void fault(const QString &where, const QString &what)
    {
        m_faults << where + u": "_s + what;
    }

    // The verdict on one input: refused with a Japanese reason and nothing
    // stored, or kept as typed.
    void judge(const QString &where, const QString &typed, const QList<Shown> &shown, bool stored,
               const QString &readBack, bool abandoned)
    {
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
            if (stored)
                fault(where, u"refused (「%1」) but the book changed"_s.arg(refusals.first().text));
            return;
        }
        if (abandoned) {
            if (stored)
                fault(where, u"given up with Escape, but the book changed"_s);
            return;
        }
        if (!sameValue(typed, readBack))
            fault(where, u"typed 「%1」, kept 「%2」 without a word"_s.arg(typed, readBack));
    }

    // The boxes that choose what a window shows (a year to show) rather than
    // store a value: read where they are once Enter took them.
    static bool readInPlace(const QString &window, const QString &box)
    {
        static const QList<QPair<QString, QString>> boxes = {
            {u"カレンダー設定"_s, u"#0 QComboBox"_s},
        };
        return boxes.contains({window, box});
    }

    QWidget *pageOf(TPageNo page)
    {
        // What a page says as it is shown (a note of the 集計 page) is
        // answered and is no box's.
        WindowCatcher opening;
        opening.underTest = window.get();
        // A page left over what it cannot take would say so in an error box.
        try {
            if (!window->SelectPage(page))
                return nullptr;
        } catch (const std::exception &e) {
            fault(u"page %1"_s.arg(PageIndex(page)), u"leaving the page failed: "_s + QString::fromUtf8(e.what()));
            return nullptr;
        }
        QWidget *frame = window->frameOf(page);
        (void)QTest::qWaitFor([frame] { return frame && frame->isVisible(); }, 2000);
        // The page sets its buttons when the program next waits.
        QTest::qWait(10);
        return frame;
    }

    QAbstractButton *buttonOf(QWidget *root, const QString &text)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

    // Opens the opener's window and runs act on it while it is up, then
    // closes it if act left it open. False when no window came.
    bool withWindow(const Opener &opener, const std::function<void(QWidget *)> &act)
    {
        QWidget *page = pageOf(opener.page);
        QAbstractButton *button = page ? buttonOf(page, opener.button) : nullptr;
        if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }, 2000))
            return false;
        bool ran = false;
        stuck = false;
        ModalForms::clear();
        ModalForms::push([](QDialog &d) { return d.exec(); });
        const int innerPage = opener.innerPage;
        QPointer<QTimer> watch = onNextModal([this, &ran, act, innerPage](QWidget *w) {
            ran = true;
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitForWindowActive(w);
            showInnerPage(w, innerPage);
            act(w);
            // Closed as a user closes it, giving up what it still refuses;
            // one that stays open over that is put away, and said.
            auto *d = qobject_cast<QDialog *>(w);
            for (int tries = 0; d && d->isVisible() && tries < 2; ++tries) {
                if (QWidget *f = QApplication::focusWidget(); f && d->isAncestorOf(f))
                    QTest::keyClick(f, Qt::Key_Escape);
                if (d->isVisible())
                    d->reject();
            }
            if (d && d->isVisible()) {
                stuck = true;
                d->hide();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton);
        (void)QTest::qWaitFor([&ran] { return ran; }, 3000);
        if (watch)
            delete watch;
        ModalForms::clear();
        QApplication::processEvents();
        return ran;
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
                const QByteArray before = bookState();
                QString typed, shownBefore, shownAfter;
                bool cancels = false;
                WindowCatcher catcher;
                const bool opened = withWindow(opener, [&](QWidget *w) {
                    catcher.underTest = w;
                    const QList<QWidget *> boxes = editableBoxes(w);
                    if (i >= boxes.size() || boxName(boxes[i], i) != signature[i])
                        return;
                    shownBefore = boxText(boxes[i]);
                    typed = input.text.isEmpty() ? takenValue(boxes[i]) : input.text;
                    cancels = buttonOf(w, u"キャンセル"_s);
                    QPointer<QWidget> box = boxes[i];
                    drive(w, boxes[i], input, true, catcher, [&] {
                        if (box)
                            shownAfter = boxText(box);
                    });
                });
                if (!opened || typed.isEmpty()) {
                    fault(where, u"the box was not there to type into"_s);
                    continue;
                }
                if (stuck)
                    fault(where, u"the window would not close, even after Escape"_s);
                const QList<Shown> shown = catcher.shown;
                const bool stored = bookState() != before;
                QString readBack;
                {
                    WindowCatcher quiet;
                    withWindow(opener, [&](QWidget *w) {
                        quiet.underTest = w;
                        const QList<QWidget *> boxes = editableBoxes(w);
                        if (i < boxes.size())
                            readBack = boxText(boxes[i]);
                    });
                }
                // A box that moves the window rather than storing shows what
                // it took where it is.
                if (readInPlace(name, signature[i]))
                    readBack = shownAfter;
                // The × of a window with キャンセル is キャンセル.
                const bool givenUp = input.leave == Leave::TabEscape || (input.leave == Leave::Cross && cancels);
                judge(where, typed, shown, stored, readBack, givenUp);
                if (input.leave == Leave::TabEscape && !sameValue(shownBefore, readBack))
                    fault(where, u"given up with Escape, but shows 「%1」 again"_s.arg(readBack));
            }
        }
    }

    void sweepPage(const QString &name, TPageNo pageNo, const QList<Input> &rows)
    {
        QWidget *page = pageOf(pageNo);
        QVERIFY2(page, qPrintable(name));
        QList<QString> signature;
        {
            const QList<QWidget *> boxes = editableBoxes(page);
            for (int i = 0; i < boxes.size(); ++i)
                signature << boxName(boxes[i], i);
        }
        m_boxes += int(signature.size());
        qInfo("%s: %d boxes", qPrintable(name), int(signature.size()));
        for (int i = 0; i < signature.size(); ++i) {
            for (const Input &input : rows) {
                if (input.leave == Leave::Cross)
                    continue; // the page's window is the program's: its × ends the program
                const QString where = u"%1 %2, %3"_s.arg(name, signature[i], QString::fromUtf8(input.name));
                page = pageOf(pageNo);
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
                judge(where, typed, catcher.shown, bookState() != before, box ? boxText(box) : QString(), false);
            }
        }
    }

    static QList<QPair<QString, Opener>> dialogs()
    {
        return {
            {u"費目・口座の設定 収入"_s, {TPageNo::Kanri, u"費目・口座の設定"_s}},
            {u"費目・口座の設定 支出"_s, {TPageNo::Kanri, u"費目・口座の設定"_s, nullptr, 1}},
            {u"費目・口座の設定 口座"_s, {TPageNo::Kanri, u"費目・口座の設定"_s, nullptr, 2}},
            {u"カレンダー設定"_s, {TPageNo::Kanri, u"カレンダー設定"_s}},
            {u"年度の締め月の設定"_s, {TPageNo::Kanri, u"年度の締め月の設定"_s}},
            {u"消費税の設定"_s, {TPageNo::Kanri, u"消費税の設定"_s}},
            {u"過去のデータを編集ロック"_s, {TPageNo::Kanri, u"過去のデータを編集ロック"_s}},
            {u"小数点以下の桁数"_s, {TPageNo::Kanri, u"小数点以下の桁数（外貨）"_s}},
            {u"その他の変更"_s, {TPageNo::Kanri, u"その他の変更"_s}},
            {u"家計簿のリストを編集する"_s, {TPageNo::Kanri, u"家計簿のリストを編集する"_s}},
            {u"月額設定"_s, {TPageNo::Reserve, u"月額設定"_s, &TestBoxSweep::savedCard}},
        };
    }

    static QList<QPair<QString, TPageNo>> pages()
    {
        return {
            {u"収入"_s, TPageNo::Iri},     {u"支出"_s, TPageNo::Deru},      {u"口座"_s, TPageNo::Kouza},
            {u"予算"_s, TPageNo::Yosan},   {u"通帳"_s, TPageNo::Tutyo},     {u"集計"_s, TPageNo::Syukei},
            {u"日記"_s, TPageNo::Nikki},   {u"抽出"_s, TPageNo::Tyusyutu}, {u"グラフ"_s, TPageNo::Chart},
            {u"予約"_s, TPageNo::Reserve}, {u"管理"_s, TPageNo::Kanri},
        };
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
        if (boxText(box) != before)
            fault(where, u"an empty paste changed 「%1」 to 「%2」"_s.arg(before, boxText(box)));
    }

    // An empty paste into every box of root, the window under test answered.
    void pasteAll(const QString &name, QWidget *root, QWidget *underTest)
    {
        const QByteArray before = bookState();
        WindowCatcher catcher;
        catcher.underTest = underTest;
        const QList<QWidget *> boxes = editableBoxes(root);
        m_boxes += int(boxes.size());
        for (int i = 0; i < boxes.size(); ++i)
            pasteInto(name + u' ' + boxName(boxes[i], i), boxes[i]);
        for (const Shown &s : catcher.shown)
            fault(name, u"an empty paste was answered: 「%1」"_s.arg(s.text));
        if (bookState() != before)
            fault(name, u"an empty paste changed the book"_s);
    }

    void report(const char *what, bool pastes)
    {
        qInfo("%s: %d boxes swept, %d faults", what, m_boxes, int(m_faults.size()));
        QStringList unknown;
        QSet<QString> found;
        for (const QString &f : std::as_const(m_faults)) {
            qInfo("  %s", qPrintable(f));
            found << faultKey(f);
            if (!knownFaults().contains(faultKey(f)))
                unknown << f;
        }
        QStringList mended;
        const QString prefix = QString::fromUtf8(what) + u" #"_s;
        for (const QString &k : knownFaults())
            if (k.startsWith(prefix) && k.endsWith(u" (empty paste)"_s) == pastes && !found.contains(k))
                mended << k;
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
        QVERIFY2(mended.isEmpty(), qPrintable(u"no longer found, take out of knownFaults(): "_s + mended.join(u" / "_s)));
    }

private slots:
    void init()
    {
        m_faults.clear();
        m_boxes = 0;
        makeBook();
        QVERIFY(start());
    }
    void cleanup()
    {
        ModalForms::clear();
        const QString failed = closeAnswering(window.get());
        dropWorld();
        QVERIFY2(failed.isEmpty(), qPrintable(u"closing the program failed: "_s + failed));
    }

    void dialogBoxes_data()
    {
        QTest::addColumn<int>("row");
        const auto list = dialogs();
        for (int i = 0; i < list.size(); ++i)
            QTest::newRow(qPrintable(list[i].first)) << i;
    }
    void dialogBoxes()
    {
        QFETCH(int, row);
        const auto [name, opener] = dialogs().at(row);
        sweepDialog(name, opener, inputs());
        report(qPrintable(name), false);
    }

    void pageBoxes_data()
    {
        QTest::addColumn<int>("row");
        const auto list = pages();
        for (int i = 0; i < list.size(); ++i)
            QTest::newRow(qPrintable(list[i].first)) << i;
    }
    void pageBoxes()
    {
        QFETCH(int, row);
        const auto [name, pageNo] = pages().at(row);
        sweepPage(name, pageNo, inputs());
        report(qPrintable(name), false);
    }

    // Last: a box that falls over on an empty paste ends the run here.
    void emptyPasteInDialogs_data() { dialogBoxes_data(); }
    void emptyPasteInDialogs()
    {
        QFETCH(int, row);
        const auto [name, opener] = dialogs().at(row);
        if (opener.prepare)
            (this->*opener.prepare)();
        QVERIFY(withWindow(opener, [&](QWidget *w) { pasteAll(name, w, w); }));
        report(qPrintable(name), true);
    }

    void emptyPasteInPages_data() { pageBoxes_data(); }
    void emptyPasteInPages()
    {
        QFETCH(int, row);
        const auto [name, pageNo] = pages().at(row);
        QWidget *page = pageOf(pageNo);
        QVERIFY(page);
        pasteAll(name, page, window.get());
        report(qPrintable(name), true);
    }
};

QTEST_MAIN(TestBoxSweep)
#include "tst_boxsweep.moc"
