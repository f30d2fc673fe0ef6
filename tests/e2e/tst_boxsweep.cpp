#include <QAbstractButton>
#include <QSet>
#include <QtTest>

#include "BoxSweep.h"
#include "ReservePageDriver.h"
#include "app/Startup.h"
#include "books/FormDataOperation.h"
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
        // The window a box's Enter goes on to (the password asked again): given
        // up, and no fault of the box.
        QString nextStep = {};
        // The way on to the window swept: each button clicked in the window
        // of its title, as it comes (a list shown, a window opened over it
        // or after it).
        QList<QPair<QString, QString>> through = {};
        // The title of the window swept, when not the first to come.
        QString title = {};
        // A message that says the window did what was asked (a book made),
        // no refusal.
        QString doneNote = {};
        // What the window made of box i (the book made), read instead of
        // opening the window again, once the book changed.
        QString (TestBoxSweep::*made)(int box) = nullptr;
        // How the window comes when no button of a page opens it (the
        // program started).
        void (TestBoxSweep::*open)() = nullptr;
        // What each try starts from, made again before it (the book logged
        // out again after a try that opened it).
        void (TestBoxSweep::*again)() = nullptr;
        // The window that comes again over what the window did not take (the
        // password asked again over a wrong one): its words are the refusal.
        QString askedAgain = {};
        // A value the window must take (the book's own password): typed and
        // not taken, it is a fault however it was said.
        QString takes = {};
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

    // The 口座 page in voucher entry, whose new slip is 金券購入.
    void voucherEntry()
    {
        QWidget *page = pageOf(TPageNo::Kouza);
        QAbstractButton *mode = page ? buttonOf(page, u"金券"_s) : nullptr;
        QVERIFY(mode);
        QTest::mouseClick(mode, Qt::LeftButton);
        QTRY_VERIFY(buttonOf(page, u"金券購入"_s));
    }

    // The password a protected book is given through the management page,
    // and the book's tables as they stood when it was last logged out.
    static inline const QString bookPassword = u"123"_s;
    QByteArray m_loggedOutBook;
    // The case being swept, for a fault found by what a window made.
    QString m_where;

    // A protected book logged out, as a user leaves one: the password given
    // through パスワードの設定・変更する, asked and typed at every question
    // (the new one, once more to be sure, then the log-in that follows).
    void protectedBookLoggedOut()
    {
        QWidget *kanri = pageOf(TPageNo::Kanri);
        QAbstractButton *set = kanri ? buttonOf(kanri, u"パスワードの設定・変更する"_s) : nullptr;
        QVERIFY(set);
        int asked = 0;
        QStringList said;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                said << box->text();
                QTest::keyClick(box, Qt::Key_Return);
            } else if (auto *edit = w ? w->findChild<QLineEdit *>(u"EditPassword"_s) : nullptr; edit && w->isVisible()) {
                ++asked;
                edit->setFocus();
                QTest::keyClicks(edit, bookPassword);
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        answer.start();
        QTest::mouseClick(set, Qt::LeftButton);
        answer.stop();
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
        QVERIFY(asked >= 2);
        QVERIFY(session().bookData().DataOpen);
        loggedOut();
        QVERIFY(!session().bookData().DataOpen);
    }

    // The book logged out with ログアウト, its tables noted first.
    void loggedOut()
    {
        if (!session().bookData().DataOpen)
            return;
        QWidget *kanri = pageOf(TPageNo::Kanri);
        QAbstractButton *out = kanri ? buttonOf(kanri, u"ログアウト"_s) : nullptr;
        if (!out) {
            fault(m_where, u"ログアウト was not there"_s);
            return;
        }
        m_loggedOutBook = bookState();
        WindowCatcher closing;
        closing.underTest = window.get();
        QTest::mouseClick(out, Qt::LeftButton);
        for (const Shown &s : closing.shown)
            fault(m_where, u"logging out said 「%1」"_s.arg(s.text));
    }

    // The password the book opened with: its own, once the book is open with
    // its tables as they stood when it was logged out.
    QString openedWith(int)
    {
        if (!session().bookData().DataOpen)
            return QString();
        if (bookState() != m_loggedOutBook)
            fault(m_where, u"the book opened, changed"_s);
        return bookPassword;
    }

    // The book the new-book dialog made: its name, or the folder it was put under.
    QString madeBook(int box)
    {
        return box == 0 ? session().bookName() : QFileInfo(session().dataFolder()).absolutePath();
    }

    QStringList m_faults;
    int m_boxes = 0;
    // The last window opened would not close, even after Escape.
    bool stuck = false;

    // The book as its tables and the settings files beside it hold it.
    QByteArray bookState() { return BoxSweep::bookState(session().bookData().MainDatabase, env->path(QString())); }

    // The program a new user starts (no book, no settings), when a row
    // starts it, else the one started on the template's book.
    std::unique_ptr<Startup> m_startup;
    TDatMod &session() { return m_startup ? *m_startup->session() : *dm; }
    QWidget *mainWindow() { return m_startup ? static_cast<QWidget *>(m_startup->mainForm()) : window.get(); }

    // Starts the program as a new user does, in a world of its own: its
    // first start asks where books go and makes the first one.
    void startAsNewUser()
    {
        if (window)
            (void)closeAnswering(window.get());
        endNewUser();
        dropWorld();
        env = std::make_unique<TestEnv>();
        m_startup = std::make_unique<Startup>();
        m_startup->prepareApplication();
        m_startup->createModules();
        m_startup->mainForm()->resize(1200, 800);
        m_startup->mainForm()->show();
    }
    void endNewUser()
    {
        if (!m_startup)
            return;
        (void)closeAnswering(m_startup->mainForm());
        m_startup.reset();
    }

    // What a first start leaves: the place of new books and the books made
    // (the start's own notes, the welcome seen, are no box's).
    QByteArray startState()
    {
        return (session().GetDataPlace() + u'|' + BookNames(session().UserIni()).join(u'|')).toUtf8();
    }

    // A folder a started program shows, told apart from its world's own
    // temporary root, which each start has anew.
    QString inWorld(const Opener &opener, QString text)
    {
        return opener.open ? text.replace(env->root(), u"~"_s) : text;
    }

    // Where the first start put the place of new books.
    QString madePlace(int) { return session().GetDataPlace(); }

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
                else if (inForeignWords(s.text))
                    fault(where, u"refused in words not the program's: 「%1」"_s.arg(s.text));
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

    // Every form the program shows modally is shown as it is to a user, and
    // so is the next, however many come.
    static int showModally(QDialog &d)
    {
        ModalForms::push(&showModally);
        return d.exec();
    }

    // Opens the opener's window (through the windows on its way) and runs act
    // on it while it is up, then closes it and whatever comes after it, as a
    // user closes them. False when no window came.
    bool withWindow(const Opener &opener, const std::function<void(QWidget *)> &act)
    {
        QAbstractButton *button = nullptr;
        if (!opener.open) {
            QWidget *page = pageOf(opener.page);
            button = page ? buttonOf(page, opener.button) : nullptr;
            if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }, 2000))
                return false;
        }
        bool ran = false;
        stuck = false;
        ModalForms::clear();
        ModalForms::push(&showModally);
        const int innerPage = opener.innerPage;
        qsizetype step = 0;
        bool clicking = false;
        QList<QPointer<QWidget>> way;
        QPointer<QWidget> swept;
        auto hold = std::make_unique<WindowCatcher::Hold>();
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || clicking)
                return;
            if (ran) {
                // After the window swept, a window on the way that comes
                // back (the one it was opened from) is closed; anything else
                // is the catchers'.
                // So is the window swept when it comes again for another try
                // after a refusal: the user gives it up.
                if (auto *d = qobject_cast<QDialog *>(w);
                    d && !qobject_cast<QMessageBox *>(w) && (way.contains(QPointer<QWidget>(d)) || d == swept))
                    d->reject();
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                fault(u"on the way to the window"_s, u"a message came: 「%1」"_s.arg(box->text()));
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            if (step < opener.through.size()) {
                const auto &[title, caption] = opener.through.at(step);
                QAbstractButton *next = w->windowTitle() == title ? buttonOf(w, caption) : nullptr;
                if (!next || !next->isEnabled())
                    return;
                ++step;
                way << w;
                WindowCatcher::road() << w;
                // Clicked from the event loop: a window the click opens runs
                // its own, in which this watch goes on.
                clicking = true;
                QTimer::singleShot(0, w, [&clicking, next = QPointer<QAbstractButton>(next)] {
                    clicking = false;
                    if (next)
                        QTest::mouseClick(next, Qt::LeftButton);
                });
                return;
            }
            if (!opener.title.isEmpty() && w->windowTitle() != opener.title)
                return;
            ran = true;
            swept = w;
            hold.reset();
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
        watch.start();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            (this->*opener.open)();
        (void)QTest::qWaitFor([&ran] { return ran; }, 3000);
        watch.stop();
        hold.reset();
        WindowCatcher::road().clear();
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

    // A page of the window, or one of the data operations that cover it.
    struct Place
    {
        TPageNo page;
        // The data operation's page, by its button, when not the window's page.
        QString operation = {};
    };

    // The data operations over the window, opened from 管理 once (its warning
    // answered), their page chosen.
    QWidget *operationPage(const QString &button)
    {
        auto *form = window->findChild<TFormDataOperation *>();
        if (!form || !form->isVisible()) {
            QWidget *kanri = pageOf(TPageNo::Kanri);
            QAbstractButton *open = kanri ? buttonOf(kanri, u"データを一括修正"_s) : nullptr;
            if (!open)
                return nullptr;
            WindowCatcher warning;
            warning.underTest = window.get();
            QTest::mouseClick(open, Qt::LeftButton);
            form = window->findChild<TFormDataOperation *>();
            if (!form || !QTest::qWaitFor([form] { return form->isVisible(); }, 2000))
                return nullptr;
        }
        QAbstractButton *b = buttonOf(form, button);
        if (!b)
            return nullptr;
        if (!b->isChecked()) {
            WindowCatcher switching;
            switching.underTest = window.get();
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QTest::qWait(10);
        return form;
    }

    QWidget *placeOf(const Place &place)
    {
        return place.operation.isEmpty() ? pageOf(place.page) : operationPage(place.operation);
    }

    void sweepPage(const QString &name, const Place &place, const QList<Input> &rows)
    {
        QWidget *page = placeOf(place);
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
            // The new password, asked a second time to be sure once taken.
            {u"パスワードの設定"_s, {TPageNo::Kanri, u"パスワードの設定・変更する"_s, nullptr, 0, u"パスワード"_s}},
            // The password a protected book asks at its log-in: taken, the
            // book opens; a wrong one is asked again, saying why.
            {u"ログインのパスワード"_s,
             {.page = TPageNo::Kanri, .button = u"ログイン"_s, .prepare = &TestBoxSweep::protectedBookLoggedOut,
              .made = &TestBoxSweep::openedWith, .again = &TestBoxSweep::loggedOut, .askedAgain = u"パスワード"_s,
              .takes = bookPassword}},
            {u"インポート／エクスポート"_s, {TPageNo::Kanri, u"インポート／エクスポート"_s}},
            // With its list of names, whose new name and price are typed under it.
            {u"金券購入"_s, {TPageNo::Kouza, u"金券購入"_s, &TestBoxSweep::voucherEntry, 0, {},
                             {{u"金券購入"_s, u"品名"_s}}}},
            {u"新しく家計簿データを作成する"_s,
             {TPageNo::Kanri, u"新しく家計簿データを作成する"_s, nullptr, 0, {},
              {{u"家計簿の新規作成"_s, u"新しく家計簿データを作成する"_s}}, u"新規家計簿名"_s, u"を作成しました。"_s,
              &TestBoxSweep::madeBook}},
            // The first start of a new user: the place of the books, then the
            // name of the first book.
            {u"はじめての起動 保存場所"_s,
             {TPageNo::Kanri, {}, nullptr, 0, u"新規家計簿の開始"_s, {{u"はじめに"_s, u"閉じる"_s}},
              u"家計簿の新規作成"_s, {}, &TestBoxSweep::madePlace, &TestBoxSweep::startAsNewUser}},
            {u"はじめての起動 家計簿名"_s,
             {TPageNo::Kanri, {}, nullptr, 0, {},
              {{u"はじめに"_s, u"閉じる"_s}, {u"家計簿の新規作成"_s, u"OK"_s},
               {u"新規家計簿の開始"_s, u"新規に家計簿を作る"_s}, {u"新規家計簿の開始"_s, u"実行"_s}},
              u"新規家計簿名"_s, u"を作成しました。"_s, &TestBoxSweep::madeBook, &TestBoxSweep::startAsNewUser}},
            {u"新しく家計簿データを作成する コピー"_s,
             {TPageNo::Kanri, u"新しく家計簿データを作成する"_s, nullptr, 0, {},
              {{u"家計簿の新規作成"_s, u"指定した家計簿の設定をコピーして始める。"_s},
               {u"家計簿の新規作成"_s, u"作成開始"_s}},
              u"新規家計簿名"_s, {}, &TestBoxSweep::madeBook}},
        };
    }

    static QList<QPair<QString, Place>> pages()
    {
        return {
            {u"収入"_s, {TPageNo::Iri}},
            {u"支出"_s, {TPageNo::Deru}},
            {u"口座"_s, {TPageNo::Kouza}},
            {u"予算"_s, {TPageNo::Yosan}},
            {u"通帳"_s, {TPageNo::Tutyo}},
            {u"集計"_s, {TPageNo::Syukei}},
            {u"日記"_s, {TPageNo::Nikki}},
            {u"抽出"_s, {TPageNo::Tyusyutu}},
            {u"グラフ"_s, {TPageNo::Chart}},
            {u"予約"_s, {TPageNo::Reserve}},
            {u"管理"_s, {TPageNo::Kanri}},
            // The item, shop and person tables share one page, and the two
            // choice lists another: one of each is swept.
            {u"データ操作 家計簿データ編集"_s, {TPageNo::Kanri, u"家計簿データ編集"_s}},
            {u"データ操作 品名テーブル編集"_s, {TPageNo::Kanri, u"品名テーブル編集"_s}},
            {u"データ操作 品名選択肢編集"_s, {TPageNo::Kanri, u"品名選択肢編集"_s}},
            {u"データ操作 SQL"_s, {TPageNo::Kanri, u"SQL"_s}},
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
        m_faults.clear();
        m_boxes = 0;
        makeBook();
        QVERIFY(start());
    }
    void cleanup()
    {
        ModalForms::clear();
        const QString failed = window ? closeAnswering(window.get()) : QString();
        endNewUser();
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
