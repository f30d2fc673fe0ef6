#pragma once

// The editable boxes of a window found by walking its widget tree, the keys
// and clicks that type into them as a user does, and the windows the program
// answers with while they are typed into. Header-only: the sweep test drives
// every page and dialog through it, so that a box a window gains is swept
// without a test of its own.

#include <functional>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDialog>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "platform/db/Database.h"
#include "platform/prompt/DialogScript.h"

namespace BoxSweep {

// How a box (or a grid's cell) is left once typed into.
enum class Leave { Enter, TabEscape, Cross };

struct Input
{
    const char *name;
    QString text;
    Leave leave;
};

// The one table of inputs every box and every cell is typed with. The last
// two rows type a value the box takes, so that how the box is left is what
// they try.
inline QList<Input> inputs()
{
    const QString rare = QStringLiteral("𠮷");
    return {
        {"month 13", QStringLiteral("26/13/01"), Leave::Enter},
        {"30 February", QStringLiteral("26/02/30"), Leave::Enter},
        {"year 1979", QStringLiteral("1979"), Leave::Enter},
        {"year 2100", QStringLiteral("2100"), Leave::Enter},
        {"day of 1979", QStringLiteral("1979/12/31"), Leave::Enter},
        {"minus", QStringLiteral("-1"), Leave::Enter},
        {"letters", QStringLiteral("abc"), Leave::Enter},
        {"full-width digits", QStringLiteral("１２３"), Leave::Enter},
        // More decimals than an amount keeps: no box may round it away.
        {"five decimals", QStringLiteral("1.23456"), Leave::Enter},
        // A decimal the yen book holds none of: kept as typed or refused.
        {"a decimal past the book's", QStringLiteral("1.5"), Leave::Enter},
        {"21 characters", rare + QString(20, QChar(0x3042)), Leave::Enter},
        {"41 characters", rare + QString(40, QChar(0x3042)), Leave::Enter},
        {"Tab then Escape", QString(), Leave::TabEscape},
        {"the window's ×", QString(), Leave::Cross},
    };
}

// The book as its tables and the settings files under root hold it; with
// no book open (logged out, between two books, or a protected one not let
// in), the folders and files under root, each file's bytes too.
inline QByteArray bookState(Database &db, const QString &root)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QStringList tables;
    if (!db.isOpen() || !db.canRead()) {
        QDirIterator all(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList entries;
        while (all.hasNext())
            entries << all.next();
        entries.sort();
        for (const QString &path : std::as_const(entries)) {
            hash.addData(QDir(root).relativeFilePath(path).toUtf8() + '\x1f');
            QFile f(path);
            if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly))
                hash.addData(&f);
        }
    } else {
        Statement st(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (st.next())
            tables << st.textValue(0);
    }
    for (const QString &table : tables) {
        Statement st(db, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        while (st.next())
            for (int c = 0; c < st.columnCount(); ++c)
                hash.addData(st.value(c).toString().toUtf8() + '\x1f');
    }
    QDirIterator it(root, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            hash.addData(f.readAll());
    }
    return hash.result();
}

// Whether w is inside a box that is swept as a whole (the line of a number
// box or of an editable list) or is a grid's cell editor.
inline bool partOfAnotherBox(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

inline bool isEditableBox(const QWidget *w, const QWidget *root)
{
    if (!w->isVisible() || !w->isEnabled() || partOfAnotherBox(w, root))
        return false;
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return !e->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        return !s->isReadOnly();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->isEditable();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return !p->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->isReadOnly();
    return false;
}

// Every editable box the user can reach in root now, in the order of the tree.
inline QList<QWidget *> editableBoxes(QWidget *root)
{
    QList<QWidget *> boxes;
    for (QWidget *w : root->findChildren<QWidget *>())
        if (isEditableBox(w, root))
            boxes << w;
    return boxes;
}

// A box's name for a report: its object name, or its class and place.
inline QString boxName(QWidget *box, int index)
{
    const QString name = box->objectName();
    return QStringLiteral("#%1 %2%3").arg(index).arg(QString::fromLatin1(box->metaObject()->className()),
                                                    name.isEmpty() ? QString() : u' ' + name);
}

inline QString boxText(QWidget *box)
{
    if (auto *e = qobject_cast<QLineEdit *>(box))
        return e->text();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(box))
        return s->text();
    if (auto *c = qobject_cast<QComboBox *>(box))
        return c->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return t->toPlainText();
    return QString();
}

// A sweep's faults held against those it lists as known, each by its key:
// prints them, and fails on a fault not listed and on a listed one of this
// run (ofThisRun) that no longer comes, so a mend takes its row out and
// nothing new slips in.
inline void judgeAgainstKnown(const QStringList &faults, const QSet<QString> &known,
                              const std::function<QString(const QString &)> &keyOf,
                              const std::function<bool(const QString &)> &ofThisRun)
{
    QStringList unknown;
    QSet<QString> found;
    for (const QString &f : faults) {
        qInfo("  %s", qPrintable(f));
        found << keyOf(f);
        if (!known.contains(keyOf(f)))
            unknown << f;
    }
    QStringList mended;
    for (const QString &k : known)
        if (ofThisRun(k) && !found.contains(k))
            mended << k;
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u'\n')));
    QVERIFY2(mended.isEmpty(), qPrintable(QStringLiteral("no longer found, take out of knownFaults(): ") + mended.join(QStringLiteral(" / "))));
}

