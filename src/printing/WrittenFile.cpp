#include "printing/WrittenFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

bool g_open = true;

// The desktop's launcher starts in the background and reports a missing
// program only on the terminal, so the program for the file's type is looked
// up first.
bool hasDesktopProgram(const QString &path)
{
    const QString mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QProcess query;
    query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, mime});
    if (!query.waitForStarted(3000) || !query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
           && !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

void SetOpenWrittenFiles(bool open)
{
    g_open = open;
}

void ShowWrittenFile(const QString &path)
{
    if (!g_open)
        return;
    if (hasDesktopProgram(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    ShowMessage(u"「%1」に保存しました。\n開くプログラムが見つからないため、表示できませんでした。"_s.arg(
        QDir::toNativeSeparators(path)));
}
