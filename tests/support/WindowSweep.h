#pragma once

// The windows the sweeps walk: every page of the program's window, the data
// operations over it and every dialog the program opens from them, each
// reached as a user reaches it (the page shown, the buttons on the way
// clicked, what a window asks on the way answered). One table of windows
// serves every sweep (the boxes, the drop-down lists, the dialogs that add a
// row), so that a window the program gains is one row here. Header-only.

#include <functional>

#include <QAbstractButton>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "BoxSweep.h"
#include "JournalLine.h"
#include "ReservePageDriver.h"
#include "app/Startup.h"
#include "books/FormDataOperation.h"
#include "chooser/ChoicePanel.h"
#include "chooser/FormFukuHinmei.h"
#include "chooser/FrameSelecter.h"
#include "diary/FormMemoSearch.h"
#include "engine/HimokuCache.h"
#include "engine/MasterCodes.h"
#include "engine/Vocabulary.h"
#include "journal/DeruSelecterWiring.h"
#include "journal/DeruSlipSide.h"
#include "journal/ReceiptList.h"
#include "journal/FrameDeru.h"
#include "platform/db/Table.h"
#include "dialogs/ModalForm.h"

using namespace Qt::StringLiterals;

struct WindowSweeper : ReservePageDriver
{
    using Shown = BoxSweep::Shown;
    using WindowCatcher = BoxSweep::WindowCatcher;

    // A window opened by a button of a page, after what the button needs.
    struct Opener
    {
        TPageNo page;
        QString button;
        void (WindowSweeper::*prepare)() = nullptr;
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
        QString (WindowSweeper::*made)(int box) = nullptr;
        // How the window comes when no button of a page opens it (the
        // program started).
        void (WindowSweeper::*open)() = nullptr;
        // What each try starts from, made again before it (the book logged
        // out again after a try that opened it).
        void (WindowSweeper::*again)() = nullptr;
        // The window that comes again over what the window did not take (the
        // password asked again over a wrong one): its words are the refusal.
        QString askedAgain = {};
        // A value the window must take (the book's own password): typed and
        // not taken, it is a fault however it was said.
        QString takes = {};
        // The line of the window's list chosen before it is swept, by its
        // name (an account of a kind whose boxes show only for it).
        QString row = {};
        // The row's name as the book holds it now, when a try can rename it
        // (its name box typed into and stored): read instead of row.
        QString (WindowSweeper::*rowNow)() = nullptr;
        // The command of the menu the button opens, picked as a user picks
        // it (表を印刷), when the button opens a menu.
        QString command = {};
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

    // A credit card that keeps a history of its closing days: 15 from the
    // beginning and 20 from this month, as a change of its closing day
    // answered いいえ leaves it.
    void closingDayHistory()
    {
        const int card = db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = 'クレジットカード'"_s).toInt();
        QVERIFY(card > 0);
        const QDate month = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        db().exec(u"UPDATE Himoku SET SIMEHISTROY = 1 WHERE CODE = %1"_s.arg(card));
        db().exec(u"INSERT INTO SimebiList (DATANO, CODE, STARTDATE, SIMEBI) VALUES (1, %1, NULL, 15), (2, %1, '%2', 20)"_s
                      .arg(card)
                      .arg(month.toString(Qt::ISODate)));
    }

    // The credit card's account, by its code: a row typed into its name box
    // is stored as typed, and the window opened again to read it back finds
    // the card under that name; each try starts from its own name again.
    int cardCode()
    {
        if (m_card == 0)
            m_card = db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = 'クレジットカード'"_s).toInt();
        return m_card;
    }
    QString cardName() { return db().scalar(u"SELECT NAME FROM Himoku WHERE CODE = %1"_s.arg(cardCode())).toString(); }
    void cardNamedAgain()
    {
        QVERIFY(cardCode() > 0);
        db().exec(u"UPDATE Himoku SET NAME = 'クレジットカード' WHERE CODE = %1"_s.arg(cardCode()));
        LoadHimokuCaches(book());
    }