// Where the keys typed into box arrive.
inline QWidget *keyTarget(QWidget *box)
{
    if (auto *c = qobject_cast<QComboBox *>(box); c && c->lineEdit())
        return c->lineEdit();
    return box;
}

// A click into the box and everything in it selected, as a user starts to
// type over a value.
inline void clickInto(QWidget *box)
{
    QTest::mouseClick(keyTarget(box), Qt::LeftButton, {}, QPoint(4, keyTarget(box)->height() / 2));
    keyTarget(box)->setFocus();
    QTest::keyClick(keyTarget(box), Qt::Key_A, Qt::ControlModifier);
}

// Types text: plain keys for what a keyboard gives, the input method's
// way for the rest (kana, kanji, full-width digits): the composition shown
// first, over what the box has selected, then committed. Into a grid's cell
// (intoCell) the typing goes as it does on a grid: the first key on the
// selected cell opens its editor and each key after it goes where the focus
// is then, the grid opening the editor on the composition and handing it the
// commit.
inline void typeKeys(QWidget *box, const QString &text, bool intoCell = false)
{
    QWidget *const fixed = intoCell                       ? nullptr
                           : QApplication::focusWidget() ? QApplication::focusWidget()
                                                         : keyTarget(box);
    const auto target = [box, fixed] {
        if (fixed)
            return fixed;
        return QApplication::focusWidget() ? QApplication::focusWidget() : keyTarget(box);
    };
    QString composed;
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent preedit(composed, {});
        QApplication::sendEvent(target(), &preedit);
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(target(), &event);
        composed.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            commit();
            QTest::keyClick(target(), c.toLatin1());
        } else {
            composed += c;
        }
    }
    commit();
}

// Whether the text holds a Japanese character (kana or kanji).
inline bool isJapanese(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Whether a refusal is said in words that are not the program's: the data
// layer's conversion sentences ("'abc' は有効な実数ではありません") or a
// toolkit's, which name neither the box nor the rule it breaks.
inline bool inForeignWords(const QString &text)
{
    static const QRegularExpression forms(
        QStringLiteral("'[^']*' は有効な|は数値表現ではありません|is not a valid|[Ii]nvalid "));
    return forms.match(text).hasMatch();
}

// A date as the user types it (yy/MM/dd or yyyy/MM/dd); the two-digit years
// are the book's, 1980 to 2079.
inline QDate readDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{2}|\\d{4})[/\\-.](\\d{1,2})[/\\-.](\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.normalized(QString::NormalizationForm_KC).trimmed());
    if (!m.hasMatch())
        return QDate();
    int year = m.captured(1).toInt();
    if (m.captured(1).size() == 2)
        year += year < 80 ? 2000 : 1900;
    return QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
}

