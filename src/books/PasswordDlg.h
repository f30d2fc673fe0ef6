#pragma once

#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class TColorBtn;
class TBookOpener;

// "パスワード": asks the data password. Masked with "*" unless the caller
// shows the typed text; at most 8 characters; Enter acts as OK.
class TPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);
    ~TPasswordDlg() override;

    QLabel *LbMesaage = nullptr;
    QLineEdit *EditPassword = nullptr;
    TColorBtn *ClrBtnOk = nullptr;
    TColorBtn *ClrBtnCancel = nullptr;

    void setMasked(bool masked);

    // The session's password question: shows prompt (masked as the data
    // module says), gives the typed text; false on キャンセル, which the
    // log-in then comes to (TBookOpening::passwordCancelled).
    static bool Ask(const QString &prompt, QString &password);
    // Ask, what is typed hidden when masked.
    static bool AskMasked(const QString &prompt, QString &password, bool masked);
    // The session's password question: Ask, masked as the session says.
    using Question = std::function<bool(const QString &prompt, QString &password)>;
    static Question HookFor(const TBookOpener &books);

protected:
    void showEvent(QShowEvent *event) override;

private:
};
