#include "pagekit/TextFileSave.h"

#include <QDir>
#include <QFileInfo>

#include "platform/prompt/Messages.h"

namespace {

// A file larger than this is not read for its form: it is no text a person
// keeps beside a diary or a statement, and it is written as a new file.
constexpr qint64 FormReadLimit = 64 * 1024 * 1024;

} // namespace

TTypedTextPlace DiaryFilePlace()
{
    return {QStringLiteral("ファイル"), QStringLiteral("日記")};
}

bool AgreeToUtf8(const TTypedTextPlace &place, const QString &path, const QString &text, const TTextForm &form)
{
    if (form.encoding != TextEncoding::ShiftJis)
        return true;
    const QString lacking = ShiftJisLacks(text);
    if (lacking.isEmpty())
        return true;
    return MessageDlg(QStringLiteral("%1「%2」は Shift-JIS で書かれていますが、入力された「%3」は "
                                     "Shift-JIS にない文字です。ファイル全体を UTF-8 に変えて保存しますか？\r"
                                     "「いいえ」ではファイルは元のままで、入力した文字は%4に残ります。")
                          .arg(place.file, QDir::toNativeSeparators(path), lacking, place.box),
                      MsgDlgType::Confirmation, mbYes | mbNo)
        == mrYes;
}

bool SaveTypedText(const TTypedTextPlace &place, const QString &path, const QString &text, TTextForm &form)
{
    TTextForm written = form;
    if (QFileInfo(path).isFile()) {
        TTextFileRead there;
        if (ReadTextFileAsIs(path, FormReadLimit, there) && there.state == TTextFileRead::State::Text) {
            if (!AgreeToUtf8(place, path, text, there.form))
                return false;
            written = there.form;
        }
    }
    QString message;
    if (!WriteTextFile(path, text, written, &message)) {
        MessageDlg(message, MsgDlgType::Error, mbOK);
        return false;
    }
    form = written;
    return true;
}