// Whether a box shows what was typed: the same text, or the same number or
// day as it writes it (full-width digits as digits, 1,000 as 1000, 26/01/07
// as 2026/01/07).
inline bool sameValue(const QString &typed, const QString &shown)
{
    const auto plain = [](const QString &s) {
        QString t = s.normalized(QString::NormalizationForm_KC).trimmed();
        t.remove(u',');
        t.remove(u' ');
        // The unit a number box writes after the number.
        if (t.endsWith(u'%') || t.endsWith(u'円'))
            t.chop(1);
        return t;
    };
    const QString a = plain(typed), b = plain(shown);
    if (a == b)
        return true;
    if (const QDate d = readDate(a); d.isValid())
        return d == readDate(b);
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return okA && okB && x == y;
}

// A window the program put up while a box was typed into.
struct Shown
{
    QString kind; // "message", "question", "dialog"
    QString title;
    QString text;
    // It offered a choice (a yes and a no), whatever its icon.
    bool choice = false;
};

// Closes every message box and unexpected dialog that comes up while it
// lives, as a user does: Enter on a message box (its default button), the ×
// on any other window but the one under test. What came is kept.
class WindowCatcher
{
public:
    QList<Shown> shown;
    QPointer<QWidget> underTest;
    // A question is answered with the button that gives up (いいえ), as a
    // user who cancelled answers it, instead of its default button.
    bool answerNo = false;

    // The button of a question that gives up what it asks about: its no.
    static QAbstractButton *giveUpButton(QMessageBox *box)
    {
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole)
                return b;
        return nullptr;
    }

    WindowCatcher()
    {
        if (depth()++ == 0)
            DialogScript::setRefuseUnscripted(false);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    ~WindowCatcher()
    {
        if (--depth() == 0)
            DialogScript::setRefuseUnscripted(true);
    }

    // While the user clicks the way to a window through others, they are
    // the road, not windows that came up: every catcher leaves them alone.
    // The windows the user went through to the one under test, which come
    // back when it is left: the road, left alone.
    static QList<QPointer<QWidget>> &road()
    {
        static QList<QPointer<QWidget>> windows;
        return windows;
    }

    struct Hold
    {
        Hold() { ++held(); }
        ~Hold() { --held(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    QList<Shown> refusals() const
    {
        QList<Shown> out;
        for (const Shown &s : shown)
            if (s.kind == QLatin1String("message"))
                out << s;
        return out;
    }

private:
    // Catchers live inside one another (a page shown while a box is swept).
    static int &depth()
    {
        static int d = 0;
        return d;
    }
    static int &held()
    {
        static int h = 0;
        return h;
    }

    void poll()
    {
        if (held() > 0)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == underTest || road().contains(QPointer<QWidget>(modal)))
            return;
        // The first window to come up is the one under test, when none was named.
        if (!underTest && !qobject_cast<QMessageBox *>(modal)) {
            underTest = modal;
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (m_last == box) {
                // A box that let the key go by is answered with its default button.
                if (++m_polls > 40 && box->defaultButton())
                    box->defaultButton()->click();
                return;
            }
            m_last = box;
            m_polls = 0;
            const bool question = box->icon() == QMessageBox::Question;
            shown << Shown{question ? QStringLiteral("question") : QStringLiteral("message"), box->windowTitle(),
                           box->text(), giveUpButton(box) != nullptr};
            if (QAbstractButton *no = answerNo ? giveUpButton(box) : nullptr)
                QTest::mouseClick(no, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
            // The window under it is active again, as a window manager makes it.
            if (underTest)
                QApplication::setActiveWindow(underTest->window());
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            if (m_last != dialog) {
                // Its words, for a window that asks again over what it refused.
                QStringList words;
                for (const QLabel *label : dialog->findChildren<QLabel *>())
                    if (label->isVisible() && !label->text().isEmpty())
                        words << label->text();
                shown << Shown{QStringLiteral("dialog"), dialog->windowTitle(), words.join(u'\n')};
            }
            m_last = dialog;
            dialog->reject();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_polls = 0;
};

// Closes the program's window as the user closes it over what a sweep left
// typed, answering what the close asks (終了を強行しますか？ over an unsaved
// card); what the close throws, which the running program shows in its
// standard error box, comes back as text (empty when nothing was thrown).
inline QString closeAnswering(QWidget *window)
{
    WindowCatcher closing;
    closing.underTest = window;
    try {
        window->close();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace BoxSweep
