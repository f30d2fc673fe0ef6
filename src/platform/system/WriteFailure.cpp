/*
 * Turns a failed write's system error, or only the system's text of one, into a reason in
 * Japanese. CannotWriteText puts that reason after a lead and adds the system's text as the
 * detail.
 */
#include "platform/system/WriteFailure.h"

#include <cerrno>

namespace {

int knownError(int systemError, const QString &detail)
{
    // With no error number, the detail is matched against the system's text for each of these to
    // recover the number.
    static const int mendable[] = {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS, ENOENT, ENOTDIR};
    if (systemError != 0 || detail.isEmpty())
        return systemError;
    for (const int e : mendable)
        if (detail == qt_error_string(e))
            return e;
    // Unmatched text gives 0, which falls to the default advice about space and permissions.
    return 0;
}

} // namespace

QString WriteFailureReason(int systemError, const QString &detail)
{
    switch (knownError(systemError, detail)) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きが足りません。");
    case EFBIG:
        return QStringLiteral("ファイルの大きさの上限を超えました。ディスクの空きと上限を確かめてください。");
    case EACCES:
    case EPERM:
        return QStringLiteral("このフォルダに書き込む権限がありません。");
    case EROFS:
        return QStringLiteral("読み取り専用の場所には書き込めません。");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("フォルダが見つかりません。");
    default:
        return QStringLiteral("ディスクの空きと書き込みの権限を確かめてください。");
    }
}

QString CannotWriteText(const QString &lead, int systemError, const QString &detail)
{
    QString text = lead + WriteFailureReason(systemError, detail);
    // A detail passed in is shown as given; the number's own text is shown only when no detail was
    // passed.
    const QString shown = detail.isEmpty() && systemError != 0 ? qt_error_string(systemError) : detail;
    if (!shown.isEmpty())
        text += QStringLiteral("\n\n（詳細）") + shown;
    return text;
}
