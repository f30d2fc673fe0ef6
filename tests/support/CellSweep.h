#pragma once

// The sweep of the grids' cells: every editable cell of a grid typed into
// with the table of inputs every box is typed with (BoxSweep.h), as a user
// types: the cell selected, the first key opening its editor, and the editor
// left with Enter; a value the cell takes is also left with Tab, with Escape,
// with 保存 clicked while the editor still has the focus, and Tab is pressed
// on a cell selected without typing. Each input is either kept as typed (the
// cell shows it) or refused with a reason in Japanese that names what was
// typed (or its length) while the cell keeps what it showed and nothing of
// the book changes. A column a grid gains is swept without a test of its own.
// Header-only: the sweep's test programs share it, each with its grids.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QtTest>

#include "BoxSweep.h"
#include "NextModal.h"
#include "ReservePageDriver.h"
#include "dialogs/ModalForm.h"
#include "controls/FrameBtn.h"
#include "controls/MyDBGrid.h"
#include "controls/MySpeedButton.h"
#include "controls/SoftStringGrid.h"
#include "engine/NameRules.h"
#include "journal/DeruLineActions.h"
#include "journal/DeruPanelLayout.h"
#include "journal/DeruSlipSide.h"
#include "journal/DeruTopBar.h"

using namespace Qt::StringLiterals;
using namespace BoxSweep;

struct CellSweeper : ReservePageDriver
{
    // The ways a value the cell takes is left, besides the table's own rows.
    enum class Way { TabFromEditor, EscapeInEditor, TabFromCell, SaveFromEditor };

    // One grid under the sweep, seen the same whether it is an item view or
    // the program's string grid.
    struct Cells
    {
        QWidget *widget = nullptr;
        std::function<QRect(int col, int row)> rect; // in the widget that takes clicks
        std::function<QWidget *()> clickTarget;
        std::function<QString(int col, int row)> text;
        std::function<QWidget *()> editor; // the open editor, or nullptr
        std::function<QString(int col)> caption;
        int row = 0;
        QList<int> columns;
        // The grid's 保存 (nullptr: it has none).
        std::function<void()> save;
        // Puts away what a case left in the grid (a line being made).
        std::function<void()> reset;
    };

    QStringList m_faults;
    int m_cells = 0;

    QByteArray bookState() { return BoxSweep::bookState(dm->bookData().MainDatabase, env->path(QString())); }

    // Each test on a fresh book from the template, in the program started
    // on it, closed at its end as the user closes it.
    void beginCase()
    {
        m_faults.clear();
        m_cells = 0;
        makeBook();
        QVERIFY(start());
    }
    void endCase()
    {
        if (!window)
            return;
        const QString failed = closeAnswering(window.get());
        dropWorld();
        QVERIFY2(failed.isEmpty(), qPrintable(u"closing the program failed: "_s + failed));
    }

