/*
 * Keeps one process-wide script state: a queue of answers, a log of the dialogs shown and the
 * failure descriptions. start() resets that state and marks it active, and stop() clears it again.
 * The dialogs call answerFor or answerErrorBox. While a script is active, each call is logged,
 * checked against the head of the queue by mismatch(), and either takes that answer or records a
 * failure. answerFor throws on a failure, while answerErrorBox only records it. With no active
 * script on the offscreen platform the dialog is printed to stderr; otherwise false is returned so
 * a real window can be shown.
 */
#include "platform/prompt/DialogScript.h"

#include <cstdio>

#include <QGuiApplication>
#include <QQueue>

namespace {
struct ScriptState
{
    bool active = false;
    QQueue<DialogScript::Answer> queue;
    QList<DialogScript::Shown> shown;
    QStringList failures;
};

// Starts true; only setRefuseUnscripted changes it, and while it is false headless() reports false
// even on the offscreen platform.
bool refuseUnscripted = true;

ScriptState &state()
{
    // A function-local static, so the state is built on first use whichever dialog asks first.
    static ScriptState s;
    return s;
}

bool headless()
{
    // Either the running platform's name or the environment variable is enough to count as
    // offscreen.
    return refuseUnscripted && (QGuiApplication::platformName() == QLatin1String("offscreen")
        || qgetenv("QT_QPA_PLATFORM") == "offscreen");
}

QString describe(DialogScript::Kind kind, const QString &caption, const QString &text)
{
    return QStringLiteral("%1 「%2」: %3").arg(DialogScript::kindName(kind), caption, text);
}
} // namespace

void DialogScript::setRefuseUnscripted(bool refuse)
{
    refuseUnscripted = refuse;
}

void DialogScript::start()
{
    ScriptState &s = state();
    // Assigning a fresh state drops answers, shown dialogs and failures left over from an earlier
    // script before marking it active.
    s = ScriptState();
    s.active = true;
}

void DialogScript::stop()
{
    state() = ScriptState();
}

bool DialogScript::isActive()
{
    return state().active;
}

void DialogScript::push(const Answer &answer)
{
    state().queue.enqueue(answer);
}

int DialogScript::pending()
{
    return int(state().queue.size());
}

QList<DialogScript::Shown> DialogScript::shown()
{
    return state().shown;
}

QStringList DialogScript::failures()
{
    return state().failures;
}

QString DialogScript::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Any: return QStringLiteral("any dialog");
    case Kind::Message: return QStringLiteral("message dialog");
    case Kind::Input: return QStringLiteral("input box");
    case Kind::OpenFile: return QStringLiteral("open dialog");
    case Kind::SaveFile: return QStringLiteral("save dialog");
    case Kind::Folder: return QStringLiteral("folder dialog");
    case Kind::ErrorBox: return QStringLiteral("standard error box");
    }
    return QString();
}

namespace {
// The reason the next answer does not fit, or an empty text when it does.
QString mismatch(const ScriptState &s, DialogScript::Kind kind, const QString &text)
{
    // The trailing space matters: describe() is appended, giving for example "unexpected message
    // dialog 「確認」: text".
    if (s.queue.isEmpty())
        return QStringLiteral("unexpected ");
    const DialogScript::Answer &a = s.queue.head();
    // An answer of Kind::Any fits a dialog of every kind.
    if (a.kind != DialogScript::Kind::Any && a.kind != kind)
        return QStringLiteral("expected %1, got ").arg(DialogScript::kindName(a.kind));
    // An empty expect skips the text check; the check is case-sensitive.
    if (!a.expect.isEmpty() && !text.contains(a.expect))
        return QStringLiteral("expected text containing \"%1\", got ").arg(a.expect);
    return QString();
}
} // namespace

bool DialogScript::answerFor(Kind kind, const QString &caption, const QString &text, Answer *answer)
{
    ScriptState &s = state();
    if (!s.active) {
        if (!headless())
            return false;
        const QString what = QStringLiteral("unanswered ") + describe(kind, caption, text);
        std::fprintf(stderr, "%s\n", qPrintable(what));
        // Throws instead of returning false, so an unanswerable dialog stops the caller rather
        // than waiting for a click.
        throw EUnexpectedDialog(what);
    }
    // Logged before the check, so a mismatched dialog also appears in shown().
    s.shown.append({kind, caption, text});
    const QString why = mismatch(s, kind, text);
    if (!why.isEmpty()) {
        const QString what = why + describe(kind, caption, text);
        s.failures.append(what);
        // The answer stays at the head of the queue, so pending() still counts it.
        throw EUnexpectedDialog(what);
    }
    *answer = s.queue.dequeue();
    return true;
}

bool DialogScript::answerErrorBox(const QString &caption, const QString &text)
{
    ScriptState &s = state();
    if (!s.active) {
        if (!headless())
            return false;
        std::fprintf(stderr, "%s\n", qPrintable(describe(Kind::ErrorBox, caption, text)));
        // True with no script: the error is only printed, and the caller shows no window.
        return true;
    }
    s.shown.append({Kind::ErrorBox, caption, text});
    const QString why = mismatch(s, Kind::ErrorBox, text);
    // A mismatch is recorded without throwing, and the answer is not consumed.
    if (!why.isEmpty())
        s.failures.append(why + describe(Kind::ErrorBox, caption, text));
    else
        s.queue.dequeue();
    return true;
}
