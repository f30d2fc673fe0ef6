#pragma once

#include <functional>
#include <optional>

#include <QStringList>
#include <QWidget>

class Database;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TCodeConvertPanel;

// The 一括変換対象 box of a data-operation page: a row of target buttons (one
// checkable button a text, ids in order, the first checked) over the stack
// of conversion panels, which holds the page's category panel, the code
// panel and the page's last panel, in that order.
struct TConvertBox
{
    QGroupBox *Box = nullptr;
    QButtonGroup *Targets = nullptr;
    QStackedWidget *Panels = nullptr;
    TCodeConvertPanel *Codes = nullptr;
};
// Builds the box on page; a click on a target calls targetChosen with its
// id, a code typed into the code panel calls codesEdited when its box is
// left.
TConvertBox BuildConvertBox(QWidget *page, const QStringList &targets, QWidget *categoryPanel, QWidget *lastPanel,
                            const std::function<void(int)> &targetChosen, const std::function<void()> &codesEdited);

// The panel of a bulk code conversion in the data operations (journal lines
// and choice lists alike): whether one code or all are converted, the from
// and to codes each with its name, and 実行. Choosing all greys the from code.
class TCodeConvertPanel : public QWidget
{
public:
    explicit TCodeConvertPanel(QWidget *parent = nullptr);

    QRadioButton *ByCode = nullptr; // コード指定
    QRadioButton *All = nullptr;    // すべて
    QLabel *MotoLabel = nullptr;
    QLabel *AtoLabel = nullptr;
    QLineEdit *MotoCode = nullptr;
    QLineEdit *MotoName = nullptr;
    QLineEdit *AtoCode = nullptr;
    QLineEdit *AtoName = nullptr;
    QPushButton *Execute = nullptr;

    // Both codes back to 0, their names cleared.
    void ClearCodes();
    // The labels name the converted code (`what`); both codes are cleared.
    void ShowKind(const QString &what);
    // Codes 1 to 100 are the system's own rows: a typed one counts as none
    // (0). Each code is written back so settled and shown with `nameOf` it.
    void SettleCodes(const std::function<QString(int)> &nameOf);

    struct Choice
    {
        bool all = false; // すべて: every code is converted, from is not asked
        int from = 0;
        int to = 0;
    };
    // The codes to convert as they stand: nothing (and nothing said) until
    // the code converted to and, unless all are, the one converted from are
    // the user's own; nothing, told which, when one is no row of table.
    std::optional<Choice> ChosenCodes(Database &db, const QString &table) const;
};