    static Cells itemView(QAbstractItemView *view, int row)
    {
        Cells c;
        c.widget = view;
        c.row = row;
        c.rect = [view](int col, int r) { return view->visualRect(view->model()->index(r, col)); };
        c.clickTarget = [view] { return view->viewport(); };
        c.text = [view](int col, int r) { return view->model()->index(r, col).data().toString(); };
        // An open editor is a shown child of the viewport.
        c.editor = [view]() -> QWidget * {
            for (QWidget *w : view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        c.caption = [view](int col) {
            if (auto *grid = qobject_cast<TMyDBGrid *>(view); grid && !grid->column(col).caption.isEmpty())
                return grid->column(col).caption;
            return view->model()->headerData(col, Qt::Horizontal).toString();
        };
        for (int col = 0; col < view->model()->columnCount(); ++col) {
            const QModelIndex index = view->model()->index(row, col);
            const bool readOnly = qobject_cast<TMyDBGrid *>(view)
                                      ? static_cast<TMyDBGrid *>(view)->isCellReadOnly(row, col)
                                      : !(index.flags() & Qt::ItemIsEditable);
            auto *table = qobject_cast<QTableView *>(view);
            if (!(table && table->isColumnHidden(col)) && !readOnly)
                c.columns << col;
        }
        return c;
    }

    static Cells stringGrid(TSoftStringGrid *grid, int row, const QList<int> &columns)
    {
        Cells c;
        c.widget = grid;
        c.row = row;
        c.columns = columns;
        c.rect = [grid](int col, int r) { return grid->cellRect(col, r); };
        c.clickTarget = [grid] { return grid->viewport(); };
        c.text = [grid](int col, int r) { return grid->cells(col, r); };
        c.editor = [grid]() -> QWidget * { return grid->isEditorOpen() ? grid->inplaceEditor() : nullptr; };
        c.caption = [grid](int col) { return grid->cells(col, 0); };
        return c;
    }

    // A cell's text as it compares with what was typed: a day shown with
    // its weekday ("26.12.07 月") as the day typed.
    static QString shownValue(QString shown)
    {
        static const QRegularExpression day(u"^(\\d{2})\\.(\\d{2})\\.(\\d{2}) \\S$"_s);
        if (const auto m = day.match(shown); m.hasMatch())
            return m.captured(1) + u'/' + m.captured(2) + u'/' + m.captured(3);
        return shown;
    }

    // A refusal names the text typed, or how many characters it had.
    static bool namesTyped(const QString &message, const QString &typed)
    {
        const QString m = message.normalized(QString::NormalizationForm_KC);
        const QString t = typed.normalized(QString::NormalizationForm_KC).trimmed();
        return m.contains(t) || m.contains(QString::number(NameLength(typed)) + u"文字"_s);
    }

    // An amount cell reads a leading operator as working on the amount it
    // shows ("-1" over 1,000 is 999, as "*2" doubles it): the value such a
    // text stands for there, or an empty text when it is no such text.
    static QString worked(const QString &typed, const QString &shown)
    {
        if (typed.size() < 2 || (typed[0] != u'-' && typed[0] != u'+'))
            return {};
        QString amount = shown;
        amount.remove(u',');
        bool okAmount = false, okOperand = false;
        const double base = amount.toDouble(&okAmount), operand = typed.mid(1).toDouble(&okOperand);
        if (!okAmount || !okOperand || base == 0)
            return {};
        return QString::number(typed[0] == u'-' ? base - operand : base + operand, 'f', 4);
    }

    void fault(const QString &where, const QString &what) { m_faults << where + u": "_s + what; }

    // A value the cell takes: a name it already shows for a name that must
    // be one of a list, a day of the shown month for a date, else 7.
    static QString takenValue(const QString &shown, const QString &fallback)
    {
        const QString v = shownValue(shown);
        if (readDate(v).isValid())
            return QDate(readDate(v).year(), readDate(v).month(), 7).toString(u"yy/MM/dd"_s);
        return fallback.isEmpty() ? u"7"_s : fallback;
    }

    void select(const Cells &g, int col)
    {
        // The window is the active one, as the user's clicks make it.
        if (QApplication::activeWindow() != g.widget->window()) {
            QApplication::setActiveWindow(g.widget->window());
            (void)QTest::qWaitForWindowActive(g.widget->window());
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(g.widget))
            view->scrollTo(view->model()->index(g.row, col));
        const QRect r = g.rect(col, g.row);
        g.widget->setFocus();
        QTest::mouseClick(g.clickTarget(), Qt::LeftButton, {}, r.center());
    }

    // What the key closing an editor or a message left open is given up.
    void giveUp(const Cells &g)
    {
        for (int i = 0; i < 3 && g.editor(); ++i) {
            QWidget *e = g.editor();
            if (auto *combo = qobject_cast<QComboBox *>(e); combo && combo->lineEdit())
                e = combo->lineEdit();
            QTest::keyClick(e, Qt::Key_Escape);
        }
    }

    // Types one row of the table (or a way of leaving) into one cell and
    // judges what came of it. fallback is a value the cell takes when it
    // shows none.
    void sweepCell(const QString &name, const std::function<Cells()> &open, int col, const QString &input,
                   const QString &text, std::optional<Way> way, const QString &fallback)
    {
        const Cells g = open();
        if (!g.widget) {
            fault(name, u"the grid was not there"_s);
            return;
        }
        const QString where = u"%1 %2, %3"_s.arg(name, g.caption(col), input);
        if (qEnvironmentVariableIsSet("POMU_SWEEP_TRACE"))
            qInfo("%s", qPrintable(where));
        const QString before = g.text(col, g.row);
        const QString typed = text.isEmpty() ? takenValue(before, fallback) : text;
        const QByteArray bookBefore = bookState();
        WindowCatcher catcher;
        // The window of the grid is the one typed into; any other is answered.
        catcher.underTest = g.widget->window();
        select(g, col);
        QTest::qWait(10);
        if (qEnvironmentVariableIsSet("POMU_SWEEP_TRACE"))
            if (auto *view = qobject_cast<QAbstractItemView *>(g.widget))
                qInfo("  row %d of %d, current %d/%d, focus %s", g.row, view->model()->rowCount(),
                      view->currentIndex().row(), view->currentIndex().column(),
                      QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-");
        if (way != Way::TabFromCell) {
            typeKeys(g.widget, typed, true);
            QTest::qWait(20);
            if (!g.editor() && catcher.refusals().isEmpty()) {
                fault(where, u"typing opened no editor"_s);
                return;
            }
        }
        bool givenUp = false, saved = false;
        const auto key = [](Qt::Key k) {
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, k);
        };
        if (!way) {
            key(Qt::Key_Return);
        } else {
            switch (*way) {
            case Way::TabFromEditor:
            case Way::TabFromCell: key(Qt::Key_Tab); break;
            case Way::EscapeInEditor:
                key(Qt::Key_Escape);
                givenUp = true;
                break;
            case Way::SaveFromEditor:
                if (g.save)
                    g.save();
                saved = true;
                break;
            }
        }
        QTest::qWait(30);
        // A refusal is answered, and the keyboard is back where the program put it.
        QWidget *const own = g.widget->window();
        (void)QTest::qWaitFor([own] {
            QWidget *modal = QApplication::activeModalWidget();
            return !modal || modal == own;
        }, 2000);
        QTest::qWait(10);
        const QString after = g.text(col, g.row);
        const bool stored = bookState() != bookBefore;
        const QList<Shown> refusals = catcher.refusals();
        if (qEnvironmentVariableIsSet("POMU_SWEEP_TRACE"))
            qInfo("  before 「%s」 typed 「%s」 after 「%s」 stored %d refusals %d %s", qPrintable(before), qPrintable(typed),
                  qPrintable(after), int(stored), int(refusals.size()),
                  refusals.isEmpty() ? "" : qPrintable(refusals.first().text));
        for (const Shown &s : catcher.shown)
            if (s.kind == u"dialog"_s)
                fault(where, u"a window came up: "_s + s.title);
        if (!refusals.isEmpty() && saved) {
            // 保存 refused over what the line still lacks: the typed value
            // stays in the line, and nothing is booked.
            for (const Shown &s : refusals)
                if (s.text.trimmed().isEmpty() || !isJapanese(s.text))
                    fault(where, u"refused without a reason: 「%1」"_s.arg(s.text));
                else if (inForeignWords(s.text))
                    fault(where, u"refused in words not the program's: 「%1」"_s.arg(s.text));
            if (stored)
                fault(where, u"refused (「%1」) but the book changed"_s.arg(refusals.first().text));
            if (!sameValue(typed, shownValue(after)) && after != before)
                fault(where, u"refused, and the cell shows 「%1」, neither 「%2」 nor 「%3」"_s.arg(after, typed, before));
        } else if (!refusals.isEmpty()) {
            for (const Shown &s : refusals) {
                if (s.text.trimmed().isEmpty() || !isJapanese(s.text))
                    fault(where, u"refused without a reason: 「%1」"_s.arg(s.text));
                else if (inForeignWords(s.text))
                    fault(where, u"refused in words not the program's: 「%1」"_s.arg(s.text));
                else if (!namesTyped(s.text, typed))
                    fault(where, u"refused without naming 「%1」: 「%2」"_s.arg(typed, s.text));
            }
            if (refusals.size() > 1)
                fault(where, u"refused %1 times"_s.arg(refusals.size()));
            if (stored && !saved)
                fault(where, u"refused (「%1」) but the book changed"_s.arg(refusals.first().text));
            if (after != before && !sameValue(before, shownValue(after)))
                fault(where, u"refused, but the cell shows 「%1」 for 「%2」"_s.arg(after, before));
        } else if (givenUp || way == Way::TabFromCell) {
            if (stored)
                fault(where, u"nothing typed or given up, but the book changed"_s);
            if (after != before)
                fault(where, u"nothing typed or given up, but the cell shows 「%1」 for 「%2」"_s.arg(after, before));
        } else if (const QString value = worked(typed, before);
                   !sameValue(typed, shownValue(after)) && (value.isEmpty() || !sameValue(value, after))) {
            fault(where, u"typed 「%1」, the cell shows 「%2」 without a word"_s.arg(typed, after));
        } else if (saved && !stored && g.save && !sameValue(typed, shownValue(before))) {
            // A value the cell showed already (a name an earlier case gave)
            // leaves the book as it was.
            fault(where, u"保存 took 「%1」 but the book did not change"_s.arg(typed));
        }
        giveUp(g);
        if (g.reset)
            g.reset();
    }

    void sweep(const QString &name, const std::function<Cells()> &open,
               const std::function<QString(int col)> &fallback = {})
    {
        QList<int> columns;
        {
            const Cells g = open();
            QVERIFY2(g.widget, qPrintable(name));
            columns = g.columns;
        }
        QVERIFY2(!columns.isEmpty(), qPrintable(name + u": no editable cells"_s));
        m_cells += int(columns.size());
        qInfo("%s: %d cells", qPrintable(name), int(columns.size()));
        for (int col : std::as_const(columns)) {
            const QString taken = fallback ? fallback(col) : QString();
            for (const Input &input : inputs()) {
                if (input.leave == Leave::Enter)
                    sweepCell(name, open, col, QString::fromUtf8(input.name), input.text, std::nullopt, taken);
                else if (input.leave == Leave::TabEscape)
                    sweepCell(name, open, col, QString::fromUtf8(input.name), QString(), Way::EscapeInEditor, taken);
            }
            sweepCell(name, open, col, u"Tab from the editor"_s, QString(), Way::TabFromEditor, taken);
            sweepCell(name, open, col, u"Tab from the cell"_s, QString(), Way::TabFromCell, taken);
            if (open().save)
                sweepCell(name, open, col, u"保存 from the editor"_s, QString(), Way::SaveFromEditor, taken);
        }
    }

    // The faults the sweep still finds, each by its grid, column and input:
    // the run fails on one not listed here, and on one listed that no longer
    // comes, so a mend takes its rows out and nothing new slips in.
    static const QSet<QString> &knownFaults()
    {
        static const QSet<QString> known{
        };
        return known;
    }
    static QString faultKey(const QString &fault) { return fault.section(u": "_s, 0, 0); }

    void report(const QString &name)
    {
        qInfo("%s: %d cells swept, %d faults", qPrintable(name), m_cells, int(m_faults.size()));
        judgeAgainstKnown(m_faults, knownFaults(), &faultKey,
                          [&](const QString &k) { return k.startsWith(name + u' '); });
    }

    // ---- the grids ----------------------------------------------------------

    TFrameDeru *journalPage(TPageNo pageNo)
    {
        if (!window->SelectPage(pageNo))
            return nullptr;
        auto *page = qobject_cast<TFrameDeru *>(window->frameOf(pageNo));
        if (!page || !QTest::qWaitFor([page] { return page->isVisible() && page->attached(); }, 2000))
            return nullptr;
        return page;
    }

    // The journal grid of a page with a new line being made; in a free slip
    // (slip) a new slip holds it.
    Cells journalLine(TPageNo pageNo, bool slip)
    {
        TFrameDeru *page = journalPage(pageNo);
        if (!page)
            return {};
        TMeisaiClientDataSet *lines = MeisaiClt(dm->bookData());
        if (slip && page->inputMode() != int(TInputMode::Free)) {
            QTest::mouseClick(page->topBar()->FrBtnFree, Qt::LeftButton);
            if (!QTest::qWaitFor([page] { return page->inputMode() == int(TInputMode::Free); }, 2000))
                return {};
        }
        if (slip && ReceiptClt(dm->bookData())->recordCount() == 0) {
            QTest::mouseClick(page->slipSide()->SlipPanel->SpBtnNewReceipt, Qt::LeftButton);
            (void)QTest::qWaitFor([this] { return ReceiptClt(dm->bookData())->recordCount() == 1; }, 2000);
        }
        if (lines->state() != DataSetState::Insert) {
            // A click below the last line starts a new one, as a user starts it.
            TMeisaiGrid *grid = page->MyDbGridMeisai;
            const int rows = grid->dataModel()->rowCount();
            const int bottom = rows > 0 ? grid->rowViewportPosition(rows - 1) + grid->rowHeight(rows - 1) : 0;
            int col = 0;
            while (col < grid->dataModel()->columnCount() && grid->isColumnHidden(col))
                ++col;
            const QPoint below(grid->columnViewportPosition(col) + 4, bottom + grid->rowHeight(0) / 2 + 2);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, below);
            if (!QTest::qWaitFor([lines] { return lines->state() == DataSetState::Insert; }, 2000)) {
                qInfo("no new line: state %d rows %d editor %d focus %s modal %s", int(lines->state()), rows,
                      int(grid->editorMode()),
                      QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "-",
                      QApplication::activeModalWidget() ? qPrintable(QApplication::activeModalWidget()->windowTitle()) : "-");
                return {};
            }
        }
        Cells g = itemView(page->MyDbGridMeisai, page->MyDbGridMeisai->currentIndex().row());
        g.save = [page] {
            QAction *action = page->lineActions()->DataSetApplyUpdates1;
            if (!action->isVisible())
                QTest::mouseClick(page->panelLayout()->SpBtnControl, Qt::LeftButton);
            if (QWidget *button = page->lineActions()->TlBarDBNav->widgetForAction(action))
                QTest::mouseClick(button, Qt::LeftButton);
        };
        // The lines a case typed and did not save go, as 全取消 takes them.
        g.reset = [lines] {
            if (lines->state() == DataSetState::Insert || lines->state() == DataSetState::Edit)
                lines->cancel();
            lines->cancelUpdates();
        };
        return g;
    }

    static QAbstractButton *buttonOf(QWidget *root, const QString &text)
    {
        for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

    // Opens the window a page's button opens, as the user clicks it, and runs
    // act on it while it is up; what it asks as it closes is answered with
    // its default button. False when no window came.
    bool withDialog(TPageNo pageNo, const QString &button, const std::function<void(QDialog *)> &act)
    {
        if (!window->SelectPage(pageNo))
            return false;
        QWidget *page = window->frameOf(pageNo);
        QAbstractButton *b = page ? buttonOf(page, button) : nullptr;
        if (!b || !QTest::qWaitFor([b] { return b->isEnabled(); }, 2000))
            return false;
        bool ran = false;
        ModalForms::clear();
        ModalForms::push([](QDialog &d) { return d.exec(); });
        QPointer<QTimer> watch = onNextModal([&ran, act](QWidget *w) {
            ran = true;
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitForWindowActive(w);
            auto *d = qobject_cast<QDialog *>(w);
            if (d)
                act(d);
            WindowCatcher closing;
            closing.underTest = d;
            for (int tries = 0; d && d->isVisible() && tries < 3; ++tries) {
                d->reject();
                QTest::qWait(20);
            }
        });
        QTest::mouseClick(b, Qt::LeftButton);
        (void)QTest::qWaitFor([&ran] { return ran; }, 3000);
        if (watch)
            delete watch;
        ModalForms::clear();
        QApplication::processEvents();
        return ran;
    }
};