    // The book the new-book dialog made: its name, or the folder it was put under.
    QString madeBook(int box)
    {
        return box == 0 ? session().bookName() : QFileInfo(session().dataFolder()).absolutePath();
    }

    QStringList m_faults;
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
            (void)BoxSweep::closeAnswering(window.get());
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
        (void)BoxSweep::closeAnswering(m_startup->mainForm());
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

    void fault(const QString &where, const QString &what)
    {
        m_faults << where + u": "_s + what;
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

    // A caption as the user reads it: ｷｬﾝｾﾙ is キャンセル.
    static bool sameCaption(const QString &a, const QString &b)
    {
        return a == b || a.normalized(QString::NormalizationForm_KC) == b.normalized(QString::NormalizationForm_KC);
    }

    QAbstractButton *buttonOf(QWidget *root, const QString &text)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (sameCaption(b->text(), text) && b->isVisible())
                return b;
        return nullptr;
    }
    static QAbstractButton *enabledButtonOf(QWidget *root, const QString &text)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (sameCaption(b->text(), text) && b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    }

    // A command of root's menus, by its text, when it can be given.
    static QAction *actionOf(QWidget *root, const QString &text)
    {
        for (QAction *a : root->findChildren<QAction *>())
            if (QString(a->text()).remove(u'&') == text && a->isEnabled())
                return a;
        return nullptr;
    }

