#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class Database;
class THimokuConvert;

// "費目・口座の対応設定": what a category or account name read from a file stands
// for in the book: an existing category or account, or a new one.
class TFormSelectHimoku : public QDialog
{
    Q_OBJECT
public:
    TFormSelectHimoku(THimokuConvert &convert, const QString &text, bool accountSideMode, unsigned allowed,
                      bool silent, QWidget *parent = nullptr);

    // Shows the dialog; true with the chosen name, kind and side on OK. A new
    // name is the one the book will have (cut to its length); wholeName, when
    // given, gets the name it was cut from (empty when nothing was cut).
    static bool Ask(THimokuConvert &convert, const QString &text, bool accountSideMode, unsigned allowed, bool silent,
                    QString &name, THimokuKind &kind, int &side, QString *wholeName = nullptr);

    QLabel *LbText = nullptr;
    QRadioButton *RdBtnKizon = nullptr;
    QComboBox *CmbBoxSelect = nullptr;
    QLabel *LbSyuSiIdo = nullptr;
    QRadioButton *RdBtnNew = nullptr;
    // The new name as the book will have it: a file's name longer than a name
    // may be is offered cut.
    QLineEdit *LbdEditNew = nullptr;
    // Says when a name was or will be cut, and where its whole form goes.
    QLabel *LbNameNote = nullptr;
    QWidget *RdGrpSyuSiIdo = nullptr;
    QButtonGroup *SyuSiIdo = nullptr;
    QWidget *RdGrpKizonKariKasi = nullptr;
    QButtonGroup *KizonKariKasi = nullptr;

    // The OK button's check; false (the dialog stays) after a message.
    bool BtnOKClick();

    QString Name;
    // A new name's whole form when Name was cut from it; empty otherwise.
    QString WholeName;
    THimokuKind Kind = THimokuKind::None;
    int Side = 0;

private:
    struct Choice
    {
        QString name;
        THimokuKind kind;
        int side;
    };
    QList<Choice> m_choices;
    bool m_accountSideMode;
    bool m_silent;
    Database *m_db = nullptr;
    // The file's name as one line, and the cut form the box offers.
    QString m_fileName;
    QString m_offered;
    // The whole name a new name typed or offered stands for.
    QString wholeNameOf(const QString &typed) const;
    void selectionChanged();
};
