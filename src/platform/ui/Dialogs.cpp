/*
 * Supplies the real Qt windows behind the message functions of Messages.h and behind the file
 * dialogs. InstallMessageWindows hands messageWindow, plainWindow, inputWindow, a folder dialog
 * and errorBoxWindow to SetMessageWindows. The public file-dialog functions first ask
 * DialogScript::answerFor, and open a QFileDialog only when no answer is queued. The message,
 * plain, input and error windows are parented to the active window, turn "\r" breaks into "\n",
 * and run modally inside a ClosingKeyGuard scope.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>

#include "platform/prompt/DialogScript.h"
#include "platform/ui/ClosingKeyGuard.h"
#include "platform/ui/SaveFileDialogAskedByCaller.h"

namespace {

QMessageBox::Icon iconOf(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    }
    // Reached only when type holds a value outside the four named ones.
    return QMessageBox::NoIcon;
}

// One row per button a caller may ask for: the bit tested in the MsgDlgButtons mask, its caption,
// the Qt role that places it, and the value messageWindow returns when it is clicked; help carries
// mrNone because it never ends the box.
struct ButtonSpec
{
    MsgDlgBtn button;
    const char16_t *caption;
    QMessageBox::ButtonRole role;
    int result;
};

// In the order the buttons appear.
const ButtonSpec ButtonSpecs[] = {
    {mbYes, u"はい", QMessageBox::YesRole, mrYes},
    {mbNo, u"いいえ", QMessageBox::NoRole, mrNo},
    {mbOK, u"OK", QMessageBox::AcceptRole, mrOk},
    {mbCancel, u"キャンセル", QMessageBox::RejectRole, mrCancel},
    {mbAbort, u"中止", QMessageBox::DestructiveRole, mrAbort},
    {mbYesToAll, u"すべてはい", QMessageBox::YesRole, mrYesToAll},
    {mbHelp, u"ヘルプ", QMessageBox::HelpRole, mrNone},
};

// Null when no window of the program is active, which leaves the box without a parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

} // namespace

QWidget *WorkWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *shown = nullptr;
    // With no active window, a visible main window wins over any other top-level. Tooltips and
    // popups are skipped, and the first other visible window is kept as the fallback.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        if (qobject_cast<QMainWindow *>(w))
            return w;
        if (!shown)
            shown = w;
    }
    return shown;
}

namespace {

// Texts are kept as written, with "\r" or "\r\n" as the line break; the window
// breaks lines at "\n" only.
QString displayText(const QString &text)
{
    // Example: "a\r\nb\rc" becomes "a\nb\rc" after the first replace and "a\nb\nc" after the
    // second; replacing "\r\n" first keeps it from turning into two breaks.
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

int messageWindow(MsgDlgType type, const QString &caption, const QString &text, MsgDlgButtons buttons)
{
    QMessageBox box(iconOf(type), caption, displayText(text), QMessageBox::NoButton, dialogParent());
    // Maps each added button back to its result code, so that the clicked button can be turned
    // into mrYes, mrOk and so on.
    QHash<QAbstractButton *, int> results;
    QPushButton *helpButton = nullptr;
    for (const ButtonSpec &spec : ButtonSpecs) {
        if (!(buttons & spec.button))
            continue;
        QPushButton *b = box.addButton(QString::fromUtf16(spec.caption), spec.role);
        results.insert(b, spec.result);
        if (spec.button == mbHelp)
            helpButton = b;
    }
    const auto buttonOf = [&](int result) -> QAbstractButton * {
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            if (it.value() == result)
                return it.key();
        return nullptr;
    };
    // Default button: OK if it was asked for, else Yes; with neither, Qt's own choice stands.
    if (QAbstractButton *def = buttonOf(mrOk) ? buttonOf(mrOk) : buttonOf(mrYes))
        box.setDefaultButton(qobject_cast<QPushButton *>(def));
    // The button Escape presses: Cancel, else No, else OK. With none of these, Escape has no
    // button.
    QAbstractButton *esc = buttonOf(mrCancel);
    if (!esc)
        esc = buttonOf(mrNo);
    if (!esc)
        esc = buttonOf(mrOk);
    if (esc)
        box.setEscapeButton(esc);
    if (helpButton) {
        // The help button must not close the dialog.
        helpButton->disconnect();
        QObject::connect(helpButton, &QPushButton::clicked, &box, [&box] {
            QMessageBox::information(&box, MessageCaption(), NoHelpText());
        });
    }
    {
        // The guard dies at the end of this block, right after exec returns, and that arms it once
        // the box has closed.
        const ClosingKeyGuard closingKey(&box);
        box.exec();
    }
    QAbstractButton *clicked = box.clickedButton();
    // When no button was clicked, or only help, the answer is the escape button's result, or
    // mrCancel if there is no escape button; a Yes/No box closed without a click gives mrNo.
    if (!clicked || clicked == helpButton)
        return esc ? results.value(esc) : mrCancel;
    return results.value(clicked, mrCancel);
}

void plainWindow(const QString &caption, const QString &text)
{
    // No icon and a single OK button; nothing is returned.
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text), QMessageBox::NoButton, dialogParent());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    const ClosingKeyGuard closingKey(&box);
    box.exec();
}

bool inputWindow(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // value is the starting text and, only on OK, the result; on cancel it stays as it was passed
    // in.
    int accepted = 0;
    {
        const ClosingKeyGuard closingKey(&dialog);
        accepted = dialog.exec();
    }
    if (accepted != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

// The file dialog itself, once no script answered it.
QString fileWindow(DialogScript::Kind kind, QWidget *parent, const QString &title,
                   const QString &startPath, const QString &filter, const QString &suffix,
                   bool confirmOverwrite = true)
{
    // An explicit parent wins; otherwise the active window is used, as for the message boxes.
    QFileDialog dialog(parent ? parent : dialogParent(), title, startPath, filter);
    switch (kind) {
    case DialogScript::Kind::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        // With confirmOverwrite false, asking about an existing file is left to the caller, as
        // SaveFileDialogAskedByCaller does.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
        break;
    case DialogScript::Kind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    // OpenFile, and any other kind, picks a single existing file.
    default:
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A cancel and an accepted dialog with no selection both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString runFileDialog(DialogScript::Kind kind, QWidget *parent, const QString &title,
                      const QString &startPath, const QString &filter, const QString &suffix,
                      bool confirmOverwrite = true)
{
    DialogScript::Answer answer;
    // A queued answer replaces the window entirely: its text is the path when its result is mrOk,
    // and any other result reads as a cancel.
    if (DialogScript::answerFor(kind, title, title, &answer))
        return answer.result == mrOk ? answer.text : QString();
    return fileWindow(kind, parent, title, startPath, filter, suffix, confirmOverwrite);
}

void errorBoxWindow(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, displayText(text), QMessageBox::NoButton, dialogParent());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    const ClosingKeyGuard closingKey(&box);
    box.exec();
}
} // namespace

void InstallMessageWindows()
{
    MessageWindows w;
    w.message = messageWindow;
    w.plain = plainWindow;
    w.input = inputWindow;
    // This folder entry opens the dialog directly, without consulting DialogScript, with the
    // active window as parent.
    w.folder = [](const QString &title, const QString &startFolder) {
        return fileWindow(DialogScript::Kind::Folder, nullptr, title, startFolder, QString(), QString());
    };
    w.errorBox = errorBoxWindow;
    SetMessageWindows(w);
}

QString OpenFileDialog(QWidget *parent, const QString &title, const QString &startPath, const QString &filter)
{
    return runFileDialog(DialogScript::Kind::OpenFile, parent, title, startPath, filter, QString());
}

QString SaveFileDialog(QWidget *parent, const QString &title, const QString &startPath,
                       const QString &filter, const QString &defaultSuffix)
{
    return runFileDialog(DialogScript::Kind::SaveFile, parent, title, startPath, filter, defaultSuffix);
}

QString SaveFileDialogAskedByCaller(QWidget *parent, const QString &title, const QString &startPath,
                                    const QString &filter, const QString &defaultSuffix)
{
    // Same as SaveFileDialog, but without Qt's overwrite question.
    return runFileDialog(DialogScript::Kind::SaveFile, parent, title, startPath, filter, defaultSuffix, false);
}

QString SelectFolderDialog(QWidget *parent, const QString &title, const QString &startFolder)
{
    return runFileDialog(DialogScript::Kind::Folder, parent, title, startFolder, QString(), QString());
}