    // The item of that text in a list of root: a line of a list or grid, or
    // else an entry of a drop-down list, chosen as a user clicks it (false
    // when none is there); chooses only tells whether one is.
    static bool chooses(QWidget *root, const QString &text) { return choiceOf(root, text, false); }
    static bool choose(QWidget *root, const QString &text) { return choiceOf(root, text, true); }
    static bool choiceOf(QWidget *root, const QString &text, bool click)
    {
        for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>()) {
            if (!view->isVisible() || qobject_cast<QComboBox *>(view->parentWidget()))
                continue;
            const QModelIndexList found =
                view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchWrap);
            QModelIndex at = found.value(0);
            for (int col = 1; !at.isValid() && col < view->model()->columnCount(); ++col)
                at = view->model()
                         ->match(view->model()->index(0, col), Qt::DisplayRole, text, 1, Qt::MatchExactly)
                         .value(0);
            if (!at.isValid())
                continue;
            if (click) {
                view->scrollTo(at);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            }
            return true;
        }
        for (QComboBox *c : root->findChildren<QComboBox *>()) {
            const int i = c->findText(text);
            if (i < 0 || !c->isVisible() || !c->isEnabled())
                continue;
            if (click) {
                c->setCurrentIndex(i);
                emit c->activated(i);
            }
            return true;
        }
        return false;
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
        QAction *command = nullptr;
        if (!opener.open) {
            QWidget *page = pageOf(opener.page);
            button = page ? buttonOf(page, opener.button) : nullptr;
            if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }, 2000))
                return false;
            if (!opener.command.isEmpty() && !(command = actionOf(button, opener.command)))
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
            if (static QPointer<QWidget> traced; qEnvironmentVariableIsSet("POMU_SWEEP_TRACE") && traced != w) {
                traced = w;
                qInfo("window: %s 「%s」", w->metaObject()->className(), qPrintable(w->windowTitle()));
            }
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
                // A window on the way named by no title is the one that comes.
                if ((!title.isEmpty() && w->windowTitle() != title)
                    || (!enabledButtonOf(w, caption) && !chooses(w, caption) && !actionOf(w, caption)))
                    return;
                ++step;
                way << w;
                WindowCatcher::road() << w;
                // Clicked from the event loop: a window the click opens runs
                // its own, in which this watch goes on.
                clicking = true;
                QTimer::singleShot(0, w, [&clicking, w = QPointer<QWidget>(w), caption = QString(caption)] {
                    clicking = false;
                    if (!w)
                        return;
                    if (QAbstractButton *next = enabledButtonOf(w, caption))
                        QTest::mouseClick(next, Qt::LeftButton);
                    else if (!choose(w, caption))
                        if (QAction *command = actionOf(w, caption))
                            command->trigger();
                });
                return;
            }
            if (!opener.title.isEmpty() && w->windowTitle() != opener.title)
                return;
            ran = true;
            swept = w;
            reached() << QString::fromLatin1(w->metaObject()->className());
            hold.reset();
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitForWindowActive(w);
            showInnerPage(w, innerPage);
            const QString row = opener.rowNow ? (this->*opener.rowNow)() : opener.row;
            if (!row.isEmpty() && !choose(w, row))
                fault(m_where, u"no row 「%1」 to choose"_s.arg(row));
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
        if (command)
            command->trigger();
        else if (button)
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

    // A page of the window, or one of the data operations that cover it.
    struct Place
    {
        TPageNo page;
        // The data operation's page, by its button, when not the window's page.
        QString operation = {};
        // A part of a page or a window beside it, brought up as a user
        // brings it up, when it is what is swept.
        QWidget *(WindowSweeper::*find)() = nullptr;
        // The boxes swept there, by their object names, when not every one
        // (the amounts of a panel whose name box the finder fills).
        QStringList only = {};
        // What the place made of what a box took, when the box empties as it
        // takes it (a sub-list's row registered).
        QString (WindowSweeper::*made)(QWidget *box) = nullptr;
    };

    // The sub-list window of an item of today's 食費 (りんご, registered as its
    // choice once), opened by a right click on its tile as a user opens it,
    // with a name of its own typed in its name box, so that Enter in its
    // price or quantity registers a row with what was typed.
    QString m_subName;
    // The credit card's code, once cardNamedAgain has looked for it.
    int m_card = 0;
    QWidget *subList()
    {
        auto *page = qobject_cast<TFrameDeru *>(pageOf(TPageNo::Deru));
        if (!page)
            return nullptr;
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, numberOf(THimokuKind::Expense));
        if (db().scalar(u"SELECT COUNT(*) FROM HinmeiMast WHERE NAME = 'りんご'"_s).toInt() == 0)
            AddHinmeiListItem(*book().data, food, -1, u"りんご"_s, 3, 0, Currency::fromInt(150));
        TFormFukuHinmei *sub = ExistingFormFukuHinmei();
        if (!sub || !sub->isVisible() || sub->windowTitle() != u"りんご"_s) {
            TFrameSelecter *sel = foodItems(page, food);
            if (!sel || !sel->LocateName(u"りんご"_s))
                return nullptr;
            QListView *view = sel->DBCtlGridSelecter;
            view->scrollTo(view->currentIndex());
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(view->currentIndex()).center());
            sub = ExistingFormFukuHinmei();
            if (!sub || !QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000))
                return nullptr;
        }
        static int made = 0;
        m_subName = u"ふじ%1"_s.arg(++made);
        sub->EditTuika->setText(m_subName);
        QApplication::setActiveWindow(sub);
        (void)QTest::qWaitForWindowActive(sub);
        return sub;
    }
    // The price or quantity of the row the sub-list registered under the
    // name typed, or what its box still shows when it registered none.
    QString subListRow(QWidget *box)
    {
        const QString column = box->objectName() == u"EditGaku"_s ? u"GAKU"_s : u"QUANTITY"_s;
        const QVariant v =
            db().scalar(u"SELECT %1 FROM HinmeiMast WHERE NAME = ?"_s.arg(column), {m_subName});
        return v.isValid() && !v.isNull() ? v.toString() : BoxSweep::boxText(box);
    }

    // The diary's search window, opened by 日記検索 on 日記.
    QWidget *diarySearch()
    {
        QWidget *page = pageOf(TPageNo::Nikki);
        QAbstractButton *search = page ? buttonOf(page, u"日記検索"_s) : nullptr;
        if (!search)
            return nullptr;
        auto *w = page->findChild<TFormMemoSearch *>();
        if (!w || !w->isVisible()) {
            QTest::mouseClick(search, Qt::LeftButton);
            w = page->findChild<TFormMemoSearch *>();
            if (!w || !QTest::qWaitFor([w] { return w->isVisible(); }, 2000))
                return nullptr;
        }
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowActive(w);
        return w;
    }

    // A credit card's slip of this month on the expense page, shown in
    // 請求書 entry, as a slip saved there is: 月度変更 moves it.
    void billSlip()
    {
        const QDate today = QDate::currentDate();
        const int card = db().scalar(u"SELECT CODE FROM Himoku WHERE NAME = 'クレジットカード'"_s).toInt();
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, numberOf(THimokuKind::Expense));
        QVERIFY(card > 0 && food > 0);
        const int slip = db().scalar(u"SELECT COALESCE(MAX(RECEIPTNO), 0) + 1 FROM Master"_s).toInt();
        InsertJournalLine(db(), {.date = today, .amount = 1200, .debit = food, .credit = card,
                                 .lookupNo = EncodeMonthCode(uint16_t(today.year()), uint16_t(today.month())),
                                 .receiptNo = slip, .style = TInputMode::Bill});
        book().data->MasterTbl->refresh();
        QWidget *page = pageOf(TPageNo::Deru);
        QAbstractButton *bills = page ? buttonOf(page, u"請求書"_s) : nullptr;
        QVERIFY(bills);
        QTest::mouseClick(bills, Qt::LeftButton);
        // The slip clicked in the list of the month's slips.
        auto *deru = qobject_cast<TFrameDeru *>(page);
        QVERIFY(deru);
        // The list of slips shown by its button, as for any slip.
        if (QAction *list = deru->selecterWiring()->columnButton(TSelectorKind::SlipList); list && !list->isChecked())
            list->trigger();
        QTableView *slips = deru->slipSide()->ReceiptList->MyDbGridReceipt;
        QTRY_VERIFY2(slips->isVisible() && slips->model()->rowCount() > 0,
                     qPrintable(u"visible %1, rows %2, mode %3"_s.arg(slips->isVisible()).arg(slips->model()->rowCount()).arg(deru->inputMode())));
        QTest::mouseClick(slips->viewport(), Qt::LeftButton, {}, slips->visualRect(slips->model()->index(0, 1)).center());
        QTRY_VERIFY(enabledButtonOf(page, u"月度変更"_s));
    }

    // ---- every window class the program builds ------------------------------

    // The window classes a sweep of this run opened and swept.
    static QSet<QString> &reached()
    {
        static QSet<QString> classes;
        return classes;
    }

    // Every window class of the program: each class its sources derive from
    // QDialog (or from one so derived), and each form of its own (TForm…)
    // that is a window over the program's.
    static QStringList programWindowClasses()
    {
        static const QRegularExpression declared(
            u"class\\s+(T\\w+)\\s*(?:final\\s*)?:\\s*public\\s+(\\w+)"_s);
        QHash<QString, QString> baseOf;
        QDirIterator it(qEnvironmentVariable("POMU_SOURCE_DIR") + u"/src"_s, {u"*.h"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = declared.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch one = m.next();
                baseOf.insert(one.captured(1), one.captured(2));
            }
        }
        QStringList windows;
        for (auto c = baseOf.cbegin(); c != baseOf.cend(); ++c) {
            QString base = c.value();
            for (int depth = 0; depth < 8 && baseOf.contains(base); ++depth)
                base = baseOf.value(base);
            if (base == u"QDialog"_s || (c.key().startsWith(u"TForm"_s) && base == u"QWidget"_s))
                windows << c.key();
        }
        windows.sort();
        return windows;
    }

    // The window classes no row of the tables opens, each with why. A class
    // here that a sweep reaches, or one the program no longer has, is a
    // fault of this list, as is a window class in neither.
    static const QHash<QString, QString> &notSwept()
    {
        static const QHash<QString, QString> why{
            // Windows with no box, no list of numbers and no button that adds a row.
            {u"TFormAutoRegister"_s, u"the lines to post, and 記入する"_s},
            {u"TFormNonHoliday"_s, u"a question over a day's holiday"_s},
            {u"TFormFirstUse"_s, u"the first start's note (a way to the first book's windows)"_s},
            {u"TFormStartData"_s, u"the first start's choice of a new or an existing book, by buttons (a way to the first book's windows)"_s},
            {u"TFormZeiSelect"_s, u"the import's choice of tax treatment, by buttons"_s},
            {u"TFormHenkan"_s, u"the first version's conversion, by buttons"_s},
            {u"TFormProgress"_s, u"a bar and キャンセル"_s},
            {u"TReconcileErrorForm"_s, u"a save's conflict, shown read-only"_s},
            {u"TFormCltView"_s, u"a read-only view of a change log"_s},
            {u"TFormCalclater"_s, u"keys and a display, no box (its paste is held by tst_lineclipboard)"_s},
            {u"TFormPrintPreView"_s, u"menus over a page's picture"_s},
            {u"TFormLrpPreView"_s, u"menus over a page's picture"_s},
            {u"TFormPrintPreViewChart"_s, u"menus over a page's picture"_s},
            {u"TFormPrintPreViewHyou"_s, u"menus over a page's picture"_s},
            // Windows with boxes or lists no row reaches yet.
            {u"TFormZandaka"_s, u"not reached yet: 残高調整 of an account's passbook, whose list of accounts the sweep does not click"_s},
            {u"TFormSelecterHimoku"_s, u"not reached yet: a list of categories, from the selector's menu"_s},
            {u"TFormMemoRandum"_s, u"not reached yet: the notepad's text (held by tst_memorandum)"_s},
            {u"TNkPrintDialog"_s, u"not reached yet: the printer and page range of 印刷実行"_s},
            {u"TNkPrinterSetupDialog"_s, u"not reached yet: the printer and paper of プリンタ設定"_s},
            {u"TFontColourDialog"_s, u"not reached yet: その他の変更's font and colour"_s},
            {u"TFormBackUp"_s, u"not reached yet: the backup's file name"_s},
            {u"TInputStringDlg"_s, u"not reached yet: the name asked by the item table of the data operations"_s},
            {u"TFormImport"_s, u"not reached yet: the import's pages, which need a file"_s},
            {u"TFormZei"_s, u"not reached yet: the import's tax keywords, which need a file"_s},
            {u"TFormMatchList"_s, u"not reached yet: the import's matching list, which needs a file"_s},
            {u"TFormSelectHimoku"_s, u"not reached yet: the import's category choice, which needs a file"_s},
            {u"TFormSelectAite"_s, u"not reached yet: the import's account choice, which needs a file"_s},
            {u"TFormHenkanKouza"_s, u"not reached yet: the first version's accounts, which need its tables"_s},
            {u"TFormOldDataInport"_s, u"not reached yet: the first version's folder, which needs its tables"_s},
        };
        return why;
    }


    // The expense page on today's 食費, its selector showing the items.
    TFrameSelecter *foodItems(TFrameDeru *page, int food)
    {
        if (page->curCode() != food) {
            clickCell(page, page->table()->columnOfDate(QDate::currentDate()), page->table()->rowOfCode(food));
            if (!QTest::qWaitFor([page, food] { return page->curCode() == food && !page->cellLoadPending(); }, 2000))
                return nullptr;
        }
        TFrameSelecter *sel = page->FrSelecter;
        if (page->PnLeftStack->currentWidget() != sel || sel->SelectorKind != numberOf(TSelectorKind::Item))
            if (QAction *items = page->selecterWiring()->columnButton(TSelectorKind::Item))
                items->trigger();
        return sel;
    }

    // The expense page's selector on the items of today's 食費, its panel
    // that registers a choice holding a name of its own, so that Enter in
    // any of its boxes registers one with what was typed.
    QWidget *choicePanel()
    {
        auto *page = qobject_cast<TFrameDeru *>(pageOf(TPageNo::Deru));
        if (!page)
            return nullptr;
        const int food = GetHimokuCodeByName(*book().caches, u"食費"_s, numberOf(THimokuKind::Expense));
        TFrameSelecter *sel = foodItems(page, food);
        if (!sel || !QTest::qWaitFor([sel] { return sel->PnlTuika->isVisible(); }, 2000))
            return nullptr;
        static int made = 0;
        sel->PnlTuika->EditTuika->setText(u"試しの品%1"_s.arg(++made));
        // The keys go to the window, as to the one the user clicks into.
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
        return sel->PnlTuika;
    }

    // 通帳 showing an account's details (口座詳細), with its year and month.
    QWidget *passbookDetails()
    {
        QWidget *page = pageOf(TPageNo::Tutyo);
        QAbstractButton *details = page ? buttonOf(page, u"口座詳細"_s) : nullptr;
        if (!details)
            return nullptr;
        if (!details->isDown() && !details->isChecked()) {
            WindowCatcher showing;
            showing.underTest = window.get();
            QTest::mouseClick(details, Qt::LeftButton);
        }
        return page;
    }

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
        QWidget *root = place.find                ? (this->*place.find)()
                        : place.operation.isEmpty() ? pageOf(place.page)
                                                    : operationPage(place.operation);
        // A form of its own (the data operations over the window, the
        // diary's search, an item's sub-list) is one the sweeps reached.
        for (QWidget *w = root; w; w = w->parentWidget())
            if (const QString cls = QString::fromLatin1(w->metaObject()->className()); cls.startsWith(u"TForm"_s)) {
                reached() << cls;
                break;
            }
        return root;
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
            {u"月額設定"_s, {TPageNo::Reserve, u"月額設定"_s, &WindowSweeper::savedCard}},
            // The new password, asked a second time to be sure once taken.
            {u"パスワードの設定"_s, {TPageNo::Kanri, u"パスワードの設定・変更する"_s, nullptr, 0, u"パスワード"_s}},
            // The password a protected book asks at its log-in: taken, the
            // book opens; a wrong one is asked again, saying why.
            {u"ログインのパスワード"_s,
             {.page = TPageNo::Kanri, .button = u"ログイン"_s, .prepare = &WindowSweeper::protectedBookLoggedOut,
              .made = &WindowSweeper::openedWith, .again = &WindowSweeper::loggedOut, .askedAgain = u"パスワード"_s,
              .takes = bookPassword}},
            {u"インポート／エクスポート"_s, {TPageNo::Kanri, u"インポート／エクスポート"_s}},
            // With its list of names, whose new name and price are typed under it.
            {u"金券購入"_s, {TPageNo::Kouza, u"金券購入"_s, &WindowSweeper::voucherEntry, 0, {},
                             {{u"金券購入"_s, u"品名"_s}}}},
            {u"新しく家計簿データを作成する"_s,
             {TPageNo::Kanri, u"新しく家計簿データを作成する"_s, nullptr, 0, {},
              {{u"家計簿の新規作成"_s, u"新しく家計簿データを作成する"_s}}, u"新規家計簿名"_s, u"を作成しました。"_s,
              &WindowSweeper::madeBook}},
            // The first start of a new user: the place of the books, then the
            // name of the first book.
            {u"はじめての起動 保存場所"_s,
             {TPageNo::Kanri, {}, nullptr, 0, u"新規家計簿の開始"_s, {{u"はじめに"_s, u"閉じる"_s}},
              u"家計簿の新規作成"_s, {}, &WindowSweeper::madePlace, &WindowSweeper::startAsNewUser}},
            {u"はじめての起動 家計簿名"_s,
             {TPageNo::Kanri, {}, nullptr, 0, {},
              {{u"はじめに"_s, u"閉じる"_s}, {u"家計簿の新規作成"_s, u"OK"_s},
               {u"新規家計簿の開始"_s, u"新規に家計簿を作る"_s}, {u"新規家計簿の開始"_s, u"実行"_s}},
              u"新規家計簿名"_s, u"を作成しました。"_s, &WindowSweeper::madeBook, &WindowSweeper::startAsNewUser}},
            {u"新しく家計簿データを作成する コピー"_s,
             {TPageNo::Kanri, u"新しく家計簿データを作成する"_s, nullptr, 0, {},
              {{u"家計簿の新規作成"_s, u"指定した家計簿の設定をコピーして始める。"_s},
               {u"家計簿の新規作成"_s, u"作成開始"_s}},
              u"新規家計簿名"_s, {}, &WindowSweeper::madeBook}},
            // A credit card's account, whose 振込日 shows for it alone, and
            // the closing-day history such a card keeps.
            {u"費目・口座の設定 クレジットカード"_s,
             {.page = TPageNo::Kanri,
              .button = u"費目・口座の設定"_s,
              .innerPage = 2,
              .again = &WindowSweeper::cardNamedAgain,
              .row = u"クレジットカード"_s,
              .rowNow = &WindowSweeper::cardName}},
            {u"締め日履歴"_s,
             {.page = TPageNo::Kanri,
              .button = u"費目・口座の設定"_s,
              .prepare = &WindowSweeper::closingDayHistory,
              .through = {{u"設定フォーム"_s, u"口座の設定"_s},
                          {u"設定フォーム"_s, u"クレジットカード"_s},
                          {u"設定フォーム"_s, u"履歴"_s}},
              .title = u"締め日履歴"_s}},
            {u"月度変更"_s, {.page = TPageNo::Deru, .button = u"月度変更"_s, .prepare = &WindowSweeper::billSlip}},
            // The report's preview on the way, its menu's command.
            {u"印刷位置調整"_s,
             {.page = TPageNo::Yosan, .button = u"印刷"_s, .through = {{QString(), u"印刷調整"_s}},
              .title = u"印刷位置調整"_s, .command = u"表を印刷"_s}},
            // The chart's preview sets its margins and font instead.
            {u"ページ設定"_s,
             {.page = TPageNo::Chart, .button = u"印刷"_s, .through = {{QString(), u"印刷調整"_s}},
              .title = u"ページ設定"_s}},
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
            // The choice list beside a journal page's lines: the panel that
            // registers an item with its price and quantity as Enter is
            // pressed in either.
            {u"選択肢の追加"_s, {TPageNo::Deru, {}, &WindowSweeper::choicePanel, {u"EditGaku"_s, u"EditQuantity"_s}}},
            // An item's sub-list, whose price and quantity register a row
            // under the name its finder typed, and empty as they do.
            {u"副選択肢"_s,
             {TPageNo::Deru, {}, &WindowSweeper::subList, {u"EditGaku"_s, u"EditQuantity"_s},
              &WindowSweeper::subListRow}},
            {u"日記検索"_s, {TPageNo::Nikki, {}, &WindowSweeper::diarySearch}},
            {u"通帳 口座詳細"_s, {TPageNo::Tutyo, {}, &WindowSweeper::passbookDetails}},
        };
    }


    // A test's rows, one per window of a table, by the window's name.
    template <class Table> static void addRowsOf(const Table &windows)
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < windows.size(); ++i)
            QTest::newRow(qPrintable(windows[i].first)) << i;
    }

    // Each case on a fresh book from the template, in the program started
    // on it; closed at its end as the user closes it, with whatever a row
    // started for a new user.
    void beginCase()
    {
        m_faults.clear();
        makeBook();
        QVERIFY(start());
    }
    void endCase()
    {
        ModalForms::clear();
        const QString failed = window ? BoxSweep::closeAnswering(window.get()) : QString();
        endNewUser();
        dropWorld();
        QVERIFY2(failed.isEmpty(), qPrintable(u"closing the program failed: "_s + failed));
    }
};
