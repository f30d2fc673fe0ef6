#pragma once

#include <QString>

// Why a file written for the user could not be written, in the user's words:
// the reason in Japanese where the system's error is one a user can mend (a
// full disk, a size limit, a folder without the right to write, a read-only
// place, a folder that went away), a general hint otherwise. systemError is
// the errno the writer kept, 0 where it kept none; then the system's text in
// detail is matched against the texts of those errors.
QString WriteFailureReason(int systemError, const QString &detail);

// The whole message: what could not be written and where ("PDFファイル「…」を
// 書けません。"), the reason, and the system's own text under （詳細）.
QString CannotWriteText(const QString &lead, int systemError, const QString &detail);
